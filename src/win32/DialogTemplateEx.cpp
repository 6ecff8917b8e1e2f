// SPDX-License-Identifier: MIT
#include "win32/DialogTemplateEx.h"

#include "res/AppIconDrawing.h"

#include <commctrl.h>

#include <array>

namespace rv::win32 {
namespace {

using res::Control;
using res::Kind;
namespace Flag = res::Flag;

// The application icon as the text of an icon static: an ordinal, not a name. The dialog manager
// loads it from the module the dialog is made for, rvconfig.exe (Win32DialogWindow.cpp).
constexpr WORD kIconResource = res::IDR_MAINFRAME;

bool Has(const Control& c, unsigned flag)
{
    return (c.flags & flag) != 0;
}

// Reads one code point of UTF-8; a broken sequence counts as one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i)
{
    const auto b = static_cast<unsigned char>(text[i++]);
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? b & 0x07u : more == 2 ? b & 0x0Fu : more == 1 ? b & 0x1Fu : b;
    for (int k = 0; k < more && i < text.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
    }
    return cp;
}

bool IsWide(char32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
}

DWORD WindowStyle(DialogRole role)
{
    switch (role) {
    case DialogRole::MainWindow:
        return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER;
    case DialogRole::Box:
        return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER;
    case DialogRole::Page:
        // DS_CONTROL: the page's controls join the main window's tab order and keyboard handling.
        return WS_CHILD | DS_CONTROL | DS_SETFONT | DS_3DLOOK;
    }
    return 0;
}

DialogItem ItemOf(const Control& c, DialogRole role)
{
    DialogItem item;
    item.control = &c;
    item.text = WideFromUtf8(c.text);
    item.x = c.x;
    item.y = c.y;
    item.w = c.w;
    item.h = c.h;
    item.id = c.id;
    item.style = WS_CHILD | WS_VISIBLE | (Has(c, Flag::Disabled) ? WS_DISABLED : 0u);
    switch (c.kind) {
    case Kind::GroupBox:
        item.windowClass = L"BUTTON";
        item.style |= BS_GROUPBOX;
        break;
    case Kind::Label:
        item.windowClass = L"STATIC";
        item.style |= SS_LEFT;
        if (item.w == 0) {
            item.w = TextWidthUnits(c.text);
        }
        break;
    case Kind::Edit:
        item.windowClass = L"EDIT";
        item.style |= WS_TABSTOP;
        item.exStyle |= WS_EX_CLIENTEDGE;
        if (Has(c, Flag::MultiLine)) {
            // Lines wrap at the edge; the scroll bar and the automatic scrolling follow the text.
            item.style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
        } else {
            item.style |= ES_AUTOHSCROLL;
        }
        item.style |= (Has(c, Flag::ReadOnly) ? ES_READONLY : 0u) | (Has(c, Flag::UpperCase) ? ES_UPPERCASE : 0u);
        break;
    case Kind::DropList:
    case Kind::DropCombo:
        // The height is that of the dropped list, as a combo box's height in a template is.
        item.windowClass = L"COMBOBOX";
        item.style |= WS_TABSTOP | WS_VSCROLL |
                      (c.kind == Kind::DropList ? DWORD{CBS_DROPDOWNLIST} : DWORD{CBS_DROPDOWN | CBS_AUTOHSCROLL});
        break;
    case Kind::PushButton:
        // Enter presses a default button only in a dialog box. On a page it would press, say,
        // "写入网络参数" when a technician confirms an address with Enter, and write the unit's
        // network settings unasked; so page buttons are plain ones whatever the table says.
        item.windowClass = L"BUTTON";
        item.style |= WS_TABSTOP | (Has(c, Flag::DefaultButton) && role == DialogRole::Box ? DWORD{BS_DEFPUSHBUTTON}
                                                                                           : DWORD{BS_PUSHBUTTON});
        break;
    case Kind::CheckBox:
        item.windowClass = L"BUTTON";
        item.style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
    case Kind::ListView:
        item.windowClass = WC_LISTVIEWW;
        item.style |=
            WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | (Has(c, Flag::SingleSelection) ? LVS_SINGLESEL : 0u);
        item.exStyle |= Has(c, Flag::Border) ? WS_EX_CLIENTEDGE : 0u;
        break;
    case Kind::TabControl:
        // The pages are its children; it clips them where it draws its tabs.
        item.windowClass = WC_TABCONTROLW;
        item.style |= WS_TABSTOP | WS_CLIPSIBLINGS;
        break;
    case Kind::Icon:
        // 32 × 32 pixels, the icon's own size: the dialog manager sizes an icon static to it.
        item.windowClass = L"STATIC";
        item.style |= SS_ICON;
        item.text.clear();
        break;
    }
    return item;
}

// Writes the template into 16-bit words; the caller pads to DWORDs where Windows wants them.
class Writer
{
public:
    void word(WORD w) { m_words.push_back(w); }
    void dword(DWORD d)
    {
        word(static_cast<WORD>(d & 0xFFFF));
        word(static_cast<WORD>(d >> 16));
    }
    void coord(int v) { word(static_cast<WORD>(static_cast<short>(v))); }
    void text(std::wstring_view s)
    {
        for (wchar_t ch : s) {
            word(static_cast<WORD>(ch));
        }
        word(0);
    }
    void ordinal(WORD value)
    {
        word(0xFFFF);
        word(value);
    }
    void alignDword()
    {
        if (m_words.size() % 2 != 0) {
            word(0);
        }
    }
    std::size_t size() const { return m_words.size(); }
    void patch(std::size_t at, WORD w) { m_words[at] = w; }

