// SPDX-License-Identifier: MIT
#include "protocol/Gbk.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

// The unit's texts are GBK. The system's converter does the mapping (glibc's iconv on Linux,
// Windows' code page 936); it reports every byte or character it cannot map, and we replace
// those ourselves so that no text is ever refused whole. Both converters give the same result
// for every byte pair and every character but one range: code page 936 maps its user-defined
// area (pairs such as AA A1) to U+E000..U+F8FF, which glibc's GBK refuses. It is refused here on
// Windows too, so that a unit's text reads the same on either system.

namespace rv {
namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD"; // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of s, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view s)
{
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 < 0x80) {
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        lo = b0 == 0xE0 ? 0xA0 : 0x80;
        hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        lo = b0 == 0xF0 ? 0x90 : 0x80;
        hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < n) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) {
            return 0;
        }
    }
    return n;
}

// Bytes of the GBK character that starts with lead: a lead byte 0x81..0xFE opens a pair.
std::size_t GbkCharLength(std::uint8_t lead)
{
    return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
}

#ifdef _WIN32

constexpr UINT kCodePageGbk = 936;

bool IsUserDefined(std::uint32_t codePoint)
{
    return codePoint >= 0xE000 && codePoint <= 0xF8FF;
}

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The character of one GBK character of one or two bytes, or 0 when they are none.
std::uint32_t DecodeOne(const std::uint8_t* bytes, int length)
{
    wchar_t wide[2];
    const int n = ::MultiByteToWideChar(kCodePageGbk, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                        length, wide, 2);
    if (n != 1 || IsUserDefined(wide[0]) || (wide[0] >= 0xD800 && wide[0] <= 0xDFFF)) {
        return 0;
    }
    return wide[0];
}

// Character by character, with the recovery of the iconv path: a byte that starts no GBK
// character (or a pair that is none) is replaced, and decoding goes on with the next byte, which
// may well be a character of its own (an ASCII byte after a stray lead byte).
std::string DecodeGbk(ByteView gbk)
{
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    std::size_t i = 0;
    while (i < gbk.size()) {
        const std::uint8_t b = gbk[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const std::size_t length = GbkCharLength(b);
        if (i + length > gbk.size()) {
            out += kReplacementUtf8; // a lead byte cut off by the end of the field
            break;
        }
        if (const std::uint32_t cp = DecodeOne(gbk.data() + i, static_cast<int>(length)); cp != 0) {
            AppendUtf8(out, cp);
            i += length;
        } else {
            out += kReplacementUtf8;
            ++i;
        }
    }
    return out;
}

// One well-formed UTF-8 character of two to four bytes as GBK; false when GBK lacks it.
bool EncodeChar(std::string_view utf8, Bytes& out)
{
    const auto b0 = static_cast<unsigned char>(utf8[0]);
    std::uint32_t cp = b0 & (utf8.size() == 2 ? 0x1Fu : utf8.size() == 3 ? 0x0Fu : 0x07u);
    for (std::size_t i = 1; i < utf8.size(); ++i) {
        cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
    }
    if (cp > 0xFFFF || IsUserDefined(cp)) {
        return false; // GBK has nothing beyond the basic plane
    }
    const auto wide = static_cast<wchar_t>(cp);
    char buf[8];
    BOOL usedDefault = FALSE;
    const int n =
        ::WideCharToMultiByte(kCodePageGbk, WC_NO_BEST_FIT_CHARS, &wide, 1, buf, sizeof buf, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(buf[i]));
    }
    return true;
}

#else

// Each thread keeps its own pair of converters, reset before every use, so the codec is safe to
// call from any thread and costs no iconv_open per text.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

    // Converts as much as it can; returns iconv's result and leaves errno as iconv set it.
    std::size_t convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft)
    {
        // iconv takes a non-const input pointer for historical reasons; it never writes through it.
        auto* src = const_cast<char*>(in);
        std::size_t r = iconv(m_cd, &src, &inLeft, &out, &outLeft);
        in = src;
        return r;
    }

private:
    iconv_t m_cd;
};

