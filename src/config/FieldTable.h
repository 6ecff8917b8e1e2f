// SPDX-License-Identifier: MIT
#pragma once

// Inside the configuration library: how each field of each record is written in a document,
// checked and put back. This is the one place that knows the field names, their widths and the
// lists their values come from.

#include "config/ConfigDocument.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rv::config::detail {

enum class Kind
{
    Number,          // unsigned whole number of `bits` bits
    Flag,            // true/false for 1/0; any other byte value as its number
    List,            // an item's text, or the code as a number
    Real,            // single precision; non-finite ones as {"f32": "7fc00000"}
    Address,         // dotted IPv4 text
    TerminalAddress, // eight hexadecimal digits
    Text,            // GBK text as Unicode, or {"hex": ...} for bytes that are not plain GBK
    Bytes,           // bytes no page interprets, as hexadecimal digits
    Phones,          // the GPRS record's five phone numbers and their presence bits
};

// Codes and texts of a list; a code's text is written only when no other code shares it.
struct ValueList
{
    std::vector<std::pair<std::uint64_t, std::string>> items;
};

struct TextShape
{
    std::size_t carried = 0; // bytes the document carries; the hex form has two digits each
    std::size_t maxText = 0; // GBK bytes a text may have
    bool keepTail = false;   // the page writes the text and a NUL and keeps what follows
};

struct Codec
{
    Kind kind = Kind::Number;
    unsigned bits = 0;
    const ValueList* list = nullptr;
    TextShape text{};
    // Bytes no page interprets: written by exports, taken only by a restore.
    bool restoreOnly = false;
};

// Appends "file: path: what" messages.
class Faults
{
public:
    Faults(std::string file, std::vector<std::string>& out) : m_file(std::move(file)), m_out(out) {}
    void add(const std::string& path, const std::string& what);
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
    std::vector<std::string>& m_out;
};

template <typename R>
struct Field
{
    std::string_view name;
    Codec codec;
    Json (*get)(const R&, const Codec&);
    void (*put)(const Json&, R&, const Codec&, OverlayMode);
};

const std::vector<Field<NetRecord>>& NetFields();
const std::vector<Field<BaseRecord>>& BaseFields();
const std::vector<Field<GprsRecord>>& GprsFields();
const std::vector<Field<ChannelRecord>>& ChannelFields();
const std::vector<Field<RelayRecord>>& RelayFields();
const std::vector<Field<ModbusSlotRecord>>& SlotFields();
const std::vector<Field<LedRecord>>& LedFields();

// True when the value may stand in a field of this codec; otherwise one fault at path.
bool CheckValue(const Codec& codec, const Json& value, const std::string& path, Faults& faults);
// What a codec allows, for the messages.
std::string Allowed(const Codec& codec);
// "a text", "an array", "not a whole number", ... for the messages.
std::string WhatItIs(const Json& value);
// A value as a message quotes it: compact JSON, long ones shortened.
std::string Quote(const Json& value);

// Strict dotted quad "192.168.0.9": four decimal octets of at most three digits, each 0..255.
bool ParseAddress(std::string_view text, std::uint32_t& out);

template <typename R>
const Field<R>* FindField(const std::vector<Field<R>>& fields, std::string_view name)
{
    for (const Field<R>& f : fields) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

// The field's value in the form a document writes it: put onto a zero record and taken back.
template <typename R>
Json Canonical(const Field<R>& field, const Json& value)
{
    R zero{};
    field.put(value, zero, field.codec, OverlayMode::Restore);
    return field.get(zero, field.codec);
}

} // namespace rv::config::detail
