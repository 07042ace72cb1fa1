/*
 * Turns raw device records into the JSON of dashboard widgets and answers the request for a single
 * widget. A request's target name is looked up in the widget table, each record the entry depends
 * on is queried and length-checked into a RawSnapshots, and the entry's builder turns that into
 * JSON. Builders dereference their records without a null test, so the dependencies in the table
 * must cover what the builder reads and must be fetched first. Failures travel as an object with
 * an "error" key until the request handler turns them into an error reply.
 */
#include "dashboard/dashboard.h"

#include <cstring>
#include <string>

#include "core/core.h"
#include "core/log.h"
#include "core/reply.h"
#include "env_control.h"

namespace {

// A threshold byte as a number; the supercooling bytes are degrees below zero.
int byte_value(uint8_t b) { return b; }
// The byte is read as signed before it is negated: 10 gives -10, while 246 is -10 as a signed byte
// and gives 10.
int below_zero(uint8_t b) { return -static_cast<int>(static_cast<int8_t>(b)); }

// The parameters run maximum first, but min_max takes the minimum first. All four are plain bytes,
// so a swapped pair would compile without complaint.
json level_thresholds(uint8_t low_max, uint8_t low_min, uint8_t critical_max, uint8_t critical_min) {
    return json{{"low_watermark", min_max(byte_value(low_min), byte_value(low_max))},
                {"critical", min_max(byte_value(critical_min), byte_value(critical_max))}};
}

// The thresholds of a sensor block: "critical" only for six-byte blocks.
json sensor_thresholds(QIVconfig_alarm_sensor6_s const* six, QIVconfig_alarm_sensor4_s const* four) {
    // At least one pointer must be set; when six is null, four is dereferenced unchecked. The
    // callers pass exactly one.
    uint8_t over_max = six ? six->overheat_max : four->overheat_max;
    uint8_t over_min = six ? six->overheat_min : four->overheat_min;
    uint8_t super_max = six ? six->supercooling_max : four->supercooling_max;
    uint8_t super_min = six ? six->supercooling_min : four->supercooling_min;
    // The keys follow the byte names, not numeric order. With supercooling_min 5, supercooling_max
    // 20 and overheat_min 70, supercooling becomes minimum -5 and maximum -20, and normal runs
    // from -5 to 70.
    json t = {{"overheat", min_max(byte_value(over_min), byte_value(over_max))},
              {"supercooling", min_max(below_zero(super_min), below_zero(super_max))},
              {"normal", min_max(below_zero(super_min), byte_value(over_min))}};
    if (six) t["critical"] = min_max(byte_value(six->critical_min), byte_value(six->critical_max));
    return t;
}

json sensor_entry(std::string const& name, int8_t temperature, QIVconfig_alarm_sensor6_s const* six,
                  QIVconfig_alarm_sensor4_s const* four) {
    return json{{"name", name}, {"temperature", int{temperature}}, {"thresholds", sensor_thresholds(six, four)}};
}

// Overloads on the record type let fetch_raw_shared store its result without naming the member. A
// new record type needs its own overload here.
void set_raw(RawSnapshots& raw, std::shared_ptr<QIVinfo_sysinfo_s const> r) { raw.sysinfo = std::move(r); }
void set_raw(RawSnapshots& raw, std::shared_ptr<QIVconfig_alarms_s const> r) { raw.alarms = std::move(r); }
void set_raw(RawSnapshots& raw, std::shared_ptr<QIVinfo_wlc_global_counters_s const> r) { raw.counters = std::move(r); }

// Maps an id known only at run time to the template instance for its record type. A new RawId
// needs a case here, or its fetch falls through to false.
bool fetch_raw(RawId id, RawSnapshots& raw) {
    switch (id) {
        case RawId::sysinfo:
            return fetch_raw_shared<QIVinfo_sysinfo_s>(raw);
        case RawId::alarms:
            return fetch_raw_shared<QIVconfig_alarms_s>(raw);
        case RawId::wlc_counters:
            return fetch_raw_shared<QIVinfo_wlc_global_counters_s>(raw);
    }
    return false;
}

}  // namespace

json min_max(int minimum, int maximum) { return json{{"minimum", minimum}, {"maximum", maximum}}; }

json build_memory(RawSnapshots const& raw) {
    QIVinfo_sysinfo_s const& s = *raw.sysinfo;
    QIVconfig_alarms_s const& a = *raw.alarms;
    // The total is passed on as it stands, whereas the available amount is scaled below: 524288
    // KiB becomes 512.
    float const total = s.ram_total;
    float const available = static_cast<float>(int32_t{s.ram_available}) * (1.0f / 1024.0f);  // KiB to MiB
    return json{{"total_ram", total},
                {"available_ram", available},
                {"thresholds",
                 level_thresholds(a.memory_low_max, a.memory_low_min, a.memory_critical_max, a.memory_critical_min)}};
}

