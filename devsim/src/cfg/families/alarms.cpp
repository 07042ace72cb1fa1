// The alarm thresholds "alarms" of the configuration manager (one object).
//
// Alarm record, 158 bytes, every threshold one byte:
//   59, 60    disk low watermark: maximum, minimum
//   61, 62    disk critical level: maximum, minimum
//   63, 64    memory low watermark: maximum, minimum
//   65, 66    memory critical level: maximum, minimum
//   69, 75, 81      six-byte blocks of the sensors cpu, cpu2, board
//   87, 95          four-byte blocks of the sensors sfp, phy
//   129, 152        six-byte blocks of coprocessors 1 and 2
// A six-byte block: critical maximum, critical minimum, overheat maximum,
// overheat minimum, supercooling maximum, supercooling minimum; a four-byte
// block has no critical pair. Supercooling values are degrees below zero.
//
// Attributes: "<level>-max" / "<level>-min" for the levels disk-low-watermark,
// disk-critical, memory-low-watermark and memory-critical (percentages), and
// "<sensor>-<threshold>-max" / "-min" for the sensors cpu, cpu2, board, sfp,
// phy, coprocessor-1, coprocessor-2 and the thresholds critical (six-byte
// blocks only), overheat and supercooling (degrees).
#include <string>
#include <vector>

#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kAlarmsRecordSize = 158;

struct level {
    char const* name;
    size_t offset;
    int max, min;
};
constexpr level kLevels[] = {
    {"disk-low-watermark", 59, 85, 75},
    {"disk-critical", 61, 95, 90},
    {"memory-low-watermark", 63, 85, 75},
    {"memory-critical", 65, 95, 90},
};

struct sensor {
    char const* name;
    size_t offset;
    bool critical;  // a six-byte block
};
constexpr sensor kSensors[] = {
    {"cpu", 69, true},  {"cpu2", 75, true},           {"board", 81, true},          {"sfp", 87, false},
    {"phy", 95, false}, {"coprocessor-1", 129, true}, {"coprocessor-2", 152, true},
};

// The thresholds of a block in record order, with their defaults (max, min).
struct threshold {
    char const* name;
    int max, min;
};
std::vector<threshold> block_of(sensor const& s) {
    std::vector<threshold> t;
    if (s.critical) t.push_back({"critical", 105, 100});
    t.push_back({"overheat", 95, 85});
    t.push_back({"supercooling", 5, 10});
    return t;
}

void register_alarms() {
    node_desc d = object_desc();
    for (auto const& l : kLevels) {
        d.attrs.push_back(int_attr(std::string(l.name) + "-max", 0, 100, l.max));
        d.attrs.push_back(int_attr(std::string(l.name) + "-min", 0, 100, l.min));
    }
    for (auto const& s : kSensors)
        for (auto const& t : block_of(s)) {
            long long const top = std::string(t.name) == "supercooling" ? 127 : 255;
            d.attrs.push_back(int_attr(std::string(s.name) + "-" + t.name + "-max", 0, top, t.max));
            d.attrs.push_back(int_attr(std::string(s.name) + "-" + t.name + "-min", 0, top, t.min));
        }
    d.record_size = kAlarmsRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        for (auto const& l : kLevels) {
            r[l.offset] = static_cast<unsigned char>(e.integer(std::string(l.name) + "-max"));
            r[l.offset + 1] = static_cast<unsigned char>(e.integer(std::string(l.name) + "-min"));
        }
        for (auto const& s : kSensors) {
            size_t at = s.offset;
            for (auto const& t : block_of(s)) {
                r[at++] = static_cast<unsigned char>(e.integer(std::string(s.name) + "-" + t.name + "-max"));
                r[at++] = static_cast<unsigned char>(e.integer(std::string(s.name) + "-" + t.name + "-min"));
            }
        }
    };
    register_family("alarms", std::move(d));
}

devsim::module const alarms_module("alarm thresholds", register_alarms);

}  // namespace

}  // namespace devsim::cfg