    std::vector<std::uint32_t> finish()
    {
        alignDword();
        std::vector<std::uint32_t> out(m_words.size() / 2);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Windows is little-endian: the first word is the low half of each DWORD.
            out[i] = std::uint32_t{m_words[2 * i]} | (std::uint32_t{m_words[2 * i + 1]} << 16);
        }
        return out;
    }

private:
    std::vector<WORD> m_words;
};

} // namespace

DialogRole RoleOf(const res::DialogTemplate& tpl)
{
    switch (tpl.id) {
    case 102:
        return DialogRole::MainWindow;
    case 100:
    case 152:
        return DialogRole::Box;
    default:
        return DialogRole::Page;
    }
}

int TextWidthUnits(std::string_view utf8)
{
    int cells = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        cells += IsWide(NextCodePoint(utf8, i)) ? 2 : 1;
    }
    return cells * 4;
}

std::vector<DialogItem> DialogItems(const res::DialogTemplate& tpl, DialogRole role)
{
    std::vector<const Control*> order;
    for (const Control& c : tpl.controls) {
        if (c.kind == Kind::Label && c.buddy != res::kNoId) {
            continue; // placed before its control below
        }
        for (const Control& label : tpl.controls) {
            if (c.id != res::kNoId && label.kind == Kind::Label && label.buddy == c.id) {
                order.push_back(&label);
            }
        }
        order.push_back(&c);
    }
    std::vector<DialogItem> items;
    items.reserve(order.size());
    for (const Control* c : order) {
        items.push_back(ItemOf(*c, role));
    }
    return items;
}

std::vector<std::uint32_t> BuildDialogTemplate(const res::DialogTemplate& tpl, DialogRole role,
                                               std::wstring_view fontFace)
{
    const std::vector<DialogItem> items = DialogItems(tpl, role);
    Writer out;
    // DLGTEMPLATEEX
    out.word(1);      // dlgVer
    out.word(0xFFFF); // signature: extended template
    out.dword(0);     // helpID
    out.dword(role == DialogRole::MainWindow ? WS_EX_APPWINDOW : 0);
    out.dword(WindowStyle(role));
    out.word(static_cast<WORD>(items.size()));
    out.coord(0);
    out.coord(0);
    out.coord(tpl.w);
    out.coord(tpl.h);
    out.word(0); // no menu
    out.word(0); // the dialog manager's own window class
    out.text(WideFromUtf8(tpl.caption));
    // DS_SETFONT: point size, weight, italic, character set, face.
    out.word(static_cast<WORD>(tpl.pointSize));
    out.word(FW_NORMAL);
    out.word(static_cast<WORD>(GB2312_CHARSET << 8)); // italic 0 in the low byte, charset in the high one
    out.text(fontFace);

    for (const DialogItem& item : items) {
        out.alignDword(); // every DLGITEMTEMPLATEEX starts on a DWORD
        out.dword(0);     // helpID
        out.dword(item.exStyle);
        out.dword(item.style);
        out.coord(item.x);
        out.coord(item.y);
        out.coord(item.w);
        out.coord(item.h);
        out.dword(static_cast<DWORD>(item.id)); // -1, the id of statics without one, as 0xFFFFFFFF
        out.text(item.windowClass);
        if (item.control->kind == Kind::Icon) {
            out.ordinal(kIconResource);
        } else {
            out.text(item.text);
        }
        out.word(0); // no creation data
    }
    return out.finish();
}

// The template's face is "宋体". A PC without it (many outside China lack the supplemental fonts)
// gets the first of the faces below it has: those of the same cell (a 9-point character 12 pixels
// high at 96 DPI, Latin characters half as wide as Chinese ones), then Microsoft YaHei, which every
// Windows since 7 has, whose taller line makes the dialogs taller but keeps every text whole; then
// any face that covers the GB2312 character set.
std::wstring ChooseDialogFace()
{
    static constexpr std::array<const wchar_t*, 9> kFaces = {
        L"宋体",     L"SimSun",          L"新宋体", L"NSimSun", L"仿宋", L"FangSong", L"Microsoft YaHei UI",
        L"微软雅黑", L"Microsoft YaHei",
    };
    HDC dc = ::GetDC(nullptr);
    struct Found
    {
        bool any = false;
        std::wstring first;
    } found;
    const auto note = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM param) -> int {
        auto* f = reinterpret_cast<Found*>(param);
        if (lf->lfFaceName[0] == L'@') {
            return 1; // a face for vertical text
        }
        f->any = true;
        if (f->first.empty()) {
            f->first = lf->lfFaceName;
        }
        return 0;
    };
    std::wstring face;
    for (const wchar_t* candidate : kFaces) {
        LOGFONTW lf{};
        lf.lfCharSet = GB2312_CHARSET;
        wcsncpy_s(lf.lfFaceName, LF_FACESIZE, candidate, LF_FACESIZE - 1);
        found = {};
        ::EnumFontFamiliesExW(dc, &lf, note, reinterpret_cast<LPARAM>(&found), 0);
        if (found.any) {
            face = candidate;
            break;
        }
    }
    if (face.empty()) {
        LOGFONTW lf{};
        lf.lfCharSet = GB2312_CHARSET;
        found = {};
        ::EnumFontFamiliesExW(dc, &lf, note, reinterpret_cast<LPARAM>(&found), 0);
        face = found.any ? found.first : std::wstring(kFaces[0]);
    }
    ::ReleaseDC(nullptr, dc);
    return face;
}

} // namespace rv::win32
