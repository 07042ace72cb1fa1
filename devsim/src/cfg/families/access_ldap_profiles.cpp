// The LDAP profiles of the configuration manager's access configuration:
// list "access|ldap-profiles", at most four, names up to 31 characters. Only
// their names are described; tests create them with the manager's commands.
//
// Profile record, 762 bytes:
//   4     u8        flags: bit 0 valid (set by the machinery)
//   13    char[32]  name
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

void register_ldap_profiles() {
    node_desc d = list_desc(4, 31);
    d.record_size = 762;
    d.encode = [](element_view const& e, unsigned char* r) { put_text(r + 13, 32, e.id); };
    register_family("access|ldap-profiles", std::move(d));
}

devsim::module const ldap_profiles_module("LDAP profiles", register_ldap_profiles);

}  // namespace

}  // namespace devsim::cfg
