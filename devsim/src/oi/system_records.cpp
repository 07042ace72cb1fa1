// The device's health and identity records:
//   - "sysinfo|#|OBJ_GET" of the operational-information service: one 55-byte
//     record of temperatures (signed bytes at 14..21), RAM total in MiB (f32 at
//     22), available RAM in KiB (i32 at 30), flash total and free (f32 at 34,
//     38) and data storage total and free (f32 at 42, 46), in megabytes;
//   - "cpu|utilization|#|OBJ_GET_BY_FILTER|all": one 366-byte record per CPU,
//     a 42-byte header and the series seconds (60 bytes at 42), minutes
//     average (60 at 102) and maximum (60 at 162), hours average (72 at 222)
//     and maximum (72 at 294);
//   - "<datastore>|hostnames|#|OBJ_GET_BY_FILTER|units ..." of the
//     configuration manager: one 81-byte record per host name, the name in the
//     64 bytes at 17.
// Records are laid out here byte by byte, apart from the platform headers the
// plug-in reads them with.
//
// The values come from the scenario ({"system_records": {...}}) or the
// control verb "system_records" with the same members, each replacing the
// one held:
//   "sysinfo": {"temperatures": {"cpu", "cpu2", "board", "sfp", "switch", "phy",
//               "coprocessor": [c0, c1]}, "ram_total", "ram_available_kib",
//               "flash_total", "flash_free", "data_total", "data_free"}
//   "cpus": [{"seconds": [...], "minutes_average": [...], "minutes_max": [...],
//             "hours_average": [...], "hours_max": [...]}]  (missing values are 0)
//   "hostnames": ["name", ...]
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "devsim.h"
#include "oi/oi.h"

namespace devsim {
namespace {

constexpr uint8_t kCfgTarget = 3;
constexpr uint16_t kQueryCode = 0x1400;
constexpr size_t kSysinfoSize = 55;
constexpr size_t kCpuSize = 366;
constexpr size_t kHostnameSize = 81;
constexpr size_t kHostnameOffset = 17;
constexpr size_t kHostnameWidth = 64;

struct series_desc {
    char const* name;
    size_t offset;
    size_t count;
};
constexpr series_desc kSeries[] = {
    {"seconds", 42, 60},        {"minutes_average", 102, 60}, {"minutes_max", 162, 60},
    {"hours_average", 222, 72}, {"hours_max", 294, 72},
};

json default_cpu(int seed) {
    json cpu = json::object();
    for (auto const& s : kSeries) {
        json values = json::array();
        for (size_t i = 0; i < s.count; ++i) values.push_back(static_cast<int>((seed * 7 + i * 3) % 100));
        cpu[s.name] = values;
    }
    return cpu;
}

// Guarded by state_mutex().
struct state {
    json sysinfo = {{"temperatures",
                     {{"cpu", 45},
                      {"cpu2", 44},
                      {"board", 38},
                      {"sfp", 35},
                      {"switch", 41},
                      {"phy", 40},
                      {"coprocessor", {50, 51}}}},
                    {"ram_total", 1024.0},
                    {"ram_available_kib", 524288},
                    {"flash_total", 512.0},
                    {"flash_free", 256.0},
                    {"data_total", 2048.0},
                    {"data_free", 1024.0}};
    json cpus = json::array({default_cpu(1), default_cpu(2)});
    json hostnames = json::array({"wlc"});
};

state& st() {
    static state s;
    return s;
}

template <typename T>
void put(std::string& record, size_t offset, T value) {
    std::memcpy(&record[offset], &value, sizeof value);
}

std::string sysinfo_record(json const& s) {
    std::string r(kSysinfoSize, '\0');
    json const t = s.value("temperatures", json::object());
    auto temp = [&](char const* key, size_t offset) {
        r[offset] = static_cast<char>(static_cast<int8_t>(t.value(key, 0)));
    };
    temp("cpu", 14);
    temp("cpu2", 15);
    temp("board", 16);
    temp("sfp", 17);
    temp("switch", 18);
    temp("phy", 19);
    json const co = t.value("coprocessor", json::array());
    for (size_t i = 0; i < 2 && i < co.size(); ++i)
        r[20 + i] = static_cast<char>(static_cast<int8_t>(co[i].get<int>()));
    put(r, 22, s.value("ram_total", 0.0f));
    put(r, 30, s.value("ram_available_kib", int32_t{0}));
    put(r, 34, s.value("flash_total", 0.0f));
    put(r, 38, s.value("flash_free", 0.0f));
    put(r, 42, s.value("data_total", 0.0f));
    put(r, 46, s.value("data_free", 0.0f));
    return r;
}

std::string cpu_record(json const& cpu) {
    std::string r(kCpuSize, '\0');
    for (auto const& s : kSeries) {
        json const values = cpu.value(s.name, json::array());
        for (size_t i = 0; i < s.count && i < values.size(); ++i)
            r[s.offset + i] = static_cast<char>(static_cast<uint8_t>(values[i].get<int>()));
    }
    return r;
}

std::string hostname_record(std::string const& name) {
    std::string r(kHostnameSize, '\0');
    std::memcpy(&r[kHostnameOffset], name.data(), std::min(name.size(), kHostnameWidth - 1));
    return r;
}

void set_records(json const& source) {
    if (!source.is_object()) throw std::invalid_argument("the records are an object");
    if (source.contains("sysinfo")) {
        sysinfo_record(source["sysinfo"]);  // refuse a value the record cannot hold before keeping it
        st().sysinfo = source["sysinfo"];
    }
    if (source.contains("cpus")) {
        if (!source["cpus"].is_array()) throw std::invalid_argument("'cpus' is an array");
        for (auto const& c : source["cpus"]) cpu_record(c);
        st().cpus = source["cpus"];
    }
    if (source.contains("hostnames")) {
        for (auto const& h : source["hostnames"])
            if (!h.is_string()) throw std::invalid_argument("a host name is a string");
        st().hostnames = source["hostnames"];
    }
}

bool is_hostname_query(std::string const& text) {
    auto bar = text.find('|');
    return bar != std::string::npos && text.compare(bar, 11, "|hostnames|") == 0 &&
           text.find("|#|OBJ_GET_BY_FILTER|units ", bar) != std::string::npos;
}

module const system_records_module("system records", [] {
    if (scenario().contains("system_records")) set_records(scenario()["system_records"]);
    oi::register_query("sysinfo|", [](frame const&, std::string const&) { return ok(sysinfo_record(st().sysinfo)); });
    oi::register_query("cpu|utilization|", [](frame const&, std::string const&) {
        std::vector<std::string> records;
        for (auto const& c : st().cpus) records.push_back(cpu_record(c));
        return oi::records_reply(records);
    });
    register_filter(kCfgTarget, kQueryCode, [](frame const& f, target_handler const& next) {
        if (!is_hostname_query(f.text())) return next(f);
        std::vector<std::string> records;
        for (auto const& h : st().hostnames) records.push_back(hostname_record(h.get<std::string>()));
        return oi::records_reply(records);
    });
    register_control("system_records", [](json const& req) {
        json source = req;
        source.erase("cmd");
        set_records(source);
        return json{{"sysinfo", st().sysinfo}, {"cpus", st().cpus}, {"hostnames", st().hostnames}};
    });
});

}  // namespace
}  // namespace devsim
