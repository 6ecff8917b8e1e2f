// SPDX-License-Identifier: MIT
#include "net/platform/SystemText.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#endif

namespace rv::platform {

#ifdef _WIN32
std::string Utf8FromWide(std::wstring_view wide)
{
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::wstring WideFromUtf8(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    const int chars = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), chars);
    return wide;
}
#endif

namespace {

#ifdef _WIN32

// A stream buffer that writes UTF-8 to a console as UTF-16. A character split over two flushes
// waits for its last bytes, so that no half character is ever converted.
class ConsoleBuffer : public std::streambuf
{
public:
    explicit ConsoleBuffer(HANDLE console) : m_console(console) { setp(m_buffer, m_buffer + sizeof m_buffer); }

protected:
    int_type overflow(int_type ch) override
    {
        flushWhole();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override
    {
        flushWhole();
        return 0;
    }

private:
    // Writes every whole character in the buffer and keeps the bytes of an unfinished one.
    void flushWhole()
    {
        const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
        std::size_t whole = used;
        // Step back over continuation bytes to the lead byte of the last character; keep it back
        // when its sequence is not complete yet.
        std::size_t lead = used;
        while (lead > 0 && used - lead < 4 && (static_cast<unsigned char>(m_buffer[lead - 1]) & 0xC0) == 0x80) {
            --lead;
        }
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(m_buffer[lead - 1]);
            const std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (used - (lead - 1) < need) {
                whole = lead - 1;
            }
        }
        const std::wstring wide = WideFromUtf8(std::string_view(m_buffer, whole));
        DWORD written = 0;
        if (!wide.empty()) {
            ::WriteConsoleW(m_console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        }
        const std::size_t rest = used - whole;
        for (std::size_t i = 0; i < rest; ++i) {
            m_buffer[i] = m_buffer[whole + i];
        }
        setp(m_buffer, m_buffer + sizeof m_buffer);
        pbump(static_cast<int>(rest));
    }

    HANDLE m_console;
    char m_buffer[1024];
};

// The stream's buffer becomes a console buffer when its handle is a console. The buffers live
// until the process ends: the streams are flushed after every static object has gone.
void AttachConsole(std::ostream& stream, DWORD which)
{
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return; // a file or a pipe: the bytes go out as they are
    }
    stream.flush();
    stream.rdbuf(new ConsoleBuffer(handle));
}
#endif

} // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv)
{
#ifdef _WIN32
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            m_args.push_back(Utf8FromWide(wide[i]));
        }
        ::LocalFree(wide);
    }
    if (m_args.empty()) // no command line to be had: the narrow arguments are better than none
#endif
    {
        m_args.assign(argv, argv + argc);
    }
    for (std::string& arg : m_args) {
        m_pointers.push_back(arg.data());
    }
    m_pointers.push_back(nullptr);
}

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    // char8_t: libstdc++ reads a narrow string as the ANSI code page on Windows, UTF-8 as UTF-8.
    const std::u8string name(utf8.begin(), utf8.end());
    return std::filesystem::path(name);
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

void UseUtf8Console()
{
#ifdef _WIN32
    // For what is written through the C library rather than the streams.
    ::SetConsoleOutputCP(CP_UTF8);
    AttachConsole(std::cout, STD_OUTPUT_HANDLE);
    AttachConsole(std::cerr, STD_ERROR_HANDLE);
#endif
}

} // namespace rv::platform
