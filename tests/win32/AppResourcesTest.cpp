// SPDX-License-Identifier: MIT
// The program resources rvconfig.exe carries, linked into this test: the icon (the drawing the Qt
// front end shows, at each size), the version resource (3.0, named as the main window) and the
// manifest, with what it switches on where wine has it.
#include "res/AppIconDrawing.h"
#include "res/Resources.h"
#include "support/IconDib.h"
#include "win32/DialogTemplateEx.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rv {
namespace {

// The resource types, by number: the headers' RT_ names follow UNICODE, which this build leaves off.
const wchar_t* const kIconType = MAKEINTRESOURCEW(3);       // RT_ICON
const wchar_t* const kIconGroupType = MAKEINTRESOURCEW(14); // RT_GROUP_ICON

std::span<const std::uint8_t> ResourceBytes(const wchar_t* type, const wchar_t* name)
{
    HRSRC found = ::FindResourceW(nullptr, name, type);
    if (found == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(nullptr, found)));
    return {bytes, ::SizeofResource(nullptr, found)};
}

// The icon group is the program's only one, under the id the About box's icon control names (an
// .exe shows its lowest group in Explorer). Its directory lists the five sizes at 32 bits, each
// entry naming an RT_ICON resource whose DIB holds the drawing pixel for pixel, with the mask set
// where the drawing is transparent.
TEST(AppResourcesTest, IconGroupHoldsTheDrawingAtEachSize)
{
    std::vector<ULONG_PTR> groups;
    ::EnumResourceNamesW(
        nullptr, kIconGroupType,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
            reinterpret_cast<std::vector<ULONG_PTR>*>(param)->push_back(reinterpret_cast<ULONG_PTR>(name));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, std::vector<ULONG_PTR>{res::IDR_MAINFRAME}) << "one group, named by its number";

    const std::span<const std::uint8_t> group = ResourceBytes(kIconGroupType, MAKEINTRESOURCEW(res::IDR_MAINFRAME));
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(test::Le16(group, 0), 0u);
    EXPECT_EQ(test::Le16(group, 2), 1u); // icons
    ASSERT_EQ(test::Le16(group, 4), res::kAppIconSizes.size());
    ASSERT_EQ(group.size(), 6 + 14 * res::kAppIconSizes.size()); // GRPICONDIRENTRY: 14 bytes
    for (std::size_t i = 0; i < res::kAppIconSizes.size(); ++i) {
        const int size = res::kAppIconSizes[i];
        SCOPED_TRACE(size);
        const std::size_t entry = 6 + 14 * i;
        EXPECT_EQ(group[entry], size);
        EXPECT_EQ(group[entry + 1], size);
        EXPECT_EQ(test::Le16(group, entry + 6), 32u);
        const std::uint32_t bytes = test::Le32(group, entry + 8);
        const auto id = static_cast<WORD>(test::Le16(group, entry + 12));

        const std::span<const std::uint8_t> image = ResourceBytes(kIconType, MAKEINTRESOURCEW(id));
        EXPECT_EQ(image.size(), bytes);
        const std::optional<test::IconDib> dib = test::ReadIconDib(image);
        ASSERT_TRUE(dib.has_value());
        EXPECT_EQ(dib->width, size);
        const std::vector<std::uint32_t> drawn = res::DrawAppIcon(size);
        EXPECT_EQ(dib->argb, drawn);
        std::vector<bool> transparent;
        for (std::uint32_t p : drawn) {
            transparent.push_back((p >> 24) == 0);
        }
        EXPECT_EQ(dib->mask, transparent);
    }
}

// What Windows makes of the group: an icon of the size asked for, from the image of that size.
TEST(AppResourcesTest, LoadImageGivesTheIconAtTheSizesAsked)
{
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const auto icon = static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(res::IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP colour{};
        ASSERT_NE(info.hbmColor, nullptr);
        ASSERT_NE(::GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(icon);
    }
}

TEST(AppResourcesTest, VersionIsThreeZeroUnderTheToolsName)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(self, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(self, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    for (const wchar_t* key :
         {L"\\StringFileInfo\\080404b0\\FileDescription", L"\\StringFileInfo\\080404b0\\ProductName"}) {
        wchar_t* text = nullptr;
        ASSERT_TRUE(::VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&text), &length));
        EXPECT_EQ(win32::Utf8FromWide(text), res::kMainDialog.caption);
    }
    wchar_t* version = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\FileVersion",
                                 reinterpret_cast<void**>(&version), &length));
    EXPECT_STREQ(version, L"3.0");
}

TEST(AppResourcesTest, ManifestAsksForCommonControlsSixAndPerMonitorDpi)
{
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(nullptr, found)));
    const std::string manifest(bytes, ::SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor<"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"3.0.0.0\""), std::string::npos);

    // What Windows makes of it: the common controls of version 6 in this process.
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_LISTVIEW_CLASSES;
    ASSERT_TRUE(::InitCommonControlsEx(&icc));
    HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    auto* getVersion =
        reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(::GetProcAddress(comctl, "DllGetVersion")));
    ASSERT_NE(getVersion, nullptr);
    DLLVERSIONINFO version{};
    version.cbSize = sizeof version;
    ASSERT_EQ(getVersion(&version), S_OK);
    // The module comes from the side-by-side assembly of version 6 (wine's copy of it still calls
    // itself 5.80, so the version number is checked on Windows only).
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(comctl, path, MAX_PATH);
    std::string where = win32::Utf8FromWide(path);
    for (char& ch : where) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    EXPECT_NE(where.find("microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::string::npos) << where;
    const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!wine) {
        EXPECT_EQ(version.dwMajorVersion, 6u);
    }

    // And the process aware of each monitor's DPI (Windows 10 1607 and later have the call).
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    using GetContext = HANDLE(WINAPI*)();
    using Equal = BOOL(WINAPI*)(HANDLE, HANDLE);
    auto* current =
        reinterpret_cast<GetContext>(reinterpret_cast<void*>(::GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto* equal =
        reinterpret_cast<Equal>(reinterpret_cast<void*>(::GetProcAddress(user32, "AreDpiAwarenessContextsEqual")));
    if (current == nullptr || equal == nullptr) {
        GTEST_SKIP() << "this system has no per-monitor DPI awareness to check (before Windows 10 1607)";
    }
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
    const HANDLE perMonitor = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));
    const HANDLE context = current();
    EXPECT_TRUE(equal(context, perMonitorV2) || equal(context, perMonitor));
}

} // namespace
} // namespace rv
