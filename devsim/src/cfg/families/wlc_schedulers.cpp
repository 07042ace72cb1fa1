// The SSID schedules of the configuration manager: list "schedulers" (no
// area), each schedule with its inner list "days" keyed by day name (one
// attribute, all-day), each day with its inner list "timers", whose element
// is named by the text it was created from,
// "start-time HH:MM:SS stop-time HH:MM:SS".
//
// Schedule record, 258 bytes:
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[245]  name
// Day record, 251 bytes:
//   4     u8         flags: bit 0 valid
//   13    char[32]   day name
//   45    u8         all day (1 true)
// Timer record, 125 bytes: two times of day, each laid out as an LP64 C
// struct tm of 56 bytes (i32 seconds at 0, minutes at 4, hours at 8; the
// rest zero):
//   4     u8         flags: bit 0 valid
//   13    tm         start
//   69    tm         stop
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kScheduleRecordSize = 258;
constexpr size_t kDayRecordSize = 251;
constexpr size_t kTimerRecordSize = 125;

// Seconds, minutes and hours of "HH:MM:SS"; false for any other text.
bool clock_of(std::string const& text, int32_t (&hms)[3]) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    for (size_t i = 0; i < 3; ++i) {
        char a = text[i * 3], b = text[i * 3 + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        hms[2 - i] = (a - '0') * 10 + (b - '0');
    }
    return hms[2] < 24 && hms[1] < 60 && hms[0] < 60;
}

// A timer's name: the two times, each as seconds, minutes, hours.
bool timer_of(std::string const& name, int32_t (&start)[3], int32_t (&stop)[3]) {
    std::istringstream in(name);
    std::string w1, t1, w2, t2, rest;
    if (!(in >> w1 >> t1 >> w2 >> t2) || (in >> rest)) return false;
    return w1 == "start-time" && w2 == "stop-time" && clock_of(t1, start) && clock_of(t2, stop);
}

void put_time(unsigned char* at, int32_t const (&hms)[3]) {
    for (size_t i = 0; i < 3; ++i) put_number(at + 4 * i, hms[i]);
}

node_desc timers_desc() {
    node_desc d = list_desc(24, 63);
    d.admit = [](node const&, std::string const& id, std::string& error) {
        int32_t start[3], stop[3];
        if (timer_of(id, start, stop)) return true;
        error = "timer '" + id + "' is not 'start-time HH:MM:SS stop-time HH:MM:SS'";
        return false;
    };
    d.record_size = kTimerRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        int32_t start[3] = {}, stop[3] = {};
        timer_of(e.id, start, stop);
        put_time(r + 13, start);
        put_time(r + 69, stop);
    };
    return d;
}

node_desc days_desc() {
    node_desc d = list_desc(11, 31);
    d.attrs = {bool_attr("all-day", false)};
    d.children["timers"] = timers_desc();
    d.record_size = kDayRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 32, e.id);
        r[45] = e.flag("all-day") ? 1 : 0;
    };
    return d;
}

void register_schedulers() {
    node_desc d = list_desc(10, 31);
    d.children["days"] = days_desc();
    d.record_size = kScheduleRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) { put_text(r + 13, 245, e.id); };
    register_family("schedulers", std::move(d));
}

devsim::module const schedulers_module("SSID schedules", register_schedulers);

}  // namespace

}  // namespace devsim::cfg
