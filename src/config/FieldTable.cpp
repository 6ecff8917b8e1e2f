// SPDX-License-Identifier: MIT
#include "config/FieldTable.h"

#include "protocol/Gbk.h"
#include "protocol/ParamLists.h"
#include "protocol/TextConv.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rv::config::detail {

// Each message takes the form "file: path: what", with the file name held by this Faults object as
// its prefix. Callers pass the path with the unit's own numbering already in place.
void Faults::add(const std::string& path, const std::string& what)
{
    m_out.push_back(m_file + ": " + path + ": " + what);
}

namespace {

// ---- values ----

constexpr std::uint64_t MaxOf(unsigned bits)
{
    // The 64-bit guard is needed because shifting a 64-bit one by 64 is undefined. For example,
    // bits 16 gives 65535, bits 3 gives 7 and bits 64 gives all ones.
    return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// Writes two lowercase digits per byte, high nibble first. For example, {0x0A, 0xFF} becomes
// "0aff" and an empty span becomes "".
std::string Hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// Exactly out.size() bytes of hexadecimal digits, either case.
bool ParseHex(std::string_view text, std::span<std::uint8_t> out)
{
    // The length must be exactly twice the output size. A short or long string is refused rather
    // than padded or cut.
    if (text.size() != out.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The check below treats 0xFF from HexDigitValue as a character that is not a hexadecimal
        // digit.
        const std::uint8_t hi = HexDigitValue(text[2 * i]);
        const std::uint8_t lo = HexDigitValue(text[2 * i + 1]);
        if (hi == 0xFF || lo == 0xFF) {
            return false;
        }
        // Bytes are stored as they are read, so a failure partway leaves the earlier bytes of out
        // already written.
        out[i] = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    return true;
}

// Reads exactly 8 hexadecimal digits as a 32-bit value.
bool ParseHex32(std::string_view text, std::uint32_t& out)
{
    std::uint8_t bytes[4];
    if (!ParseHex(text, bytes)) {
        return false;
    }
    // The first byte goes into the most significant position. For example, "12345678" gives
    // 0x12345678 and "0000ffff" gives 65535.
    out = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    return true;
}

bool IsWhole(const Json& v)
{
    // 3.0 is a float in the parsed document and is refused, while 3 is not.
    return v.is_number_integer(); // unsigned ones included
}

// A whole number 0..max; negative ones and fractions are not.
bool InRange(const Json& v, std::uint64_t max)
{
    // Unsigned values are tested first because reading a value above the int64 range as signed
    // would wrap. With max 255, 255 passes, and 256, -1 and 2.5 fail.
    if (v.is_number_unsigned()) {
        return v.get<std::uint64_t>() <= max;
    }
    return v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
           static_cast<std::uint64_t>(v.get<std::int64_t>()) <= max;
}

// The single member `key` of an object holding a string, e.g. {"hex": "..."}; extra members
// named in also are allowed.
const Json* Tagged(const Json& v, const char* key, std::initializer_list<const char*> also = {})
{
    // Returns the string member, or null when the member is missing, is not a string, or the
    // object has any member other than key and those named in also.
    if (!v.is_object() || !v.contains(key) || !v.at(key).is_string()) {
        return nullptr;
    }
    for (const auto& member : v.items()) {
        const std::string& name = member.key(); // a plain name: lambdas capture no structured binding in clang 14
        if (name != key &&
            std::find_if(also.begin(), also.end(), [&](const char* a) { return name == a; }) == also.end()) {
            return nullptr;
        }
    }
    return &v.at(key);
}

} // namespace

// Names a value's kind for fault messages. Floats read as "not a whole number" so that 2.5 given
// for an integer field explains itself. The default covers signed and unsigned integers.
std::string WhatItIs(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return "a text";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::boolean:
        return "true or false";
    case Json::value_t::null:
        return "null";
    case Json::value_t::number_float:
        return "not a whole number";
    default:
        return "a number";
    }
}

namespace {

// ---- texts ----

// Length of the UTF-8 sequence starting with lead (1 for a stray byte, so that a walk ends).
std::size_t Utf8Length(unsigned char lead)
{
    // Only the lead byte decides the length. Continuation bytes 0x80..0xBF count as 1, so a walk
    // over malformed text still advances by at least one byte.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// The first character of text that does not come back from GBK unchanged, or nothing.
std::optional<std::string> NonGbkCharacter(std::string_view text)
{
    // The whole text is tried first. NUL is refused even when it round-trips, because in the field
    // it would end the text early.
    if (GbkToUtf8(Utf8ToGbk(text)) == text && text.find('\0') == std::string_view::npos) {
        return std::nullopt;
    }
    // Walks one UTF-8 character at a time and reports the first one that is a NUL or does not
    // survive the GBK round trip on its own.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view c = text.substr(i, n);
        if (c == std::string_view("\0", 1) || GbkToUtf8(Utf8ToGbk(c)) != c) {
            return std::string(c);
        }
        i += n;
    }
    // When every single character round-trips but the whole text did not, the first byte is
    // reported so that the message still names something.
    return std::string(text.substr(0, 1));
}

// The carried bytes as a text when the text gives exactly these bytes back: GBK, ended by a NUL
// (or the field's end) with only zeros after it, and not longer than a text may be.
std::optional<std::string> PlainText(std::span<const std::uint8_t> carried, std::size_t maxText)
{
    // The text ends at the first NUL, or at the field's end when there is none. For example,
    // carried "AB\0\0" gives "AB", while "AB\0C" gives nothing because of the stale byte after the
    // NUL.
    const auto end = std::find(carried.begin(), carried.end(), std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - carried.begin());
    if (length > maxText || std::any_of(end, carried.end(), [](std::uint8_t b) { return b != 0; })) {
        return std::nullopt;
    }
    std::string text = GbkToUtf8(carried.first(length));
    const Bytes back = Utf8ToGbk(text);
    // The decoded text must encode back to exactly the bytes it came from. Otherwise reading the
    // document would write different bytes.
    if (!std::equal(back.begin(), back.end(), carried.begin(), end)) {
        return std::nullopt;
    }
    return text;
}

// When the bytes do not form a plain text, every carried byte, stale tail included, goes out as
// hex, so the document stays lossless.
Json TextToJson(const TextShape& shape, std::span<const std::uint8_t> carried)
{
    if (std::optional<std::string> text = PlainText(carried, shape.maxText)) {
        return *text;
    }
    return Json{{"hex", Hex(carried)}};
}

// The bytes a text value stands for: the GBK of a text, or the hex form's bytes up to their
// first NUL (its tail is stale and only a restore takes it).
Bytes TextBytes(const TextShape& shape, const Json& v)
{
    // A text is not cut here; TextFromJson cuts it to the field.
    if (v.is_string()) {
        return Utf8ToGbk(v.get<std::string>());
    }
    // The hex form is assumed already checked, so it parses into a buffer of exactly carried bytes
    // before the NUL cut.
    Bytes carried(shape.carried);
    ParseHex(v.at("hex").get<std::string>(), carried);
    carried.erase(std::find(carried.begin(), carried.end(), std::uint8_t{0}), carried.end());
    return carried;
}

void TextFromJson(const TextShape& shape, const Json& v, std::span<std::uint8_t> field, OverlayMode mode)
{
    // A restore zeroes the whole member, which may be longer than the carried bytes, and then
    // writes at most carried bytes from the text or the hex form.
    if (mode == OverlayMode::Restore) {
        // The field as the document carries it; the record's terminator bytes after it are zero.
        std::fill(field.begin(), field.end(), std::uint8_t{0});
        if (v.is_string()) {
            const Bytes gbk = Utf8ToGbk(v.get<std::string>());
            std::copy_n(gbk.begin(), std::min(gbk.size(), shape.carried), field.begin());
        } else {
            ParseHex(v.at("hex").get<std::string>(), field.first(shape.carried));
        }
        return;
    }
    // As the page stores a text: cleared fields are zero after the text, NUL-terminated fields
    // take the text and a NUL and keep their tail. Raw bytes of the hex form are cut like a text.
    Bytes text = TextBytes(shape, v);
    // A field that keeps its tail needs one byte for the NUL, so its text is held to maxText and
    // to one less than the member's size. A cleared field is held to maxText only, so a
    // full-length text there ends without a NUL inside the carried bytes.
    text.resize(std::min(text.size(), shape.keepTail ? std::min(shape.maxText, field.size() - 1) : shape.maxText));
    if (!shape.keepTail) {
        std::fill(field.begin(), field.end(), std::uint8_t{0});
    }
    const auto end = std::copy(text.begin(), text.end(), field.begin());
    // The limit above guarantees that end lies inside the field when keepTail is set, so the NUL
    // write stays in bounds.
    if (shape.keepTail) {
        *end = 0;
    }
}

// A hex form is accepted when it has exactly carried*2 digits. A text must hold only GBK
// characters and no NUL, must fit maxText and, with exact, must match it. Each refusal adds one
// fault and returns false.
bool CheckText(const TextShape& shape, const Json& v, const std::string& path, Faults& faults, bool exact)
{
    if (const Json* hex = Tagged(v, "hex")) {
        Bytes bytes(shape.carried);
        if (!ParseHex(hex->get<std::string>(), bytes)) {
            faults.add(path, Quote(*hex) + " is not " + std::to_string(shape.carried * 2) + " hexadecimal digits");
            return false;
        }
        return true;
    }
    if (!v.is_string()) {
        faults.add(path, Quote(v) + " is " + WhatItIs(v) + "; expected a text of " + (exact ? "exactly " : "at most ") +
                             std::to_string(shape.maxText) +
                             " GBK bytes or {\"hex\": " + std::to_string(shape.carried * 2) + " hexadecimal digits}");
        return false;
    }
    const std::string text = v.get<std::string>();
    if (std::optional<std::string> bad = NonGbkCharacter(text)) {
        // A NUL is named as U+0000 rather than quoted.
        const std::string shown = *bad == std::string("\0", 1) ? "U+0000" : Quote(*bad);
        faults.add(path, Quote(v) + " holds " + shown + ", which GBK cannot hold");
        return false;
    }
    const std::size_t size = Utf8ToGbk(text).size();
    // For example, 12 GBK bytes against a maxText of 10 gives "is 12 GBK bytes; the field holds
    // 10". With exact, a 10-byte phone against 11 is also refused.
    if (size > shape.maxText || (exact && size != shape.maxText)) {
        faults.add(path, Quote(v) + " is " + std::to_string(size) + " GBK bytes; " +
                             (exact ? "a phone number is exactly " : "the field holds ") +
                             std::to_string(shape.maxText));
        return false;
    }
    return true;
}

// ---- numbers ----

Json IntToJson(const Codec& codec, std::uint64_t value)
{
    // Only 0 and 1 become false and true. Another byte, such as 7, stays a number so that reading
    // it back restores 7.
    if (codec.kind == Kind::Flag && value <= 1) {
        return value == 1;
    }
    if (codec.kind == Kind::List) {
        // The item's text, when reading it gives this code back: of two items with one text
        // (the storage type's "关闭") only the first is written as text.
        const auto& items = codec.list->items;
        // First finds an item with this code. Its text is used only when the first item carrying
        // the same text has this very code; otherwise the code goes out as a number.
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == value; });
        // For example, with items (0, "A") and (3, "A"), code 0 becomes "A" and code 3 becomes 3,
        // because "A" reads back as 0. A code in no item stays a number.
        if (it != items.end() && std::find_if(items.begin(), items.end(), [&](const auto& item) {
                                     return item.second == it->second;
                                 })->first == value) {
            return it->second;
        }
    }
    return value;
}

