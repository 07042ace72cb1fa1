/*
 * Forwards a debug flag or a configuration request to the syslog manager and hands the outcome to
 * the callback.
 */
#include "core/syslog-mgr-wrappers.h"

#include "core/log.h"
#include "core/sock-wrapper.h"

namespace {

constexpr uint32_t kGetConfigCommand = 0x1304;
constexpr int kGetConfigKind = 1;

nipc_data* handle() { return get_nipc_wrapper().handle; }

}  // namespace

bool hubrpc2_query_debug(syslog_flag_t const& flag, std::function<bool(void*)> const& callback) {
    if (syslog_mgr_set_flag(handle(), &flag, 0) != 0) {
        WEB_LOG_ERROR("%s: syslog_mgr_set_flag() failed", __func__);
        return false;
    }
    return callback(nullptr);
}

bool hubrpc2_query_syslog(std::function<bool(void*)> const& callback) {
    syslog_config_t* configuration = nullptr;
    if (syslog_mgr_get_config_cmd(handle(), kGetConfigCommand, kGetConfigKind, &configuration) != 0) {
        WEB_LOG_ERROR("%s: syslog_mgr_get_config_cmd() failed", __func__);
        return false;
    }
    // The configuration is released right after the callback, whatever it does.
    struct release {
        syslog_config_t* p;
        ~release() { syslog_mgr_free_config(p); }
    } guard{configuration};
    // The guard exists only after a successful read, so a failed one frees nothing. The callback's
    // result is computed before the guard frees the configuration, and an exception from the
    // callback frees it too.
    return callback(configuration);
}
