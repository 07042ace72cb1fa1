// The spectrum analyser of an access point, driven through the controller's
// bridge to the access points ("wlc|wlc-bridge-request"): a scan is started
// on one radio, and the access point's latest report is read as JSON text.
#include <cstring>
#include <string>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/validation.h"

namespace {

constexpr size_t kReportReplySize = 16397;
constexpr size_t kReportOffset = 13;
constexpr size_t kReportWidth = 16384;
constexpr uint8_t kAlreadyInProgress = 2;

// The bridge command: the object is the command's value, written compactly.
std::string bridge_command(json const& object, Operation op) {
    attr_params p{"", "wlc", "wlc-bridge-request"};
    p.value2 = object.dump();
    return p.perform_operation(op);
}

// The access point's MAC (and the radio's name, when given): a refused value
// is answered as a validation error and nothing is sent.
bool check_values(json const& args, json& resp, bool with_wlan) {
    json errors = json::array();
    qiv_validate_field_value_by_xml(errors, args, "ap_mac", "TYPE_MAC_ADDR");
    if (with_wlan && !value_text_plain(args["wlan"].get<std::string>()))
        errors.push_back(validation_error("wlan", "must hold neither \"|\" nor a control character"));
    if (errors.empty()) return true;
    return rpc_errors_array(resp, errors);
}

// A failed scan: the report data's "message" when it holds one.
std::string failure_text(json const& data) {
    auto it = data.find("message");
    if (it != data.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    return "spectrum analysis failed";
}

}  // namespace

bool rpc_start_spectrum_analyser(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ap_mac", ""}, {"args.wlan", ""}})) return false;
    json const& args = req["args"];
    if (!check_values(args, resp, true)) return false;
    json const object = {{"ap-mac", args["ap_mac"]}, {"command", "SPECTRUM_ANALYSER_START"}, {"wlan", args["wlan"]}};
    std::string const command = bridge_command(object, OBJ_DO);
    return hubrpc2_query_oi(command.c_str(), [&resp](message_s* reply) {
        if (reply->status == 0) return rpc_generic_success(resp);
        if (reply->status == kAlreadyInProgress) return rpc_success(resp, "already in progress");
        return rpc_internal_error(resp, reply_payload_text(reply));
    });
}

bool rpc_show_spectrum_analyser(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ap_mac", ""}})) return false;
    json const& args = req["args"];
    if (!check_values(args, resp, false)) return false;
    json const object = {{"ap-mac", args["ap_mac"]}, {"command", "GET_SPECTRUM_ANALYSER_REPORT"}};
    std::string const command = bridge_command(object, OBJ_GET);
    return hubrpc2_query_oi(command.c_str(), [&resp](message_s* reply) {
        if (reply->length != kReportReplySize) {
            resp["error"] = rpc_error_invalid_header_len();
            return false;
        }
        char const* text = reinterpret_cast<char const*>(reply->payload() + kReportOffset);
        json report = json::parse(text, text + strnlen(text, kReportWidth), nullptr, false);
        if (report.is_discarded()) return rpc_internal_error(resp, "parsing json answer from bridge failed");
        WEB_LOG_DEBUG("result = %s", report.dump().c_str());
        // A report without the members read here leaves the JSON library's
        // error for the dispatcher to answer.
        std::string const status = report.at("status").get<std::string>();
        if (status == "failure") {
            json const& data = report.at("data");
            std::string const data_status = data.at("status").get<std::string>();
            if (data_status == "in progress") return rpc_success(resp, data);
            if (data_status == "failure") return rpc_internal_error(resp, failure_text(data));
        }
        if (status == "success") return rpc_success(resp, report.at("data"));
        return rpc_internal_error(resp, "unknown error");
    });
}
