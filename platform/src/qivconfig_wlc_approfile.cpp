// Enumeration texts of the AP profile record.
#include "qivconfig_wlc_approfile.h"

namespace {

// Turns enumeration values of the AP profile into words. Each value is the index into its table,
// so the order of the words is the mapping, and one bounds-checked lookup serves every function.
char const* const kSyslogModes[] = {"File", "Server", "ServerAndFile"};
char const* const kTraceLevels[] = {"error", "warning", "notice", "info", "debug"};

// N is deduced from the table, so a longer table needs no change here. A value of N or more gives
// nullptr: 3 has no syslog mode.
template <size_t N>
char const* text_of(char const* const (&table)[N], uint32_t value) {
    return value < N ? table[value] : nullptr;
}

}  // namespace

char const* QIVconfig_wlc_approfile_syslog_mode_stringize(uint32_t value) { return text_of(kSyslogModes, value); }

// All daemons share one level table; the macro only pastes the daemon into the function's name.
#define QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(daemon)                                            \
    char const* QIVconfig_wlc_approfile_trace_##daemon##_loglevel_stringize(uint32_t value) { \
        return text_of(kTraceLevels, value);                                                  \
    }
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(networkd)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(monitord)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(skyloom)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(hostapd)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(neighbour_scan)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(bandsteer)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(captive_portal)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(captive_portal_apbd)
QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT(acsd)
#undef QIVCONFIG_WLC_APPROFILE_LEVEL_TEXT
