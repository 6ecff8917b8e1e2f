// SPDX-License-Identifier: MIT
#pragma once

// Text where a program meets the system: its arguments, the names of the files it opens and its
// console output. Inside, every text is UTF-8 (unit names, file names, messages); on the wire it is
// GBK, converted at the record boundary. Linux hands programs UTF-8 already. Windows hands a
// narrow main() its arguments in the ANSI code page, which on most PCs outside China (1252) holds
// no Chinese character, and opens narrow file names in that code page too. So on Windows the
// programs take their arguments from the wide command line and open files by their UTF-16 names,
// and nothing depends on the PC's code page.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rv::platform {

// The program's arguments in UTF-8, program name first, as argc and argv for an argument parser.
// Windows: from the UTF-16 command line (GetCommandLineW, CommandLineToArgvW); elsewhere the
// arguments as given.
class Utf8Arguments
{
public:
    Utf8Arguments(int argc, char** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    int argc() const { return static_cast<int>(m_args.size()); }
    char** argv() { return m_pointers.data(); }
    const std::vector<std::string>& args() const { return m_args; }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_pointers; // into m_args, then a null pointer as argv has
};

// A file name in UTF-8 as the system's path (on Windows, its UTF-16 name). Open files only
// through such a path: a std::string given to a stream or to std::filesystem is read in the ANSI
// code page on Windows.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// Standard output and standard error carry UTF-8. On Windows, where one of them is a console, its
// text is written as UTF-16 (WriteConsoleW), so that Chinese shows whatever the console's code
// page; to a file or a pipe the UTF-8 bytes go out unchanged, as on Linux. Call once, first thing
// in main; elsewhere it does nothing.
void UseUtf8Console();

#ifdef _WIN32
// Text between UTF-8 and the UTF-16 of Windows' wide-character functions.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
#endif

} // namespace rv::platform
