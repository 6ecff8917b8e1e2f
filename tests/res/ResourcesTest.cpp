// SPDX-License-Identifier: MIT
// The templates hold their own texts; where the session core shows the same text, the two must
// stay the same byte for byte.
#include "res/Resources.h"
#include "net/AppName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rv {
namespace {

// The main window's caption is the tool's name, which the session core also puts on the boxes
// that report failures of the network layer.
TEST(ResourcesTest, MainWindowCaptionIsTheNameOnTheSessionsBoxes)
{
    EXPECT_STREQ(res::kMainDialog.caption, kAppName);
}

// Every front end finds a label's control by the buddy id and a template by its dialog id.
TEST(ResourcesTest, EveryLabelNamesAControlOfItsOwnDialog)
{
    std::set<int> dialogIds;
    for (const res::DialogTemplate* tpl : res::AllDialogTemplates()) {
        EXPECT_TRUE(dialogIds.insert(tpl->id).second) << "dialog " << tpl->id << " twice";
        std::set<int> ids;
        for (const res::Control& c : tpl->controls) {
            if (c.id != res::kNoId) {
                EXPECT_TRUE(ids.insert(c.id).second) << "dialog " << tpl->id << ": id " << c.id << " twice";
            }
        }
        for (const res::Control& c : tpl->controls) {
            if (c.buddy == res::kNoId) {
                continue;
            }
            EXPECT_EQ(c.kind, res::Kind::Label) << "dialog " << tpl->id << ": " << c.text;
            EXPECT_TRUE(ids.contains(c.buddy)) << "dialog " << tpl->id << ": \"" << c.text << "\" names " << c.buddy;
        }
    }
}

} // namespace
} // namespace rv
