// The VAPs of the connected access points: all of them, or those of the
// access points of one location; a bare array of lines, in the service's order.
#pragma once

#include "core/json.h"
#include "qivinfo_wlc_registration.h"

// The line of one VAP record (its thirteen keys).
json vaps2json(QIVinfo_wlc_connected_ap_vap_s const& record);

bool rpc_monitoring_wlc_connected_ap_vaps(json const& req, json& resp);
bool rpc_monitoring_wlc_connected_ap_vaps_by_location(json const& req, json& resp);