Converter& decoder()
{
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

Converter& encoder()
{
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

std::string DecodeGbk(ByteView gbk)
{
    std::string out;
    Converter& cd = decoder();
    if (!cd.valid()) {
        // Without the converter only ASCII can be trusted.
        for (std::uint8_t b : gbk) {
            if (b < 0x80) {
                out.push_back(static_cast<char>(b));
            } else {
                out += kReplacementUtf8;
            }
        }
        return out;
    }
    cd.reset();
    const char* in = reinterpret_cast<const char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    // A GBK byte never becomes more than three UTF-8 bytes.
    std::string buf(gbk.size() * 3 + 4, '\0');
    while (inLeft > 0) {
        char* dst = buf.data();
        std::size_t outLeft = buf.size();
        std::size_t r = cd.convert(in, inLeft, dst, outLeft);
        const int err = errno;
        out.append(buf.data(), static_cast<std::size_t>(dst - buf.data()));
        if (r != static_cast<std::size_t>(-1)) {
            break;
        }
        if (err == EILSEQ) {
            // A byte that starts no GBK character: replace it and go on with the next byte, which
            // may well be a character of its own (an ASCII byte after a stray lead byte).
            out += kReplacementUtf8;
            ++in;
            --inLeft;
            cd.reset();
        } else if (err == EINVAL) {
            // A lead byte cut off by the end of the field.
            out += kReplacementUtf8;
            break;
        } else if (err != E2BIG) {
            break;
        }
    }
    return out;
}

// One well-formed UTF-8 character of two to four bytes as GBK; false when GBK lacks it.
bool EncodeChar(std::string_view utf8, Bytes& out)
{
    Converter& cd = encoder();
    if (!cd.valid()) {
        return false;
    }
    cd.reset();
    const char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char buf[8];
    char* dst = buf;
    std::size_t outLeft = sizeof buf;
    if (cd.convert(in, inLeft, dst, outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
        return false;
    }
    for (char* p = buf; p != dst; ++p) {
        out.push_back(static_cast<std::uint8_t>(*p));
    }
    return true;
}

#endif

} // namespace

std::string GbkToUtf8(ByteView gbk)
{
    return gbk.empty() ? std::string() : DecodeGbk(gbk);
}

std::string GbkFieldToUtf8(ByteView field)
{
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return GbkToUtf8(field.first(static_cast<std::size_t>(end - field.begin())));
}

Bytes Utf8ToGbk(std::string_view utf8)
{
    Bytes out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // One character at a time: a character GBK lacks must become exactly one '?', and an
        // ill-formed byte one '?' as well.
        const std::size_t n = Utf8SequenceLength(utf8.substr(pos));
        if (n == 0) {
            out.push_back('?');
            ++pos;
            continue;
        }
        if (n == 1) {
            out.push_back(static_cast<std::uint8_t>(utf8[pos]));
        } else if (!EncodeChar(utf8.substr(pos, n), out)) {
            out.push_back('?');
        }
        pos += n;
    }
    return out;
}

Bytes Utf8ToGbk(std::string_view utf8, std::size_t maxBytes)
{
    Bytes out = Utf8ToGbk(utf8);
    // Keep whole characters only: a double-byte character that would straddle the limit goes,
    // so the field never ends in half a character.
    std::size_t keep = 0;
    while (keep < out.size()) {
        const std::size_t n = GbkCharLength(out[keep]);
        if (keep + n > maxBytes || keep + n > out.size()) {
            break;
        }
        keep += n;
    }
    out.resize(keep);
    return out;
}

void StoreGbkCleared(std::span<std::uint8_t> field, std::string_view utf8, std::size_t maxBytes)
{
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    const Bytes gbk = Utf8ToGbk(utf8, std::min(maxBytes, field.size()));
    std::copy(gbk.begin(), gbk.end(), field.begin());
}

void StoreGbkKeepTail(std::span<std::uint8_t> field, std::string_view utf8, std::size_t maxBytes)
{
    if (field.empty()) {
        return;
    }
    const Bytes gbk = Utf8ToGbk(utf8, std::min(maxBytes, field.size() - 1));
    const auto end = std::copy(gbk.begin(), gbk.end(), field.begin());
    *end = 0;
}

} // namespace rv
