// SPDX-License-Identifier: MIT
#pragma once

// A dialog template of src/res as Windows takes it: an in-memory extended dialog template
// (DLGTEMPLATEEX and one DLGITEMTEMPLATEEX per control) for CreateDialogIndirectParamW and
// DialogBoxIndirectParamW. The dialog manager then lays the controls out in dialog units of the
// template's font and gives each its native look, keyboard handling and accessibility.

#include "net/platform/SystemText.h"
#include "res/DialogTemplate.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rv::win32 {

// What a template is in the running tool: the window style follows from it.
enum class DialogRole
{
    MainWindow, // 102: popup with caption, system menu and minimise box, in the task bar
    Box,        // About and progress: modal popup with caption and close box
    Page,       // a tab page: a child dialog of the main window's tab control
};

// The role of each of the tool's templates, by its id.
DialogRole RoleOf(const res::DialogTemplate& tpl);

// One control as it goes into the template.
struct DialogItem
{
    const res::Control* control = nullptr; // the row of the table it comes from
    std::wstring windowClass;
    std::wstring text; // empty for the icon, whose text is the ordinal of icon 128
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0; // dialog units
    int y = 0;
    int w = 0;
    int h = 0;
    int id = -1;
};

// The width in dialog units of a label drawn as wide as its text: a character of the CJK ranges
// and the full-width forms is two cells, any other one (Latin, digits, half-width punctuation)
// one. A cell is 4 units: a quarter of the average Latin character width is a unit, and the
// dialog fonts we choose draw Latin characters half as wide as Chinese ones.
int TextWidthUnits(std::string_view utf8);

// The controls of the template in the order the template lists them, except that each label that
// names a control stands right before it: Windows' accessibility names a control by the static
// text before it. Statics take no focus, so the tab order of the other controls stays the
// template's.
std::vector<DialogItem> DialogItems(const res::DialogTemplate& tpl, DialogRole role);

// The bytes of the extended dialog template, font face as given (see ChooseDialogFace), point size
// the template's. The vector's storage is aligned for it (DWORD), as CreateDialogIndirect wants.
std::vector<std::uint32_t> BuildDialogTemplate(const res::DialogTemplate& tpl, DialogRole role,
                                               std::wstring_view fontFace);

// The font face for the dialogs: "宋体" where the PC has it, else the first of a few CJK faces of
// the same family it has, else a CJK face of any kind (see the .cpp).
std::wstring ChooseDialogFace();

using platform::Utf8FromWide;
using platform::WideFromUtf8;

} // namespace rv::win32
