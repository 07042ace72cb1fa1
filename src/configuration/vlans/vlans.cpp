#include "configuration/vlans/vlans.h"

#include <vector>

#include "core/change.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/number-text.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "utils/utils.h"
#include "web-log/web-log.h"

namespace {

constexpr int kFirstVlan = 2;
constexpr int kLastVlan = 4094;
char const kIdType[] = "TYPE_VLAN_ID_1_4094";

std::string vlan_key(int number) { return "vlan " + std::to_string(number); }

json id_error(std::string const& msg) { return validation_error("id", json{{"msg", msg}, {"type", kIdType}}); }

// The VLAN number of one element of args.ids: a text that is a whole decimal
// number, within 2..4094 when `ranged`. False with the error text.
bool vlan_number(json const& element, bool ranged, int& number, std::string& message) {
    if (!element.is_string()) {
        message = ranged ? number_text_message(number_text::not_a_number) : "must be a string";
        return false;
    }
    number_text read = parse_int_text(element.get_ref<std::string const&>(), number, true);
    if (read != number_text::ok) {
        message = number_text_message(read);
        return false;
    }
    if (ranged && (number < kFirstVlan || number > kLastVlan)) {
        message = "Incorrect vlan number";
        return false;
    }
    return true;
}

// The numbers of args.ids; false with the one error of the first bad element.
bool vlan_numbers(json const& ids, bool ranged, std::vector<int>& numbers, json& errors) {
    numbers.clear();
    for (auto const& element : ids) {
        int number = 0;
        std::string message;
        if (!vlan_number(element, ranged, number, message)) {
            errors.push_back(id_error(message));
            return false;
        }
        numbers.push_back(number);
    }
    return true;
}

// The request's ids become the numbers read from them ("010" is "10"), where
// the audit log reads them.
void canonical_ids(json const& req, std::vector<int> const& numbers) {
    json& ids = const_cast<json&>(req)["args"]["ids"];
    ids = json::array();
    for (int n : numbers) ids.push_back(std::to_string(n));
}

std::string edit_mode(json const& req) { return req["args"]["user"]["edit_mode"].get<std::string>(); }

// The reply of get for datastore `mode`.
bool answer_list(json& resp, std::string const& mode) {
    json vlans = json::array();
    if (get_all_vlans(vlans, mode)) return rpc_success(resp, vlans);
    if (vlans.is_object() && vlans.contains("message") && vlans["message"].is_string())
        return rpc_generic_error(resp, vlans["message"].get<std::string>());
    return rpc_read_error(resp, json());
}

// The settings of args.params for VLAN `number`, force-up then name.
void settings_commands(std::vector<std::string>& commands, json const& params, int number) {
    attr_params p{"", "", "vlans", vlan_key(number)};
    p.name = "force_up";
    p.value2 = get_value_from_args(params, "force_up");
    set_string_params(commands, params, p);
    set_hex_string_params(commands, params, {"name"}, p);
}

// create and edit: the checks, then one transaction (the creates first on
// create), then the whole list.
bool change_vlans(json const& req, json& resp, bool create) {
    change_recipe r;
    r.method = create ? "configuration.network.vlans.create" : "configuration.network.vlans.edit";
    r.required = {{"args.ids", json::array()}, {"args.params", json::object()}};
    r.check = [](json const& args, json& errors) { validate_vlan_args(args, errors); };
    r.build = [&req, create](json const& args, json const&, std::vector<std::string>& commands, json& errors) {
        std::vector<int> numbers;
        vlan_numbers(args["ids"], true, numbers, errors);
        canonical_ids(req, numbers);
        if (create)
            for (int n : numbers) {
                attr_params p{"", "", "vlans"};
                p.value2 = vlan_key(n);
                commands.push_back(p.perform_operation(OBJ_CREATE));
            }
        for (int n : numbers) settings_commands(commands, args["params"], n);
    };
    r.read_back = rpc_network_vlans_get;
    // The change stands: its lines are written here, as the dispatcher
    // writes them only for a successful reply.
    r.audit = [create](json const& q, json const&) { create ? log_created_vlans(q) : log_edited_vlans(q); };
    return run_change(r, req, resp);
}

json vlan_of_record(unsigned char const* record) {
    return vlan2json(*reinterpret_cast<QIVconfig_vlan_s const*>(record));
}

// Every record is a VLAN: the records carry no valid flag.
record_list_rule const kListRule{sizeof(QIVconfig_vlan_s), QIVCONFIG_VLANS_MAX, 0, false};

}  // namespace

json vlan2json(QIVconfig_vlan_s const& r) {
    return json{
        {"id", int32_t{r.number}},  // a copy: a packed field is never bound by reference
        {"force_up", r.force_up != 0},
        {"name", record_text(r.name)},
    };
}

bool get_all_vlans(json& out, std::string const& mode) {
    attr_params p{mode, "", "vlans"};
    p.value2 = "all";
    return query_record_list(p.perform_operation(OBJ_GET_BY_FILTER), kListRule, out, vlan_of_record);
}

bool decode_vlans(message_s const* reply, json& out) {
    return decode_record_list(reply, kListRule, out, vlan_of_record);
}

bool validate_vlan_args(json const& args, json& errors) {
    static json const none = json::object();
    auto member = [&args](char const* name) -> json const& {
        return args.is_object() && args.contains(name) ? args[name] : none;
    };
    std::vector<int> numbers;
    if (!vlan_numbers(member("ids"), true, numbers, errors)) return false;
    json const& params = member("params");
    web_validate_texts(errors, params, {"name", "force_up"});
    web_validate_string_nullable(errors, params, "name", "TYPE_DESCRIPTION_STR");
    web_validate_bool(errors, params, "force_up");
    return errors.empty();
}

bool rpc_network_vlans_get(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    return answer_list(resp, edit_mode(req));
}

bool rpc_network_vlans_create(json const& req, json& resp) { return change_vlans(req, resp, true); }

bool rpc_network_vlans_edit(json const& req, json& resp) { return change_vlans(req, resp, false); }

bool rpc_network_vlans_delete(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.ids", json::array()}, {"args.user.edit_mode", ""}})) return false;
    std::string const mode = edit_mode(req);
    if (!change_allowed(resp, mode)) return false;
    // Every element is checked before the first deletion; the number of any
    // value goes to the device, which keeps its own range.
    json errors = json::array();
    std::vector<int> numbers;
    if (!vlan_numbers(req["args"]["ids"], false, numbers, errors)) return rpc_errors_array(resp, errors);
    canonical_ids(req, numbers);

    json failed = json::array();
    for (int n : numbers) {
        attr_params p{mode, "", "vlans", vlan_key(n)};
        json message;
        if (delete_included_object_by_id(p, message)) continue;
        WEB_LOG_ERROR("removing vlan %d is failed: %s", n, message.dump().c_str());
        failed.push_back("removing " + vlan_key(n) + " is failed");
    }
    if (!failed.empty()) return rpc_errors_array(resp, failed);
    return answer_list(resp, mode);
}
