// The AP profile record's trace blocks as the layout tables give them: for
// each daemon, in record order, the prefix of its keys, the block's offset
// and whether it holds a log level (4 bytes at block offset 239).
#pragma once

#include <cstddef>

namespace testing_support {

struct ap_trace_block {
    char const* prefix;
    size_t offset;
    bool level;
};

inline constexpr ap_trace_block kApTraceBlocks[] = {
    {"networkd", 1400, true},
    {"monitord", 1643, true},
    {"skyloom", 1886, true},
    {"hostapd", 2129, true},
    {"neighbour_scan", 2858, true},
    {"configd", 3101, false},
    {"dmesg", 3340, false},
    {"ftd", 3579, false},
    {"snmp", 3818, false},
    {"netconf", 4296, false},
    {"wlc_activator", 4535, false},
    {"wlc_activator_server", 4774, false},
    {"bandsteer", 5013, true},
    {"captive_portal", 5263, true},
    {"captive_portal_apbd", 5507, true},
    {"captive_portal_tinyproxy", 5750, false},
    {"acsd", 5989, true},
};

}  // namespace testing_support
