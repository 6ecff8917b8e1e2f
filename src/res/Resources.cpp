// SPDX-License-Identifier: MIT
#include "res/Resources.h"

namespace rv::res {

std::span<const DialogTemplate* const> AllDialogTemplates()
{
    // Kept in ascending id order, 100 through 156, as the header promises, so a new template goes
    // in at its id's place.
    static const DialogTemplate* const kAll[] = {&kAboutDialog, &kMainDialog,     &kNetPage,    &kBasePage,  &kGprsPage,
                                                 &kChannelPage, &kProgressDialog, &kModbusPage, &kRelayPage, &kLedPage};
    return kAll;
}

} // namespace rv::res
