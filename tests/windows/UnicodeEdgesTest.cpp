// SPDX-License-Identifier: MIT
// rvconfig-cli.exe and rvunit-sim.exe with Chinese in their arguments, file names and output,
// started the way a command prompt starts them: with a UTF-16 command line. A program that took
// its arguments or opened its files in the ANSI code page would see '?' for every Chinese
// character on a PC whose code page is not 936 (wine here runs with 1252).
#include "net/platform/Sockets.h"
#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rv {
namespace {

std::wstring Wide(const std::string& utf8)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// The build folder's programs, found from this test's own place (tests/windows/ of the build).
std::wstring BuildFile(const wchar_t* relative)
{
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    path.erase(path.find_last_of(L"\\/") + 1);
    return path + relative;
}

struct Finished
{
    DWORD exitCode = 0;
    std::string out; // the bytes the program wrote, as they came
    std::string err;
};

SECURITY_ATTRIBUTES Inheritable()
{
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return sa;
}

std::string ReadWholeFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A folder of its own under %TEMP%, with a Chinese name as well, that the programs start in.
class UnicodeEdgesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        m_dir = std::wstring(temp) + L"rv-统一码-" + std::to_wstring(::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryW(m_dir.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
        std::printf("ANSI code page %u, console output code page %u\n", ::GetACP(), ::GetConsoleOutputCP());
    }
    void TearDown() override
    {
        for (const std::wstring& f : m_files) {
            ::DeleteFileW((m_dir + L"\\" + f).c_str());
        }
        ::RemoveDirectoryW(m_dir.c_str());
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        const std::wstring wide = Wide(name);
        m_files.push_back(wide);
        std::ofstream((m_dir + L"\\" + wide).c_str(), std::ios::binary) << bytes;
    }

    static std::wstring commandLine(const std::wstring& exe, const std::vector<std::string>& args)
    {
        std::wstring line = L"\"" + exe + L"\"";
        for (const std::string& a : args) {
            line += L" \"" + Wide(a) + L"\"";
        }
        return line;
    }

    // Runs the program to its end in the folder, its output into two files there.
    Finished run(const std::wstring& exe, const std::vector<std::string>& args)
    {
        SECURITY_ATTRIBUTES sa = Inheritable();
        const std::wstring outName = m_dir + L"\\stdout.txt";
        const std::wstring errName = m_dir + L"\\stderr.txt";
        HANDLE out = ::CreateFileW(outName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        HANDLE err = ::CreateFileW(errName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = err;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION pi{};
        std::wstring line = commandLine(exe, args);
        Finished result;
        if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, m_dir.c_str(), &si, &pi)) {
            ADD_FAILURE() << "cannot start the program, error " << ::GetLastError();
        } else {
            // A guard against a hang, not a measurement: the programs end at once here.
            EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
            ::GetExitCodeProcess(pi.hProcess, &result.exitCode);
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
        }
        ::CloseHandle(out);
        ::CloseHandle(err);
        result.out = ReadWholeFile(outName);
        result.err = ReadWholeFile(errName);
        ::DeleteFileW(outName.c_str());
        ::DeleteFileW(errName.c_str());
        return result;
    }

    std::wstring m_dir;
    std::vector<std::wstring> m_files;
};

const std::wstring kCli = BuildFile(L"..\\..\\tools\\cli\\rvconfig-cli.exe");
const std::wstring kSim = BuildFile(L"..\\..\\tools\\sim\\rvunit-sim.exe");

// Two documents with Chinese names compared: both files are found by their names, and the
// Chinese texts and the file names leave on standard output and standard error as UTF-8.
TEST_F(UnicodeEdgesTest, CliFindsFilesByChineseNamesAndWritesChineseOut)
{
    writeFile("二号机房.json", R"({"format": "rvconfig", "formatVersion": 1, "led": {"headerText": "机房监控"}})");
    writeFile("三号机房-é.json", R"({"format": "rvconfig", "formatVersion": 1, "led": {"headerText": "二号机房"}})");
    std::string tooLongText;
    for (int i = 0; i < 33; ++i) {
        tooLongText += "东"; // 66 GBK bytes; the field holds 64
    }
    writeFile("超长-é.json",
              R"({"format": "rvconfig", "formatVersion": 1, "led": {"headerText": ")" + tooLongText + R"("}})");

    const Finished diff = run(kCli, {"diff", "二号机房.json", "三号机房-é.json"});
    EXPECT_EQ(diff.exitCode, 0u) << diff.err;
    EXPECT_NE(diff.out.find("led.headerText\t\"机房监控\"\t\"二号机房\""), std::string::npos) << diff.out;

    const Finished missing = run(kCli, {"diff", "二号机房.json", "不存在-é.json"});
    EXPECT_EQ(missing.exitCode, 2u);
    EXPECT_NE(missing.err.find("不存在-é.json: cannot be read"), std::string::npos) << missing.err;

    // A fault of the file names the file and quotes its text.
    const Finished tooLong = run(kCli, {"diff", "超长-é.json", "二号机房.json"});
    EXPECT_EQ(tooLong.exitCode, 2u);
    // (Long texts are quoted in part.)
    EXPECT_NE(tooLong.err.find("超长-é.json: led.headerText: \"东东东东"), std::string::npos) << tooLong.err;
    EXPECT_NE(tooLong.err.find("is 66 GBK bytes"), std::string::npos) << tooLong.err;
}

// A running simulator: the name prefix on its command line is the name its unit sends, in GBK,
// and a state file is found by its Chinese name.
TEST_F(UnicodeEdgesTest, SimulatorTakesChineseNamesFromItsCommandLine)
{
    // A free port on loopback for the simulator.
    platform::SocketHandle probe = platform::OpenUdpSocket();
    ASSERT_TRUE(platform::BindSocket(probe, 0x7F000001, 0));
    const std::uint16_t port = platform::BoundPort(probe);
    platform::CloseSocket(probe);
    ASSERT_NE(port, 0);

    SECURITY_ATTRIBUTES sa = Inheritable();
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &sa, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine(
        kSim, {"--name", "二号机房", "--bind", "127.0.0.1", "--port", std::to_string(port), "--reply-to", "sender"});
    ASSERT_TRUE(
        ::CreateProcessW(kSim.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, m_dir.c_str(), &si, &pi));
    ::CloseHandle(writeEnd);

    // Its start line says it listens; the pipe ends early only when it stopped.
    std::string said;
    char chunk[512];
    DWORD got = 0;
    while (said.find("replies to") == std::string::npos && ::ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) &&
           got > 0) {
        said.append(chunk, got);
    }
    ASSERT_NE(said.find("replies to"), std::string::npos) << said;

