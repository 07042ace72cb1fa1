#include "core/bridge-req.h"

json bridge_request(json const& args) {
    json request = json::object();
    if (args.is_object()) {
        // std::stoi raises on a text without a leading integer or out of range;
        // get<std::string> raises on a non-string. The dispatcher answers both with 500.
        if (args.contains("limit")) request["pagination"]["limit"] = std::stoi(args["limit"].get<std::string>());
        if (args.contains("offset")) request["pagination"]["offset"] = std::stoi(args["offset"].get<std::string>());
        if (args.contains("update-cache")) request["update-cache"] = args["update-cache"].get<std::string>() == "true";
        if (args.contains("filter_parameter") && args["filter_parameter"].is_object())
            request["filter"] = args["filter_parameter"];
        if (args.contains("key") && args.contains("order"))
            request["sorting"] = {{"sorting-enabled", true}, {"order", args["order"]}, {"key", args["key"]}};
    }
    return request;
}

std::string json2bridgereq(json args) { return bridge_request_text(bridge_request(args)); }

std::string bridge_request_text(json const& request) { return "req-to-bridge <#" + request.dump() + "#>"; }
