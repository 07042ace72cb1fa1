// Handlers of the radio-resource-management service: its per-radio and
// roaming statistics, its sessions with the access points and its view of
// one access point. All of them read (or act through) the
// operational-information service only.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.h"
#include "qivinfo_skyloom.h"

// The band as the RRM pages show it: "2g" "2.4", "5g" "5", "6g" "6", any
// other name "". `name` is a record's band field of `width` bytes.
std::string band_display_name(char const* name, size_t width);

// Whether a band entry passes a band filter: "all" lets every band through,
// any other text the bands whose name occurs in it ("2g 5g"; "" none).
bool band_passes(std::string const& filter, std::string const& band);

// The objects of one RRM radio record and one roaming VAP record.
json rrm_radio2json(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s const& r, std::string const& band);
json roaming2json(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s const& r, std::string const& band);

bool rpc_monitoring_wlc_skyloom_rrm_statistics(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_roaming_statistics(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_sessions(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_sessions_terminate(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_ap_info(json const& req, json& resp);
