// Texts of the per-AP settings record.
#include "qivconfig_wlc_ap.h"

char const* QIVconfig_wlc_opt_bool_stringize(int32_t value) {
    switch (value) {
        case QIVCONFIG_WLC_OPT_BOOL_FALSE:
            return "false";
        case QIVCONFIG_WLC_OPT_BOOL_TRUE:
            return "true";
        // Any other value gives an empty text rather than null, so the result can be printed
        // directly.
        default:
            return "";
    }
}
