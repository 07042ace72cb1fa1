/*
 * Reads the settings of the area "wlc" into JSON and describes, in two tables, how the same JSON
 * names are checked and turned into commands. Common settings come from one attribute and three
 * records; their decoders fill a flat object, with the intrusion detection nested as "wids". The
 * update manager is a single record, so one decoder serves both its table and its get handler. The
 * names a decoder writes are the names its table lists, so a renamed member must change in both
 * places.
 */
#include "configuration/common-settings/common-settings.h"

#include <cstring>
#include <string>
#include <vector>

#include "configuration/wids-profiles/wids-profiles.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "network_ip.h"
#include "qivconfig_wlc_common.h"
#include "qivinfo_vrrp.h"
#include "utils/conversions.h"

// Declared ahead because make_update_manager stores its address, and outside the unnamed namespace
// so that the name means the handler defined below, not a second, file-local function.
bool rpc_update_manager_get(json const& req, json& resp);

namespace {

// Views the raw bytes of a reply as a record. No length is checked here: each decoder is handed
// over together with the sizeof of the struct it casts to, so the two must change together. The
// reference is valid only while the bytes are.
template <typename T>
T const& as(unsigned char const* record) {
    return *reinterpret_cast<T const*>(record);
}

// A plain member whose attribute lives in the object `object` of the area.
family_member under(std::string object, std::string name, member_check check, std::string attribute = "") {
    // The lambda captures the object name by value because the member lives on in a static table
    // long after this call. For example, under("skyloom", "skyloom_port", ..., "port") takes the
    // request's "skyloom_port" and addresses attribute "port" of the object "skyloom".
    family_member m = custom(std::move(name), std::move(check),
                             [object](std::vector<std::string>& commands, json const& obj, attr_params path) {
                                 path.object = object;
                                 // Drops any inner object the caller's path carries, so the
                                 // attribute is addressed on the object itself. The path is a
                                 // by-value copy, so other members don't see the change.
                                 path.included_obj.clear();
                                 // The value is looked up by the JSON name, which can differ from
                                 // the attribute name used in the command.
                                 path.value2 = get_value_from_args(obj, path.name);
                                 set_string_params(commands, obj, path);
                             });
    m.attribute = std::move(attribute);
    return m;
}

// The shared key of the intrusion detection (an empty key is not kept). It
// is checked, when an input mode is given, whenever its command will carry
// one, and also with detection switched on (a missing key is then
// "argument not found").
family_member shared_key() {
    member_check const secret = check_secret("TYPE_WIDS_SHARED_KEY", "TYPE_WIDS_SHARED_KEY_SECRET");
    auto check = [secret](json& errors, json const& w, std::string const& name) {
        // Without "shared_key_input_mode" there is no form to check the key against, so the check
        // ends here even when detection is on.
        if (!has_text(w, name + "_input_mode")) return;
        // The switch counts as on only when it is the text "true". With an input mode given,
        // "false" and an empty key skip the check, while "true" and an empty key run it.
        bool const enabled = has_text(w, "wids_enable") && w["wids_enable"].get<std::string>() == "true";
        bool const carries_key = has_text(w, name) && !w[name].get<std::string>().empty();
        if (enabled || carries_key) secret(errors, w, name);
    };
    return custom("shared_key", check, [](std::vector<std::string>& commands, json const& obj, attr_params path) {
        path.object = "wids";
        path.included_obj.clear();
        set_password(commands, obj, path, false);
    });
}

// Two orders are kept apart: members gives the order of the commands, check_order that of the
// reported errors. The service activator's port, for instance, is sent first of its group but
// reported last.
singleton_desc make_common_settings() {
    singleton_desc s;
    s.prefix = "configuration.wlc.common_settings";
    s.area = "wlc";
    // A reader of its own is needed because the object is put together from four queries, which a
    // single record size and decoder cannot describe.
    s.read = read_common_settings;
    // In the order the commands are sent: roaming across locations last.
    s.members = {
        plain("outside_address", check_type("TYPE_IP_ADDR"), "outside-address"),
        under("service-activator", "service_activator_port", check_type("TYPE_TCP_UDP_PORT"), "port"),
        under("service-activator", "service_activator_aps_join_auto", check_bool(), "aps-join-auto"),
        under("service-activator", "service_activator_aps_auto_upgrade_disable", check_bool(),
              "aps-auto-upgrade-disable"),
        under("skyloom", "skyloom_enable", check_bool(), "enable"),
        under("skyloom", "skyloom_port", check_type("TYPE_TCP_UDP_PORT"), "port"),
        under("skyloom", "skyloom_report_delete_time", check_type("TYPE_DATE_TIME_HHMM"), "report-delete-time"),
        nested(
            "wids", "wids",
            wids_settings_members(
                [](std::string name, member_check check) { return under("wids", std::move(name), std::move(check)); },
                under("wids", "wids_enable", check_bool(), "enable"), shared_key()),
            // The order the checks are reported in.
            {"wids_enable", "wids_profile", "blacklist_objgroup", "whitelist_objgroup", "shared_key"}),
        under("skyloom", "skyloom_cross_location_roaming", check_bool(), "cross-location-roaming"),
    };
    // Holds the same nine top-level names as the members above. The members inside "wids" have
    // their own order, given with the nested entry.
    s.check_order = {"outside_address",
                     "service_activator_aps_join_auto",
                     "service_activator_aps_auto_upgrade_disable",
                     "service_activator_port",
                     "skyloom_enable",
                     "skyloom_cross_location_roaming",
                     "skyloom_port",
                     "skyloom_report_delete_time",
                     "wids"};
    return s;
}

json update_manager2json(unsigned char const* record) {
    auto const& r = as<QIVconfig_wlc_update_mgr_s>(record);
    return json{
        {"scheduled", r.scheduled != 0},
        {"start_time", nweb::utils::stringize_time_of_day(r.start_time)},
        {"end_time", nweb::utils::stringize_time_of_day(r.end_time)},
        {"allow_update_with_clients", r.allow_update_with_clients != 0},
    };
}

singleton_desc make_update_manager() {
    singleton_desc s;
    s.prefix = "configuration.wlc.update_manager";
    s.area = "wlc";
    s.object = "update-mgr";
    // Must be the size of the struct that update_manager2json casts to.
    s.record_size = sizeof(QIVconfig_wlc_update_mgr_s);
    s.decode = update_manager2json;
    s.read_error = "error getting update manager settings";
    s.members = {
        plain("allow_update_with_clients", check_bool()),
        plain("scheduled", check_bool()),
        plain("start_time", check_type("TYPE_DATE_TIME_HHMM")),
        plain("end_time", check_type("TYPE_DATE_TIME_HHMM")),
    };
    s.check_order = {"scheduled", "allow_update_with_clients", "start_time", "end_time"};
    s.check_before_edit_mode = true;
    s.get_one = rpc_update_manager_get;
    return s;
}

// The outside address: the reply's payload is one address record. A reply
// too short to hold one is not printable.
bool read_outside_address(json& out, std::string const& mode, json& error) {
    attr_params p{mode, "wlc"};
    p.name = "outside_address";
    p.attribute = "outside-address";
    // Set only by a reply with status OK, so a missing reply and a refusal both end as false. Only
    // the refusal fills error.
    bool ok = false;
    bool const answered = hubrpc2_query_cfg(p.perform_operation(ATTR_GET).c_str(), [&](message_s* reply) {
        if (reply->status != IPCHUB_STATUS_OK) {
            std::string text = reply_payload_text(reply);
            error = rpc_error_response_from_qiv(text.empty() ? "unknown payload" : text.c_str());
            return false;
        }
        // Set before the payload is looked at: an address that cannot be printed is logged and
        // left out of the result, but does not fail the read of the whole settings object.
        ok = true;
        network_ip_address_s address{};
        char text[NETWORK_IP_ADDRESS_STR_LEN] = {};
        // A longer payload is accepted, and only its first sizeof address bytes are used.
        if (reply->length < sizeof address) {
            WEB_LOG_ERROR("Error while trying to stringize ip address");
            return true;
        }
        std::memcpy(&address, reply->payload(), sizeof address);
        if (network_ip_stringize_address(&address, text, sizeof text) != 0) {
            WEB_LOG_ERROR("Error while trying to stringize ip address");
            return true;
        }
        out["outside_address"] = std::string(text, strnlen(text, sizeof text));
        return true;
    });
    return answered && ok;
}

// Names carry the object's prefix because this record and the skyloom one are merged into the same
// flat object, where two members called "port" would overwrite each other.
json service_activator2json(unsigned char const* record) {
    auto const& r = as<QIVconfig_wlc_service_activator_s>(record);
    return json{
        {"service_activator_aps_join_auto", r.aps_join_auto != 0},
        {"service_activator_aps_auto_upgrade_disable", r.aps_auto_upgrade_disable != 0},
        {"service_activator_port", uint32_t{r.port}},
    };
}

json skyloom2json(unsigned char const* record) {
    auto const& r = as<QIVconfig_wlc_skyloom_s>(record);
    return json{
        {"skyloom_enable", r.enable != 0},
        {"skyloom_port", uint32_t{r.port}},
        {"skyloom_report_delete_time", nweb::utils::stringize_time_of_day(r.report_delete_time)},
        {"skyloom_cross_location_roaming", r.cross_location_roaming != 0},
    };
}

// These names need no common prefix, as they go into an object of their own. The input mode is not
// read from the record: it is a fixed text telling that the key is given in its encrypted form.
json wids2json(unsigned char const* record) {
    auto const& r = as<QIVconfig_wlc_wids_s>(record);
    return json{
        {"wids_enable", r.enable != 0},
        {"wids_profile", record_text(r.wids_profile)},
        {"shared_key", record_text(r.shared_key)},
        {"shared_key_input_mode", "ascii-text encrypted"},
        {"whitelist_objgroup", record_text(r.whitelist_objgroup)},
        {"blacklist_objgroup", record_text(r.blacklist_objgroup)},
    };
}

// One object's record merged into into; false with error its read's error.
bool read_part(std::string const& mode, char const* object, size_t size,
               std::function<json(unsigned char const*)> const& decode, json& into, json& error) {
    attr_params p{mode, "wlc", object};
    // Serves both outcomes: the decoded record on success, the error object on failure.
    json part;
    if (!query_record_single(p.perform_operation(OBJ_GET), size, part, decode)) {
        error = std::move(part);
        return false;
    }
    into.update(part);
    return true;
}

}  // namespace

