// SPDX-License-Identifier: MIT
#include "protocol/Gbk.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace rv {
namespace {

using test::Hex;
using test::ToHex;

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Gbk, RoundTrip)
{
    const std::string text = "ab中文报警内容";
    const Bytes gbk = Utf8ToGbk(text);
    EXPECT_EQ(ToHex(ByteView(gbk).first(6)), "61 62 D6 D0 CE C4");
    EXPECT_EQ(GbkToUtf8(gbk), text);
}

TEST(Gbk, CutsBeforeACharacterThatDoesNotFit)
{
    EXPECT_EQ(ToHex(Utf8ToGbk("a中", 2)), "61");
    EXPECT_EQ(ToHex(Utf8ToGbk("a中", 3)), "61 D6 D0");
    EXPECT_EQ(Utf8ToGbk("abc", 0).size(), 0u);
    // Twelve Chinese characters in a 20-byte name field: ten fit whole.
    EXPECT_EQ(Utf8ToGbk("一二三四五六七八九十壹贰", 20).size(), 20u);
    EXPECT_EQ(Utf8ToGbk("x一二三四五六七八九十壹", 20).size(), 19u);
}

// Each store goes into an eight-byte field that still holds a longer text, "ABCDEFGH".
struct StoreCase
{
    const char* text;
    std::size_t maxBytes;
    const char* cleared;  // StoreGbkCleared
    const char* keptTail; // StoreGbkKeepTail
};

const StoreCase kStoreCases[] = {
    // A short text: zeros after it, or its NUL and the old tail.
    {"ab", 7, "61 62 00 00 00 00 00 00", "61 62 00 44 45 46 47 48"},
    {"", 7, "00 00 00 00 00 00 00 00", "00 42 43 44 45 46 47 48"},
    // 文 would straddle the limit: cut before it, never half a character.
    {"abcd中文", 7, "61 62 63 64 D6 D0 00 00", "61 62 63 64 D6 D0 00 48"},
    {"abc中文", 7, "61 62 63 D6 D0 CE C4 00", "61 62 63 D6 D0 CE C4 00"},
    // A limit beyond the field: the cleared store may fill it whole, the other keeps room for its NUL.
    {"abcdefghij", 100, "61 62 63 64 65 66 67 68", "61 62 63 64 65 66 67 00"},
};

TEST(Gbk, StoresOverALongerTextClearOrKeepTheTail)
{
    for (const StoreCase& c : kStoreCases) {
        SCOPED_TRACE(c.text);
        const std::array<std::uint8_t, 8> before{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
        std::array<std::uint8_t, 8> field = before;
        StoreGbkCleared(field, c.text, c.maxBytes);
        EXPECT_EQ(ToHex(field), c.cleared);
        field = before;
        StoreGbkKeepTail(field, c.text, c.maxBytes);
        EXPECT_EQ(ToHex(field), c.keptTail);
    }
}

TEST(Gbk, StoresNeverWritePastTheField)
{
    // The field is a window into a larger record: the bytes on either side must stay.
    std::array<std::uint8_t, 6> record{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const std::span<std::uint8_t> field(record.data() + 1, 4);
    StoreGbkKeepTail(field, "一二三", 10);
    EXPECT_EQ(ToHex(record), "EE D2 BB 00 EE EE");
    StoreGbkCleared(field, "一二三", 10);
    EXPECT_EQ(ToHex(record), "EE D2 BB B6 FE EE");
    StoreGbkKeepTail(std::span<std::uint8_t>(), "a", 1); // an empty field takes nothing, not even the NUL
}

TEST(Gbk, WhatCannotBeConvertedIsReplaced)
{
    EXPECT_EQ(GbkToUtf8(Hex("61 FF 62")), "a" + kReplacement + "b");
    EXPECT_EQ(GbkToUtf8(Hex("61 D6")), "a" + kReplacement); // lead byte cut off by the field's end
    EXPECT_EQ(GbkToUtf8(Hex("D6 30")), kReplacement + "0"); // a stray lead byte does not eat the digit
    EXPECT_EQ(ToHex(Utf8ToGbk("a\xF0\x9F\x98\x80"
                              "b")),
              "61 3F 62"); // an emoji GBK lacks
    EXPECT_EQ(ToHex(Utf8ToGbk("a\xFF\xE4\xB8"
                              "b")),
              "61 3F 3F 3F 62"); // ill-formed UTF-8
}

// Code page 936 maps a user-defined area (AA A1 and more) to private-use characters that GBK
// proper does not have; a unit's text must read the same whichever system converts it.
TEST(Gbk, TheUserDefinedAreaIsNotGbk)
{
    EXPECT_EQ(GbkToUtf8(Hex("AA A1 41")), kReplacement + kReplacement + "A");
    EXPECT_EQ(GbkToUtf8(Hex("F8 A1 20 D6 D0")), kReplacement + kReplacement + " 中");
    EXPECT_EQ(ToHex(Utf8ToGbk("\xEE\x80\x80")), "3F"); // U+E000
    EXPECT_EQ(GbkToUtf8(Hex("80")), "\xE2\x82\xAC");   // the euro sign is GBK's one single byte above ASCII
}

TEST(Gbk, FieldEndsAtItsFirstZeroByte)
{
    EXPECT_EQ(GbkFieldToUtf8(Hex("D6 D0 00 41 42")), "中");
    EXPECT_EQ(GbkFieldToUtf8(Hex("41 42")), "AB");
    EXPECT_EQ(GbkFieldToUtf8({}), "");
}

TEST(Gbk, SafeFromSeveralThreads)
{
    const std::string text = "设备名称 RV 监控主机";
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (GbkToUtf8(Utf8ToGbk(text)) != text) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int f : failures) {
        EXPECT_EQ(f, 0);
    }
}

} // namespace
} // namespace rv
