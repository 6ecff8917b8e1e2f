// SPDX-License-Identifier: MIT
// The commissioning worksheet: CSV as spreadsheets write it, and the strict checks that run
// before anything is sent, each message naming sheet, row, column and what is allowed.

#include "config/Worksheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rv::config {
namespace {

// A CSV text with a name that becomes the test instance's name.
struct FormCase
{
    const char* name;
    std::string text;
};

class SheetForms : public ::testing::TestWithParam<FormCase>
{
};

// One sheet written the ways spreadsheets write it: every form gives the same two units.
TEST_P(SheetForms, EveryFormGivesTheSameUnits)
{
    // nullopt means no template, so each unit's document holds only the cells of its row.
    const SheetResult sheet = ReadWorksheet(GetParam().text, "site.csv", std::nullopt);
    ASSERT_TRUE(sheet.faults.empty()) << sheet.faults.front();
    ASSERT_EQ(sheet.units.size(), 2u);
    // Rows are counted as a spreadsheet shows them: the header is row 1, so the first unit is row
    // 2.
    EXPECT_EQ(sheet.units[0].row, 2u);
    EXPECT_EQ(sheet.units[0].mac, (MacAddress{0x02, 0x3C, 0x7A, 0, 0, 1}));
    EXPECT_EQ(sheet.units[1].mac, (MacAddress{0x02, 0x3C, 0x7A, 0, 0, 2}));
    const Json& first = sheet.units[0].document.json();
    EXPECT_EQ(first["net"]["staticIp"], "10.77.0.21");
    // A quoted cell with a comma and doubled quotes gives 东侧, "甲".
    EXPECT_EQ(first["channels"][0]["name1"], "东侧, \"甲\"");
    EXPECT_EQ(first["base"]["baudRate"], "9600");
    EXPECT_EQ(sheet.units[0].staticIp, 0x0A4D0015u);
    // Row 3 leaves the name empty: not given, so the unit keeps its own.
    EXPECT_FALSE(sheet.units[1].document.json().contains("channels"));
    // cells lists only the columns the row gave a value for; mac and empty cells are not among
    // them.
    EXPECT_EQ(sheet.units[1].cells, (std::vector<std::string>{"net.staticIp", "base.baudRate"}));
}

// The same two units in three forms. The first uses comma and LF, with a dashed MAC and a compact
// one. The second uses semicolons, CRLF and a BOM, a colon MAC and a lower-case MAC, plus a
// trailing row of empty cells that gives no unit. The third quotes every cell and has no final
// newline.
INSTANTIATE_TEST_SUITE_P(
    Worksheet, SheetForms,
    ::testing::Values(FormCase{"CommaLf", "mac,net.staticIp,channels[1].name1,base.baudRate\n"
                                          "02-3C-7A-00-00-01,10.77.0.21,\"东侧, \"\"甲\"\"\",9600\n"
                                          "023c7a000002,10.77.0.22,,9600\n"},
                      FormCase{"SemicolonCrlfWithBom",
                               "\xEF\xBB\xBFmac;net.staticIp;channels[1].name1;base.baudRate\r\n"
                               "02:3C:7A:00:00:01;10.77.0.21;\"东侧, \"\"甲\"\"\";9600\r\n"
                               "02-3c-7a-00-00-02;10.77.0.22;;9600\r\n"
                               ";;;\r\n"},
                      FormCase{"QuotedEverythingNoFinalNewline",
                               "\"mac\",\"net.staticIp\",\"channels[1].name1\",\"base.baudRate\"\r\n"
                               "\"02-3C-7A-00-00-01\",\"10.77.0.21\",\"东侧, \"\"甲\"\"\",\"9600\"\r\n"
                               "\"02-3C-7A-00-00-02\",\"10.77.0.22\",\"\",\"9600\""}),
    [](const ::testing::TestParamInfo<FormCase>& param) { return std::string(param.param.name); });

TEST(Worksheet, AQuotedCellKeepsItsLineBreakAndTheRowsCountAsASpreadsheetShowsThem)
{
    // The quoted cell spans two physical lines, yet the next unit is row 3, so rows count records
    // rather than lines.
    const SheetResult sheet =
        ReadWorksheet("mac,led.headerText\n02-3C-7A-00-00-01,\"一\n二\"\n02-3C-7A-00-00-02,x\n", "s.csv", std::nullopt);
    ASSERT_TRUE(sheet.faults.empty()) << sheet.faults.front();
    ASSERT_EQ(sheet.units.size(), 2u);
    EXPECT_EQ(sheet.units[0].document.json()["led"]["headerText"], "一\n二");
    EXPECT_EQ(sheet.units[1].row, 3u);
}

TEST(Worksheet, TheRowIsLaidOverTheTemplateAndAnEmptyCellLeavesTheTemplatesValue)
{
    // The template gives gateway and staticIp, which the sheet does not name, and a baudRate that
    // the row's empty cell leaves in place.
    const Json templ = Json::parse(R"({"format":"rvconfig","formatVersion":1,
        "net":{"gateway":"10.77.0.1","staticIp":"10.77.0.99"},"base":{"baudRate":"4800"},
        "channels":[{"channel":1,"name1":"模板","upper1":35.5}]})");
    const SheetResult sheet = ReadWorksheet("mac,channels[1].name1,base.baudRate\n"
                                            "02-3C-7A-00-00-01,东侧,\n",
                                            "s.csv", templ);
    ASSERT_TRUE(sheet.faults.empty()) << sheet.faults.front();
    const Json& doc = sheet.units[0].document.json();
    EXPECT_EQ(doc["base"]["baudRate"], "4800");
    EXPECT_EQ(doc["net"]["gateway"], "10.77.0.1");
    EXPECT_EQ(doc["channels"][0]["name1"], "东侧");
    EXPECT_EQ(doc["channels"][0]["upper1"], 35.5);
    EXPECT_EQ(sheet.units[0].staticIp, 0x0A4D0063u) << "the template's address is the unit's";
}

