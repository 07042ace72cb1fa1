// Handlers of the controller's counters, configuration warnings and RRM AP locations.
#pragma once

#include "core/json.h"

bool rpc_monitoring_wlc_global_counters(json const& req, json& resp);
bool rpc_monitoring_wlc_configuration_warnings_by_filter(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_ap_locations(json const& req, json& resp);
