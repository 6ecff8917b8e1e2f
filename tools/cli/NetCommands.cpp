// SPDX-License-Identifier: MIT
// rvconfig-cli set-ip, set-mac and factory-reset: the network commands. The unit restarts after
// each, so each counts only once the unit answers again.

#include "Commands.h"

#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

namespace rv::cli {
namespace {

// The kind decides three things: which subcommand the constructor registers, which options it
// adds, and which write run() sends after the unit is selected.
enum class NetKind
{
    SetIp,
    SetMac,
    FactoryReset,
};

class NetCommand final : public Command
{
public:
    // The subcommand's name and help come from kind. Only --unit and --json are added for every
    // kind; the other options belong to one kind each.
    NetCommand(CLI::App& app, Cli& cli, NetKind kind)
        : Command(kind == NetKind::SetIp ? app.add_subcommand("set-ip", "change a unit's network address")
                  : kind == NetKind::SetMac
                      ? app.add_subcommand("set-mac", "change a unit's MAC")
                      : app.add_subcommand("factory-reset", "restore the unit's factory network settings")),
          m_cli(cli), m_kind(kind)
    {
        // required() has CLI11 reject the command line before run() when --unit is missing.
        m_sub->add_option("--unit", m_unit, "the unit's MAC")->required();
        if (kind == NetKind::SetIp) {
            // The address is optional here because --dhcp can stand in for it; run() throws when
            // neither is given.
            m_sub->add_option("address", m_address);
            m_sub->add_option("--mask", m_mask);
            m_sub->add_option("--gateway", m_gateway);
            m_sub->add_flag("--dhcp", m_dhcp, "let the unit take its address by DHCP");
        } else if (kind == NetKind::SetMac) {
            m_sub->add_option("newmac", m_newMac)->required();
        } else {
            m_sub->add_flag("--yes", m_yes, "confirm");
        }
        // Binds to the shared cli.json, so --json given on this subcommand switches the output of
        // the whole Cli.
        m_sub->add_flag("--json", cli.json);
    }

    // Every argument is parsed and checked before find, so bad input throws BadInput without any
    // traffic to the unit. The command then selects the unit and sends one write. The outcome gets
    // a single set entry under the step name, holding the error text or nothing.
    int run() override
    {
        const MacAddress mac = ParseMacArg(m_unit);
        std::optional<std::uint32_t> ip;
        std::optional<std::uint32_t> mask;
        std::optional<std::uint32_t> gateway;
        std::optional<MacAddress> newMac;
        if (m_kind == NetKind::SetIp) {
            if (m_address.empty() && !m_dhcp) {
                throw BadInput{"set-ip needs an ADDRESS or --dhcp"};
            }
            if (!m_address.empty()) {
                ip = ParseIpArg(m_address);
            }
            // An empty mask or gateway leaves the unit's current value, because cfg.net below
            // starts from the record the selection read.
            if (!m_mask.empty()) {
                mask = ParseIpArg(m_mask);
            }
            if (!m_gateway.empty()) {
                gateway = ParseIpArg(m_gateway);
            }
        }
        if (m_kind == NetKind::SetMac) {
            newMac = ParseMacArg(m_newMac);
        }
        // The confirmation is checked after parsing, so a bad --unit is reported before a missing
        // --yes.
        if (m_kind == NetKind::FactoryReset && !m_yes) {
            throw BadInput{"factory-reset replaces the unit's network settings; confirm with --yes"};
        }
        std::vector<UnitOutcome> outcomes;
        // When the unit is not found, the outcomes that find filled go to summary with false, and
        // nothing is written.
        const auto found = m_cli.find({mac}, outcomes);
        if (found.empty()) {
            return m_cli.summary(outcomes, false);
        }
        UnitOutcome& outcome = outcomes.emplace_back();
        outcome.mac = mac;
        UnitLink& link = m_cli.link();
        // A failed select skips the write; its error is recorded under this command's step name.
        StepResult r = link.select(mac);
        const char* step = m_kind == NetKind::SetIp ? "net" : m_kind == NetKind::SetMac ? "mac" : "factory-reset";
        if (r.ok()) {
            if (m_kind == NetKind::SetIp) {
                config::UnitConfig cfg;
                // Starting from the record just read means only the given fields change: for
                // example, --mask alone keeps the unit's address and gateway. ipMode, though, is
                // set on every set-ip: --dhcp picks one value, and an address without --dhcp picks
                // the other.
                cfg.net = link.session().netRecord();
                cfg.net->ipMode = m_dhcp ? 0x00 : 0x80;
                if (ip) {
                    cfg.net->staticIp = *ip;
                }
                if (mask) {
                    cfg.net->subnetMask = *mask;
                }
                if (gateway) {
                    cfg.net->gateway = *gateway;
                }
                r = link.writeSet("net", cfg);
            } else if (m_kind == NetKind::SetMac) {
                // writeMac waits for the unit to answer again under the new MAC, not the old one.
                r = link.writeMac(*newMac);
            } else {
                // factoryReset waits for the unit to answer again under the MAC selected before
                // the reset.
                r = link.factoryReset();
            }
        }
        outcome.sets.push_back({step, r.error});
        return m_cli.summary(outcomes, true);
    }

private:
    Cli& m_cli;
    NetKind m_kind;
    std::string m_unit;
    std::string m_address;
    std::string m_mask;
    std::string m_gateway;
    bool m_dhcp = false;
    std::string m_newMac;
    bool m_yes = false;
};

} // namespace

std::unique_ptr<Command> AddSetIp(CLI::App& app, Cli& cli)
{
    return std::make_unique<NetCommand>(app, cli, NetKind::SetIp);
}

std::unique_ptr<Command> AddSetMac(CLI::App& app, Cli& cli)
{
    return std::make_unique<NetCommand>(app, cli, NetKind::SetMac);
}

std::unique_ptr<Command> AddFactoryReset(CLI::App& app, Cli& cli)
{
    return std::make_unique<NetCommand>(app, cli, NetKind::FactoryReset);
}

} // namespace rv::cli