std::uint64_t IntFromJson(const Codec& codec, const Json& v)
{
    // The value is assumed to have passed CheckValue, which refuses negative numbers, unknown item
    // texts and out-of-range codes before this runs.
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_string()) {
        // A list item; the first one with this text (the storage type's two "关闭" give 0).
        for (const auto& [code, text] : codec.list->items) {
            if (text == v.get<std::string>()) {
                return code;
            }
        }
        // This line is reached only for a text no item holds, which CheckValue has already
        // refused.
        return 0;
    }
    // Unsigned values are read as unsigned so that values above the int64 range are not misread.
    return v.is_number_unsigned() ? v.get<std::uint64_t>() : static_cast<std::uint64_t>(v.get<std::int64_t>());
}

// The shortest decimal that gives the float back (39.918, not 39.917999267578125), held as the
// double of that decimal so that the JSON writer prints it as such.
Json RealToJson(float v)
{
    // to_chars with no precision gives the shortest decimal that reads back as the same float.
    // strtod then turns that decimal into the double the JSON writer prints.
    if (std::isfinite(v)) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        return std::strtod(std::string(text, end).c_str(), nullptr);
    }
    // Infinities and NaNs keep their exact bit pattern as 8 lowercase hex digits. For example,
    // positive infinity becomes {"f32": "7f800000"}.
    char bits[9];
    std::snprintf(bits, sizeof bits, "%08x", std::bit_cast<std::uint32_t>(v));
    return Json{{"f32", bits}};
}