// The reads run in order and the first failure stops the rest. Results gather in locals, so out
// receives either the complete object or the error alone, never a partial one.
bool read_common_settings(json& out, std::string const& mode) {
    json settings = json::object();
    json wids = json::object();
    json error;
    if (!read_outside_address(settings, mode, error) ||
        !read_part(mode, "service-activator", sizeof(QIVconfig_wlc_service_activator_s), service_activator2json,
                   settings, error) ||
        !read_part(mode, "skyloom", sizeof(QIVconfig_wlc_skyloom_s), skyloom2json, settings, error) ||
        !read_part(mode, "wids", sizeof(QIVconfig_wlc_wids_s), wids2json, wids, error)) {
        out = std::move(error);
        return false;
    }
    settings["wids"] = std::move(wids);
    out = std::move(settings);
    return true;
}

// Built on the first call and kept until the program ends, so callers may hold the reference. C++
// makes this initialisation happen once even when threads arrive together.
singleton_desc const& common_settings_object() {
    static singleton_desc const object = make_common_settings();
    return object;
}

singleton_desc const& update_manager_object() {
    static singleton_desc const object = make_update_manager();
    return object;
}

// A reply of the wrong length is 400; without a reply nothing is written.
bool rpc_update_manager_get(json const& req, json& resp) {
    // Must come first: the next line indexes args and user on a const object, which requires both
    // keys to exist.
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    attr_params p{get_value_from_args(req["args"]["user"], "edit_mode"), "wlc", "update-mgr"};
    json object;
    if (!query_record_single(p.perform_operation(OBJ_GET), sizeof(QIVconfig_wlc_update_mgr_s), object,
                             update_manager2json)) {
        // After a failure object holds the read's error, if there was one. Only a textual message
        // is passed on, otherwise resp stays as it was.
        if (object.is_object() && object.contains("message") && object["message"].is_string())
            rpc_generic_error(resp, object["message"].get<std::string>());
        return false;
    }
    return rpc_success(resp, object);
}

// The virtual addresses of the router's VRRP instances, one text per valid
// record ("" for an address that is not set).
bool rpc_configuration_vips(json const&, json& resp) {
    // Filled with the addresses on success; on failure it may hold an error object instead, which
    // is why its message is looked for below.
    json list;
    bool const ok = get_record_list<QIVinfo_vrrp_s>(
        "vrrps|#|OBJ_GET_BY_FILTER|all", QIVINFO_VRRPS_MAX, list,
        [](QIVinfo_vrrp_s const& r) -> json {
            char text[NETWORK_IP_ADDRESS_STR_LEN] = {};
            // A failed conversion is logged but still yields an entry, so no record handed to this
            // function drops out of the list.
            if (!stringize_ip(&r.virtual_ip, text, sizeof text)) WEB_LOG_ERROR("stringize ip error");
            return std::string(text, strnlen(text, sizeof text));
        },
        HUB_TARGET_OI);
    if (ok) return rpc_success(resp, list);
    if (list.is_object() && list.contains("message") && list["message"].is_string())
        rpc_generic_error(resp, list["message"].get<std::string>());
    return false;
}
