/*
 * Adds VLANs to an attribute of one configuration object and reads the whole set back as text. A
 * read fetches the object's single record, copies its bit field out and lets the library print it,
 * and the text travels up in a small JSON object to the reply. An add checks the VLAN text, turns
 * it into one attribute command and leaves the sending to run_change. Both paths address the
 * object through the same name constant.
 */
#include "configuration/softgre/service-vlans.h"

#include <cstring>

#include "core/change.h"
#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/web-validators.h"
#include "qivconfig_softgre.h"

namespace {

char const kObject[] = "softgre-controller";

// The library's text of the bit field; a failed conversion gives "".
std::string vlans_text(QIVconfig_softgre_controller_s const& record) {
    QIVconfig_bf_vlan_t field;
    // The library gets the address of a copy, since a member inside the wire record need not be
    // aligned for its type.
    std::memcpy(&field, &record.service_vlan, sizeof field);
    char buf[560] = {};
    if (QIVconfig_bf_vlan_stringize(&field, buf, sizeof buf, 0) != 1) {
        WEB_LOG_ERROR("stringize service vlans error");
        return std::string();
    }
    return record_text(buf);
}

}  // namespace

bool get_service_vlans(json& out, std::string const& mode) {
    attr_params p{mode, kObject};
    return query_record_single(
        p.perform_operation(OBJ_GET), sizeof(QIVconfig_softgre_controller_s), out, [](unsigned char const* record) {
            return service_vlans2json(*reinterpret_cast<QIVconfig_softgre_controller_s const*>(record));
        });
}

json service_vlans2json(QIVconfig_softgre_controller_s const& record) {
    return json{{"service_vlans", vlans_text(record)}};
}

bool rpc_softgre_controller_service_vlan_add(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.softgre_controller.service_vlan.add";
    r.required = {{"args.vlan", ""}};
    r.check = [](json const& args, json& errors) {
        web_validate_vlan_range_nullable(errors, args, "vlan", "TYPE_VLAN_ID_1_4094_RANGE");
    };
    r.single_as_is = true;  // one command, on the datastore of the edit mode
    r.build = [](json const& args, json const&, std::vector<std::string>& commands, json&) {
        attr_params p{get_value_from_args(args["user"], "edit_mode"), kObject};
        p.attribute = "service-vlan";
        // A vlan of "20-30" makes the value "vlan 20-30".
        p.value2 = "vlan " + args["vlan"].get<std::string>();
        commands.push_back(p.perform_operation(ATTR_SET_BF));
    };
    return run_change(r, req, resp);
}

bool rpc_softgre_controller_service_vlan_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    // Indexing a const JSON object needs the key to exist, so check_contains must have passed
    // first.
    std::string const mode = req["args"]["user"]["edit_mode"].get<std::string>();
    if (!check_mode_sendable(resp, mode)) return false;
    json vlans;
    if (!get_service_vlans(vlans, mode)) {
        // Null means that no reply came, so there is no error object to forward and a text is
        // supplied here.
        if (vlans.is_null())
            rpc_internal_error(resp, "no reply from the configuration manager");
        else
            rpc_read_error(resp, vlans);
        return false;
    }
    return rpc_success(resp, vlans);
}
