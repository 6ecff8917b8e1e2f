// SPDX-License-Identifier: MIT
#pragma once

// The main window's logic on a fake endpoint and the recording front end: every control, box and
// row as the user would see them, and the user's actions, without any window.

#include "dialogs/ConfigDlg.h"
#include "pages/ParamPage.h"
#include "protocol/DeviceRecord.h"
#include "protocol/TextConv.h"
#include "sim/UnitCodec.h"
#include "support/FakeEndpoint.h"
#include "support/RecordingFrontEnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rv::test {

class DialogTest : public ::testing::Test
{
protected:
    // Batch tests pass short poll intervals, so that retries and give-ups take milliseconds.
    explicit DialogTest(SessionOptions options = {})
    {
        auto fake = std::make_unique<FakeEndpoint>();
        endpoint = fake.get();
        dlg = std::make_unique<CConfigDlg>(front, std::move(fake), options);
        front.setHandler(dlg.get());
        front.setRunPosted([this] { dlg->RunPosted(); });
        dlg->OnInitDialog();
        front.pump();
    }
    ~DialogTest() override { dlg.reset(); }

    // A datagram as the receive thread hands it over, dispatched as the event loop would.
    void deliver(const Bytes& datagram)
    {
        endpoint->inject(datagram);
        front.pump();
    }
    void deliverDevice(std::uint32_t ip, const MacAddress& mac, std::uint16_t firmware, const std::string& name)
    {
        deliver(sim::EncodeDiscoveryReply(DeviceRecord{ip, mac, firmware, name}));
    }
    // The user selects the unit's row and double-clicks it.
    void doubleClickUnit(const MacAddress& mac) { front.doubleClickRow(front.rowOfMac(FormatMacPlain(mac))); }

    // A page's dialog by tab index (0 network, 1 GPRS, 2 base, 3 channel, 4 ModBus, 5 relay, 6 LED).
    RecordedDialog& page(int tabIndex) { return static_cast<RecordedDialog&>(dlg->page(tabIndex)->window()); }
    RecordedDialog& net() { return page(0); }
    RecordedControl* netEdit(int id) { return net().edit(id); }
    RecordedControl* netCombo(int id) { return net().combo(id); }
    std::string infoLog() { return dlg->session().infoLog().text(); }
    std::vector<RecordedBox>& boxes() { return front.boxes; }

    // Presses a batch button and serves the progress box it opens as the user does: whileOpen runs
    // in the box, then the box stays open until the batch shows its summary, and is closed.
    // Returns the summary; empty when no box opened.
    std::string runBatch(RecordedControl* button, const std::function<void()>& whileOpen = {})
    {
        const int before = front.progressShown();
        front.whileProgressOpen = whileOpen;
        button->click();
        front.whileProgressOpen = {};
        return front.progressShown() > before ? front.progressSummaries.back() : std::string();
    }

    RecordingFrontEnd front;
    FakeEndpoint* endpoint = nullptr;
    std::unique_ptr<CConfigDlg> dlg;
};

} // namespace rv::test
