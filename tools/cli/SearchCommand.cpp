// SPDX-License-Identifier: MIT
// rvconfig-cli search: IP, name, MAC and firmware of every unit that answers a discovery broadcast.

#include "Commands.h"

#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace rv::cli {
namespace {

class SearchCommand final : public Command
{
public:
    SearchCommand(CLI::App& app, Cli& cli)
        : Command(app.add_subcommand("search", "list the units that answer")), m_cli(cli)
    {
        m_sub->add_option("--timeout", m_seconds, "seconds to listen (default: --search-time)");
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        // m_seconds defaults to -1, so leaving out --timeout keeps the search time already set.
        // Otherwise seconds become Duration(seconds × 1000): 2.5 gives 2500, and anything below
        // one unit is cut off by the cast.
        if (m_seconds >= 0) {
            m_cli.timings.search = Duration(static_cast<long>(m_seconds * 1000));
        }
        const auto rows = m_cli.link().search();
        if (m_cli.json) {
            // The JSON form carries the raw firmware field; the table below prints firmwareText()
            // instead.
            Json list = Json::array();
            for (const DeviceRecord& d : rows) {
                list.push_back(
                    {{"ip", d.ipText()}, {"name", d.name}, {"mac", FormatMacDashed(d.mac)}, {"firmware", d.firmware}});
            }
            std::cout << list.dump(2) << "\n";
        } else {
            std::cout << "IP\tNAME\tMAC\tFIRMWARE\n";
            for (const DeviceRecord& d : rows) {
                std::cout << d.ipText() << "\t" << d.name << "\t" << FormatMacDashed(d.mac) << "\t" << d.firmwareText()
                          << "\n";
            }
        }
        // An empty search still prints the header or an empty array before returning kNoUnit.
        return rows.empty() ? kNoUnit : kOk;
    }

private:
    Cli& m_cli;
    double m_seconds = -1;
};

} // namespace

std::unique_ptr<Command> AddSearch(CLI::App& app, Cli& cli)
{
    return std::make_unique<SearchCommand>(app, cli);
}

} // namespace rv::cli
