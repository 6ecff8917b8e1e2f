// SPDX-License-Identifier: MIT
// The tool's templates through Windows' own dialog manager: the main window and each page built
// from the in-memory templates, and every control checked as the dialog manager made it (window
// class, id, text, style, place and size) against the table in src/res. Then what a user and
// assistive technology meet: no two controls overlap (a group box around its controls aside),
// every label's text fits it, and each label comes right before the control it names.
#include "res/Resources.h"
#include "win32/DialogTemplateEx.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

namespace rv {
namespace {

using res::Kind;
using win32::DialogRole;

INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

HWND Create(const res::DialogTemplate& tpl, HWND parent, const std::wstring& face)
{
    const std::vector<std::uint32_t> bytes = win32::BuildDialogTemplate(tpl, win32::RoleOf(tpl), face);
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                        parent, QuietDialog, 0);
}

std::wstring ClassOf(HWND w)
{
    wchar_t name[64] = {};
    ::GetClassNameW(w, name, 64);
    std::wstring lower(name);
    for (wchar_t& ch : lower) {
        ch = static_cast<wchar_t>(std::towlower(ch));
    }
    return lower;
}

std::wstring TextOf(HWND w)
{
    wchar_t text[256] = {};
    ::GetWindowTextW(w, text, 256);
    return text;
}

// The control's rectangle in its dialog's client pixels.
RECT PlaceOf(HWND control, HWND dialog)
{
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Where the dialog manager puts a control: place and size each converted to pixels on their own
// (so the right edge is not the converted x + w, which may round the other way).
RECT Pixels(HWND dialog, int x, int y, int w, int h)
{
    RECT r{x, y, w, h};
    ::MapDialogRect(dialog, &r);
    return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool UnderWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string Describe(const res::Control& c)
{
    return "control " + std::to_string(c.id) + " \"" + c.text + "\"";
}

struct Expected
{
    const wchar_t* windowClass;
    DWORD typeMask; // the bits that make the kind: they must be exactly these
    DWORD type;
};

// What each kind of the tables is on Windows.
Expected ExpectedOf(const res::Control& c, DialogRole role)
{
    switch (c.kind) {
    case Kind::GroupBox:
        return {L"button", BS_TYPEMASK, BS_GROUPBOX};
    case Kind::Label:
        return {L"static", SS_TYPEMASK, SS_LEFT};
    case Kind::Edit: {
        const bool multi = (c.flags & res::Flag::MultiLine) != 0;
        return {L"edit", ES_MULTILINE | ES_READONLY | ES_UPPERCASE | WS_VSCROLL,
                (multi ? DWORD{ES_MULTILINE | WS_VSCROLL} : 0u) | ((c.flags & res::Flag::ReadOnly) ? ES_READONLY : 0u) |
                    ((c.flags & res::Flag::UpperCase) ? ES_UPPERCASE : 0u)};
    }
    case Kind::DropList:
        return {L"combobox", 0x3, CBS_DROPDOWNLIST};
    case Kind::DropCombo:
        return {L"combobox", 0x3, CBS_DROPDOWN};
    case Kind::PushButton: {
        // A default button only in a dialog box: on a page Enter must press nothing.
        const bool def = (c.flags & res::Flag::DefaultButton) != 0 && role == DialogRole::Box;
        return {L"button", BS_TYPEMASK, def ? DWORD{BS_DEFPUSHBUTTON} : DWORD{BS_PUSHBUTTON}};
    }
    case Kind::CheckBox:
        return {L"button", BS_TYPEMASK, BS_AUTOCHECKBOX};
    case Kind::ListView:
        return {L"syslistview32", LVS_TYPEMASK | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                LVS_REPORT | LVS_SHOWSELALWAYS | ((c.flags & res::Flag::SingleSelection) ? LVS_SINGLESEL : 0u)};
    case Kind::TabControl:
        return {L"systabcontrol32", 0, 0};
    case Kind::Icon:
        return {L"static", SS_TYPEMASK, SS_ICON};
    }
    return {L"", 0, 0};
}

bool TakesFocus(Kind k)
{
    return k != Kind::Label && k != Kind::GroupBox && k != Kind::Icon;
}

// Checks every control of one dialog; the dialog's children in their order (z-order, which is
// the template's order) are matched to the table by id, statics without one by their text in
// turn.
void CheckDialog(HWND dialog, const res::DialogTemplate& tpl)
{
    SCOPED_TRACE("dialog " + std::to_string(tpl.id));
    const DialogRole role = win32::RoleOf(tpl);

    std::vector<HWND> children;
    for (HWND w = ::GetWindow(dialog, GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (::GetParent(w) == dialog) {
            children.push_back(w);
        }
    }
    ASSERT_EQ(children.size(), tpl.controls.size());

    std::map<std::wstring, int> seen; // statics without an id, by text: how many met so far
    std::vector<const res::Control*> matched;
    for (HWND w : children) {
        const int id = ::GetDlgCtrlID(w);
        const res::Control* found = nullptr;
        if (id != -1 && id != 0xFFFF) {
            for (const res::Control& c : tpl.controls) {
                if (c.id == id) {
                    found = &c;
                }
            }
        } else {
            const bool icon = (::GetWindowLongW(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
            const std::wstring text = icon ? L"(icon)" : TextOf(w);
            int skip = seen[text]++;
            for (const res::Control& c : tpl.controls) {
                // An icon's text is the ordinal of its resource, whatever the window gives for it.
                if (c.id == res::kNoId && (c.kind == Kind::Icon) == icon &&
                    (icon || win32::WideFromUtf8(c.text) == text) && skip-- == 0) {
                    found = &c;
                    break;
                }
            }
        }
        ASSERT_NE(found, nullptr) << "a control the table lacks: id " << id << ", text \""
                                  << win32::Utf8FromWide(TextOf(w)) << "\", style " << std::hex
                                  << ::GetWindowLongW(w, GWL_STYLE);
        matched.push_back(found);
    }

    std::vector<RECT> places;
    for (std::size_t i = 0; i < children.size(); ++i) {
        HWND w = children[i];
        const res::Control& c = *matched[i];
        SCOPED_TRACE(Describe(c));
        const Expected e = ExpectedOf(c, role);
        EXPECT_EQ(ClassOf(w), e.windowClass);
        EXPECT_EQ(::GetDlgCtrlID(w) & 0xFFFF, c.id & 0xFFFF);
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(w, GWL_STYLE));
        EXPECT_EQ(style & e.typeMask, e.type) << std::hex << style;
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_TRUE(style & WS_VISIBLE);
        EXPECT_EQ((style & WS_DISABLED) != 0, (c.flags & res::Flag::Disabled) != 0);
        EXPECT_EQ((style & WS_TABSTOP) != 0, TakesFocus(c.kind));
        if (c.kind != Kind::Icon && c.kind != Kind::DropCombo && c.kind != Kind::DropList) {
            EXPECT_EQ(win32::Utf8FromWide(TextOf(w)), c.text);
        }

        RECT place = PlaceOf(w, dialog);
        const int width = c.kind == Kind::Label && c.w == 0 ? win32::TextWidthUnits(c.text) : c.w;
        const RECT want = Pixels(dialog, c.x, c.y, width, c.h);
        if (c.kind == Kind::Icon) {
            // Sized by the icon itself: 32 × 32 pixels where the program carries icon 128.
            EXPECT_EQ(place.left, want.left);
            EXPECT_EQ(place.top, want.top);
            if (place.right - place.left < 32) {
                place.right = place.left + 32;
                place.bottom = place.top + 32;
            }
        } else if (c.kind == Kind::DropList || c.kind == Kind::DropCombo) {
            // The closed box is as high as the font makes it; the template's height is the list's.
            EXPECT_EQ(place.left, want.left);
            EXPECT_EQ(place.top, want.top);
            EXPECT_EQ(place.right, want.right);
            RECT dropped;
            ::SendMessageW(w, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
            const LONG droppedHeight = dropped.bottom - dropped.top;
            const LONG closedHeight = place.bottom - place.top;
            if (UnderWine()) {
                // Wine's dropped rectangle is the list alone, below the closed box and a few
                // pixels short of the template's height (its borders).
                EXPECT_LE(closedHeight + droppedHeight, want.bottom - want.top);
                EXPECT_GE(closedHeight + droppedHeight, want.bottom - want.top - 4)
                    << "dropped " << droppedHeight << " px, closed " << closedHeight << " px";
            } else {
                EXPECT_EQ(droppedHeight, want.bottom - want.top); // the closed box and the list
            }
        } else {
            EXPECT_EQ(place.left, want.left);
            EXPECT_EQ(place.top, want.top);
            EXPECT_EQ(place.right, want.right);
            EXPECT_EQ(place.bottom, want.bottom);
        }
        if (c.kind == Kind::Label) {
            // The text shows whole in the dialog's font.
            HDC dc = ::GetDC(w);
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(w, WM_GETFONT, 0, 0)));
            const std::wstring text = TextOf(w);
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            ::SelectObject(dc, old);
            ::ReleaseDC(w, dc);
            EXPECT_LE(extent.cx, place.right - place.left) << "the text is cut";
        }
        places.push_back(place);
    }

    // No overlaps but a group box around what it frames.
    for (std::size_t i = 0; i < children.size(); ++i) {
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            RECT both;
            if (!::IntersectRect(&both, &places[i], &places[j])) {
                continue;
            }
            const bool framed = (matched[i]->kind == Kind::GroupBox && Contains(places[i], places[j])) ||
                                (matched[j]->kind == Kind::GroupBox && Contains(places[j], places[i]));
            EXPECT_TRUE(framed) << Describe(*matched[i]) << " overlaps " << Describe(*matched[j]);
        }
    }

    // Each label right before the control it names; a static text before a control that takes the
    // focus and has no text of its own is taken as that control's name, so it must be its label.
    // The controls that take the focus keep the table's order.
    std::vector<const res::Control*> focusOrder;
    for (std::size_t i = 0; i < matched.size(); ++i) {
        const res::Control& c = *matched[i];
        if (c.kind == Kind::Label && c.buddy != res::kNoId) {
            ASSERT_LT(i + 1, matched.size());
            EXPECT_EQ(matched[i + 1]->id, c.buddy) << "\"" << c.text << "\" is not right before its control";
        }
        if (TakesFocus(c.kind)) {
            focusOrder.push_back(&c);
            // Buttons and check boxes are named by their own text.
            const bool namedByLabel = c.kind != Kind::PushButton && c.kind != Kind::CheckBox;
            if (namedByLabel && i > 0 && matched[i - 1]->kind == Kind::Label) {
                EXPECT_EQ(matched[i - 1]->buddy, c.id)
                    << "\"" << matched[i - 1]->text << "\" would name " << Describe(c) << " for a screen reader";
            }
        }
    }
    std::vector<const res::Control*> tableOrder;
    for (const res::Control& c : tpl.controls) {
        if (TakesFocus(c.kind)) {
            tableOrder.push_back(&c);
        }
    }
    EXPECT_EQ(focusOrder, tableOrder) << "the tab order is not the table's";
}

class DialogTemplateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX icc{};
        icc.dwSize = sizeof icc;
        icc.dwICC = ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES;
        ::InitCommonControlsEx(&icc);
        s_face = win32::ChooseDialogFace();
    }
    void SetUp() override
    {
        // Wine makes windows only where it has a display (scripts/ci-windows.sh starts Xvfb).
        HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (probe == nullptr) {
            GTEST_SKIP() << "no window can be made here (wine without a display): the dialogs are not checked";
        }
        ::DestroyWindow(probe);
    }
    static std::wstring s_face;
};
std::wstring DialogTemplateTest::s_face;

TEST_F(DialogTemplateTest, MainWindowAndEveryPageAsTheDialogManagerMakesThem)
{
    HWND main = Create(res::kMainDialog, nullptr, s_face);
    ASSERT_NE(main, nullptr) << "CreateDialogIndirectParamW failed: " << ::GetLastError();

    // The figures the layout rests on: the face, its cell and the dialog units it gives.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(main, WM_GETFONT, 0, 0));
    HDC dc = ::GetDC(main);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    wchar_t faceUsed[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, faceUsed);
    ::SelectObject(dc, old);
    ::ReleaseDC(main, dc);
    RECT units{0, 0, 400, 800};
    ::MapDialogRect(main, &units);
    RECT frame;
    ::GetWindowRect(main, &frame);
    RECT client;
    ::GetClientRect(main, &client);
    std::printf("dialog face \"%s\" (drawn with \"%s\"): cell %ld px high, average width %ld px; "
                "%.2f x %.2f px per dialog unit; main window %ld x %ld px, client %ld x %ld px\n",
                win32::Utf8FromWide(s_face).c_str(), win32::Utf8FromWide(faceUsed).c_str(), tm.tmHeight,
                tm.tmAveCharWidth, units.right / 400.0, units.bottom / 800.0, frame.right - frame.left,
                frame.bottom - frame.top, client.right, client.bottom);

    EXPECT_EQ(win32::Utf8FromWide(TextOf(main)), res::kMainDialog.caption);
    const RECT want = Pixels(main, 0, 0, res::kMainDialog.w, res::kMainDialog.h);
    EXPECT_EQ(client.right, want.right);
    EXPECT_EQ(client.bottom, want.bottom);
    const LONG style = ::GetWindowLongW(main, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_TRUE(::GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    CheckDialog(main, res::kMainDialog);

    // The pages, each a child dialog of the tab control as the running tool makes them.
    HWND tab = ::GetDlgItem(main, 1047);
    ASSERT_NE(tab, nullptr);
    for (const res::DialogTemplate* tpl : res::AllDialogTemplates()) {
        if (win32::RoleOf(*tpl) != DialogRole::Page) {
            continue;
        }
        HWND page = Create(*tpl, tab, s_face);
        ASSERT_NE(page, nullptr) << "page " << tpl->id << ": " << ::GetLastError();
        EXPECT_EQ(::GetParent(page), tab);
        const LONG pageStyle = ::GetWindowLongW(page, GWL_STYLE);
        EXPECT_TRUE(pageStyle & WS_CHILD);
        EXPECT_FALSE(pageStyle & WS_CAPTION);
        CheckDialog(page, *tpl);
        ::DestroyWindow(page);
    }
    ::DestroyWindow(main);
}

TEST_F(DialogTemplateTest, AboutAndProgressBoxes)
{
    for (const res::DialogTemplate* tpl : {&res::kAboutDialog, &res::kProgressDialog}) {
        HWND box = Create(*tpl, nullptr, s_face);
        ASSERT_NE(box, nullptr) << "dialog " << tpl->id << ": " << ::GetLastError();
        EXPECT_EQ(win32::Utf8FromWide(TextOf(box)), tpl->caption);
        const LONG style = ::GetWindowLongW(box, GWL_STYLE);
        EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
        RECT client;
        ::GetClientRect(box, &client);
        const RECT want = Pixels(box, 0, 0, tpl->w, tpl->h);
        EXPECT_EQ(client.right, want.right);
        EXPECT_EQ(client.bottom, want.bottom);
        CheckDialog(box, *tpl);
        ::DestroyWindow(box);
    }
}

} // namespace
} // namespace rv