float RealFromJson(const Json& v)
{
    // A number narrows from double to the nearest float. CheckValue has kept its magnitude below
    // the point where that would become infinite.
    if (v.is_number()) {
        return static_cast<float>(v.get<double>());
    }
    std::uint32_t bits = 0;
    // The f32 form gives the bits with the most significant byte first, so any bit pattern, a
    // finite one included, comes back exactly.
    ParseHex32(v.at("f32").get<std::string>(), bits);
    return std::bit_cast<float>(bits);
}

// ---- the GPRS phone numbers ----

// Phone k: its text when present (exactly 11 GBK bytes, else its bytes), null when absent and
// its slot is empty; an absent number whose old digits are still in the slot keeps them as
// {"hex": ..., "present": false} so that a backup gives them back.
Json PhonesToJson(const GprsRecord& r, const Codec&)
{
    // Only the first kPhoneDigits bytes of each slot are read and written as the number.
    constexpr std::size_t kDigits = GprsRecord::kPhoneDigits;
    Json phones = Json::array();
    for (std::size_t k = 0; k < GprsRecord::kPhoneCount; ++k) {
        const auto digits = std::span(r.phones[k]).first(kDigits);
        // Bit k of phoneMask marks phone k+1 as present. For example, a mask of 0b00101 makes
        // phones 1 and 3 present. Bits 5..7 are not read here.
        const bool present = (r.phoneMask & (1u << k)) != 0;
        if (present) {
            const std::optional<std::string> text = PlainText(digits, kDigits);
            // A present number that decodes as text but is not exactly kDigits GBK bytes, such as
            // a 10-digit number, goes out as hex. CheckPhones would refuse it as a text.
            if (text && Utf8ToGbk(*text).size() == kDigits) {
                phones.push_back(*text);
            } else {
                phones.push_back(Json{{"hex", Hex(digits)}});
            }
        } else if (std::all_of(digits.begin(), digits.end(), [](std::uint8_t b) { return b == 0; })) {
            phones.push_back(nullptr);
        } else {
            phones.push_back(Json{{"hex", Hex(digits)}, {"present", false}});
        }
    }
    return phones;
}

