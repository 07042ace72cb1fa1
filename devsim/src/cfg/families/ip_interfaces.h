// What other modules of the simulated device read of the IP interfaces
// ("ip-interfaces|ifaces"): the form of a static address's element id.
#pragma once

#include <string>

#include "network_ip.h"

namespace devsim::cfg {

// A static address is named "u<unit> <address>/<length>", such as
// "u0 192.168.1.1/24". False when the id is not of that form.
bool parse_static_addr_id(std::string const& id, int& unit, network_ip_prefix_s& prefix);

}  // namespace devsim::cfg
