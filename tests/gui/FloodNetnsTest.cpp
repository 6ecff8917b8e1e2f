// SPDX-License-Identifier: MIT
// The window reads a unit's channels while a third host floods port 1901 with junk (random bytes,
// corrupt, truncated and oversized datagrams, other units' discovery, network and parameter
// replies): the batch completes with the unit's own channels, the datagrams waiting for the GUI
// thread never exceed the receive queue, and the process's memory stays within a bound. Skipped
// where namespaces cannot be made.
#include "GuiFixture.h"

#include "pages/ChannelParamPage.h"
#include "support/Junk.h"

namespace rv::test {
namespace {

constexpr int kChannelTab = 3;
// The window's whole growth under this flood stays far below this (about 12 MiB here): the
// receive queue holds at most 4 MiB, and the rest is the rows and log lines that the forged
// discovery replies add. A sanitizer's own bookkeeping keeps freed memory resident, so under one
// only the queue's bound is checked.
constexpr long kGrowthBoundKiB = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(NetnsFlood, AChannelReadCompletesWithTheUnitsDataWhileJunkFloodsThePort)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.start({"--units", "1", "--reply-to", "sender"}));
    const std::string floodNs = lan.lab.addNamespace("gui-flood");
    ASSERT_FALSE(floodNs.empty()) << lan.lab.error();
    ASSERT_TRUE(lan.lab.connect(floodNs, "eth0", "10.77.0.99/24", true)) << lan.lab.error();
    const sim::SimUnit unit = sim::MakeFactoryUnit(1);

    LanWindow win(lan.pc);
    ASSERT_TRUE(win.scope.ok()) << win.scope.error();
    QtMainWindow& dlg = *win.dlg;
    Session& session = dlg.session();
    ASSERT_TRUE(SearchAndSelect(dlg, unit.mac, 1));
    dlg.tab()->setCurrentIndex(kChannelTab);
    auto* page = dlg.page(kChannelTab);
    ASSERT_NE(page, nullptr);

    const long before = ResidentKiB();
    ASSERT_TRUE(ResetPeakResident());
    // Other units' channel replies would be applied by this window, which takes every reply; the
    // flood here carries their other replies only.
    NetnsProcess flooder(floodNs, RV_FLOODER_PATH,
                         {"--to", "10.77.0.1", "--bind", "10.77.0.99", "--count", "20000", "--rate", "40000",
                          "--no-channel-reads", "--selected-mac", FormatMacDashed(unit.mac)});
    ASSERT_TRUE(flooder.waitForOutput("ready", std::chrono::seconds(30))) << flooder.output();

    EXPECT_EQ(RunBatchThroughBox(dlg, page->button(CChannelParamPage::IDC_READ_CHANNELS)).toStdString(),
              "---通道参数读取成功!---");
    EXPECT_EQ(session.records().channels, unit.params.channels);
    ASSERT_TRUE(flooder.waitForOutput("done sent=20000 errors=0", std::chrono::seconds(60))) << flooder.output();
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.receiveQueueFigures().waiting == 0; }, kSafetyNetMs));

    const ReceiveQueueFigures queue = session.receiveQueueFigures();
    EXPECT_GT(queue.received, 10000u) << "the flood must reach the window";
    EXPECT_LE(queue.peakBytes, SessionOptions{}.receiveQueueBytes);
    if (!kSanitized) {
        EXPECT_LT(PeakResidentKiB() - before, kGrowthBoundKiB);
    }
    EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
}

} // namespace
} // namespace rv::test