bool PhonePresent(const Json& v)
{
    // A text is present, null is absent, and an object is present unless its "present" member says
    // false.
    return v.is_string() || (v.is_object() && v.value("present", true));
}

// As the page stores the numbers: the mask is cleared (bits 5..7 too) and each present number
// clears its slot and sets its bit; an absent number leaves its slot alone. A restore puts each
// slot as the document carries it and keeps the mask's high bits for their own field.
void PhonesFromJson(const Json& v, GprsRecord& r, const Codec&, OverlayMode mode)
{
    constexpr std::size_t kDigits = GprsRecord::kPhoneDigits;
    // Apply clears all eight bits of the mask. Restore keeps bits 5..7 and leaves them to the
    // phoneMaskBits5to7 field.
    r.phoneMask = mode == OverlayMode::Restore ? static_cast<std::uint8_t>(r.phoneMask & 0xE0) : 0;
    for (std::size_t k = 0; k < GprsRecord::kPhoneCount; ++k) {
        const Json& phone = v.at(k);
        auto& slot = r.phones[k];
        const bool present = PhonePresent(phone);
        if (present) {
            r.phoneMask = static_cast<std::uint8_t>(r.phoneMask | (1u << k));
        }
        // An absent number under Apply leaves the slot with the target's own digits.
        if (!present && mode == OverlayMode::Apply) {
            continue;
        }
        // The whole slot is cleared, bytes past kDigits included. Under Restore, a null phone
        // therefore leaves a zeroed slot.
        slot.fill(0);
        if (phone.is_string()) {
            StoreGbkCleared(slot, phone.get<std::string>(), kDigits);
        } else if (phone.is_object()) {
            // The hex form fills only the digit bytes; the rest of the slot stays zero.
            ParseHex(phone.at("hex").get<std::string>(), std::span(slot).first(kDigits));
        }
    }
}

bool CheckPhones(const Json& v, const std::string& path, Faults& faults)
{
    constexpr std::size_t kCount = GprsRecord::kPhoneCount;
    // The array must have exactly kPhoneCount entries, so a phone can be marked absent only by
    // null, never by leaving it out.
    if (!v.is_array() || v.size() != kCount) {
        faults.add(path, Quote(v) + " is not an array of " + std::to_string(kCount) + "; expected " +
                             Allowed({Kind::Phones}));
        return false;
    }
    const TextShape shape{GprsRecord::kPhoneDigits, GprsRecord::kPhoneDigits, false};
    bool ok = true;
    for (std::size_t k = 0; k < kCount; ++k) {
        const Json& phone = v[k];
        // The message counts phones from 1, so the second entry is reported as phones[2].
        const std::string where = path + "[" + std::to_string(k + 1) + "]";
        if (phone.is_null()) {
            continue;
        }
        // "present" is checked before Tagged, because Tagged lets the "present" member through
        // without looking at its type.
        if (phone.is_object() && phone.contains("present") && !phone.at("present").is_boolean()) {
            faults.add(where + ".present", Quote(phone.at("present")) + " is " + WhatItIs(phone.at("present")) +
                                               "; expected true or false");
            ok = false;
            continue;
        }
        // An object may hold only a string "hex" and an optional "present".
        if (phone.is_object() && !Tagged(phone, "hex", {"present"})) {
            faults.add(where, Quote(phone) + " is not allowed; expected null, a text of exactly 11 GBK bytes or "
                                             "{\"hex\": 22 hexadecimal digits, \"present\": true or false}");
            ok = false;
            continue;
        }
        // The object is reduced to {"hex": ...} so that CheckText's Tagged call sees no extra
        // member. Keeping ok after the call makes every phone get checked, so all faults are
        // collected.
        ok = CheckText(shape, phone.is_object() ? Json{{"hex", phone.at("hex")}} : phone, where, faults, true) && ok;
    }
    return ok;
}

// ---- accessors: one function pair per field, made from a pointer to the member ----

template <typename>
struct MemberOf;
// Splits a pointer-to-member type into the record it belongs to and the field's own type.
template <typename R, typename T>
struct MemberOf<T R::*>
{
    using Record = R;
    using Type = T;
};

