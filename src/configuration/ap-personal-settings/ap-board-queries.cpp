// The board-type questions of the AP settings page: board types, and per
// board type and band the countries, work modes, channel widths, channels
// and transmit power range the library allows. Nothing here reads the
// configuration; none of the methods checks the edit mode.
#include <cstdint>
#include <string>
#include <vector>

#include "classes/wlcbt-context-wrapper.h"
#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "core/checks.h"
#include "core/log.h"
#include "core/reply.h"
#include "wlcbt_board.h"

namespace {

// Answers the settings page's questions by passing the request's texts to the board-type library.
// Each handler that takes arguments runs has_texts first and returns at once when it fails,
// because arg reads the member without checking that it is there or is a text. Some library calls
// take the shared context and numeric codes, others a board description and enum values, so the
// same band text is converted in two ways. The width and channel queries first turn the requested
// work mode into the applicable one. Only the list of board types is kept between calls.
std::string arg(json const& req, char const* name) { return req["args"][name].get<std::string>(); }

// Every argument named, each a string (check_contains reports the first
// missing one in sorted order).
bool has_texts(json const& req, json& resp, std::vector<char const*> const& names) {
    // The names are turned into paths below the request's root: "band" is checked as "args.band".
    json sample = json::object();
    for (char const* name : names) sample[std::string("args.") + name] = "";
    return check_contains(req, resp, sample);
}

// "none", then the library's texts.
json none_then(wlcbt_list_t const* list) {
    std::vector<std::string> texts{"none"};
    fill_vector_from_wlcbt_list(list, texts);
    return json(texts);
}

}  // namespace

// Turns the requested work mode into the one the library finds applicable for the board's radio on
// this band and country. The width and channel handlers compare the result with "UNKNOWN" to stop
// before their own query, so a change to that text must be made there too.
std::string get_applicable_work_mode(std::string const& board_type, std::string const& band, std::string const& country,
                                     std::string const& work_mode) {
    std::shared_ptr<BoardDesc> const desc = wlcbt_get_board_desc(board_type.c_str());
    // A board type the library does not describe has no radio to ask about.
    if (!desc) return ApProfileRadioWorkModeToStrX(AP_PROFILE_RADIO_WORK_MODE_UNKNOWN);
    ApProfileRadioBand const band_value = ApProfileRadioBandFromStrX(band.c_str());
    char const* radio = wlcbt_get_radio_name_on_band(desc, band_value);
    ApProfileRadioWorkMode const applicable =
        wlcbt_get_applicable_radio_work_mode(desc, radio, band_value, country_code_from_str(country.c_str()),
                                             ApProfileRadioWorkModeFromStrX(work_mode.c_str()));
    char const* text = ApProfileRadioWorkModeToStrX(applicable);
    // A std::string must not be built from a null pointer, so a mode without a text becomes an
    // empty one.
    return text != nullptr ? text : "";
}

bool rpc_ap_personal_settings_get_boards_type(json const& /*req*/, json& resp) {
    // Read from the library once per process, as soon as it names a board type.
    static json cache = json::array();
    // Every list stored here holds at least "none", so an empty cache means that no answer has
    // been kept yet.
    if (!cache.empty()) return rpc_success(resp, cache);
    std::vector<std::string> names;
    fill_vector_from_wlcbt_list(wlcbt_get_board_type_names(nweb::getWlcbtCtx()), names);
    // The leading "none" counts in the size tested below: no names give size 1, which is not kept,
    // while two names give size 3, which is.
    json list = json::array({"none"});
    for (auto& name : names) list.push_back(std::move(name));
    // Without names (no context yet) the answer is not kept: the next call asks again.
    if (list.size() > 1) cache = list;
    return rpc_success(resp, list);
}

bool rpc_ap_personal_settings_get_country_codes(json const& req, json& resp) {
    if (!has_texts(req, resp, {"board_type", "band"})) return false;
    std::string const board = arg(req, "board_type");
    return rpc_success(resp, none_then(wlcbt_get_valid_radio_countries(nweb::getWlcbtCtx(), board.c_str(),
                                                                       radio_band_code(arg(req, "band")))));
}

