// Enumeration texts of the RADIUS server's records.
#include "qivconfig_radius.h"

// A value beyond the table gives null, so callers must check before printing; 2 gives "all".
char const* QIVconfig_radius_upstream_server_server_type_stringize(uint32_t value) {
    static char const* const kTypes[] = {"auth", "acct", "all"};
    return value < sizeof kTypes / sizeof kTypes[0] ? kTypes[value] : nullptr;
}

// 0 gives "local", 1 gives "proxy" and larger values give null.
char const* QIVconfig_radius_vserver_mode_stringize(uint32_t value) {
    static char const* const kModes[] = {"local", "proxy"};
    return value < sizeof kModes / sizeof kModes[0] ? kModes[value] : nullptr;
}