template <auto M>
using RecordOf = typename MemberOf<decltype(M)>::Record;

// Each field's pair of functions is a lambda without captures. The member pointer is a template
// argument, so one table entry serves every record of that type.
template <auto M>
Field<RecordOf<M>> Int(std::string_view name, Codec codec)
{
    using R = RecordOf<M>;
    using T = typename MemberOf<decltype(M)>::Type;
    // Reading narrows the value back to the member's type with static_cast; CheckValue has already
    // held it within codec.bits.
    return {name, codec,
            [](const R& r, const Codec& c) {
                // An int that holds a combo index goes out as its low byte (−1 as 0xFF).
                return IntToJson(c, static_cast<std::uint64_t>(r.*M) & MaxOf(c.bits));
            },
            [](const Json& v, R& r, const Codec& c, OverlayMode) { r.*M = static_cast<T>(IntFromJson(c, v)); }};
}

template <auto M>
Field<RecordOf<M>> Number(std::string_view name, unsigned bits)
{
    // Allows the whole range of the given bit width, for example 0..255 for bits 8.
    return Int<M>(name, {Kind::Number, bits});
}

template <auto M>
Field<RecordOf<M>> Flag(std::string_view name)
{
    // A flag holds a whole byte, so values beyond 0 and 1 pass the check and travel as numbers.
    return Int<M>(name, {Kind::Flag, 8});
}

template <auto M>
Field<RecordOf<M>> Choice(std::string_view name, const ValueList& list)
{
    // A choice is an 8-bit code; its list supplies texts for the codes that have one.
    return Int<M>(name, {Kind::List, 8, &list});
}

template <auto M>
Field<RecordOf<M>> Address(std::string_view name)
{
    using R = RecordOf<M>;
    // The parse result is not looked at, because CheckValue has already run ParseAddress on the
    // same text.
    return {name,
            {Kind::Address, 32},
            [](const R& r, const Codec&) { return Json(FormatDottedQuad(r.*M)); },
            [](const Json& v, R& r, const Codec&, OverlayMode) { ParseAddress(v.get<std::string>(), r.*M); }};
}

template <auto M>
Field<RecordOf<M>> Real(std::string_view name)
{
    using R = RecordOf<M>;
    return {name,
            {Kind::Real, 32},
            [](const R& r, const Codec&) { return RealToJson(r.*M); },
            [](const Json& v, R& r, const Codec&, OverlayMode) { r.*M = RealFromJson(v); }};
}

template <auto M>
Field<RecordOf<M>> Text(std::string_view name, TextShape shape)
{
    using R = RecordOf<M>;
    // Writing takes only the carried bytes. Reading gets the whole member, so that keepTail and
    // Restore can act on bytes beyond them.
    return {name,
            {Kind::Text, 0, nullptr, shape},
            [](const R& r, const Codec& c) { return TextToJson(c.text, std::span(r.*M).first(c.text.carried)); },
            [](const Json& v, R& r, const Codec& c, OverlayMode mode) { TextFromJson(c.text, v, r.*M, mode); }};
}

template <auto M>
Field<RecordOf<M>> Uninterpreted(std::string_view name)
{
    using R = RecordOf<M>;
    // The field's size comes from the member's array length. It is marked restoreOnly, and under
    // Apply the target's bytes stay as they are.
    Codec codec{Kind::Bytes};
    codec.text.carried = std::tuple_size_v<typename MemberOf<decltype(M)>::Type>;
    codec.restoreOnly = true;
    return {name, codec, [](const R& r, const Codec&) { return Json(Hex(r.*M)); },
            [](const Json& v, R& r, const Codec&, OverlayMode mode) {
                if (mode == OverlayMode::Restore) {
                    ParseHex(v.get<std::string>(), r.*M);
                }
            }};
}

// Item i gets code i. For example, the third item of a page list has code 2.
ValueList FromItems(const ItemList& items)
{
    ValueList list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        list.items.emplace_back(i, items[i]);
    }
    return list;
}

// The IP mode byte: 0x80 is "StaticIP", 0x00 "DHCP/autoIP", as the page writes them.
const ValueList& IpModes()
{
    // These codes are byte values, not positions, so this list is built by hand rather than
    // through FromItems.
    static const ValueList list{{{0x80, IpModeItems()[kStaticIpItem]}, {0x00, IpModeItems()[kDhcpItem]}}};
    return list;
}

// A page list's items with their positions as codes.
template <const ItemList& (*Items)()>
const ValueList& ListOf()
{
    // Built once per page list. Fields keep a pointer to the list in their Codec, so it must
    // outlive the tables, which this static does.
    static const ValueList list = FromItems(Items());
    return list;
}

