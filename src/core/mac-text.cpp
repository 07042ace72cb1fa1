/*
 * Turns a record's MAC into text through stringize_mac, logging a failure as the caller asked, and
 * compares two MAC texts without regard to letter case.
 */
#include "core/mac-text.h"

#include <cctype>

#include "core/log.h"
#include "core/records.h"
#include "utils/conversions.h"

std::string record_mac_text(void const* mac, char const* failure, mac_failure_log how) {
    // Holds 17 characters, as in "a4:83:e7:00:00:01", and the terminator.
    char buf[18] = {};
    if (!stringize_mac(mac, buf, sizeof buf)) {
        if (how == mac_failure_log::error) WEB_LOG_ERROR("%s", failure);
        if (how == mac_failure_log::debug) WEB_LOG_DEBUG("%s", failure);
        return std::string();
    }
    return record_text(buf);
}

bool same_mac_text(std::string const& a, std::string const& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
