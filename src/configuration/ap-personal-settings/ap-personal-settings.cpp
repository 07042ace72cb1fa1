// Personal settings of access points on the family engine: the record's
// decoder, the per-band sub-lists of the access point a read names, and the
// family's handlers.
#include "configuration/ap-personal-settings/ap-personal-settings.h"

#include <utility>

#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/mac-text.h"
#include "core/records.h"
#include "core/reply.h"

namespace {

using value_record = QIVconfig_wlc_ap_radio_override_value_s;

// The position in this array is the band index that read_sub_lists uses for its reader table and
// its result table, so the order here and there must stay the same. The text itself becomes part
// of names: "5g" gives the section "radio-5g-override" and the member "override_5g".
char const* const kBands[] = {"2g", "5g", "6g"};

// The members of one band's override; the sub-lists start empty. The
// numbers of the packed record are read by value (unary +), never bound to
// references.
template <typename Override>
json override2json(Override const& o) {
    // With the limits still empty, the mode computed below is provisional: channel 36 gives
    // "static", channel 0 gives "" even if the access point has limits. read_sub_lists computes it
    // again once the limits are read.
    json const limits = json::array();
    json const channel = +o.channel;
    return json{
        {"work_mode", record_text(o.work_mode)},
        {"bandwidth", record_text(o.bandwidth)},
        {"tx_power", +o.tx_power},
        {"tx_power_min", +o.tx_power_min},
        {"tx_power_max", +o.tx_power_max},
        {"channel_mode", get_channel_mode(limits, channel)},
        {"channel", channel},
        {"limit_channels", limits},
        {"supported_rates", json::array()},
        {"basic_rates", json::array()},
        {"country_code", record_text(o.country_code)},
        {"eirp", +o.eirp},
        {"eirp_min", +o.eirp_min},
        {"eirp_max", +o.eirp_max},
        {"enable", std::string(QIVconfig_wlc_opt_bool_stringize(+o.enable))},
    };
}

// One sub-list of a band override of access point `mac`.
bool read_values(json& out, std::string const& mode, std::string const& mac, std::string const& section,
                 std::string const& list, size_t most) {
    // The filter value "all" asks for the whole list, and `most` is the caller's bound for that
    // kind of list. The lambda turns a record into a bare number, so out becomes a flat array such
    // as [36,40].
    attr_params p{mode, "wlc", "aps", mac, section, list};
    p.value2 = "all";
    return get_record_list<value_record>(p.perform_operation(OBJ_GET_BY_FILTER), most, out,
                                         [](value_record const& r) { return json(+r.value); });
}

// Fills the nine sub-lists of one object, in the device's order of reading
// (channel limits of the three bands, then basic rates, then supported
// rates), stopping at the first that fails.
bool read_sub_lists(json& ap, std::string const& mode, json& error) {
    std::string const mac = ap.value("mac", std::string());
    using reader = bool (*)(json&, std::string const&, std::string const&);
    // Indexed by band, in the order of kBands.
    reader const limit_readers[] = {get_limit_channels_for_2g, get_limit_channels_for_5g, get_limit_channels_for_6g};
    // Results are gathered here and moved into `ap` after the last read, so a failure halfway
    // leaves `ap` as it was.
    json lists[3][3];  // [band][limit_channels, basic_rates, supported_rates]
    for (int band = 0; band < 3; ++band) {
        lists[band][0] = json::array();
        if (!limit_readers[band](lists[band][0], mode, mac)) {
            // A failed read leaves an error object here, or the empty array set above when no
            // reply came. In the second case `error` stays untouched, and get_all_aps supplies its
            // own message.
            if (lists[band][0].is_object()) error = std::move(lists[band][0]);
            return false;
        }
    }
    char const* const rate_lists[] = {"basic-rates", "supported-rates"};
    // The list kind is the outer loop, so the basic rates of the three bands are read before any
    // supported rates. Slot 0 holds the channel limits, hence kind + 1: kind 1 with band 2 reads
    // "supported-rates" of "radio-6g-override" into lists[2][2].
    for (int kind = 0; kind < 2; ++kind)
        for (int band = 0; band < 3; ++band) {
            json& out = lists[band][kind + 1];
            out = json::array();
            std::string const section = std::string("radio-") + kBands[band] + "-override";
            if (!get_rates_by_band_and_type<value_record>(out, mode, mac, section, rate_lists[kind])) {
                if (out.is_object()) error = std::move(out);
                return false;
            }
        }
    for (int band = 0; band < 3; ++band) {
        json& o = ap[std::string("override_") + kBands[band]];
        o["limit_channels"] = std::move(lists[band][0]);
        o["basic_rates"] = std::move(lists[band][1]);
        o["supported_rates"] = std::move(lists[band][2]);
        // Must follow the move of the limits into `o`, since the mode depends on them: channel 0
        // with limits [36,40] turns from "" into "auto".
        o["channel_mode"] = get_channel_mode(o["limit_channels"], o["channel"]);
    }
    return true;
}

// Builds the description the family engine works from: the identity of the list, the record layout
// with its decoder, the sub-list reader and the reply texts. describe_ap_settings_changes then
// adds the members, checks and commands of a change.
family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ap_personal_settings";
    f.list = "aps";
    f.key = "mac";
    f.id_type = "TYPE_MAC_ADDR";
    // Must be the size of the very struct that decode casts the raw bytes to; change both
    // together.
    f.record_size = sizeof(QIVconfig_wlc_ap_s);
    f.reader_limit = QIVCONFIG_WLC_APS_MAX;
    f.max_count = QIVCONFIG_WLC_APS_MAX;
    f.decode = [](unsigned char const* record) {
        return ap2json(*reinterpret_cast<QIVconfig_wlc_ap_s const*>(record));
    };
    f.nested_read = read_sub_lists;
    f.nested_read_get_one_only = true;
    f.not_found = "ap settings not found";
    f.already_created = "ApSettingsAlreadyCreated";
    f.copy_exists = "ap personal settings already created";
    f.copy_missing = "ap personal settings being copied does not exist";
    f.get_all_error_status = 400;
    describe_ap_settings_changes(f);
    return f;
}

}  // namespace