// A server address carries its whole field, so the hex form covers every byte. Its text stops one
// byte short for the NUL, and the page keeps the bytes after that.
constexpr TextShape kServerAddress{NetRecord::kServerAddressSize, NetRecord::kServerAddressSize - 1, true};
// Names and units may fill their whole field; the field is cleared before a text goes in.
constexpr TextShape kName{ChannelRecord::kNameSize, ChannelRecord::kNameSize, false};
constexpr TextShape kUnit{ChannelRecord::kUnitSize, ChannelRecord::kUnitSize, false};
constexpr TextShape kLedText{LedRecord::kTextSize, LedRecord::kTextSize, true};

} // namespace

// ---- the tables, in record order ----

const std::vector<Field<NetRecord>>& NetFields()
{
    using R = NetRecord;
    // The entries follow the record's byte order. ipMode is a list of byte codes rather than
    // positions, and reserved13 and tail go through only on Restore.
    static const std::vector<Field<R>> fields{
        Int<&R::ipMode>("ipMode", {Kind::List, 8, &IpModes()}),
        Address<&R::staticIp>("staticIp"),
        Address<&R::gateway>("gateway"),
        Address<&R::subnetMask>("subnetMask"),
        Uninterpreted<&R::reserved13>("reserved13"),
        Number<&R::maxConnections>("maxConnections", 8),
        Number<&R::server1SourcePort>("server1SourcePort", 16),
        Number<&R::server1ListenPort>("server1ListenPort", 16),
        Text<&R::server1Address>("server1Address", kServerAddress),
        Number<&R::server2SourcePort>("server2SourcePort", 16),
        Number<&R::server2ListenPort>("server2ListenPort", 16),
        Text<&R::server2Address>("server2Address", kServerAddress),
        Uninterpreted<&R::tail>("tail"),
    };
    return fields;
}

const std::vector<Field<BaseRecord>>& BaseFields()
{
    using R = BaseRecord;
    // The terminal address travels as 8 hexadecimal digits rather than as a number, and ParseHex32
    // reads it back in the same byte order.
    static const std::vector<Field<R>> fields{
        Number<&R::serverCount>("serverCount", 8),
        {"terminalAddress",
         {Kind::TerminalAddress, 32},
         [](const R& r, const Codec&) { return Json(FormatHex8(r.terminalAddress)); },
         [](const Json& v, R& r, const Codec&, OverlayMode) { ParseHex32(v.get<std::string>(), r.terminalAddress); }},
        Number<&R::loginInterval>("loginInterval", 16),
        Number<&R::heartbeatInterval>("heartbeatInterval", 16),
        Number<&R::dataInterval>("dataInterval", 16),
        Choice<&R::baudRate>("baudRate", ListOf<BaudRateItems>()),
        Number<&R::channelCount>("channelCount", 8),
        Number<&R::normalRecordInterval>("normalRecordInterval", 16),
        Number<&R::alarmRecordInterval>("alarmRecordInterval", 16),
        Choice<&R::storageType>("storageType", ListOf<StorageTypeItems>()),
        Flag<&R::positionEnabled>("positionEnabled"),
        Real<&R::longitude>("longitude"),
        Real<&R::latitude>("latitude"),
    };
    return fields;
}

const std::vector<Field<GprsRecord>>& GprsFields()
{
    using R = GprsRecord;
    // The address and port fields are cleared before a text goes in; their last byte is the
    // terminator, which never travels as part of the text.
    static const std::vector<Field<R>> fields{
        Number<&R::loginInterval>("loginInterval", 16),
        Number<&R::heartbeatInterval>("heartbeatInterval", 16),
        Number<&R::dataInterval>("dataInterval", 16),
        Text<&R::targetAddress>("targetAddress", {R::kAddressSize - 1, R::kAddressSize - 1, false}),
        Text<&R::targetPort>("targetPort", {R::kPortSize - 1, R::kPortSize - 1, false}),
        {"phones", {Kind::Phones}, PhonesToJson, PhonesFromJson},
        // Bits 5..7 of the presence mask: no page sets them, a page write clears them.
        {"phoneMaskBits5to7",
         {Kind::Number, 3, nullptr, {}, true},
         [](const R& r, const Codec&) { return Json(r.phoneMask >> 5); },
         [](const Json& v, R& r, const Codec&, OverlayMode mode) {
             // The value was checked to 0..7 by its 3-bit codec. For example, a restore of 5 onto
             // a mask with low bits 0x03 gives 0xA3. Apply ignores this field.
             if (mode == OverlayMode::Restore) {
                 r.phoneMask = static_cast<std::uint8_t>((r.phoneMask & 0x1F) | (v.get<unsigned>() << 5));
             }
         }},
        Number<&R::smsInterval>("smsInterval", 8),
        Choice<&R::workType>("workType", ListOf<GprsWorkTypeItems>()),
    };
    return fields;
}

