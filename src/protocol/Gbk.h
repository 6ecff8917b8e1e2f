// SPDX-License-Identifier: MIT
#pragma once

// GBK, the code page of the unit's texts, to and from UTF-8 (the tool's own text).

#include "protocol/ByteIo.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rv {

// Decodes GBK bytes; a byte sequence that is not GBK becomes U+FFFD.
std::string GbkToUtf8(ByteView gbk);
// Decodes up to the first zero byte (or the end).
std::string GbkFieldToUtf8(ByteView field);

// Encodes UTF-8 as GBK; a character GBK lacks becomes '?'.
Bytes Utf8ToGbk(std::string_view utf8);
// The same, cut to at most maxBytes before the first character that does not fit whole.
Bytes Utf8ToGbk(std::string_view utf8, std::size_t maxBytes);

// Two ways to put a text into a fixed field of a record. Both write at most maxBytes of GBK from
// the field's start, cut before a character that does not fit whole, and never write past the
// field. They differ in what is left after the text:

// The whole field is cleared first, so the text is followed by zeros to the field's end. For
// fields the unit reads to their full width (GPRS texts, phone slots, channel names and units).
void StoreGbkCleared(std::span<std::uint8_t> field, std::string_view utf8, std::size_t maxBytes);

// Only the text and one NUL are written; the bytes after the NUL keep what they held (the tail
// of a longer text that the last reply brought), so a write sends them back unchanged. At most
// field.size() - 1 text bytes, so the NUL always fits. For NUL-terminated texts (the server
// addresses of the network settings, the LED text areas).
void StoreGbkKeepTail(std::span<std::uint8_t> field, std::string_view utf8, std::size_t maxBytes);

} // namespace rv
