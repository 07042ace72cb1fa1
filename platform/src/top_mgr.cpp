// System-manager client (stand-in): each call becomes one request to the
// "system" manager of the messaging socket (nipc_call.h).
//
// Operations: "reload" {flags} -> {rc}; "set_reload_time" {time, flags} -> {rc};
// "get_reload_time" {flags} -> {rc, time}.
#include "top_mgr.h"

#include "nipc_call.h"

namespace {

using json = nlohmann::json;

constexpr int kCallFailed = -1;

json call(nipc_data* handle, json request, bool& ok) {
    return nipc_call_manager(handle, "system", std::move(request), ok);
}

}  // namespace

int top_mgr_reload_system(nipc_data* handle, int flags) {
    bool ok = false;
    call(handle, json{{"op", "reload"}, {"flags", flags}}, ok);
    return ok ? 0 : kCallFailed;
}

int top_mgr_set_reload_time(nipc_data* handle, int64_t const* time, int flags) {
    if (time == nullptr) return kCallFailed;
    bool ok = false;
    call(handle, json{{"op", "set_reload_time"}, {"time", *time}, {"flags", flags}}, ok);
    return ok ? 0 : kCallFailed;
}

int top_mgr_get_reload_time(nipc_data* handle, int64_t* time, int flags) {
    if (time == nullptr) return kCallFailed;
    bool ok = false;
    json r = call(handle, json{{"op", "get_reload_time"}, {"flags", flags}}, ok);
    if (!ok) return kCallFailed;
    auto it = r.find("time");
    if (it == r.end() || !it->is_number_integer()) return kCallFailed;
    *time = it->get<int64_t>();
    return 0;
}
