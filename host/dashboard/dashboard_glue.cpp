// The harness's hold on the plug-in's dashboard manager. The harness loads
// the plug-in with dlopen, so it cannot link the manager's C++ interface
// itself: this small library, linked against the plug-in and loaded after
// it, binds to the copy already in the process (same soname) and hands the
// harness a C interface (dashboard_glue.h).
#include "dashboard_glue.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/hub-rpc2.h"
#include "dashboard/dashboard.h"

extern "C" {

void const* webd_dashboard_query_symbol() { return reinterpret_cast<void const*>(&hubrpc2_rpc_query); }

void* webd_dashboard_start() {
    auto* mgr = new DashboardMgr();
    mgr->init();
    return mgr;
}

void webd_dashboard_stop(void* mgr) { delete static_cast<DashboardMgr*>(mgr); }

int webd_dashboard_known(char const* name) {
    for (auto const& n : dashboard_known_widget_names())
        if (n == name) return 1;
    return 0;
}

void webd_dashboard_subscribe(void* mgr, char const* name, uint32_t interval_ms) {
    static_cast<DashboardMgr*>(mgr)->subscribe(name, interval_ms);
}

void webd_dashboard_build_if_missing(void* mgr, char const* name) {
    static_cast<DashboardMgr*>(mgr)->build_if_missing(name);
}

void webd_dashboard_unsubscribe(void* mgr, char const* name) { static_cast<DashboardMgr*>(mgr)->unsubscribe(name); }

void webd_dashboard_unsubscribe_all(void* mgr) { static_cast<DashboardMgr*>(mgr)->unsubscribe_all(); }

char* webd_dashboard_cache(void* mgr) {
    auto const now = std::chrono::steady_clock::now();
    json out = json::object();
    for (auto const& e : static_cast<DashboardMgr*>(mgr)->get_cache()) {
        auto age = std::chrono::duration_cast<std::chrono::milliseconds>(now - e.second.read).count();
        out[e.first] = {{"data", e.second.data}, {"age_ms", age}};
    }
    std::string const text = out.dump();
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // extern "C"
