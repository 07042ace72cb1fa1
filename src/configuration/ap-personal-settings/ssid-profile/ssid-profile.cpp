// Per-AP SSID overrides on the family engine: the record's decoder, the read
// of each override's bands, the member table of set_one and the rules of
// its bands.
#include "configuration/ap-personal-settings/ssid-profile/ssid-profile.h"

#include <utility>
#include <vector>

#include "configuration/schedulers/schedulers.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"

namespace {

using override_record = QIVconfig_wlc_ap_ssid_profile_override_s;
using band_record = QIVconfig_wlc_ap_ssid_profile_override_band_s;

char const* const kBands[] = {"2g", "5g", "6g"};

// The optional boolean's text: "", "false" or "true" (any other value "").
json opt_bool(int32_t value) { return QIVconfig_wlc_opt_bool_stringize(value); }

member_check bool_nullable() {
    return
        [](json& errors, json const& args, std::string const& name) { web_validate_bool_nullable(errors, args, name); };
}

// "0" passes unchecked.
member_check number_nullable(std::string type) {
    return [type](json& errors, json const& args, std::string const& name) {
        web_validate_number_nullable(errors, args, name, type);
    };
}

// A schedule given must exist in the caller's datastore: the schedule
// lookup's reply (schedule_named) joins the errors when it does not.
void check_scheduler(json& errors, json const& args, std::string const& name) {
    // "" (how a read shows an override without one) names no schedule.
    if (!args.contains(name) || args[name] == "") return;
    web_validate_string(errors, args, name, "TYPE_RESTRICTED_NAME_NO_ANY");
    json found;
    if (!schedule_named(args[name], get_value_from_args(args["user"], "edit_mode"), found))
        errors.push_back(std::move(found));
}

// The schedule goes with a create of the override (which exists: a create
// of an existing element leaves it as it is) in one command.
// "" returns the override to no schedule.
void scheduler_command(std::vector<std::string>& commands, json const& args, attr_params const& path) {
    if (!args.contains("scheduler") || !args["scheduler"].is_string()) return;
    if (args["scheduler"] == "") {
        commands.push_back(path.perform_operation(ATTR_DEFAULT));
        return;
    }
    attr_params list = family_path(ssid_override_family(), "", args, "");
    list.value2 = get_value_from_args(args, "id");
    commands.push_back(
        with_attr_set(list.perform_operation(OBJ_CREATE), "scheduler", args["scheduler"].get<std::string>()));
}

// At most three bands, each one of kBands; repeats pass.
void check_bands(json& errors, json const& args) {
    if (!args.contains("bands")) return;
    json const& bands = args["bands"];
    if (!bands.is_array()) {
        errors.push_back(rpc_error_incorrect_type("bands", "[string, ...]"));
        return;
    }
    if (bands.size() > 3)
        errors.push_back(validation_error(
            "bands", "There can't be more than 3 bands, but " + std::to_string(bands.size()) + " bands were given"));
    for (auto const& band : bands) {
        bool known = false;
        for (char const* name : kBands) known = known || band == json(name);
        if (!known)
            errors.push_back(validation_error("bands", "Illegal value, 'bands' can only be '2g'or '5g' or '6g', but " +
                                                           band.dump(-1, ' ', false, json::error_handler_t::replace) +
                                                           " is given"));
    }
}

// The bands list emptied, then created again in the order given.
void bands_commands(std::vector<std::string>& commands, json const& args, attr_params const& path) {
    if (!args.contains("bands") || !args["bands"].is_array()) return;
    attr_params bands = path;
    bands.name.clear();
    bands.attribute.clear();
    bands.value2.clear();
    bands.append_slot("bands");
    commands.push_back(bands.perform_operation(OBJ_DEFAULT));
    for (auto const& band : args["bands"]) {
        attr_params create = bands;
        create.value2 = band.is_string() ? band.get<std::string>() : std::string();
        commands.push_back(create.perform_operation(OBJ_CREATE));
    }
}

// create's switch: sent with the create, in the same transaction.
void create_enable(json const& args, attr_params const& path, std::vector<std::string>& commands, json& errors) {
    if (!args.contains("enable")) return;
    json given = {{"enable", args["enable"]}};
    stringify_nodes(given);
    web_validate_bool_nullable(errors, given, "enable");
    attr_params p = path;
    p.name = "enable";
    p.value2 = get_value_from_args(given, "enable");
    set_string_params(commands, given, p);
}

bool read_bands(json& object, std::string const& mode, std::string const& mac, json& error) {
    json bands;
    if (!get_bands_for_ssid_profile(bands, mode, mac, object.value("id", ""))) {
        error = std::move(bands);
        return false;
    }
    object["bands"] = std::move(bands);
    return true;
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ap_personal_settings.ssid_override";
    f.parent_list = "aps";
    f.parent_arg = "mac";
    f.list = "ssid-profiles-override";
    f.record_size = sizeof(override_record);
    f.reader_limit = QIVCONFIG_WLC_AP_SSID_OVERRIDES_MAX;
    f.max_count = QIVCONFIG_WLC_AP_SSID_OVERRIDES_MAX;
    f.decode = [](unsigned char const* record) {
        return ssid_override2json(*reinterpret_cast<override_record const*>(record));
    };
    f.parent_nested_read = read_bands;
    f.not_found = "ssid profile not found";
    f.already_created = "WEB_SSID_ALREADY_CREATED_FOR_AP";
    f.get_all_error_status = 400;
    f.follow_up = create_enable;
    f.create_reply = reply_with::get_one;
    // Commands in this order; the checks in check_order, then the bands.
    f.members = {
        custom("scheduler", check_scheduler, scheduler_command),
        plain("enable", bool_nullable()),
        plain("w802_11r", bool_nullable()),
        plain("w802_11kv", bool_nullable()),
        plain("minimal_signal", number_nullable("TYPE_SOFTGRE_INT_100_1")),
        plain("roaming_signal", number_nullable("TYPE_SOFTGRE_INT_100_1")),
        plain("check_signal", bool_nullable()),
        plain("check_signal_timeout", number_nullable("TYPE_INT_1_300")),
    };
    f.check_order = {"enable",         "check_signal",   "w802_11r", "w802_11kv", "check_signal_timeout",
                     "minimal_signal", "roaming_signal", "scheduler"};
    f.check = check_bands;
    f.commands = bands_commands;
    f.deletion = delete_with::parent_list;
    return f;
}

}  // namespace