const std::vector<Field<ChannelRecord>>& ChannelFields()
{
    using R = ChannelRecord;
    // Each of the channel's two measurements has the same run of fields: limits, scale, offset,
    // hysteresis, name and unit.
    static const std::vector<Field<R>> fields{
        Choice<&R::source>("source", ListOf<ChannelSourceItems>()),
        Real<&R::upper1>("upper1"),
        Real<&R::lower1>("lower1"),
        Real<&R::scaleA1>("scaleA1"),
        Real<&R::offsetB1>("offsetB1"),
        Real<&R::hysteresis1>("hysteresis1"),
        Text<&R::name1>("name1", kName),
        Text<&R::unit1>("unit1", kUnit),
        Real<&R::upper2>("upper2"),
        Real<&R::lower2>("lower2"),
        Real<&R::scaleA2>("scaleA2"),
        Real<&R::offsetB2>("offsetB2"),
        Real<&R::hysteresis2>("hysteresis2"),
        Text<&R::name2>("name2", kName),
        Text<&R::unit2>("unit2", kUnit),
        Choice<&R::relayUpper1>("relayUpper1", ListOf<ChannelRelayItems>()),
        Choice<&R::relayLower1>("relayLower1", ListOf<ChannelRelayItems>()),
        Choice<&R::relayUpper2>("relayUpper2", ListOf<ChannelRelayItems>()),
        Choice<&R::relayLower2>("relayLower2", ListOf<ChannelRelayItems>()),
        Choice<&R::attribute>("attribute", ListOf<ChannelAttributeItems>()),
        Number<&R::alarmDelay>("alarmDelay", 16),
        Flag<&R::smsOnAlarm1>("smsOnAlarm1"),
        Flag<&R::smsOnAlarm2>("smsOnAlarm2"),
        Flag<&R::smsOnReset1>("smsOnReset1"),
        Flag<&R::smsOnReset2>("smsOnReset2"),
    };
    return fields;
}

const std::vector<Field<RelayRecord>>& RelayFields()
{
    using R = RelayRecord;
    // Mode is a page list, so its codes are the items' positions.
    static const std::vector<Field<R>> fields{
        Choice<&R::mode>("mode", ListOf<RelayModeItems>()),
        Number<&R::startInterval>("startInterval", 16),
        Number<&R::duration>("duration", 16),
    };
    return fields;
}

const std::vector<Field<ModbusSlotRecord>>& SlotFields()
{
    using R = ModbusSlotRecord;
    // deviceType codes are item positions; enabled is a flag byte.
    static const std::vector<Field<R>> fields{
        Number<&R::slaveAddress>("slaveAddress", 8),
        Flag<&R::enabled>("enabled"),
        Choice<&R::deviceType>("deviceType", ListOf<ModbusDeviceTypeItems>()),
        Number<&R::registerStart>("registerStart", 16),
        Number<&R::registerCount>("registerCount", 16),
    };
    return fields;
}

const std::vector<Field<LedRecord>>& LedFields()
{
    using R = LedRecord;
    // Header and footer texts keep their tail, as the server addresses do.
    static const std::vector<Field<R>> fields{
        Flag<&R::showDataTable>("showDataTable"),     Flag<&R::headerEnabled>("headerEnabled"),
        Flag<&R::footerEnabled>("footerEnabled"),     Number<&R::panelWidth>("panelWidth", 16),
        Number<&R::panelHeight>("panelHeight", 16),   Number<&R::displayChannels>("displayChannels", 16),
        Number<&R::columnCount>("columnCount", 16),   Number<&R::refreshSeconds>("refreshSeconds", 16),
        Text<&R::headerText>("headerText", kLedText), Text<&R::footerText>("footerText", kLedText),
    };
    return fields;
}

// ---- checks ----

std::string Quote(const Json& value)
{
    // Compact output. Bytes that are not valid UTF-8 are replaced rather than throwing, so any
    // value can be quoted.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr std::size_t kLongest = 60;
    if (text.size() > kLongest) {
        std::size_t cut = kLongest;
        // text[cut] is the first byte dropped. While it is a continuation byte, the cut moves back
        // so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut; // not inside a UTF-8 character
        }
        text = text.substr(0, cut) + "…";
    }
    return text;
}