bool rpc_ap_personal_settings_get_aps_work_modes(json const& req, json& resp) {
    if (!has_texts(req, resp, {"country_code", "band", "board_type"})) return false;
    std::string const band = arg(req, "band");
    std::string const board = arg(req, "board_type");
    std::string const country = arg(req, "country_code");
    int const band_code = radio_band_code(band);
    json pairs = json::array();
    // A refused mode stays in the answer with false beside it, so the caller gets every candidate
    // of the band and not just the usable ones.
    for (auto const& mode : ap_work_mode_candidates(band)) {
        // Only a result of exactly 1 counts as allowed; any other number the library returns
        // becomes false.
        bool const allowed =
            wlcbt_validate_radio_workmode(board.c_str(), band_code, country.c_str(), mode.c_str()) == 1;
        pairs.push_back(json::array({mode, allowed}));
    }
    return rpc_success(resp, pairs);
}

bool rpc_ap_personal_settings_get_bandwidth_by_band(json const& req, json& resp) {
    if (!has_texts(req, resp, {"work_mode", "country_code", "band", "board_type", "dfs"})) return false;
    std::string const band = arg(req, "band");
    std::string const board = arg(req, "board_type");
    std::string const country = arg(req, "country_code");
    // The widths are asked for with the applicable mode, not the requested one, so the two may
    // differ.
    std::string const applicable = get_applicable_work_mode(board, band, country, arg(req, "work_mode"));
    // An unknown mode, which is also the result for a board type without a description, is
    // answered as a success whose only choice is "none".
    if (applicable == "UNKNOWN") return rpc_success(resp, json::array({"none"}));
    return rpc_success(resp, none_then(wlcbt_get_valid_radio_bandwidths(
                                 nweb::getWlcbtCtx(), board.c_str(), radio_band_code(band), country.c_str(),
                                 applicable.c_str(), radio_dfs_code(arg(req, "dfs")))));
}

bool rpc_ap_personal_settings_get_channels_by_band(json const& req, json& resp) {
    if (!has_texts(req, resp, {"work_mode", "country_code", "band", "bandwidth", "dfs", "board_type"})) return false;
    std::string const band = arg(req, "band");
    std::string const board = arg(req, "board_type");
    std::string const country = arg(req, "country_code");
    std::string const width = arg(req, "bandwidth");
    std::string const applicable = get_applicable_work_mode(board, band, country, arg(req, "work_mode"));
    // Without a usable mode the answer is a successful null, where the width query gives a list
    // holding "none".
    if (applicable == "UNKNOWN") return rpc_success(resp, nullptr);
    wlcbt_array_t const* channels =
        wlcbt_get_valid_radio_channels(nweb::getWlcbtCtx(), board.c_str(), radio_band_code(band), country.c_str(),
                                       applicable.c_str(), width.c_str(), radio_dfs_code(arg(req, "dfs")));
    // A missing list is answered as null and must be caught before the fill; a list that is there
    // is answered as an array of plain numbers, with no "none" in front.
    if (channels == nullptr) return rpc_success(resp, nullptr);
    std::vector<int32_t> values;
    fill_vector_from_wlcbt_array(channels, values);
    return rpc_success(resp, json(values));
}

bool rpc_ap_personal_settings_get_aps_tx_power(json const& req, json& resp) {
    if (!has_texts(req, resp, {"country_code", "band", "board_type"})) return false;
    std::string const board = arg(req, "board_type");
    // The text arg returns lives only until the end of the statement, so its c_str() is used
    // inside the conversion call and not stored.
    ApProfileRadioBand const band = ApProfileRadioBandFromStrX(arg(req, "band").c_str());
    CountryCode const country = country_code_from_str(arg(req, "country_code").c_str());
    std::shared_ptr<BoardDesc> const desc = wlcbt_get_board_desc(board.c_str());
    // Here an undescribed board type is an error reply, unlike in the width and channel queries,
    // since no range can be read without the description.
    if (!desc) {
        WEB_LOG_ERROR("the board-type library has no description of the board type asked for");
        return rpc_generic_error(resp, "unknown board type");
    }
    char const* radio = wlcbt_get_radio_name_on_band(desc, band);
    // The range is read as two separate steps of the library's scale, gradation 0 for "from" and
    // gradation 4 for "to"; the two values are passed on as they come, neither compared nor put in
    // order.
    int const from =
        wlcbt_get_radio_tx_power_by_gradation(desc, radio, band, country, AP_PROFILE_RADIO_TX_POWER_GRADATION_0);
    int const to =
        wlcbt_get_radio_tx_power_by_gradation(desc, radio, band, country, AP_PROFILE_RADIO_TX_POWER_GRADATION_4);
    return rpc_success(resp, json{{"from", from}, {"to", to}});
}