    platform::SocketHandle socket = platform::OpenUdpSocket();
    ASSERT_TRUE(platform::BindSocket(socket, 0x7F000001, 0));
    ASSERT_TRUE(platform::SendDatagram(socket, BuildDiscoverRequest(), 0x7F000001, port));
    platform::SocketWaiter waiter;
    std::vector<bool> readable;
    const platform::SocketHandle sockets[] = {socket};
    ASSERT_TRUE(waiter.wait(sockets, readable, 10000)); // a guard against a lost reply
    std::uint8_t buffer[1024];
    platform::Received received;
    ASSERT_TRUE(platform::ReceiveWaiting(socket, buffer, received)) << "no discovery reply";
    const DeviceRecord unit = DecodeDiscoveryReply(ByteView(buffer, received.length));
    EXPECT_EQ(unit.name, "二号机房1");
    platform::CloseSocket(socket);

    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(readEnd);

    // A state file to start from, named in Chinese: found, or named in the complaint.
    const Finished missing = run(kSim, {"--load", "不存在-二号.json", "--bind", "127.0.0.1", "--port", "1"});
    EXPECT_NE(missing.exitCode, 0u);
    EXPECT_NE(missing.err.find("不存在-二号.json"), std::string::npos) << missing.err;
}

} // namespace
} // namespace rv
