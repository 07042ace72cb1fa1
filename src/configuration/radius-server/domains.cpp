// Domains of the RADIUS server on the family engine: a name and its TLS
// mode. The list has no get_one; its set_one is the method "edit", which
// answers with the whole list, as create does.
#include <string>
#include <vector>

#include "configuration/radius-server/radius-server.h"
#include "core/checks.h"
#include "core/records.h"

namespace {

family_desc make_domains() {
    family_desc f;
    f.prefix = "configuration.aaa.radius_server.domain";
    f.area = "radius";
    f.list = "domains";
    f.record_size = sizeof(QIVconfig_radius_domain_s);
    f.reader_limit = QIVCONFIG_RADIUS_DOMAINS_MAX;
    f.max_count = QIVCONFIG_RADIUS_DOMAINS_MAX;
    f.decode = [](unsigned char const* record) {
        return domain2json(*reinterpret_cast<QIVconfig_radius_domain_s const*>(record));
    };
    f.not_found = "profile not found";
    f.already_created = "domain already created";
    f.get_all_error_status = 400;
    f.members = {plain("tls_mode", check_type("TYPE_RADIUS_TLS_MODE"))};
    // A new domain gets its TLS mode in the create's transaction, read from
    // the request as the edit reads it (its scalars as text).
    f.follow_up = [](json const& args, attr_params const& path, std::vector<std::string>& commands, json& errors) {
        json values = args;
        stringify_nodes(values);
        family_member_checks(radius_domains_family(), values, errors);
        if (errors.empty()) family_member_commands(radius_domains_family(), values, path, commands);
    };
    f.create_reply = reply_with::get_all;
    f.set_one_reply = reply_with::get_all;
    f.deletion = delete_with::radius_list;
    return f;
}

}  // namespace

json domain2json(QIVconfig_radius_domain_s const& r) {
    return json{{"id", record_text(r.id)}, {"tls_mode", uint32_t{r.tls_mode} == 1}};
}

family_desc const& radius_domains_family() {
    static family_desc const family = make_domains();
    return family;
}
