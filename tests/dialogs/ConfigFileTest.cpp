// SPDX-License-Identifier: MIT
// The main window's configuration file: saving what the pages hold, loading a file onto the
// pages without sending, and a file that fails its checks. Files go to a folder of their own in
// the system's temporary folder, some of them under Chinese names, as users name their sites.
// That the file dialog belongs to the window is the Qt window's (tests/gui/MainWindowTest.cpp).
#include "DialogFixture.h"

#include "config/ConfigDocument.h"
#include "pages/BaseParamPage.h"
#include "pages/ChannelParamPage.h"
#include "pages/LedParamPage.h"
#include "pages/NetParamPage.h"
#include "pages/RelayParamPage.h"
#include "protocol/Gbk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace rv::test {
namespace {

using Base = CBaseParamPage;
using Net = CNetParamPage;
using Chan = CChannelParamPage;

namespace fs = std::filesystem;

// A UTF-8 file name as the file system takes it (on Windows the wide-character name, whatever
// the PC's code page), and back.
fs::path PathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class ConfigFileTest : public DialogTest
{
protected:
    ConfigFileTest()
    {
        // One folder per test, directly in the temporary folder (a parameterised test's name
        // holds a slash).
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() / ("rv-config-file-" + name + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        front.answerFile = [this](const RecordedFileRequest&) { return answer; };
    }
    ~ConfigFileTest() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The file's path in the test's folder, as UTF-8 (as the file dialog gives it).
    std::string path(const char* name) const { return Utf8Of(dir / PathOf(name)); }
    static void writeFile(const std::string& file, const std::string& text)
    {
        std::ofstream(PathOf(file), std::ios::binary) << text;
    }
    static std::string readFile(const std::string& file)
    {
        std::ifstream in(PathOf(file), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The context menu's entries, as the user chooses them, the file dialog answered with file.
    void save(const std::string& file)
    {
        answer = file;
        dlg->OnMenuCommand(MenuCommand::SaveConfig);
    }
    void load(const std::string& file)
    {
        answer = file;
        dlg->OnMenuCommand(MenuCommand::LoadConfig);
    }

    Session& session() { return dlg->session(); }
    RecordedDialog& base() { return page(2); }
    RecordedDialog& channels() { return page(3); }
    RecordedDialog& led() { return page(6); }
    CChannelParamPage& channelPage() { return *static_cast<CChannelParamPage*>(dlg->page(3)); }
    std::vector<RecordedFileRequest>& requests() { return front.fileRequests; }

    fs::path dir;
    std::optional<std::string> answer;
};

TEST_F(ConfigFileTest, SaveWritesThePagesEditsNotYetWrittenAndSendsNothing)
{
    ChannelRecord second;
    StoreGbkCleared(second.name1, "温度", ChannelRecord::kNameSize);
    channelPage().ShowChannel(1, second);
    channels().edit(Chan::IDC_NAME1)->setText("东侧温度");
    netEdit(Net::IDC_STATIC_IP)->setText("10.1.2.3");
    base().edit(Base::IDC_LONGITUDE)->setText("113.5");
    endpoint->clearSent();

    const std::string file = path("东侧站点.json");
    save(file);

    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].mode, FileDialogMode::Save);
    EXPECT_EQ(requests()[0].caption, "保存配置到文件...");
    EXPECT_EQ(requests()[0].filter, "配置文件 (*.json);;所有文件 (*)");
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(endpoint->sent().empty());
    const config::ReadResult read = config::ReadDocument(readFile(file), "东侧站点.json");
    ASSERT_TRUE(read.document) << (read.faults.empty() ? "" : read.faults.front());
    const config::Json& doc = read.document->json();
    EXPECT_EQ(read.document->sets(),
              (std::vector<std::string>{"net", "base", "gprs", "channels", "relays", "slots", "led"}));
    EXPECT_EQ(doc["net"]["staticIp"], "10.1.2.3");
    EXPECT_EQ(doc["net"]["subnetMask"], "255.255.255.0"); // the start-up value, never edited
    EXPECT_EQ(doc["base"]["longitude"], 113.5);
    EXPECT_EQ(doc["base"]["terminalAddress"], "12345678");
    EXPECT_EQ(doc["channels"][1]["channel"], 2);
    EXPECT_EQ(doc["channels"][1]["name1"], "东侧温度");
    // No unit selected: the file names none. Nothing the pages do not show is in it.
    EXPECT_FALSE(doc.contains("unit"));
    EXPECT_FALSE(doc["net"].contains("reserved13"));
}

TEST_F(ConfigFileTest, SaveStopsAtATerminalAddressTheWriteWouldRefuse)
{
    base().edit(Base::IDC_TERMINAL_ADDRESS)->setText("1234");
    save(path("site.json"));
    EXPECT_TRUE(requests().empty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "终端地址要为8位长度");
    EXPECT_FALSE(fs::exists(PathOf(path("site.json"))));
}

TEST_F(ConfigFileTest, LoadPutsTheFileOnThePagesSendsNothingAndLeavesTheReadFlags)
{
    ChannelRecord first;
    StoreGbkCleared(first.name1, "温度", ChannelRecord::kNameSize);
    StoreGbkCleared(first.unit1, "℃", ChannelRecord::kUnitSize);
    session().records().channels[0] = first;
    channelPage().ShowChannel(0, first);
    session().m_bBaseRead = 1;
    const ParamRecords recordsBefore = session().records();
    const NetRecord netBefore = session().netRecord();
    endpoint->clearSent();

    const std::string file = path("机房配置.json");
    writeFile(file, R"({"format": "rvconfig", "formatVersion": 1,
        "net": {"staticIp": "10.9.8.7"}, "base": {"dataInterval": 42},
        "channels": [{"channel": 1, "name1": "湿度"}], "relays": [{"relay": 2, "duration": 99}],
        "led": {"headerText": "机房"}})");
    load(file);

    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].mode, FileDialogMode::Open);
    EXPECT_EQ(requests()[0].caption, "从文件载入配置...");
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(endpoint->sent().empty());
    EXPECT_EQ(session().m_bBaseRead, 1);
    EXPECT_EQ(session().m_bChannelRead, 0);
    EXPECT_EQ(session().m_bRelayRead, 0);
    EXPECT_EQ(session().m_bLedRead, 0);

    // The named fields as if typed; the others as the pages showed them.
    EXPECT_EQ(netEdit(Net::IDC_STATIC_IP)->text(), "10.9.8.7");
    EXPECT_EQ(netEdit(Net::IDC_SUBNET_MASK)->text(), "255.255.255.0");
    EXPECT_EQ(base().edit(Base::IDC_DATA_INTERVAL)->text(), "42");
    EXPECT_EQ(base().edit(Base::IDC_TERMINAL_ADDRESS)->text(), "12345678");
    EXPECT_EQ(led().edit(CLedParamPage::IDC_HEADER_TEXT)->text(), "机房");
    EXPECT_EQ(channels().edit(Chan::IDC_NAME1)->text(), "湿度");
    EXPECT_EQ(channels().edit(Chan::IDC_UNIT1)->text(), "℃");
    // Single records wait for their page's write; the tables take the file, for the write to send.
    EXPECT_EQ(session().netRecord(), netBefore);
    EXPECT_EQ(session().records().base, recordsBefore.base);
    EXPECT_EQ(session().records().led, recordsBefore.led);
    EXPECT_EQ(GbkFieldToUtf8(ByteView(session().records().channels[0].name1.data(), ChannelRecord::kNameSize)), "湿度");
    EXPECT_EQ(session().records().relays[1].duration, 99);
    EXPECT_EQ(session().records().relays[0], recordsBefore.relays[0]);
}

