/*
 * Answers four queries about which radio settings are valid together, by passing the request's
 * arguments to the wlcbt library. Each handler first checks that its arguments are present, then
 * turns band and DFS words into library codes and replies through rpc_success. Countries, work
 * modes and channels come back as lists from the library, while widths start from a fixed table
 * here and are tested one by one.
 */
#include "configuration/radio-profiles/radio-options.h"

#include <cstdint>

#include "classes/wlcbt-context-wrapper.h"
#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "core/checks.h"
#include "core/reply.h"

std::vector<std::string> const& radio_width_candidates(std::string const& band) {
    static std::vector<std::string> const w2g = {"20", "40L", "40U"};
    static std::vector<std::string> const w5g = {"20", "40L", "40U", "80", "160"};
    static std::vector<std::string> const w6g = {"20", "40L", "40U", "80", "160", "320L", "320U"};
    // An unknown band, "2G" included since the match is exact, needs a static empty list because
    // the result is a reference.
    static std::vector<std::string> const none;
    if (band == "2g") return w2g;
    if (band == "5g") return w5g;
    if (band == "6g") return w6g;
    return none;
}

namespace {

// Call only after check_contains has found the member: operator[] on a const json does not insert
// a missing key, and its behaviour is then undefined. A member that is not a string makes get
// throw.
std::string arg(json const& req, char const* name) { return req["args"][name].get<std::string>(); }

bool answer_texts(json& resp, wlcbt_list_t const* list) {
    std::vector<std::string> texts;
    fill_vector_from_wlcbt_list(list, texts);
    return rpc_success(resp, json(texts));
}

}  // namespace

bool rpc_radio_profile_get_country_codes(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.band", ""}})) return false;
    return answer_texts(
        resp, wlcbt_get_valid_radio_profile_countries(nweb::getWlcbtCtx(), radio_band_code(arg(req, "band"))));
}

bool rpc_radio_profile_get_workmodes_by_band(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.band", ""}, {"args.country_code", ""}})) return false;
    std::string const country = arg(req, "country_code");
    return answer_texts(resp, wlcbt_get_valid_radio_profile_workmodes(
                                  nweb::getWlcbtCtx(), radio_band_code(arg(req, "band")), country.c_str()));
}

bool rpc_radio_profile_get_channels_by_band(json const& req, json& resp) {
    if (!check_contains(req, resp,
                        {{"args.band", ""},
                         {"args.bandwidth", ""},
                         {"args.country_code", ""},
                         {"args.dfs", ""},
                         {"args.work_mode", ""}}))
        return false;
    std::string const country = arg(req, "country_code");
    std::string const mode = arg(req, "work_mode");
    std::string const width = arg(req, "bandwidth");
    wlcbt_array_t const* channels =
        wlcbt_get_valid_radio_profile_channels(nweb::getWlcbtCtx(), radio_band_code(arg(req, "band")), country.c_str(),
                                               mode.c_str(), width.c_str(), radio_dfs_code(arg(req, "dfs")));
    // No array from the library is still a success, answered with null rather than an empty list.
    if (channels == nullptr) return rpc_success(resp, nullptr);
    std::vector<int32_t> values;
    fill_vector_from_wlcbt_array(channels, values);
    return rpc_success(resp, json(values));
}

bool rpc_radio_profile_get_bandwidth_by_band(json const& req, json& resp) {
    if (!check_contains(req, resp,
                        {{"args.band", ""}, {"args.country_code", ""}, {"args.dfs", ""}, {"args.work_mode", ""}}))
        return false;
    std::string const band = arg(req, "band");
    std::string const country = arg(req, "country_code");
    std::string const mode = arg(req, "work_mode");
    int const band_code = radio_band_code(band);
    int const dfs_code = radio_dfs_code(arg(req, "dfs"));
    json pairs = json::array();
    // Every candidate is reported, valid or not, as a [width, bool] pair: "2g" always gives three,
    // such as ["40L", false]. An unknown band gives an empty array.
    for (auto const& width : radio_width_candidates(band)) {
        bool valid = wlcbt_validate_radio_profile_bandwidth(band_code, country.c_str(), mode.c_str(), dfs_code,
                                                            width.c_str()) == 1;
        pairs.push_back(json::array({width, valid}));
    }
    return rpc_success(resp, pairs);
}
