// The router's VLANs: the list "vlans", one element "vlan <number>" per VLAN,
// each with a name and a force-up switch. Changes act on several VLANs at
// once (args.ids, one name and switch for all of them) and every reply is
// the whole list.
#pragma once

#include <string>

#include "core/json.h"
#include "ipchub.h"
#include "qivconfig_vlan.h"

// One record as its JSON object {"id", "name", "force_up"}.
json vlan2json(QIVconfig_vlan_s const& r);

// Reads the VLANs of datastore `mode` into out (an array, every record of
// the reply: they carry no valid flag). False: out is the error object of the
// read, or is left as it was when no reply came.
bool get_all_vlans(json& out, std::string const& mode);
// The decoding step of get_all_vlans: the reply to the list read.
bool decode_vlans(message_s const* reply, json& out);

// Checks args.ids (each a whole decimal number 2..4094; the first bad one is
// the only error) and then args.params: its name and force_up. True when
// errors is empty.
bool validate_vlan_args(json const& args, json& errors);

// Handlers of the method table.
bool rpc_network_vlans_get(json const& req, json& resp);
bool rpc_network_vlans_create(json const& req, json& resp);
bool rpc_network_vlans_edit(json const& req, json& resp);
bool rpc_network_vlans_delete(json const& req, json& resp);