// One bad sheet and the parts its messages must contain.
struct FaultCase
{
    const char* name;
    std::string text;
    std::vector<std::string> expected; // each a part of one message, in order
};

class SheetFaults : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(SheetFaults, EveryFaultIsNamedWithRowAndColumnAndNoUnitIsGiven)
{
    const FaultCase& c = GetParam();
    // Any fault means no unit at all, even for rows that are correct.
    const SheetResult sheet = ReadWorksheet(c.text, "site.csv", std::nullopt);
    EXPECT_TRUE(sheet.units.empty());
    // The number of faults must match exactly. Each message is checked by substring, so only the
    // listed part is pinned.
    ASSERT_EQ(sheet.faults.size(), c.expected.size()) << ::testing::PrintToString(sheet.faults);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NE(sheet.faults[i].find(c.expected[i]), std::string::npos)
            << sheet.faults[i] << "\n  should hold: " << c.expected[i];
    }
}

// Header faults name row 1 and a column letter. Cell faults repeat the document reader's path
// after the column. A MAC repeated in another written form still counts as twice. A repeated
// static address is reported on the later row. net.reserved13 is refused as a column.
INSTANTIATE_TEST_SUITE_P(
    Worksheet, SheetFaults,
    ::testing::Values(
        FaultCase{"NoMacColumn", "net.staticIp\n10.77.0.5\n", {"site.csv: row 1: no column \"mac\""}},
        FaultCase{"UnknownSetAndField",
                  "mac,nett.staticIp,base.baud,channels[33].name1,channels.name1\n02-3C-7A-00-00-01,,,,\n",
                  {"site.csv: row 1, column B (nett.staticIp): names no set",
                   "site.csv: row 1, column C (base.baud): is no field of base; its fields are",
                   "site.csv: row 1, column D (channels[33].name1): channels are numbered 1 to 32",
                   "site.csv: row 1, column E (channels.name1): channels has numbered entries"}},
        FaultCase{"ColumnTwice",
                  "mac,base.baudRate,base.baudRate\n02-3C-7A-00-00-01,9600,9600\n",
                  {"site.csv: row 1, column C (base.baudRate): is column B already"}},
        FaultCase{"BadCells",
                  "mac,net.staticIp,base.baudRate,channels[2].name1\n"
                  "02-3C-7A-00-00-01,10.77.0.300,9601,二号机房东侧温湿度传感器\n",
                  {"site.csv: row 2, column B (net.staticIp): net.staticIp:",
                   "site.csv: row 2, column C (base.baudRate): base.baudRate:",
                   "site.csv: row 2, column D (channels[2].name1): channels[2].name1:"}},
        FaultCase{"BadAndMissingMac",
                  "mac,base.baudRate\n02-3C-7A-00-00-0G,9600\n,9600\n",
                  {"site.csv: row 2, column A (mac): \"02-3C-7A-00-00-0G\" is not a MAC address",
                   "site.csv: row 3, column A (mac): is empty"}},
        FaultCase{"MacTwice",
                  "mac,base.baudRate\n02-3C-7A-00-00-01,9600\n023C7A000001,4800\n",
                  {"site.csv: row 3, column A (mac): 02-3C-7A-00-00-01 is in row 2 already"}},
        FaultCase{"StaticIpTwice",
                  "mac,net.staticIp\n02-3C-7A-00-00-01,10.77.0.5\n02-3C-7A-00-00-02,10.77.0.6\n"
                  "02-3C-7A-00-00-03,10.77.0.5\n",
                  {"site.csv: row 4, column B (net.staticIp): 10.77.0.5 is the static address of row 2 already"}},
        FaultCase{"TooManyCells",
                  "mac,base.baudRate\n02-3C-7A-00-00-01,9600,extra\n",
                  {"site.csv: row 2: has 3 cells; row 1 names 2 columns"}},
        FaultCase{"UnclosedQuote",
                  "mac,led.headerText\n02-3C-7A-00-00-01,\"open\n",
                  {"site.csv: a quoted cell is not closed"}},
        FaultCase{"NotUtf8", "mac,led.headerText\n02-3C-7A-00-00-01,\xBB\xFA\xB7\xBF\n", {"site.csv: is not UTF-8"}},
        FaultCase{"BytesNoPageInterprets",
                  "mac,net.reserved13\n02-3C-7A-00-00-01,00\n",
                  {"site.csv: row 1, column B (net.reserved13):"}}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

// Letters are counted from 0 in bijective base 26: 26 is AA, and 27 * 26 = 702 = 26 + 676 is AAA,
// the first index after ZZ.
TEST(Worksheet, ColumnLettersGoOnPastZ)
{
    EXPECT_EQ(ColumnLetter(0), "A");
    EXPECT_EQ(ColumnLetter(25), "Z");
    EXPECT_EQ(ColumnLetter(26), "AA");
    EXPECT_EQ(ColumnLetter(27 * 26), "AAA");
}

} // namespace
} // namespace rv::config