struct BadFile
{
    const char* name;
    const char* text;  // nullptr: no such file
    const char* fault; // after the file's path and ": "
};

class ConfigFileRefusedTest : public ConfigFileTest, public ::testing::WithParamInterface<BadFile>
{
};

TEST_P(ConfigFileRefusedTest, ShowsTheFaultsInAWarningBoxAndChangesNothing)
{
    const std::string file = path(GetParam().name);
    if (GetParam().text != nullptr) {
        writeFile(file, GetParam().text);
    }
    netEdit(Net::IDC_STATIC_IP)->setText("10.1.2.3");
    const ParamRecords recordsBefore = session().records();
    endpoint->clearSent();

    load(file);

    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, file + ": " + GetParam().fault);
    EXPECT_EQ(boxes()[0].caption, "警告");
    EXPECT_EQ(boxes()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes()[0].owner, MessageOwner::MainWindow);
    EXPECT_EQ(netEdit(Net::IDC_STATIC_IP)->text(), "10.1.2.3");
    EXPECT_EQ(session().records(), recordsBefore);
    EXPECT_TRUE(endpoint->sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileRefusedTest,
    ::testing::Values(
        BadFile{"unknown.json", R"({"format": "rvconfig", "formatVersion": 1, "net": {"staticIP": "10.9.8.7"}})",
                "net.staticIP: unknown field; allowed: ipMode, staticIp, gateway, subnetMask, reserved13, "
                "maxConnections, server1SourcePort, server1ListenPort, server1Address, server2SourcePort, "
                "server2ListenPort, server2Address, tail"},
        BadFile{"missing.json", nullptr, "cannot be read"}),
    [](const ::testing::TestParamInfo<BadFile>& row) {
        const std::string name = row.param.name;
        return name.substr(0, name.find('.'));
    });

} // namespace
} // namespace rv::test
