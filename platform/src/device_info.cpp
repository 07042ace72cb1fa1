// Device information (stand-in): factory settings, software version and
// temperature sensors, asked of the simulated device's "system" manager
// (nipc_call.h) with a messaging handle of the library's own.
//
// Operations: "factory_settings" -> {rc, serial, base_mac: "AA:BB:..." or "",
// hw_version, board_type, board_type_full}; "version" -> {rc, hw, major, build,
// minor: number or text, revision, date, time}; "sensors" -> {rc, sensors:
// [{kind, index}]}.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "env_control.h"
#include "factory_settings.h"
#include "nipc.h"
#include "nipc_call.h"
#include "version.h"

namespace {

using json = nlohmann::json;

constexpr int kCallFailed = -1;

bool ask(char const* op, json& reply) {
    nipc_data* handle = nullptr;
    if (!nipc_init(0, 0, nullptr, &handle)) return false;
    reply = nipc_call(handle, json{{"manager", "system"}, {"op", op}});
    nipc_deinit(handle);
    return nipc_call_ok(reply);
}

std::string text_of(json const& j, char const* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

uint32_t number_of(json const& j, char const* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<uint32_t>() : 0;
}

// Copies text into a field of width bytes, cut so that a NUL always fits.
void set_field(char* field, size_t width, std::string const& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

bool parse_mac(std::string const& text, uint8_t (&mac)[6]) {
    unsigned int b[6];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
    return true;
}

// The factory settings as last loaded; guarded by g_mutex.
std::mutex g_mutex;
bool g_loaded = false;
factory_settings_s g_settings;
std::string g_board_type;
std::string g_board_type_full;

int load_locked() {
    json r;
    if (!ask("factory_settings", r)) {
        g_loaded = false;
        g_board_type.clear();
        g_board_type_full.clear();
        return kCallFailed;
    }
    std::memset(&g_settings, 0, sizeof g_settings);
    set_field(g_settings.serial, sizeof g_settings.serial, text_of(r, "serial"));
    set_field(g_settings.hw_version, sizeof g_settings.hw_version, text_of(r, "hw_version"));
    if (parse_mac(text_of(r, "base_mac"), g_settings.base_mac)) g_settings.mac_set = 1;
    g_board_type = text_of(r, "board_type");
    g_board_type_full = text_of(r, "board_type_full");
    g_loaded = true;
    return 0;
}

int version_text(char const* key, char* buffer, size_t len) {
    if (buffer == nullptr || len == 0) return kCallFailed;
    buffer[0] = '\0';
    json r;
    if (!ask("version", r)) return kCallFailed;
    set_field(buffer, len, text_of(r, key));
    return 0;
}

// Each calling thread gets entries of its own, valid until its next call: a
// call of one thread never changes what another is still walking.
thread_local std::vector<env_control_sensor_s> t_sensors;

}  // namespace

int factory_settings_init() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return load_locked();
}

int factory_settings_get(factory_settings_s* settings) {
    if (settings == nullptr) return kCallFailed;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) return kCallFailed;
    std::memcpy(settings, &g_settings, sizeof g_settings);
    return 0;
}

char const* factory_settings_get_board_type_str() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) load_locked();
    return g_board_type.c_str();
}

char const* factory_settings_get_board_type_full_str() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) load_locked();
    return g_board_type_full.c_str();
}

int version_get(version_s* version) {
    if (version == nullptr) return kCallFailed;
    json r;
    if (!ask("version", r)) return kCallFailed;
    version->hw = number_of(r, "hw");
    version->major = number_of(r, "major");
    version->build = number_of(r, "build");
    auto minor = r.find("minor");
    if (minor != r.end() && minor->is_string()) {
        version->minor_is_text = 1;
        set_field(version->minor.text, sizeof version->minor.text, minor->get<std::string>());
    } else {
        version->minor_is_text = 0;
        version->minor.number = number_of(r, "minor");
    }
    return 0;
}

int version_get_revision_str(char* buffer, size_t len) { return version_text("revision", buffer, len); }
int version_get_date(char* buffer, size_t len) { return version_text("date", buffer, len); }
int version_get_time(char* buffer, size_t len) { return version_text("time", buffer, len); }

int env_control_sensors_temp_map(env_control_sensors_map_s* map) {
    if (map == nullptr) return kCallFailed;
    json r;
    if (!ask("sensors", r)) return kCallFailed;
    auto it = r.find("sensors");
    if (it == r.end() || !it->is_array()) return kCallFailed;
    t_sensors.clear();
    for (auto const& s : *it) {
        if (!s.is_object()) continue;
        env_control_sensor_s e;
        std::memset(&e, 0, sizeof e);
        e.kind = s.value("kind", -1);
        e.index = s.value("index", 0);
        t_sensors.push_back(e);
    }
    map->sensors = t_sensors.data();
    map->count = t_sensors.size();
    return 0;
}