json build_disk(RawSnapshots const& raw) {
    QIVinfo_sysinfo_s const& s = *raw.sysinfo;
    QIVconfig_alarms_s const& a = *raw.alarms;
    // The alarms record has one set of disk thresholds, so both entries carry the same ones.
    json const t = level_thresholds(a.disk_low_max, a.disk_low_min, a.disk_critical_max, a.disk_critical_min);
    float const data_free = s.data_free, data_total = s.data_total;
    float const flash_free = s.flash_free, flash_total = s.flash_total;
    return json::array({{{"name", "data"}, {"free_mb", data_free}, {"total_mb", data_total}, {"thresholds", t}},
                        {{"name", "flash"}, {"free_mb", flash_free}, {"total_mb", flash_total}, {"thresholds", t}}});
}

json build_temperature(RawSnapshots const& raw) {
    env_control_sensors_map_s map{nullptr, 0};
    // On failure the result is an object instead of the usual array, which is how
    // rpc_dashboard_widgets_get recognises it as an error.
    if (env_control_sensors_temp_map(&map) != 0) {
        WEB_LOG_ERROR("dashboard: env_control_sensors_temp_map failed");
        return json{{"error", "sensors map unavailable"}};
    }
    QIVinfo_sysinfo_s const& s = *raw.sysinfo;
    QIVconfig_alarms_s const& a = *raw.alarms;
    // Made an array explicitly so that a device listing no sensors gives [] and not null.
    json out = json::array();
    // The output follows the order of the sensor list. Both CPU kinds read the same temperature
    // and use the name "cpu", so a list holding both yields two such entries.
    for (uint64_t i = 0; i < map.count; ++i) {
        uint32_t const kind = static_cast<uint32_t>(map.sensors[i].kind);
        int32_t const index = map.sensors[i].index;
        switch (kind) {
            case ENV_SENSOR_CPU:
            case ENV_SENSOR_CPU_ALT:
                // Which of the last two arguments is set tells the block's size: the third for
                // six-byte blocks, which adds "critical", the fourth for four-byte blocks.
                out.push_back(sensor_entry("cpu", s.temp_cpu, &a.cpu, nullptr));
                break;
            case ENV_SENSOR_BOARD:
                out.push_back(sensor_entry("board", s.temp_board, &a.board, nullptr));
                break;
            case ENV_SENSOR_SFP:
                out.push_back(sensor_entry("sfp", s.temp_sfp, nullptr, &a.sfp));
                break;
            case ENV_SENSOR_CPU2:
                out.push_back(sensor_entry("cpu2", s.temp_cpu2, &a.cpu2, nullptr));
                break;
            case ENV_SENSOR_PHY:
                out.push_back(sensor_entry("phy", s.temp_phy, nullptr, &a.phy));
                break;
            case ENV_SENSOR_COPROCESSOR:
                // Both records hold two coprocessors; another index has neither a
                // temperature nor thresholds.
                if (index != 0 && index != 1) {
                    WEB_LOG_DEBUG("dashboard: coprocessor sensor index %d skipped", index);
                    break;
                }
                // Shown names count from one: index 0 reads temp_coprocessor[0] and becomes
                // "coprocessor 1".
                out.push_back(sensor_entry("coprocessor " + std::to_string(index + 1), s.temp_coprocessor[index],
                                           index == 0 ? &a.coprocessor0 : &a.coprocessor1, nullptr));
                break;
            default:  // the switch sensor and unknown kinds are not shown
                break;
        }
    }
    return out;
}

json build_aps_count(RawSnapshots const& raw) { return json{{"connected_aps", uint32_t{raw.counters->ap_count}}}; }

json build_clients_count(RawSnapshots const& raw) {
    QIVinfo_wlc_global_counters_s const& c = *raw.counters;
    // total_count is the record's own total, not a sum of the three bands computed here.
    return json{{"clients_2g", uint32_t{c.clients_2g}},
                {"clients_5g", uint32_t{c.clients_5g}},
                {"clients_6g", uint32_t{c.clients_6g}},
                {"total_count", uint32_t{c.clients_total}}};
}

std::vector<WidgetSpec> const& dashboard_widget_registry() {
    // Built on first use and constant afterwards, so pointers into it, such as those from
    // find_widget, stay valid while the program runs.
    static std::vector<WidgetSpec> const table = {
        {"memory", {RawId::sysinfo, RawId::alarms}, build_memory, 20},
        {"disk", {RawId::sysinfo, RawId::alarms}, build_disk, 20},
        {"temperature", {RawId::sysinfo, RawId::alarms}, build_temperature, 20},
        {"aps_count", {RawId::wlc_counters}, build_aps_count, 20},
        {"clients_count", {RawId::wlc_counters}, build_clients_count, 20},
    };
    return table;
}

