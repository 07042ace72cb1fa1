// Handlers of the radio-resource-management service: its per-radio and
// roaming statistics, its sessions with the access points and its view of
// one access point. All of them read (or act through) the
// operational-information service only.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.h"
#include "ipchub.h"
#include "qivinfo_skyloom.h"

// The first block of a block reply that holds one to three whole blocks of
// block_size bytes. Null for an empty reply (`empty` set) and for any other
// length (the reader's error stored in resp).
unsigned char const* first_block(message_s const* reply, size_t block_size, json& resp, bool& empty);

// The band as the RRM pages show it: "2g" "2.4", "5g" "5", "6g" "6", any
// other name "". `name` is a record's band field of `width` bytes.
std::string band_display_name(char const* name, size_t width);

// Whether a band entry passes a band filter: "all" lets every band through,
// any other text the bands whose name occurs in it ("2g 5g"; "" none).
bool band_passes(std::string const& filter, std::string const& band);

// The objects of one RRM radio record and one roaming VAP record.
json rrm_radio2json(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s const& r, std::string const& band);
json roaming2json(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s const& r, std::string const& band);

// The object of one optimization report line, its time already as text.
json optimization_report2json(QIVinfo_wlc_skyloom_rrm_optimization_report_band_s const& band,
                              QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s const& r,
                              std::string const& report_time);

// The location's time-zone offset in whole hours: its "timezone" in the
// running configuration, else the clock's "tz_name" ("GMT+5"), else 0.
// False when a read got no answer.
bool get_timezone(std::string const& location, int& offset);

bool rpc_monitoring_wlc_skyloom_rrm_statistics(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_roaming_statistics(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_sessions(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_sessions_terminate(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_ap_info(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_rrm_optimization_report(json const& req, json& resp);
bool rpc_monitoring_wlc_skyloom_rrm_optimization_reload(json const& req, json& resp);
