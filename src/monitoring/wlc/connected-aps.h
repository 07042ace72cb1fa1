// The connected access points: the paged AP table, one AP by its MAC, and
// the radios and network interfaces of one AP.
#pragma once

#include <string>

#include "core/json.h"
#include "qivinfo_wlc.h"

// "mac" and "ip_addr" of an AP line.
json& format_ap_base(json& line, QIVinfo_wlc_connected_ap_s const* record);
// The other 23 keys of an AP line; "is_6g_supported" reads "board_type" back.
json& format_ap_details(json& line, QIVinfo_wlc_connected_ap_s const* record);
// Whether the record is valid and its MAC's text is exactly mac.
bool match_ap_mac(std::string const& mac, QIVinfo_wlc_connected_ap_s const* record);

bool rpc_monitoring_wlc_connected_aps(json const& req, json& resp);
bool rpc_monitoring_wlc_connected_ap(json const& req, json& resp);
bool rpc_monitoring_wlc_connected_ap_radios(json const& req, json& resp);
bool rpc_monitoring_wlc_connected_ap_interfaces(json const& req, json& resp);
