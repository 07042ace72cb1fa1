// The controller addresses of an AP profile: the addresses its access points
// connect to, at most four, each named by its IP address with a priority, a
// port, a tunnel-mode switch and a description. The inner list
// "wlc-connections-addresses" of the object "wlc-connections" of an element
// of "wlc|approfiles" (named by args.profile_id); a family under a parent on
// the family engine.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_approfile_wlc_connections.h"

// The family as the engine serves it.
family_desc const& wlc_connections_family();

// The JSON object of one address record: id, priority, port, mode_tunnel
// and description. An address that cannot be printed shows as "".
json wlc_connection2json(QIVconfig_wlc_approfile_wlc_connections_address_s const& record);

// Reads the addresses of AP profile `profile_id` in datastore `mode`, in
// reply order. False: out is the error object (a reply of the wrong length
// "invalid header len", no reply the engine's no-reply message; status 500).
bool get_all_connections(json& out, std::string const& mode, std::string const& profile_id);

bool rpc_ap_profile_wlc_connections_delete_by_ids(json const& req, json& resp);