std::vector<std::string> dashboard_known_widget_names() {
    static std::vector<std::string> const names = [] {
        std::vector<std::string> out;
        for (auto const& w : dashboard_widget_registry()) out.emplace_back(w.name);
        return out;
    }();
    return names;
}

// The pointer refers into the static table; the caller must not free it.
WidgetSpec const* find_widget(std::string const& name) {
    for (auto const& w : dashboard_widget_registry())
        if (name == w.name) return &w;
    return nullptr;
}

raw_source const& raw_source_of(RawId id) {
    // The rows are indexed by the numeric value of RawId, so their order must match the enum:
    // alarms is 1 and takes the second row. The index is not range-checked.
    static raw_source const sources[] = {
        {"sysinfo|#|OBJ_GET", "sysinfo", sizeof(QIVinfo_sysinfo_s), false},
        {"RU|alarms|#|OBJ_GET", "alarms", sizeof(QIVconfig_alarms_s), true},
        {"wlc|global-counters|#|OBJ_GET", "wlc-counters", sizeof(QIVinfo_wlc_global_counters_s), false},
    };
    return sources[static_cast<size_t>(id)];
}

bool copy_raw_record(message_s const* reply, void* out, raw_source const& source, char const* where) {
    // The exact match keeps memcpy from reading past a short payload and rejects a record of
    // another layout. The caller's buffer must hold source.size bytes.
    if (reply->length != source.size) {
        if (where != nullptr)
            WEB_LOG_ERROR("dashboard: %s entry invalid size %s", source.log_name, where);
        else
            WEB_LOG_ERROR("dashboard: %s entry invalid size", source.log_name);
        return false;
    }
    std::memcpy(out, reply->payload(), source.size);
    return true;
}

template <typename T>
bool fetch_raw_shared(RawSnapshots& raw) {
    // The type T selects the id, and the id selects the row whose size is sizeof(T); the copy
    // below relies on these agreeing.
    raw_source const& source = raw_source_of(raw_record<T>::id);
    auto record = std::make_shared<T>();
    std::memset(record.get(), 0, sizeof(T));
    // The lambda refers to locals of this call, so it is valid only until the function returns.
    auto copy = [&](message_s* reply) { return copy_raw_record(reply, record.get(), source, "(rpc path)"); };
    bool ok = source.from_configuration ? hubrpc2_query_cfg(source.query, copy) : hubrpc2_query_oi(source.query, copy);
    // Stored only after success, and as a pointer to const, so builders can share the record but
    // not change it.
    if (ok) set_raw(raw, std::move(record));
    return ok;
}

// The template's body is in this source file while the header only declares it, so other files
// link against these instances. A new record type needs one too.
template bool fetch_raw_shared<QIVinfo_sysinfo_s>(RawSnapshots&);
template bool fetch_raw_shared<QIVconfig_alarms_s>(RawSnapshots&);
template bool fetch_raw_shared<QIVinfo_wlc_global_counters_s>(RawSnapshots&);

json fetch_by_name_direct(std::string const& name) {
    WidgetSpec const* widget = find_widget(name);
    if (widget == nullptr) return json{{"error", "unknown widget"}};
    // Starts with null records and lives for one call, so each request reads the device anew.
    RawSnapshots raw;
    for (RawId dep : widget->deps) {
        // The first failed read ends the request; a builder is not run on an incomplete set.
        if (!fetch_raw(dep, raw)) {
            WEB_LOG_ERROR("dashboard: rpc fetch failed for widget '%s' (dep=%d)", name.c_str(), static_cast<int>(dep));
            return json{{"error", "fetch failed"}};
        }
    }
    return widget->build(raw);
}

bool rpc_dashboard_widgets_get(json const& req, json& resp) {
    // The order of the tests matters: indexing a const json with an absent key is undefined, so
    // each level is checked before it is entered.
    if (!req.is_object() || !req.contains("args") || !req["args"].is_object() || !req["args"].contains("target"))
        return rpc_error(resp, 400, "missing args.target");
    std::string const name = req["args"]["target"].get<std::string>();
    json result = fetch_by_name_direct(name);
    // Because a top-level "error" key marks failure, no builder may use it for ordinary data. An
    // unknown widget, a failed read and a builder's error all become the same 500 reply.
    if (result.is_object() && result.contains("error")) {
        WEB_LOG_ERROR("dashboard: rpc fetch failed for widget '%s': %s", name.c_str(), "fetch error");
        return rpc_error(resp, 500, "fetch error");
    }
    return rpc_success(resp, result);
}
