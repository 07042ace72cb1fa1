// The wireless clients of the controller's APs: one client, the paged list
// with its counts per band, and clearing clients from the service's list.
#pragma once

#include <string>

#include "core/json.h"
#include "qivinfo_wlc_clients.h"

// The 40 keys of a client line.
json client2json(QIVinfo_wlc_connected_ap_client_s const& record);

// "args.offset", "args.limit" and "args.update-cache", else "args.client-mac",
// as strings; once one passes the reply is reset.
bool check_required_fields(json const& req, json& resp);

// Reads the client named by args.client-mac (a string), within the
// arguments' filter: exactly one record, of that MAC (letter case aside).
bool get_client(json& result, json const& args);
// Reads the list: {"lines", "total_count", "client_count_2g", "_5g", "_6g"};
// a refused reply leaves its error object in result and gives false.
bool get_clients(json& result, json const& args);

// Clears one client; true when the service accepted. A MAC text that holds
// "|" or a control character is not sent. resp is not written.
bool delete_client(json& resp, std::string const& mac);

bool rpc_monitoring_wlc_clients(json const& req, json& resp);
bool rpc_monitoring_wlc_clients_delete_by_macs_list(json const& req, json& resp);
