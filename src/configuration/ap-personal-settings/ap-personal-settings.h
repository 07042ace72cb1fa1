// The personal settings of access points, list "wlc|aps" keyed by the access
// point's MAC text, on the family engine: the record's JSON, the per-band
// sub-lists (channel limits, basic and supported rates) read only for the
// access point a read names, the family's handlers and the small functions
// the settings page's other methods share.
#pragma once

#include <string>
#include <vector>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_ap.h"

// The family as the engine serves it.
family_desc const& aps_family();

// The JSON object of one record, its channel limits and rates empty.
json ap2json(QIVconfig_wlc_ap_s const& record);

// Reads the list "aps" of datastore `mode` into out. `mac` names the one
// access point whose nine sub-lists are read as well ("" names none). True:
// out is the array of objects. False: out is the error object of the read
// that failed (a failed sub-list read fails the whole read); a reply of the
// wrong length gives "invalid header len", no reply the engine's no-reply
// message (status 500 both).
bool get_all_aps(json& out, std::string const& mode, std::string const& mac);

// The sub-list readers: the band's "limit-channels", or the rate list
// (`list` "basic-rates" or "supported-rates") of `override_section`
// ("radio-2g-override", ...), of access point `mac`, into the array out in
// reply order. False: out is the error object of a reply of the wrong length,
// or is left as it was when no reply came.
bool get_limit_channels_for_2g(json& out, std::string const& mode, std::string const& mac);
bool get_limit_channels_for_5g(json& out, std::string const& mode, std::string const& mac);
bool get_limit_channels_for_6g(json& out, std::string const& mode, std::string const& mac);
template <typename T>
bool get_rates_by_band_and_type(json& out, std::string const& mode, std::string const& mac,
                                std::string const& override_section, std::string const& list);

// "" when there are no channel limits and the channel is 0; else "auto" for
// channel 0 and "static" for a fixed channel.
std::string get_channel_mode(json const& limit_channels, json const& channel);
// "5g" 1, "6g" 2, anything else 0.
int radio_band_code(std::string const& band);
// "auto" 1, "forced" 2, anything else 0.
int radio_dfs_code(std::string const& dfs);
// The work modes the family accepts for a band, in order; none for an unknown band.
std::vector<std::string> ap_work_mode_candidates(std::string const& band);
// The validator type of a band's rate lists; "" for an unknown band.
std::string get_rate_list_type(std::string const& band);

// Whether the candidate configuration holds settings for `mac` (`exists`),
// on one read of the list; false with the read's error object in `error`
// when the list cannot be read (a failed read is not an absence).
bool is_ap_personal_settings_exists(std::string const& mac, bool& exists, json& error);

bool rpc_ap_personal_settings_delete_by_macs_list(json const& req, json& resp);
bool rpc_ap_personal_settings_get_macs(json const& req, json& resp);

// ------------------------------------------------------------------ changes

// The set_one rules of the family (ap-personal-settings-changes.cpp): the
// member table of the access point's own attributes, then the radio override
// of each band and the WIDS overrides, checked and sent in one transaction.
void describe_ap_settings_changes(family_desc& f);
// Appends the validation errors of one band's override object ("2g", "5g",
// "6g"), each named after the override's own member ("work_mode").
void radio_override_validate(json const& override_object, json& errors, std::string const& band);
// Appends the commands of one band's override object of access point `mac`:
// with "is_radio_enable" "true" its attributes, channel limits and rates
// (each list emptied before it is created again); otherwise the one command
// that resets the whole override.
void radio_override_commands(std::vector<std::string>& commands, json const& override_object, std::string const& mac,
                             std::string const& band);

// ------------------------------------------------------------------ board types

// The work mode that the radio of `board_type` on `band` runs in `country`
// when asked for `work_mode`; "UNKNOWN" when none applies (a board type the
// library does not describe included).
std::string get_applicable_work_mode(std::string const& board_type, std::string const& band, std::string const& country,
                                     std::string const& work_mode);
// The settings page's questions to the board-type library (ap-board-queries.cpp).
bool rpc_ap_personal_settings_get_boards_type(json const& req, json& resp);
bool rpc_ap_personal_settings_get_country_codes(json const& req, json& resp);
bool rpc_ap_personal_settings_get_aps_work_modes(json const& req, json& resp);
bool rpc_ap_personal_settings_get_bandwidth_by_band(json const& req, json& resp);
bool rpc_ap_personal_settings_get_channels_by_band(json const& req, json& resp);
bool rpc_ap_personal_settings_get_aps_tx_power(json const& req, json& resp);
