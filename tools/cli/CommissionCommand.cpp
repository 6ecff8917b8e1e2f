// SPDX-License-Identifier: MIT
// rvconfig-cli commission: a whole site from a worksheet. Every row of the sheet is one unit,
// found by its MAC, given the template with the row's cells laid over it; --dry-run shows what
// would change. The report has one line per unit: the rows whose unit did not answer first, then
// the rows in sheet order, then the units that answered but are in no row.

#include "Commands.h"
#include "net/platform/SystemText.h"

#include "config/Worksheet.h"
#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace rv::cli {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
    if (!in) {
        throw BadInput{path + ": cannot be read"};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string IpText(std::uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
           "." + std::to_string(ip & 0xFF);
}

// A cell of the CSV report: quoted when it holds a separator, a quote or a line break.
std::string CsvCell(const std::string& text)
{
    if (text.find_first_of(",;\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

struct ReportLine
{
    MacAddress mac{};
    std::string address; // where it answers now; empty when it did not answer
    std::string status;  // "ok", "failed", "not found", "not in sheet", "would change", "unchanged"
    std::vector<config::FieldChange> changes;
    std::string error;
    std::size_t row = 0; // 0: in no row
    bool counts = true;  // a unit of the sheet (a failure makes the exit code 1)
};

class CommissionCommand final : public Command
{
public:
    CommissionCommand(CLI::App& app, Cli& cli)
        : Command(app.add_subcommand("commission", "configure a site from a worksheet, one row per unit")), m_cli(cli)
    {
        m_sub->add_option("sheet", m_sheet, "CSV: row 1 names the columns (mac, then field paths)")->required();
        m_sub->add_option("--template", m_template, "the configuration every unit starts from");
        m_sub->add_flag("--dry-run", m_dryRun, "show per unit what would change; write nothing");
        m_sub->add_option("--report", m_report, "also write the report as CSV to this file");
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        std::optional<config::Json> templ;
        if (!m_template.empty()) {
            templ = LoadDocument(m_template).json();
        }
        const config::SheetResult sheet = config::ReadWorksheet(ReadFile(m_sheet), m_sheet, templ);
        if (!sheet.faults.empty()) {
            std::string all;
            for (const std::string& fault : sheet.faults) {
                all += (all.empty() ? "" : "\n") + fault;
            }
            throw BadInput{all};
        }

        m_cli.progress("searching...");
        std::set<MacAddress> wanted;
        for (const config::SheetUnit& u : sheet.units) {
            wanted.insert(u.mac);
        }
        // A full search: the units of the sheet, and those on the switch that nobody meant to
        // commission, and who already answers with an address the sheet gives out.
        const std::vector<DeviceRecord> rows = m_cli.link().search();
        checkAddresses(sheet, rows);

        std::vector<ReportLine> missing;
        std::vector<ReportLine> lines;
        std::vector<const config::SheetUnit*> todo;
        std::vector<DeviceRecord> found;
        for (const config::SheetUnit& u : sheet.units) {
            const auto it =
                std::find_if(rows.begin(), rows.end(), [&](const DeviceRecord& d) { return d.mac == u.mac; });
            if (it == rows.end()) {
                missing.push_back({u.mac, "", "not found", {}, "did not answer the search; nothing sent to it", u.row});
                continue;
            }
            todo.push_back(&u);
            found.push_back(*it);
        }
        lines.resize(todo.size());
        std::vector<UnitOutcome> outcomes(todo.size());
        m_cli.forEachUnit(todo.size(), [&](UnitLink& link, std::size_t i) -> std::optional<Fleet::Later> {
            const config::SheetUnit& u = *todo[i];
            ReportLine& line = lines[i];
            line = {u.mac, found[i].ipText(), "", {}, "", u.row};
            const std::optional<PreparedWrite> prepared =
                PrepareWrite(m_cli, link, u.document, found[i], WriteKind::Apply, u.staticIp.has_value(), outcomes[i]);
            if (prepared) {
                line.changes = prepared->changes(u.document);
            }
            if (!prepared || !outcomes[i].ok() || m_dryRun) {
                return std::nullopt;
            }
            return WritePrepared(m_cli, link, found[i], *prepared, false, outcomes[i]);
        });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ReportLine& line = lines[i];
            const UnitOutcome& o = outcomes[i];
            line.error = o.error;
            for (const SetOutcome& s : o.sets) {
                if (!s.error.empty()) {
                    line.error += (line.error.empty() ? "" : "; ") + s.set + ": " + s.error;
                }
            }
            line.status = !o.ok() ? "failed" : !m_dryRun ? "ok" : line.changes.empty() ? "unchanged" : "would change";
        }
        std::vector<ReportLine> strangers;
        for (const DeviceRecord& d : rows) {
            if (wanted.count(d.mac) == 0) {
                strangers.push_back({d.mac,
                                     d.ipText(),
                                     "not in sheet",
                                     {},
                                     "answers on the LAN but is in no row; nothing sent to it",
                                     0,
                                     false});
            }
        }
        std::sort(strangers.begin(), strangers.end(),
                  [](const ReportLine& a, const ReportLine& b) { return a.mac < b.mac; });

        std::vector<ReportLine> report = missing;
        report.insert(report.end(), lines.begin(), lines.end());
        report.insert(report.end(), strangers.begin(), strangers.end());
        const bool allOk = std::all_of(report.begin(), report.end(), [](const ReportLine& l) {
            return !l.counts || l.status == "ok" || l.status == "unchanged" || l.status == "would change";
        });
        print(report, allOk);
        if (!m_report.empty()) {
            writeCsv(report);
        }
        if (rows.empty()) {
            return kNoUnit;
        }
        return allOk ? kOk : kFailed;
    }

private:
    // A static address the sheet gives out must not be one another unit already answers with.
    void checkAddresses(const config::SheetResult& sheet, const std::vector<DeviceRecord>& rows) const
    {
        std::string faults;
        for (const config::SheetUnit& u : sheet.units) {
            if (!u.staticIp) {
                continue;
            }
            for (const DeviceRecord& d : rows) {
                if (d.ip == *u.staticIp && d.mac != u.mac) {
                    faults += (faults.empty() ? "" : "\n") + m_sheet + ": row " + std::to_string(u.row) + ": " +
                              IpText(*u.staticIp) + " is the address " + FormatMacDashed(d.mac) +
                              " answers with on the LAN already; give the row another address";
                }
            }
        }
        if (!faults.empty()) {
            throw BadInput{faults};
        }
    }

    static std::string ChangedText(const ReportLine& line)
    {
        std::string text;
        for (const config::FieldChange& c : line.changes) {
            text += (text.empty() ? "" : " ") + c.path();
        }
        return text;
    }

    void print(const std::vector<ReportLine>& report, bool allOk) const
    {
        if (m_cli.json) {
            Json units = Json::array();
            for (const ReportLine& l : report) {
                Json j{{"mac", FormatMacDashed(l.mac)}, {"address", l.address}, {"status", l.status}};
                if (l.row != 0) {
                    j["row"] = l.row;
                }
                j["changes"] = config::DiffToJson(l.changes);
                if (!l.error.empty()) {
                    j["error"] = l.error;
                }
                units.push_back(j);
            }
            std::cout << Json{{"ok", allOk}, {"dryRun", m_dryRun}, {"units", units}}.dump(2) << "\n";
            return;
        }
        std::cout << "MAC\tADDRESS\tSTATUS\tCHANGED\tERROR\n";
        for (const ReportLine& l : report) {
            std::cout << FormatMacDashed(l.mac) << "\t" << (l.address.empty() ? "-" : l.address) << "\t" << l.status
                      << "\t" << ChangedText(l) << "\t" << l.error << "\n";
            if (m_dryRun) {
                for (const config::FieldChange& c : l.changes) {
                    std::cout << "    " << c.path() << "\t" << Cell(c.left) << " -> " << Cell(c.right) << "\n";
                }
            }
        }
    }

    // UTF-8 with a byte-order mark and CRLF, so that a spreadsheet opens the names as written.
    void writeCsv(const std::vector<ReportLine>& report) const
    {
        std::ofstream out(platform::PathFromUtf8(m_report), std::ios::binary | std::ios::trunc);
        out << "\xEF\xBB\xBF"
            << "mac,address,status,changed,error\r\n";
        for (const ReportLine& l : report) {
            out << FormatMacDashed(l.mac) << "," << CsvCell(l.address) << "," << CsvCell(l.status) << ","
                << CsvCell(ChangedText(l)) << "," << CsvCell(l.error) << "\r\n";
        }
        if (!out) {
            std::cerr << m_report << ": cannot be written\n";
        }
    }

    Cli& m_cli;
    std::string m_sheet;
    std::string m_template;
    std::string m_report;
    bool m_dryRun = false;
};

} // namespace

std::unique_ptr<Command> AddCommission(CLI::App& app, Cli& cli)
{
    return std::make_unique<CommissionCommand>(app, cli);
}

} // namespace rv::cli
