// SPDX-License-Identifier: MIT
// The text conversions between what a technician types (or a file holds) and the bytes the unit
// keeps: lenient numbers, addresses, MAC texts, the terminal address and GBK both ways.
//
// Input: one byte for the size of a text field (1 to 256), the rest is the text, taken as UTF-8
// where a text is meant and as GBK bytes where a unit's field is meant.

#include "FuzzSupport.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

using namespace rv;
using namespace rv::fuzz;

namespace {

bool IsUtf8(const std::string& text)
{
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

void CheckNumbers(std::string_view text)
{
    const std::int64_t value = ParseLenientInt(text);
    Require(ParseLenientU16(text) == static_cast<std::uint16_t>(value), "a 16-bit field holds the low bits");
    Require(ParseLenientU8(text) == static_cast<std::uint8_t>(value), "an 8-bit field holds the low bits");
    const float f = ParseLenientFloat(text);
    (void)FormatFloat6(f);
    (void)FormatFloat1(f);
}

void CheckAddresses(std::string_view text)
{
    const std::uint32_t quad = ParseDottedQuad(text);
    Require(ParseDottedQuad(FormatDottedQuad(quad)) == quad, "an address shown reads back to itself");
    const MacAddress plain = ParseMacPlain(text);
    Require(ParseMacPlain(FormatMacPlain(plain)) == plain, "a row's MAC text reads back to itself");
    if (const std::optional<MacAddress> dashed = ParseMacDashed(text)) {
        Require(ParseMacDashed(FormatMacDashed(*dashed)) == dashed, "a dashed MAC reads back to itself");
    }
    Require(ParseTerminalAddress(text).has_value() == (text.size() == 8), "a terminal address has eight characters");
}

void CheckGbk(std::string_view text, std::size_t fieldSize)
{
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    Require(IsUtf8(GbkToUtf8(bytes)), "a unit's bytes become valid UTF-8");
    Require(IsUtf8(GbkFieldToUtf8(bytes)), "a unit's field becomes valid UTF-8");

    const Bytes gbk = Utf8ToGbk(text);
    Require(Utf8ToGbk(GbkToUtf8(gbk)) == gbk, "GBK text decoded and encoded again is unchanged");
    const Bytes cut = Utf8ToGbk(text, fieldSize);
    Require(cut.size() <= fieldSize, "a cut text fits its width");
    Require(std::equal(cut.begin(), cut.end(), gbk.begin()), "a cut text is the start of the whole one");

    // The field in a block of exactly its size, so that a write past it is caught.
    const auto field = std::make_unique<std::uint8_t[]>(fieldSize);
    const std::span<std::uint8_t> span(field.get(), fieldSize);
    std::fill(span.begin(), span.end(), std::uint8_t{0xA5});
    StoreGbkCleared(span, text, fieldSize);
    Require(std::equal(cut.begin(), cut.end(), span.begin()) &&
                std::all_of(span.begin() + static_cast<std::ptrdiff_t>(cut.size()), span.end(),
                            [](std::uint8_t b) { return b == 0; }),
            "a cleared field holds the cut text and zeros");

    std::fill(span.begin(), span.end(), std::uint8_t{0xA5});
    StoreGbkKeepTail(span, text, fieldSize);
    const Bytes kept = Utf8ToGbk(text, fieldSize - 1);
    Require(std::equal(kept.begin(), kept.end(), span.begin()) && span[kept.size()] == 0 &&
                std::all_of(span.begin() + static_cast<std::ptrdiff_t>(kept.size()) + 1, span.end(),
                            [](std::uint8_t b) { return b == 0xA5; }),
            "a field that keeps its tail holds the cut text, a NUL and its old bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::size_t fieldSize = 1 + std::size_t{in.u8()};
    const ByteView rest = in.rest();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    CheckNumbers(text);
    CheckAddresses(text);
    CheckGbk(text, fieldSize);
    return 0;
}
