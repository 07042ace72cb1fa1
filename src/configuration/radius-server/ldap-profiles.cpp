// The names of the device's LDAP profiles ("access|ldap-profiles"), offered
// for the RADIUS server's virtual server. A plain list read.
#include <string>

#include "configuration/radius-server/radius-server.h"
#include "core/checks.h"
#include "core/records.h"
#include "core/reply.h"
#include "qivconfig_access_ldap.h"

bool get_all_ldap_profiles(json& list, std::string const& mode) {
    attr_params p{mode, "access", "ldap-profiles"};
    p.value2 = "all";
    return get_record_list<QIVconfig_access_ldap_profile_s>(p.perform_operation(OBJ_GET_BY_FILTER),
                                                            QIVCONFIG_ACCESS_LDAP_PROFILES_MAX, list,
                                                            [](QIVconfig_access_ldap_profile_s const& r) {
                                                                return json{{"id", record_text(r.name)}};
                                                            });
}

bool rpc_configuration_radius_ldap_profiles_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    json list = json::object();
    if (get_all_ldap_profiles(list, req["args"]["user"]["edit_mode"].get<std::string>()))
        return rpc_success(resp, list);
    // A refused reply is answered with its message (status 400), no reply at all with 500.
    if (list.contains("message") && list["message"].is_string())
        return rpc_generic_error(resp, list["message"].get<std::string>());
    return rpc_read_error(resp, json());
}
