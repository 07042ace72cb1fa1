#include "administration/techsupport.h"

#include <atomic>
#include <thread>

#include "core/checks.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "fm_api.h"
#include "utils/file-manager.h"

namespace {

std::atomic<bool> g_dump_running{false};

// The dump thread. It alone uses the tech-support hub connection, which it
// closes at its end whatever happened, so that the next dump starts on a
// fresh connection rather than on one a failed exchange left behind.
void run_dump(int sid) noexcept {
    try {
        file_mgr_show_tech_support(sid);
    } catch (std::exception const& e) {
        try {
            WEB_LOG_ERROR("tech-support dump failed: %s", e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    try {
        get_sock_wrapper_show_techsupport().close();
    } catch (...) {
    }
    g_dump_running.store(false);
}

}  // namespace

bool techsupport_dump_running() { return g_dump_running.load(); }

bool rpc_start_qiv_techsupport(json const& req, json& resp) {
    int sid = 0;
    if (!read_session_id(req, resp, "args.user.sid", sid)) return false;
    if (g_dump_running.exchange(true)) return rpc_generic_error(resp, "wlc dump already running");
    try {
        std::thread(run_dump, sid).detach();
    } catch (...) {
        g_dump_running.store(false);
        throw;
    }
    return rpc_generic_success(resp);
}

bool rpc_cancel_qiv_techsupport(json const& req, json& resp) {
    int sid = 0;
    if (!read_session_id(req, resp, "args.user.sid", sid)) return false;
    if (cancel_file_mgr_operation(sid, FM_OP_TECH_SUPPORT)) return rpc_generic_success(resp);
    return rpc_generic_error(resp, "failed to cancel");
}
