/*
 * Asks the system manager to reboot, or to set or read the reload time, through the shared
 * messaging handle. Where a user and host are given, the reason is written first, and a failed
 * write ends the call before the manager is contacted.
 */
#include "core/top-mgr-wrappers.h"

#include <cstdint>

#include "core/log.h"
#include "core/sock-wrapper.h"
#include "lh.h"
#include "top_mgr.h"
#include "utils/utils.h"

namespace {

constexpr int kCallFlags = 17;
constexpr int kReasonFlags = 1;

nipc_data* handle() { return get_nipc_wrapper().handle; }

bool write_reason(std::string const& user, std::string const& host) {
    std::string reason = reload_reason_text(user, host);
    return lh_reload_reason_write(reason.c_str(), kReloadReasonFile, kReasonFlags) == 0;
}

// Shared by both set-time overloads. The caller passes its own __func__, since here that would
// name this helper in the log.
bool set_time(char const* caller, long time, mgr_callback const& cb) {
    int64_t value = time;
    if (top_mgr_set_reload_time(handle(), &value, kCallFlags) != 0) {
        WEB_LOG_ERROR("%s: top_mgr_set_reload_time() failed", caller);
        return false;
    }
    return cb(nullptr);
}

}  // namespace

std::string reload_reason_text(std::string const& user, std::string const& host) {
    return join_strings({"WEB: System reboot initiated by user", user, "from", host}, " ");
}

bool hubrpc2_query_system_reload(std::string const& user, std::string const& host, mgr_callback const& cb) {
    // The reason must be on file before the reboot request, which may leave no time to write it.
    // If the request then fails, the file written here is not removed.
    if (!write_reason(user, host)) return false;
    if (top_mgr_reload_system(handle(), kCallFlags) != 0) {
        WEB_LOG_ERROR("%s: top_mgr_reload_system() failed", __func__);
        return false;
    }
    return cb(nullptr);
}

bool hubrpc2_query_system_reload_set_time(long time, std::string const& user, std::string const& host,
                                          mgr_callback const& cb) {
    if (!write_reason(user, host)) return false;
    return set_time(__func__, time, cb);
}

bool hubrpc2_query_system_reload_set_time(long time, mgr_callback const& cb) { return set_time(__func__, time, cb); }

bool hubrpc2_query_system_reload_get_time(mgr_callback const& cb) {
    int64_t time = -1;
    if (top_mgr_get_reload_time(handle(), &time, kCallFlags) != 0) {
        WEB_LOG_ERROR("%s: top_mgr_get_reload_time() failed", __func__);
        return false;
    }
    // The pointer refers to a local variable, so the callback must copy the time if it is needed
    // later.
    return cb(&time);
}
