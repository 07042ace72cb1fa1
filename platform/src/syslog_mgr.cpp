// Syslog-manager client (stand-in): each call becomes one request to the
// "syslog" manager of the messaging socket (nipc_call.h).
//
// Operations: "set_flag" {facility, level, enabled, options} -> {rc};
// "get_config" {command, kind} -> {rc, flags: [{facility, level, enabled}]}.
#include "syslog_mgr.h"

#include <cstdlib>
#include <new>

#include "nipc_call.h"

namespace {

using json = nlohmann::json;

// Builds JSON requests for the "syslog" manager and turns its replies into C records. Both
// operations go through call and report its ok result as 0 or kCallFailed. A configuration reply
// becomes a heap-allocated syslog_config_t that the caller owns and must hand back to
// syslog_mgr_free_config.
constexpr int kCallFailed = -1;

json call(nipc_data* handle, json request, bool& ok) {
    return nipc_call_manager(handle, "syslog", std::move(request), ok);
}

// A missing, negative or non-integer field reads as 0 instead of failing the whole reply.
uint32_t number_of(json const& j, char const* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<uint32_t>() : 0;
}

}  // namespace

int syslog_mgr_set_flag(nipc_data* handle, syslog_flag_t const* flag, int options) {
    if (flag == nullptr) return kCallFailed;
    bool ok = false;
    call(handle,
         json{{"op", "set_flag"},
              {"facility", flag->facility},
              {"level", flag->level},
              {"enabled", flag->enabled != 0},
              {"options", options}},
         ok);
    return ok ? 0 : kCallFailed;
}

int syslog_mgr_get_config_cmd(nipc_data* handle, uint32_t command, int kind, syslog_config_t** config) {
    if (config == nullptr) return kCallFailed;
    bool ok = false;
    json r = call(handle, json{{"op", "get_config"}, {"command", command}, {"kind", kind}}, ok);
    if (!ok) return kCallFailed;
    auto it = r.find("flags");
    // A reply without a flags array is a failure, while an empty array succeeds with count 0 and
    // null flags. *config is set only on success.
    if (it == r.end() || !it->is_array()) return kCallFailed;
    auto* out = new (std::nothrow) syslog_config_t{0, nullptr};
    if (out == nullptr) return kCallFailed;
    if (!it->empty()) {
        // Sized for every element, though non-object ones are skipped below, so count may end up
        // smaller than the allocation.
        out->flags = static_cast<syslog_flag_t*>(std::calloc(it->size(), sizeof(syslog_flag_t)));
        if (out->flags == nullptr) {
            delete out;
            return kCallFailed;
        }
    }
    for (auto const& f : *it) {
        if (!f.is_object()) continue;
        syslog_flag_t& rec = out->flags[out->count++];
        rec.facility = number_of(f, "facility");
        rec.level = number_of(f, "level");
        rec.enabled = f.value("enabled", false) ? 1 : 0;
    }
    *config = out;
    return 0;
}

// The array came from calloc and the record from new, so each needs its own release. The array
// goes first because the record holds its pointer.
void syslog_mgr_free_config(syslog_config_t* config) {
    if (config == nullptr) return;
    std::free(config->flags);
    delete config;
}