// The description is built on the first call and shared afterwards, so the reference stays valid
// for later callers.
family_desc const& aps_family() {
    static family_desc const family = make_family();
    return family;
}

// Converts one record without querying the device. The "override_" keys must match the names
// read_sub_lists builds from kBands, because it fills the empty lists under them.
json ap2json(QIVconfig_wlc_ap_s const& r) {
    return json{
        {"mac", record_mac_text(r.mac, "stringize mac error")},
        {"description", record_text(r.description)},
        {"location", record_text(r.location)},
        {"hostname", record_text(r.hostname)},
        {"board_type", record_text(r.board_type)},
        {"ap_profile", record_text(r.ap_profile)},
        {"skyloom_disable", r.skyloom_disable != 0},
        {"override_2g", override2json(r.override_2g)},
        {"override_5g", override2json(r.override_5g)},
        {"override_6g", override2json(r.override_6g)},
        // The record holds the shared key only in its encrypted form.
        {"wids",
         {{"wids_disable", r.wids_disable != 0},
          {"wids_profile", record_text(r.wids_profile)},
          {"blacklist_objgroup", record_text(r.blacklist_objgroup)},
          {"whitelist_objgroup", record_text(r.whitelist_objgroup)},
          {"shared_key", record_text(r.wids_shared_key)},
          {"shared_key_input_mode", "ascii-text encrypted"}}},
    };
}

bool get_all_aps(json& out, std::string const& mode, std::string const& mac) {
    family_desc const& f = aps_family();
    json list;
    if (!family_read(f, mode, json::object(), list)) {
        out = std::move(list);
        return false;
    }
    // A `mac` that matches no entry is no failure: the list is returned with its sub-lists empty.
    if (!mac.empty())
        for (auto& ap : list) {
            // The texts are compared exactly, so `mac` must be written the way ap2json writes it.
            if (ap.value("mac", std::string()) != mac) continue;
            json error;
            if (!read_sub_lists(ap, mode, error)) {
                WEB_LOG_ERROR("reading the radio sub-lists of ap %s failed", mac.c_str());
                out = error.is_object() ? std::move(error)
                                        : rpc_error_response(500, "no reply from the configuration manager");
                return false;
            }
            break;
        }
    out = std::move(list);
    return true;
}

