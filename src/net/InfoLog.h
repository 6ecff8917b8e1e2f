// SPDX-License-Identifier: MIT
#pragma once

// The information log shown in the main window's info area. Written by the user-interface thread
// and the transfer thread; each clear and append is whole.
//
// Between two clearings the log only grows, and a reader can take just what was appended since it
// last looked: a search answered by thousands of units appends a line per reply, and showing the
// whole text after every one of them would cost time in the square of their number.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace rv {

class InfoLog
{
public:
    // How far a reader has read: the text of which clearing (every clear and set starts a new
    // one), and how many of its bytes. A default Position has read nothing.
    struct Position
    {
        std::uint64_t text = 0;
        std::size_t size = 0;
    };

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
        ++m_clearings;
    }
    void append(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        m_text.append(text);
    }
    // Clear, then append, as one step.
    void set(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        m_text.assign(text);
        ++m_clearings;
    }
    std::string text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

    // What a reader at `from` has not read: the bytes appended since, when the log has only grown
    // since then (whole is false); else the whole text (whole is true). Moves `from` to the end.
    std::string readFrom(Position& from, bool& whole) const
    {
        std::lock_guard lock(m_mutex);
        whole = from.text != m_clearings || from.size > m_text.size();
        const std::size_t start = whole ? 0 : from.size;
        from = {m_clearings, m_text.size()};
        return m_text.substr(start);
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    std::uint64_t m_clearings = 1; // never 0, so that a default Position reads the whole text
};

} // namespace rv