std::string Allowed(const Codec& codec)
{
    // For example, bits 16 gives "a whole number from 0 to 65535".
    const std::string whole = "a whole number from 0 to " + std::to_string(MaxOf(codec.bits));
    switch (codec.kind) {
    case Kind::Number:
        return whole;
    case Kind::Flag:
        return "true, false or " + whole;
    case Kind::List: {
        const auto& items = codec.list->items;
        std::string text = "one of ";
        constexpr std::size_t kListed = 10;
        // A list longer than ten items is described by its count and its first item, so the
        // message stays short.
        if (items.size() > kListed) {
            text += "the " + std::to_string(items.size()) + " items such as \"" + items.front().second + "\"";
        } else {
            for (std::size_t i = 0; i < items.size(); ++i) {
                text += (i == 0 ? "\"" : ", \"") + items[i].second + "\"";
            }
        }
        return text + ", or a code from 0 to " + std::to_string(MaxOf(codec.bits));
    }
    case Kind::Real:
        return "a number within single precision or {\"f32\": 8 hexadecimal digits}";
    case Kind::Address:
        return "a dotted IPv4 address such as \"192.168.0.9\"";
    case Kind::TerminalAddress:
        return "8 hexadecimal digits such as \"12345678\"";
    case Kind::Text:
        return "a text of at most " + std::to_string(codec.text.maxText) +
               " GBK bytes or {\"hex\": " + std::to_string(codec.text.carried * 2) + " hexadecimal digits}";
    case Kind::Bytes:
        return std::to_string(codec.text.carried * 2) + " hexadecimal digits";
    case Kind::Phones:
        return "an array of 5 phone numbers, each null (absent) or a text of exactly 11 GBK bytes";
    }
    // Reached only if a Kind value falls outside the cases above.
    return {};
}

bool CheckValue(const Codec& codec, const Json& v, const std::string& path, Faults& faults)
{
    // Adds one fault and returns false, so each check reads as "ok || refuse(...)".
    const auto refuse = [&](const std::string& why) {
        faults.add(path, Quote(v) + " " + why + "; expected " + Allowed(codec));
        return false;
    };
    switch (codec.kind) {
    case Kind::Number:
    case Kind::Flag:
    case Kind::List:
        // Flags also take true or false, and lists take a known item text. Everything else must be
        // a whole number in range. For example, with 8 bits, 300 is out of range and 2.5 "is not a
        // whole number".
        if (codec.kind == Kind::Flag && v.is_boolean()) {
            return true;
        }
        if (codec.kind == Kind::List && v.is_string()) {
            const auto& items = codec.list->items;
            const bool known = std::any_of(items.begin(), items.end(),
                                           [&](const auto& item) { return item.second == v.get<std::string>(); });
            return known || refuse("is not an item of the list");
        }
        if (!IsWhole(v)) {
            return refuse("is " + WhatItIs(v));
        }
        return InRange(v, MaxOf(codec.bits)) || refuse("is out of range");
    case Kind::Real:
        if (v.is_number()) {
            // Below the midpoint between the largest float and the next power of two the value
            // rounds to a finite float; from there on it would become infinite.
            static const double kLimit = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
            return std::fabs(v.get<double>()) < kLimit || refuse("is beyond single precision");
        }
        // Any 8 hexadecimal digits are accepted, finite patterns included.
        if (const Json* bits = Tagged(v, "f32")) {
            std::uint32_t ignored = 0;
            return ParseHex32(bits->get<std::string>(), ignored) || refuse("is not allowed");
        }
        return refuse("is " + WhatItIs(v));
    case Kind::Address:
    case Kind::TerminalAddress:
    case Kind::Bytes: {
        if (!v.is_string()) {
            return refuse("is " + WhatItIs(v));
        }
        std::uint32_t ignored = 0;
        // The buffer is sized only for the Bytes kind; the address kinds carry 0 and leave it
        // empty.
        Bytes bytes(codec.text.carried);
        const std::string text = v.get<std::string>();
        // Each kind is tried with the parser that later writes it, so the writer can ignore its
        // own result.
        const bool ok = codec.kind == Kind::Address           ? ParseAddress(text, ignored)
                        : codec.kind == Kind::TerminalAddress ? ParseHex32(text, ignored)
                                                              : ParseHex(text, bytes);
        return ok || refuse("is not allowed");
    }
    case Kind::Text:
        // Ordinary texts may be shorter than maxText; only phones demand the exact length.
        return CheckText(codec.text, v, path, faults, false);
    case Kind::Phones:
        return CheckPhones(v, path, faults);
    }
    // Reached only for a Kind outside the switch.
    return false;
}

bool ParseAddress(std::string_view text, std::uint32_t& out)
{
    std::uint32_t value = 0;
    std::uint32_t octet = 0;
    int digits = 0;
    int dots = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            octet = octet * 10 + static_cast<std::uint32_t>(c - '0');
            // A fourth digit, as in "0001", or a value above 255 refuses the text before the octet
            // can grow further.
            if (++digits > 3 || octet > 255) {
                return false;
            }
        } else if (c == '.' && digits > 0 && dots < 3) {
            // A dot closes an octet only after at least one digit and at most three times, so
            // "1..2.3" and a fourth dot are refused.
            value = (value << 8) | octet;
            octet = 0;
            digits = 0;
            ++dots;
        } else {
            return false;
        }
    }
    // "1.2.3" (too few dots) and "1.2.3.4." (an empty last octet) fail here. Signs, spaces and an
    // empty text never reach this point as valid.
    if (dots != 3 || digits == 0) {
        return false;
    }
    // out is written only on success, so a refused text leaves it unchanged.
    out = (value << 8) | octet;
    return true;
}

} // namespace rv::config::detail