// The three limit readers share one signature so that read_sub_lists can hold them in an array of
// function pointers.
bool get_limit_channels_for_2g(json& out, std::string const& mode, std::string const& mac) {
    return read_values(out, mode, mac, "radio-2g-override", "limit-channels", QIVCONFIG_WLC_AP_LIMIT_CHANNELS_MAX);
}
bool get_limit_channels_for_5g(json& out, std::string const& mode, std::string const& mac) {
    return read_values(out, mode, mac, "radio-5g-override", "limit-channels", QIVCONFIG_WLC_AP_LIMIT_CHANNELS_MAX);
}
bool get_limit_channels_for_6g(json& out, std::string const& mode, std::string const& mac) {
    return read_values(out, mode, mac, "radio-6g-override", "limit-channels", QIVCONFIG_WLC_AP_LIMIT_CHANNELS_MAX);
}

// T serves the size check alone; the records are read as value_record whatever T is.
template <typename T>
bool get_rates_by_band_and_type(json& out, std::string const& mode, std::string const& mac,
                                std::string const& override_section, std::string const& list) {
    static_assert(sizeof(T) == sizeof(value_record), "rate records are 17 bytes");
    return read_values(out, mode, mac, override_section, list, QIVCONFIG_WLC_AP_RATES_MAX);
}
// The template's body is in this source file, so other files can link only against the
// instantiation made here. Another T needs its own line.
template bool get_rates_by_band_and_type<value_record>(json&, std::string const&, std::string const&,
                                                       std::string const&, std::string const&);

// The channel is compared as a number: a null or the text "0" is not equal to 0 and gives
// "static". Limits that are not an array count as none.
std::string get_channel_mode(json const& limit_channels, json const& channel) {
    bool const no_channel = channel == json(0);
    if (no_channel && (!limit_channels.is_array() || limit_channels.empty())) return "";
    return no_channel ? "auto" : "static";
}

// 0 stands for "2g" as well as for an unknown band, so a caller cannot tell them apart by the
// result.
int radio_band_code(std::string const& band) {
    if (band == "5g") return 1;
    if (band == "6g") return 2;
    return 0;
}

int radio_dfs_code(std::string const& dfs) {
    if (dfs == "auto") return 1;
    if (dfs == "forced") return 2;
    return 0;
}

// radio_override_validate checks "work_mode" against this list, so a mode added here is also
// accepted in a change.
std::vector<std::string> ap_work_mode_candidates(std::string const& band) {
    if (band == "2g") return {"n", "bg", "bgn", "nax", "bgnax", "ax", "bgnaxbe"};
    if (band == "5g") return {"a", "an", "nac", "anac", "ax", "anacax", "anacaxbe"};
    if (band == "6g") return {"ax", "axbe"};
    return {};
}

std::string get_rate_list_type(std::string const& band) {
    if (band == "2g") return "TYPE_WLC_2G_RATE_LIST";
    if (band == "5g") return "TYPE_WLC_5G_RATE_LIST";
    if (band == "6g") return "TYPE_WLC_6G_RATE_LIST";
    return "";
}

// `exists` is false after a failed read too, so the return value must be looked at first. The
// empty MAC passed to get_all_aps skips the sub-lists, which this question does not need.
bool is_ap_personal_settings_exists(std::string const& mac, bool& exists, json& error) {
    json list;
    exists = false;
    if (!get_all_aps(list, "CA", "")) {
        error = std::move(list);
        return false;
    }
    exists = is_object_exists(mac, list, "mac");
    return true;
}


// The list deleted from is this family's whatever list the request names.
bool rpc_ap_personal_settings_delete_by_macs_list(json const& req, json& resp) {
    // Works on a copy because the request is const. A request without an "args" object is
    // forwarded unchanged.
    json forwarded = req;
    if (forwarded.is_object() && forwarded.contains("args") && forwarded["args"].is_object())
        forwarded["args"]["qiv_profiles_name"] = aps_family().list;
    return family_delete_by_ids_list(aps_family(), forwarded, resp);
}

bool rpc_ap_personal_settings_get_macs(json const& /*req*/, json& resp) {
    attr_params p{"", "wlc", "wlc-mac-suggests"};
    p.value2 = "all";
    std::string const query = p.perform_operation(OBJ_GET_ELEM_NAMES);
    // The callback writes to `resp` by reference, so `resp` must outlive the query.
    return hubrpc2_query_oi(query.c_str(), [&resp](message_s* reply) {
        // A refusal's text is no list of addresses.
        if (reply->status != IPCHUB_STATUS_OK) {
            std::string const text = reply_payload_text(reply);
            return rpc_internal_error(resp, text.empty() ? "unknown payload" : text);
        }
        return rpc_success(resp, split_names(reply_payload_text(reply)));
    });
}
