// SPDX-License-Identifier: MIT
#pragma once

#include "config/ConfigDocument.h"
#include "sim/SimUnit.h"

namespace rv::fuzz {

// Every set a simulated unit holds, as a configuration.
inline config::UnitConfig SetsOf(const sim::SimUnit& unit)
{
    config::UnitConfig c;
    c.net = unit.net;
    c.base = unit.params.base;
    c.gprs = unit.params.gprs;
    c.channels = unit.params.channels;
    c.relays = unit.params.relays;
    c.slots = unit.params.modbusSlots;
    c.led = unit.params.led;
    return c;
}

} // namespace rv::fuzz