family_desc const& ssid_override_family() {
    static family_desc const family = make_family();
    return family;
}

// The numbers of the packed record are copied out (unary +), never bound by reference.
json ssid_override2json(override_record const& r) {
    return json{
        {"id", record_text(r.id)},
        {"enable", opt_bool(+r.enable)},
        {"scheduler", record_text(r.scheduler)},
        {"check_signal", opt_bool(+r.check_signal)},
        {"w802_11r", opt_bool(+r.w802_11r)},
        {"w802_11kv", opt_bool(+r.w802_11kv)},
        {"minimal_signal", +r.minimal_signal},
        {"check_signal_timeout", +r.check_signal_timeout},
        {"roaming_signal", +r.roaming_signal},
        {"bands", json::array()},
    };
}

bool get_all_ssids_override(json& out, std::string const& mode, std::string const& mac) {
    return family_read(ssid_override_family(), mode, json{{"mac", mac}}, out);
}

json override_band2json(band_record const& r) { return json(record_text(r.name)); }

bool get_bands_for_ssid_profile(json& out, std::string const& mode, std::string const& mac, std::string const& id) {
    attr_params p = family_path(ssid_override_family(), mode, json{{"mac", mac}}, id);
    p.append_slot("bands");
    p.value2 = "all";
    json bands;
    bool const ok = get_record_list<band_record>(p.perform_operation(OBJ_GET_BY_FILTER),
                                                 QIVCONFIG_WLC_AP_SSID_OVERRIDE_BANDS_MAX, bands, override_band2json);
    out = std::move(bands);
    return ok;
}
