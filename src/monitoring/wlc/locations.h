// The locations page: per-location counters of access points and clients,
// merged from the connected access points, the RRM service's locations and
// the configured locations; and the bare list of configured location names.
#pragma once

#include "core/json.h"

bool rpc_monitoring_wlc_all_locations(json const& req, json& resp);
bool rpc_monitoring_wlc_locations_only(json const& req, json& resp);
