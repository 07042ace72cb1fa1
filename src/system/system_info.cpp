/*
 * Collects what the device tells about itself: identity, software version, host name,
 * temperatures, memory, uptime and CPU load. get_device_info gathers most of it by merging partial
 * objects from the factory settings, the version library, the configuration service and the
 * system-information record. A source that fails mostly leaves a default such as "unknown", an
 * empty object or 0, so the other parts are still answered. Factory settings are read first,
 * because the MAC address is taken from the record they fill. The CPU load is a separate query
 * with its own arguments.
 */
#include "system/system_info.h"

#include <sys/sysinfo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "administration/firmware.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "env_control.h"
#include "factory_settings.h"
#include "lh.h"
#include "qivconfig_hostname.h"
#include "qivinfo_system.h"
#include "version.h"

namespace {

constexpr char const* kSysinfoQuery = "sysinfo|#|OBJ_GET";
constexpr char const* kCpuQuery = "cpu|utilization|#|OBJ_GET_BY_FILTER|all";

// A text field of a record: up to its first NUL, never past its width.

// A percentage as an unsigned 32-bit number; what cannot be one (negative,
// not a number, too large) is held within the range.
uint32_t percent_value(float value) {
    // Written as a negated comparison so that not-a-number, which fails every ordering test, ends
    // here as well.
    if (!(value > 0.0f)) return 0;
    // As a float the limit rounds up to 4294967296. Testing with >= therefore keeps that value
    // from the cast, which could not represent it.
    if (value >= static_cast<float>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// Reads the one system-information record: `convert` fills out from it; a
// reply that is not exactly one record leaves the reader's error in out.
bool read_sysinfo(message_s const* reply, json& out, std::function<json(QIVinfo_sysinfo_s const&)> const& convert) {
    // The cast in the callback rests on the size given here: the reader refuses a reply that is
    // not one record of this length.
    return decode_record_single(reply, sizeof(QIVinfo_sysinfo_s), out, [&convert](unsigned char const* record) {
        return convert(*reinterpret_cast<QIVinfo_sysinfo_s const*>(record));
    });
}

// Fills the caller's record as well as the result, and get_mac_address works on that record
// afterwards. The library is initialised before it is read; if either call fails, both "unknown"
// texts stay.
json get_factory_settings(factory_settings_s& record) {
    json out = {{"hardware_version", "unknown"}, {"serial", "unknown"}};
    if (factory_settings_init() == 0 && factory_settings_get(&record) == 0) {
        out["hardware_version"] = record_text(record.hw_version, sizeof record.hw_version);
        out["serial"] = record_text(record.serial, sizeof record.serial);
    } else {
        WEB_LOG_ERROR("%s: error: can't get factory_settings struct", __func__);
    }
    return out;
}

// mac_set decides whether the address bytes count. The caller clears the record beforehand, so
// when the settings could not be initialised the flag is 0 and "unknown" stays.
json get_mac_address(factory_settings_s const& record) {
    json out = {{"mac_addr", "unknown"}};
    if (record.mac_set != 0) {
        char buf[100];
        uint8_t const* m = record.base_mac;
        // Two upper-case digits per byte: 17 characters and the NUL, well within the buffer.
        std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        out["mac_addr"] = buf;
    }
    return out;
}

json get_software_version() {
    version_s v;
    // Cleared first, so a field that the version calls leave alone reads as 0 or as an empty text.
    std::memset(&v, 0, sizeof v);
    version_get(&v);
    version_get_date(v.date, sizeof v.date);
    version_get_time(v.time, sizeof v.time);
    version_get_revision_str(v.revision, sizeof v.revision);
    json version = {{"hw", v.hw},
                    {"major", v.major},
                    {"build", v.build},
                    {"revision", record_text(v.revision, sizeof v.revision)},
                    {"date", record_text(v.date, sizeof v.date)},
                    {"time", record_text(v.time, sizeof v.time)}};
    // minor holds a number or a text, and minor_is_text tells which member may be read; the JSON
    // value changes its type accordingly.
    if (v.minor_is_text == 0)
        version["minor"] = v.minor.number;
    else
        version["minor"] = record_text(v.minor.text, sizeof v.minor.text);
    return json{{"software_version", version}};
}

// The query's own result is not used: name keeps "unknown" unless the callback replaces it, so a
// failed query and a short reply look the same to the caller.
std::string get_system_name() {
    std::string name = "unknown";
    char query[96];
    std::snprintf(query, sizeof query, "RU|hostnames|#|OBJ_GET_BY_FILTER|units 0 %d", lh_unit_id_get());
    hubrpc2_query_cfg(query, [&name](message_s* reply) {
        // At least one whole record is required, otherwise records.size() - 1 below would wrap
        // around. A reply of two and a half records counts as two, and index 1 is read.
        size_t const size = sizeof(QIVconfig_hostname_s);
        if (reply->length < size) {
            WEB_LOG_ERROR("%s: error: can't get hostnames struct", "get_system_name");
            return false;
        }
        // The last whole record holds the name; a remainder is not a record.
        EntryArrayWrapper<QIVconfig_hostname_s> records(reply->payload(), reply->length / size);
        QIVconfig_hostname_s const& last = records[records.size() - 1];
        name = record_text(last.name, sizeof last.name);
        return true;
    });
    return name;
}

// The sensor map decides which keys appear, while the values come from the system-information
// record. A sensor the board does not list therefore gives no key, and a failed map gives an empty
// object.
json get_temperature_info(QIVinfo_sysinfo_s const& info) {
    json temperature = json::object();
    env_control_sensors_map_s map{nullptr, 0};
    if (env_control_sensors_temp_map(&map) != 0) {
        WEB_LOG_ERROR("%s: env_control_sensors_temp_map doesnt execute", __func__);
        return temperature;
    }
    for (uint64_t i = 0; i < map.count; ++i) {
        env_control_sensor_s const& s = map.sensors[i];
        switch (s.kind) {
            // Both CPU kinds share one key and one field of the record.
            case ENV_SENSOR_CPU:
            case ENV_SENSOR_CPU_ALT:
                temperature["cpu"] = info.temp_cpu;
                break;
            case ENV_SENSOR_BOARD:
                temperature["board"] = info.temp_board;
                break;
            case ENV_SENSOR_SWITCH:
                temperature["switch"] = info.temp_switch;
                break;
            case ENV_SENSOR_SFP:
                temperature["sfp"] = info.temp_sfp;
                break;
            case ENV_SENSOR_CPU2:
                temperature["cpu2"] = info.temp_cpu2;
                break;
            case ENV_SENSOR_PHY:
                temperature["phy"] = info.temp_phy;
                break;
            // "idx" counts from 1 although the record's bytes count from 0: index 1 reads the
            // second byte and is reported as 2.
            case ENV_SENSOR_COPROCESSOR:
                // The record holds two coprocessors; another index has no byte.
                if (s.index == 0 || s.index == 1)
                    temperature["coprocessor"] = {{"value", info.temp_coprocessor[s.index]}, {"idx", s.index + 1}};
                break;
            default:
                break;
        }
    }
    return temperature;
}

json get_memory_info(QIVinfo_sysinfo_s const& info) {
    // Whole MiB: the integer division drops the fraction before the conversion.
    float ram_free = static_cast<float>(info.ram_available / 1024);
    // Total and free must be in the same unit within a pair. Only the available RAM is converted
    // beforehand; the other values go in as the record holds them.
    return json{{"ram", get_usage_info(info.ram_total, ram_free)},
                {"flash", get_usage_info(info.flash_total, info.flash_free)},
                {"data", get_usage_info(info.data_total, info.data_free)}};
}

// The series of a CPU record chosen by timer and graph type; null when none is.
uint8_t const* cpu_series(QIVinfo_cpu_utilization_s const& r, std::string const& timer, std::string const& graph,
                          size_t& count) {
    // "seconds" has a single series, so the graph type is ignored for it. The series are arrays of
    // bytes, which is why sizeof gives the number of values.
    if (timer == "seconds") {
        count = sizeof r.seconds;
        return r.seconds;
    }
    if (timer == "minutes" && graph == "max") {
        count = sizeof r.minutes_max;
        return r.minutes_max;
    }
    if (timer == "minutes" && graph == "average") {
        count = sizeof r.minutes_average;
        return r.minutes_average;
    }
    if (timer == "hours" && graph == "max") {
        count = sizeof r.hours_max;
        return r.hours_max;
    }
    if (timer == "hours" && graph == "average") {
        count = sizeof r.hours_average;
        return r.hours_average;
    }
    // An unknown combination is no error: the count of 0 keeps the caller from touching the null
    // pointer and yields an empty list.
    count = 0;
    return nullptr;
}

}  // namespace

// A failed system call gives 0, which callers cannot tell from a device that has just started.
long get_uptime() {
    struct sysinfo info;
    std::memset(&info, 0, sizeof info);
    if (::sysinfo(&info) != 0) return 0;
    return info.uptime;
}

// Gives a null value when the settings cannot be initialised, but an object with an empty text
// when only the board type is missing.
json get_short_device_info() {
    if (factory_settings_init() != 0) return json();
    char const* board = factory_settings_get_board_type_str();
    return json{{"board_type", board != nullptr ? board : ""}};
}

json get_availible_ram() {
    json out = json::object();
    hubrpc2_query_oi(kSysinfoQuery, [&out](message_s* reply) {
        json ram;
        // Multiplying by 1/1024 keeps the fraction, unlike the integer division in
        // get_memory_info: 1536 gives 1.5 here and 1 there. If the record is refused, the reader's
        // error is dropped and the result stays an empty object.
        if (!read_sysinfo(reply, ram, [](QIVinfo_sysinfo_s const& s) {
                return json(static_cast<float>(s.ram_available) * 0.0009765625f);
            }))
            return false;
        out["availible_ram"] = ram;
        return true;
    });
    return out;
}

json get_usage_info(float total, float free) {
    // Keeps the divisions below from a zero total; a negative one or not-a-number also ends here
    // with both shares 0.
    if (!(total > 0.0f)) return json{{"total", static_cast<double>(total)}, {"used", 0u}, {"free", 0u}};
    // The used share is rounded up and the free share down, so that together they make 100: for a
    // total of 512 with 100 free, 80.47 becomes 81 and 19.53 becomes 19. With more free than total
    // the used share is negative and percent_value makes it 0.
    float used = std::ceil((total - free) * 100.0f / total);
    float left = std::floor(free * 100.0f / total);
    return json{{"total", static_cast<double>(total)}, {"used", percent_value(used)}, {"free", percent_value(left)}};
}

json get_device_info() {
    json info = json::object();
    factory_settings_s record;
    // Zeroed because get_mac_address looks at the record even if reading the settings failed.
    std::memset(&record, 0, sizeof record);
    info.merge_patch(get_factory_settings(record));
    info.merge_patch(get_mac_address(record));
    info.merge_patch(get_software_version());
    info.merge_patch(json{{"system_name", get_system_name()}});
    char const* full = factory_settings_get_board_type_full_str();
    char const* board = factory_settings_get_board_type_str();
    info.merge_patch(json{{"system_type", full != nullptr ? full : ""}, {"board_type", board != nullptr ? board : ""}});
    hubrpc2_query_oi(kSysinfoQuery, [&info](message_s* reply) {
        json health;
        if (!read_sysinfo(reply, health, [](QIVinfo_sysinfo_s const& s) {
                return json{{"temperature", get_temperature_info(s)}, {"memory", get_memory_info(s)}};
            })) {
            // The identity collected so far stays in the answer; only temperature and memory are
            // missing, with the reader's error beside it.
            info["error"] = health;
            return false;
        }
        info.merge_patch(health);
        return true;
    });
    return info;
}

bool rpc_system_info(json const&, json& resp) {
    // Each part deals with its own failures, so this handler always builds the full set of three
    // keys.
    json images = get_firmware_images();
    json uptime = static_cast<unsigned long>(get_uptime());
    return rpc_success(resp, json{{"images", images}, {"uptime", uptime}, {"device_info", get_device_info()}});
}

bool rpc_system_board_type(json const&, json& resp) { return rpc_success(resp, get_short_device_info()); }

bool rpc_availible_ram(json const&, json& resp) { return rpc_success(resp, get_availible_ram()); }

bool rpc_system_uptime(json const&, json& resp) {
    return rpc_success(resp, json{{"uptime", static_cast<unsigned long>(get_uptime())}});
}

bool rpc_system_cpu_loading_get(json const& req, json& resp) {
    if (!check_args(req)) {
        resp["error"] = rpc_error_undefined_property_args();
        return false;
    }
    // Checked in this order, and the first missing name ends the request with its own error.
    for (char const* name : {"timer", "graph_type"}) {
        if (!check_required_arg(req, name)) {
            resp["error"] = rpc_error_undefined_property_of_args(name);
            return false;
        }
    }
    // A copy, since stringify_nodes works on the object in place and req is const. It has to run
    // before the reads below, because get<std::string> throws for a value that is not a string.
    json args = req["args"];
    stringify_nodes(args);
    std::string const timer = args["timer"].get<std::string>();
    std::string const graph = args["graph_type"].get<std::string>();
    return hubrpc2_query_oi(kCpuQuery, [&](message_s* reply) {
        size_t const size = sizeof(QIVinfo_cpu_utilization_s);
        // One record per CPU; a remainder is not a record, and no flag is consulted.
        EntryArrayWrapper<QIVinfo_cpu_utilization_s> records(reply->payload(), reply->length / size);
        // The answer is a list of lists, one per record in the order of the reply. An empty reply
        // gives [], and an unknown timer or graph type gives one empty list per CPU.
        json result = json::array();
        for (auto const& record : records) {
            size_t n = 0;
            uint8_t const* series = cpu_series(record, timer, graph, n);
            json values = json::array();
            for (size_t k = 0; k < n; ++k) values.push_back(static_cast<unsigned>(series[k]));
            result.push_back(values);
        }
        return rpc_success(resp, result);
    });
}
