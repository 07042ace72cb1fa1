// The DHCP client and relay options of a bridge's IP interface: one object
// per interface ("ip-interfaces|ifaces|bridge N"), read and replaced, never
// created or deleted here.
//
// The client options are the offered options it ignores (the flags
// "ignore_<option>" of its object "dhcp-client"), its lease time, its timers
// and its vendor class identifier; the relay options are its helper
// addresses (the inner list "helper-addrs", numbered "0", "1", ... by their
// position among the valid records), its gateway address, its action on a
// relay-agent option a request already carries and the formats of the
// circuit and remote ids. A set_one replaces the ignored options as a whole
// and, when the request carries a list of helper addresses, the whole list,
// all in one transaction, and answers with the options read again.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"
#include "qivconfig_ip_iface.h"

struct singleton_desc;

void to_json(json& j, QIVconfig_ip_iface_relay_action_e const& action);

// The DHCP relay of a bridge interface as the engine serves it.
singleton_desc const& dhcp_options();
