/*
 * Updates, reboots and relocates access points given as a list in the request. Updates and reboots
 * are sent as one command per access point, while locations are collected and applied as a single
 * transaction after absent settings have been created. The command functions only build text; the
 * handlers send it. A request can succeed in part: the update and location handlers then put both
 * the successful entries and an error listing the refused ones in the reply, and return false.
 */
#include "monitoring/access-points-operations/access-points-operations.h"

#include <set>
#include <utility>
#include <vector>

#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/validation.h"
#include "monitoring/wlc/mac-actions.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "web-log/web-log.h"

namespace {

// Common start of the update and reboot commands, which add only their value2.
attr_params connected_aps_path() { return attr_params{"", update_cache("wlc"), "wlc-connected-aps"}; }

// The error of the refused elements: the first refusal's text and every
// refusal with its own; 500 when a command got no answer, else 400.
json refusals_error(json const& refused, bool unanswered) {
    // The list must not be empty, since front() has no defined result on an empty array; both
    // callers test for that first.
    return json{{"status", unanswered ? 500 : 400}, {"message", refused.front()["message"]}, {"refused", refused}};
}

}  // namespace

std::string update_access_point_command(json const& element) {
    json request = {{"filter", element}, {"filter-type", "mac"}, {"shadow", true}};
    attr_params p = connected_aps_path();
    // The dump is a single line with non-ASCII text kept, and invalid UTF-8 is replaced, where the
    // default handler would throw. An element "x" gives update req-to-bridge
    // <#{"filter":"x","filter-type":"mac","shadow":true}#>.
    p.value2 = "update req-to-bridge <#" + request.dump(-1, ' ', false, json::error_handler_t::replace) + "#>";
    return p.perform_operation(OBJ_DO);
}

std::string reboot_access_point_command(std::string const& mac) {
    attr_params p = connected_aps_path();
    // The address is appended unchanged; the reboot handler passes its list through check_mac_list
    // beforehand.
    p.value2 = "reboot " + mac;
    return p.perform_operation(OBJ_DO);
}

// The location is placed in the command as given, so the caller has to exclude '|' and line breaks
// first, as the location handler does.
std::string access_point_location_command(std::string const& mac, std::string const& location) {
    attr_params p{"", "wlc", "aps", mac};
    p.name = "location";
    p.value2 = location;
    return p.perform_operation(ATTR_SET);
}

// The elements go into the bridge request as they are, whatever their type.
bool rpc_update_access_points(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.macs", json::array()}})) return false;
    json accepted = json::array();
    json refused = json::array();
    bool unanswered = false;
    // A refusal does not stop the loop; later elements are still sent.
    for (auto const& element : req["args"]["macs"]) {
        mac_action_answer answer = send_mac_action(update_access_point_command(element));
        if (answer.accepted) {
            accepted.push_back(element);
            continue;
        }
        // Once set, the flag stays set: one unanswered command among many makes the whole error a
        // 500.
        unanswered = unanswered || !answer.answered;
        std::string text = !answer.answered      ? "executing failed"
                           : answer.text.empty() ? "unknown payload"
                                                 : answer.text;
        refused.push_back(json{{"mac", element}, {"message", text}});
    }
    // The success body is written first and the error added beside it, so the client also learns
    // which elements were accepted.
    rpc_success(resp, json{{"macs", std::move(accepted)}});
    if (refused.empty()) return true;
    resp["error"] = refusals_error(refused, unanswered);
    return false;
}

bool rpc_reboot_access_points(json const& req, json& resp) {
    std::vector<std::string> macs;
    if (!check_mac_list(req, resp, "macs", macs)) return false;
    // The command builder is handed over as a function and not called here.
    return answer_each_mac_action(resp, run_mac_actions(macs, reboot_access_point_command, after_refusal::go_on),
                                  "macs");
}

bool rpc_change_access_points_location(json const& req, json& resp) {
    if (!check_contains(req, resp,
                        json{{"args.macs", json::array()}, {"args.location", ""}, {"args.user.edit_mode", ""}}))
        return false;
    json const& args = req["args"];
    std::string const mode = args["user"]["edit_mode"].get<std::string>();
    if (!check_edit_mode(resp, mode)) return false;

    std::string const location = args["location"].get<std::string>();
    json errors = json::array();
    qiv_validate_field_value_by_xml(errors, args, "location", "TYPE_DNS_NAME_LONG");
    // Runs only when the type check found nothing, so a location gets no second error from this
    // test.
    if (errors.empty() && !value_text_plain(location))
        errors.push_back(
            validation_error("location", json{{"msg", "must not contain '|', a line break or a control character"},
                                              {"type", "TYPE_DNS_NAME_LONG"},
                                              {"value", location}}));
    if (!errors.empty()) return rpc_errors_array(resp, errors);
    std::vector<std::string> macs;
    if (!check_mac_list(req, resp, "macs", macs)) return false;

    // The settings that exist, read once for the whole request.
    json list;
    // Read before anything is changed, so a failed read ends the request with no access point
    // created or moved.
    if (!get_all_aps(list, "CA", "")) return rpc_read_error(resp, list);
    std::set<std::string> present;
    for (auto const& ap : list) present.insert(ap.value("mac", std::string()));

    std::string user, address, page;
    get_log_identity(args, user, address, page);
    // A working copy of the request: only its "mac" is replaced for each creation, and the other
    // arguments go along unchanged.
    json create_req = req;
    std::vector<std::string> commands;
    json moved = json::array();
    json failed = json::array();
    for (auto const& mac : macs) {
        if (present.count(mac) == 0) {
            create_req["args"]["mac"] = mac;
            // Creation gets its own copy of the response, so one failure does not leave its error
            // in the reply for the whole request.
            json create_resp = resp;
            bool created = family_create(aps_family(), create_req, create_resp);
            if (!created || (create_resp.is_object() && create_resp.contains("error"))) {
                WEB_LOG_ERROR("failed to create ap %s", mac.c_str());
                // The conditional yields a temporary json, whose life the const reference extends
                // to the end of this block.
                json const& error =
                    create_resp.is_object() && create_resp.contains("error") ? create_resp["error"] : json::object();
                std::string text = error.is_object() && error.contains("message") && error["message"].is_string()
                                       ? error["message"].get<std::string>()
                                       : "executing failed";
                failed.push_back(json{{"mac", mac}, {"message", text}});
                continue;
            }
            // Remembers the new settings, so the same address later in the list is not created a
            // second time.
            present.insert(mac);
            write_log(LOG_CREATED, user, address, page, mac);
        }
        commands.push_back(access_point_location_command(mac, location));
        moved.push_back(mac);
    }

    json applied;
    // Creations have already been carried out one by one by now, and are not undone here if the
    // transaction fails.
    if (!apply_command(stringize_transaction(commands), applied)) return rpc_generic_error(resp, "moving failed");
    rpc_success(resp, json{{"location", location}, {"macs", std::move(moved)}});
    if (failed.empty()) return true;
    // Only failed creations reach this list, so the status is 400. With three addresses and one
    // failed creation, "macs" holds two and "refused" one.
    resp["error"] = refusals_error(failed, false);
    return false;
}
