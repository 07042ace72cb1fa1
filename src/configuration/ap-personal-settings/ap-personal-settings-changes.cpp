// Changes of one access point's personal settings: the member table of the
// access point's own attributes, the radio override of each band (checked
// and written as a whole by radio_override_validate and
// radio_override_commands) and the WIDS overrides, all in one transaction.
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "configuration/radio-profiles/radio-options.h"
#include "core/command-guard.h"
#include "core/json-reflection.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"

namespace {

char const* const kBands[] = {"2g", "5g", "6g"};

std::string text_of(json const& obj, std::string const& name) { return get_value_from_args(obj, name); }

json separator_error(std::string const& name, json const& value, char const* msg) {
    return validation_error(name, json{{"msg", msg}, {"type", "TYPE_STRING"}, {"value", value}});
}

// A text that goes into a command as it is must not hold what structures a
// transaction: the vertical bar, a line break or another control character.
member_check check_no_separator() {
    return [](json& errors, json const& obj, std::string const& name) {
        if (has_text(obj, name) && !value_text_plain(obj[name].get<std::string>()))
            errors.push_back(
                separator_error(name, obj[name], "must not contain '|', a line break or a control character"));
    };
}

// A list the commands rebuild from its elements' texts.
void check_value_list(json& errors, json const& o, std::string const& name) {
    if (!o.contains(name)) return;
    if (!o[name].is_array()) {
        errors.push_back(rpc_error_incorrect_type(name.c_str(), "[integer, ...]"));
        return;
    }
    for (auto const& element : o[name]) {
        if (!element.is_string())
            errors.push_back(separator_error(name, element, "must be a channel number"));
        else if (!value_text_plain(element.get<std::string>()))
            errors.push_back(
                separator_error(name, element, "must not contain '|', a line break or a control character"));
    }
}

// "36,40,44,": every element's text followed by a comma.
std::string comma_list(json const& list) {
    std::string out;
    for (auto const& element : list) out += (element.is_string() ? element.get<std::string>() : element.dump()) + ",";
    return out;
}

// Empties sub-list `list` of the override and, when `elements` is not
// empty, creates them with `create`.
void rebuild_list(std::vector<std::string>& commands, attr_params p, std::string const& list, json const& elements,
                  Operation create) {
    p.included_obj_id = list;
    commands.push_back(p.perform_operation(OBJ_DEFAULT));
    if (elements.empty()) return;
    p.value2 = comma_list(elements);
    commands.push_back(p.perform_operation(create));
}

// The overrides of every band, then the WIDS settings: "wids_disable" on the
// access point's object, the rest on its "wids-override".
void override_and_wids_commands(std::vector<std::string>& commands, json const& args, attr_params const& path) {
    for (char const* band : kBands) {
        std::string const name = std::string("override_") + band;
        if (args.contains(name) && args[name].is_object())
            radio_override_commands(commands, args[name], path.object_id, band);
    }
    if (!args.contains("wids") || !args["wids"].is_object()) return;
    json const& wids = args["wids"];
    attr_params p = path;
    p.name = "wids_disable";
    p.value2 = text_of(wids, p.name);
    set_string_params(commands, wids, p);
    p.included_obj = "wids-override";
    set_string_params(commands, wids, {"blacklist_objgroup", "whitelist_objgroup", "wids_profile"}, p);
    p.name = "shared_key";
    p.value2.clear();
    set_password(commands, wids, p, false);
}

}  // namespace

void radio_override_validate(json const& o, json& errors, std::string const& band) {
    if (has_text(o, "channel") && o["channel"] != "0")
        web_validate_string_nullable(errors, o, "channel", "TYPE_INT_1_255");
    web_validate_bool(errors, o, "is_radio_enable");
    web_validate_bool_nullable(errors, o, "enable");
    web_check_value_in_nullable(errors, o, "work_mode", ap_work_mode_candidates(band));
    web_check_value_in_nullable(errors, o, "bandwidth", radio_width_candidates(band));
    web_check_value_in_nullable(errors, o, "channel_mode", {"static", "auto"});
    web_check_value_in_nullable(errors, o, "country_code", {"RU", "CN", "US"});
    web_validate_string_nullable(errors, o, {"tx_power", "tx_power_min", "tx_power_max"}, "TYPE_STRING_235");
    check_value_list(errors, o, "limit_channels");
    for (char const* rates : {"supported_rates", "basic_rates"}) {
        if (!o.contains(rates)) continue;
        if (!o[rates].is_array())
            errors.push_back(rpc_error_incorrect_type(rates, "[integer, ...]"));
        else
            qiv_check_args_and_validate_radio_profile_field_array_by_xml(errors, o, rates, get_rate_list_type(band));
    }
}

void radio_override_commands(std::vector<std::string>& commands, json const& o, std::string const& mac,
                             std::string const& band) {
    attr_params p{"", "wlc", "aps", mac, "radio-" + band + "-override"};
    // A read shows no "is_radio_enable": an override sent back as read keeps
    // its settings. Only a switch given and not "true" resets it.
    if (has_text(o, "is_radio_enable") && text_of(o, "is_radio_enable") != "true") {
        // The whole override goes back to its defaults, sub-lists included.
        commands.push_back(p.perform_operation(OBJ_DEFAULT));
        return;
    }
    set_string_params(commands, o,
                      {"work_mode", "bandwidth", "tx_power", "tx_power_min", "tx_power_max", "country_code", "enable"},
                      p);
    rebuild_list(commands, p, "limit-channels", json::array(), OBJ_CREATE);
    if (has_text(o, "channel")) {
        std::string const channel = text_of(o, "channel");
        bool const reset = channel.empty() || channel == "0";
        p.name = "channel";
        p.value2 = reset ? "" : channel;
        commands.push_back(p.perform_operation(reset ? ATTR_DEFAULT : ATTR_SET));
        p.name.clear();
        p.value2.clear();
    }
    if (o.contains("limit_channels") && o["limit_channels"].is_array() && !o["limit_channels"].empty())
        rebuild_list(commands, p, "limit-channels", o["limit_channels"], OBJ_DEFAULT_OBJ_CREATE);
    for (char const* rates : {"basic_rates", "supported_rates"}) {
        if (!o.contains(rates) || !o[rates].is_array()) continue;
        std::string list = rates;
        list[list.find('_')] = '-';
        rebuild_list(commands, p, list, o[rates], OBJ_CREATE);
    }
    if (has_text(o, "tx_power") && text_of(o, "tx_power") != "-1")
        set_default_params(commands, o, {"eirp", "eirp_min", "eirp_max"}, p);
}

void describe_ap_settings_changes(family_desc& f) {
    // In command order.
    f.members = {
        hex("description", check_description()),
        plain("location", check_type_nullable("TYPE_DNS_NAME_LONG")),
        plain("hostname", check_type_nullable("TYPE_HOSTNAME")),
        plain("board_type", check_no_separator(), "board-type"),
        plain("skyloom_disable", nullptr),
        plain("ap_profile", check_type_nullable("TYPE_STRING_COMMUNITY"), "ap-profile-override"),
    };
    f.check_order = {"description", "location", "hostname", "ap_profile", "board_type"};
    f.check = [](json& errors, json const& args) {
        for (char const* band : kBands) {
            std::string const name = std::string("override_") + band;
            if (args.contains(name) && args[name].is_object()) radio_override_validate(args[name], errors, band);
        }
        web_validate_bool(errors, args, "skyloom_disable");
        check_wids_settings(errors, args);
    };
    f.commands = override_and_wids_commands;
}
