// The dashboard's widgets: the builders on records built here byte by byte
// from the layout tables (the sensor list comes from the simulated device),
// and "dashboard.widgets.get" against the simulated device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "dashboard/dashboard.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

// Writes the value's bytes in the host's order, over as many bytes as T has, so callers choose the
// width through the argument's type: uint32_t{7} at 13 fills bytes 13 to 16. memcpy is used
// because such offsets are not aligned. The record must already be long enough, as nothing is
// appended.
template <typename T>
void put(std::string& record, size_t offset, T value) {
    std::memcpy(&record[offset], &value, sizeof value);
}

// Turns the bytes into the struct the builders take. The size check ties the lengths written here,
// 55, 158 and 101, to the real structs. It is an EXPECT because the ASSERT macros cannot be used
// in a function that returns a value.
template <typename T>
std::shared_ptr<T const> as_record(std::string const& bytes) {
    EXPECT_EQ(bytes.size(), sizeof(T));
    auto r = std::make_shared<T>();
    std::memcpy(r.get(), bytes.data(), sizeof(T));
    return r;
}

// System information, 55 bytes: temperatures cpu 14, cpu2 15, board 16, sfp
// 17, switch 18, phy 19, coprocessors 20 and 21; RAM total f32 22, available
// KiB i32 30; flash total/free f32 34/38; data total/free f32 42/46.
std::string sysinfo_bytes() {
    // Filled with a letter instead of zeros, so that a builder reading beside a field does not get
    // a harmless-looking zero.
    std::string r(55, 'Z');
    // The values differ from one another, so a mixed-up offset shows, and the -5 for phy shows
    // whether the byte is read as signed.
    int8_t const temps[] = {61, 62, 33, 44, 55, -5, 70, 71};
    for (size_t i = 0; i < 8; ++i) r[14 + i] = static_cast<char>(temps[i]);
    put(r, 22, 1024.5f);
    // 524288 KiB divided by 1024 is the 512 MiB that the memory widget must report, while the
    // total beside it is already in MiB.
    put(r, 30, int32_t{524288});
    put(r, 34, 512.0f);
    put(r, 38, 128.25f);
    put(r, 42, 4096.0f);
    put(r, 46, 1000.5f);
    return r;
}

// Alarm thresholds, 158 bytes of single-byte thresholds: each block's bytes
// are its base plus its position, apart from the bytes a case sets.
std::string alarms_bytes() {
    std::string r(158, 'Z');
    // In each pair the maximum comes before the minimum, the reverse of the order in the expected
    // replies.
    char const levels[] = {90, 80, 98, 95, 85, 70, 97, 93};  // disk low, critical; memory low, critical (max, min)
    r.replace(59, 8, levels, 8);
    // Overwrites bytes from the given offset on and leaves the length alone; offset plus count
    // must stay within the 158 bytes.
    auto block = [&](size_t offset, std::vector<int> const& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) r[offset + i] = static_cast<char>(bytes[i]);
    };
    // Order of a six-byte block: critical maximum and minimum, overheat maximum and minimum,
    // supercooling maximum and minimum. The last two are stored without their sign, so 5 and 10
    // are reported as -5 and -10.
    block(69, {105, 100, 95, 80, 5, 10});  // cpu: supercooling maximum 5, minimum 10; overheat minimum 80
    block(75, {106, 101, 96, 86, 6, 11});  // cpu2
    block(81, {107, 102, 97, 87, 7, 12});  // board
    // A four-byte block lacks the critical pair and starts with overheat: 90 and 70, then 3 and 13
    // for -3 and -13.
    block(87, {90, 70, 3, 13});            // sfp
    block(95, {91, 71, 4, 14});            // phy
    // The coprocessor blocks are not adjacent, so the second cannot be found by adding six to the
    // first; it starts at 152 and ends with the record.
    block(129, {110, 103, 99, 88, 1, 2});  // coprocessor 0
    block(152, {111, 104, 98, 89, 8, 9});  // coprocessor 1
    return r;
}

// Global counters, 101 bytes: access points at 13, all clients at 69, then the 2.4, 5 and 6 GHz
// clients at 73, 77 and 81. The total has its top bit set, so reading it as signed would give -16.
std::string counters_bytes() {
    std::string r(101, 'Z');
    put(r, 13, uint32_t{7});
    put(r, 69, uint32_t{0xfffffff0u});
    put(r, 73, uint32_t{11});
    put(r, 77, uint32_t{12});
    put(r, 81, uint32_t{13});
    return r;
}

// The three records for calling builders directly, without a query for any of them.
// build_temperature still asks the device for its sensor list.
RawSnapshots hand_made() {
    RawSnapshots raw;
    raw.sysinfo = as_record<QIVinfo_sysinfo_s>(sysinfo_bytes());
    raw.alarms = as_record<QIVconfig_alarms_s>(alarms_bytes());
    raw.counters = as_record<QIVinfo_wlc_global_counters_s>(counters_bytes());
    return raw;
}

// Looks for a part of a line, so callers can leave out whatever the logger puts in front of the
// text.
bool has_line(std::string const& part) {
    for (auto const& l : testing_support::syslog_lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Fixture for both ways to a widget: builders called directly on hand-made records, and requests
// that go through the dispatcher, read the widget's records from the device and then build it.
// Tests set up the device with control(), then check the reply, the queries the device received
// and the log lines.
class dashboard : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        testing_support::reset_plugin_sockets();
        // The tests below find the dashboard's messages through has_line, so logging for them is
        // switched on here.
        syslog_flags_set(93, 3, true);
        syslog_flags_set(93, 7, true);
    }
    // Replaces the device's sensor list; sensors set by an earlier call are gone.
    void sensors(json list) { control({{"cmd", "system_info"}, {"sensors", std::move(list)}}); }
    // Takes json and not a string, so that a test can also send a target of the wrong type.
    json widget(json target) { return call("dashboard.widgets.get", {{"target", std::move(target)}}); }
    // The texts of the frames the device received, in order.
    std::vector<std::string> frame_texts() {
        // The device keeps its frames until they are cleared, so a test that compares exact lists
        // sends frames_clear first. A frame without text still counts, as an empty string.
        json const frames = control({{"cmd", "frames"}})["frames"];
        std::vector<std::string> out;
        for (auto const& f : frames) out.push_back(f.value("text", std::string()));
        return out;
    }
};

// The same reply serves an unknown widget, an unreadable record and a failed sensor list; the log
// lines are what tells them apart.
json const kFetchError = {{"error", {{"message", "fetch error"}, {"status", 500}}}};

TEST_F(dashboard, table_of_widgets_and_their_records) {
    EXPECT_EQ(dashboard_known_widget_names(),
              (std::vector<std::string>{"memory", "disk", "temperature", "aps_count", "clients_count"}));
    auto const& table = dashboard_widget_registry();
    ASSERT_EQ(table.size(), 5u);
    // The order matters as well as the content: records are read in this order, system information
    // before alarms, as the frame checks further down expect.
    EXPECT_EQ(table[0].deps, (std::vector<RawId>{RawId::sysinfo, RawId::alarms}));
    EXPECT_EQ(table[3].deps, (std::vector<RawId>{RawId::wlc_counters}));
    // Names are matched with their case, and an unknown one gives a null pointer.
    EXPECT_EQ(find_widget("Memory"), nullptr);
}

TEST_F(dashboard, memory_disk_and_counts_from_their_offsets) {
    RawSnapshots const raw = hand_made();
    EXPECT_EQ(build_memory(raw), json({{"total_ram", 1024.5},
                                       {"available_ram", 512.0},
                                       {"thresholds",
                                        {{"low_watermark", {{"minimum", 70}, {"maximum", 85}}},
                                         {"critical", {{"minimum", 93}, {"maximum", 97}}}}}}));
    // From bytes 59 to 62, which hold 90, 80, 98 and 95. One set of disk thresholds serves both
    // the data and the flash entry.
    json const t = {{"low_watermark", {{"minimum", 80}, {"maximum", 90}}},
                    {"critical", {{"minimum", 95}, {"maximum", 98}}}};
    EXPECT_EQ(build_disk(raw), json::parse(R"([{"name":"data","free_mb":1000.5,"total_mb":4096.0,"thresholds":)" +
                                           t.dump() + R"(},{"name":"flash","free_mb":128.25,"total_mb":512.0,)" +
                                           R"("thresholds":)" + t.dump() + "}]"));
    EXPECT_EQ(build_aps_count(raw), json({{"connected_aps", 7}}));
    // The total is a counter of its own and not a sum: the bands add up to 36 here, yet the large
    // stored value is reported unchanged.
    EXPECT_EQ(build_clients_count(raw),
              json({{"clients_2g", 11}, {"clients_5g", 12}, {"clients_6g", 13}, {"total_count", 0xfffffff0u}}));

    // A fraction of a MiB is kept.
    std::string s = sysinfo_bytes();
    // 1536 KiB is 1.5 MiB; an integer division would give 1.
    put(s, 30, int32_t{1536});
    RawSnapshots fraction = raw;
    fraction.sysinfo = as_record<QIVinfo_sysinfo_s>(s);
    EXPECT_EQ(build_memory(fraction)["available_ram"], 1.5);
}

TEST_F(dashboard, temperature_follows_the_sensor_list) {
    RawSnapshots const raw = hand_made();
    // The normal range has no bytes of its own: it runs from the supercooling minimum to the
    // overheat minimum, here from -10 to 80.
    json const cpu = {{"name", "cpu"},
                      {"temperature", 61},
                      {"thresholds",
                       {{"critical", {{"minimum", 100}, {"maximum", 105}}},
                        {"overheat", {{"minimum", 80}, {"maximum", 95}}},
                        {"supercooling", {{"minimum", -10}, {"maximum", -5}}},
                        {"normal", {{"minimum", -10}, {"maximum", 80}}}}}};
    // Names count from one while sensor indexes count from zero: index 0 is coprocessor 1, with
    // its temperature from byte 20 and its block at 129.
    json const coprocessor1 = {{"name", "coprocessor 1"},
                               {"temperature", 70},
                               {"thresholds",
                                {{"critical", {{"minimum", 103}, {"maximum", 110}}},
                                 {"overheat", {{"minimum", 88}, {"maximum", 99}}},
                                 {"supercooling", {{"minimum", -2}, {"maximum", -1}}},
                                 {"normal", {{"minimum", -2}, {"maximum", 88}}}}}};
    json const sfp = {{"name", "sfp"},
                      {"temperature", 44},
                      {"thresholds",
                       {{"overheat", {{"minimum", 70}, {"maximum", 90}}},
                        {"supercooling", {{"minimum", -13}, {"maximum", -3}}},
                        {"normal", {{"minimum", -13}, {"maximum", 70}}}}}};
    // A temperature below zero must come through with its sign.
    json const phy = {{"name", "phy"},
                      {"temperature", -5},
                      {"thresholds",
                       {{"overheat", {{"minimum", 71}, {"maximum", 91}}},
                        {"supercooling", {{"minimum", -14}, {"maximum", -4}}},
                        {"normal", {{"minimum", -14}, {"maximum", 71}}}}}};
    json const coprocessor2 = {{"name", "coprocessor 2"},
                               {"temperature", 71},
                               {"thresholds",
                                {{"critical", {{"minimum", 104}, {"maximum", 111}}},
                                 {"overheat", {{"minimum", 89}, {"maximum", 98}}},
                                 {"supercooling", {{"minimum", -9}, {"maximum", -8}}},
                                 {"normal", {{"minimum", -9}, {"maximum", 89}}}}}};
    // Entries follow the order of the sensor list, not of the record. In the first case four
    // sensors give three entries: two kinds report as cpu and are both kept, and one kind gives no
    // entry. An empty list gives an empty array, not an error.
    struct {
        json sensors;
        json expected;
    } const cases[] = {
        {json::parse(R"([{"kind":0,"index":0},{"kind":2,"index":0},{"kind":4,"index":0},{"kind":7,"index":0}])"),
         json::array({cpu, cpu, coprocessor1})},
        // Four-byte blocks have no critical pair; coprocessors other than 0 and 1 are skipped.
        {json::parse(R"([{"kind":3,"index":0},{"kind":7,"index":2},{"kind":6,"index":0},{"kind":7,"index":-1},)"
                     R"({"kind":7,"index":1},{"kind":8,"index":0}])"),
         json::array({sfp, phy, coprocessor2})},
        {json::array(), json::array()},
    };
    // The builder asks for the sensor list on every call, so the same records give a different
    // result once the device's list changes.
    for (auto const& c : cases) {
        sensors(c.sensors);
        EXPECT_EQ(build_temperature(raw), c.expected) << c.sensors.dump();
    }
    // A skipped coprocessor is logged and the remaining sensors are still reported.
    EXPECT_TRUE(has_line("dashboard: coprocessor sensor index 2 skipped"));
    EXPECT_TRUE(has_line("dashboard: coprocessor sensor index -1 skipped"));

    sensors(json::parse(R"([{"kind":1,"index":0},{"kind":5,"index":0}])"));
    json both = build_temperature(raw);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]["name"], "board");
    EXPECT_EQ(both[0]["temperature"], 33);
    // Board's block starts with 107 and 102, which shows that it is read at 81 and not from a
    // neighbouring block.
    EXPECT_EQ(both[0]["thresholds"]["critical"], json({{"minimum", 102}, {"maximum", 107}}));
    EXPECT_EQ(both[1]["name"], "cpu2");
    EXPECT_EQ(both[1]["temperature"], 62);
    EXPECT_EQ(both[1]["thresholds"]["supercooling"], json({{"minimum", -11}, {"maximum", -6}}));
}

TEST_F(dashboard, each_call_reads_fresh_records) {
    control({{"cmd", "oi_scenario"}, {"merge", {{"counters", {{"aps", {{"ap_count", 3}}}}}}}});
    // Setting the scenario may not count as traffic, so the record of frames starts after it.
    control({{"cmd", "frames_clear"}});
    EXPECT_EQ(widget("aps_count"), json({{"data", {{"connected_aps", 3}}}}));
    EXPECT_TRUE(last_result);
    control({{"cmd", "oi_scenario"}, {"merge", {{"counters", {{"aps", {{"ap_count", 4}}}}}}}});
    EXPECT_EQ(widget("aps_count"), json({{"data", {{"connected_aps", 4}}}}));
    // Two requests, two queries: the second is not answered from the first one's record, which the
    // new count of 4 also shows.
    EXPECT_EQ(frame_texts(), std::vector<std::string>(2, "wlc|global-counters|#|OBJ_GET"));

    control({{"cmd", "frames_clear"}});
    json clients = widget("clients_count");
    EXPECT_EQ(clients, json({{"data", {{"clients_2g", 0}, {"clients_5g", 0}, {"clients_6g", 0}, {"total_count", 0}}}}));

    // The device's records and default thresholds, one set in the running configuration.
    control({{"cmd", "cfg_seed"}, {"datastore", "RU"}, {"lines", {"alarms|#|ATTR_SET|memory-critical-min|91"}}});
    control({{"cmd", "frames_clear"}});
    json memory = widget("memory");
    ASSERT_TRUE(last_result) << memory.dump();
    EXPECT_EQ(memory["data"], json({{"total_ram", 1024.0},
                                    {"available_ram", 512.0},
                                    {"thresholds",
                                     {{"low_watermark", {{"minimum", 75}, {"maximum", 85}}},
                                      {"critical", {{"minimum", 91}, {"maximum", 95}}}}}}));
    // One query for each record the widget needs, in the order of its dependencies. The alarms
    // query names the running datastore, the other names none.
    EXPECT_EQ(frame_texts(), (std::vector<std::string>{"sysinfo|#|OBJ_GET", "RU|alarms|#|OBJ_GET"}));
    json disk = widget("disk");
    ASSERT_TRUE(last_result) << disk.dump();
    EXPECT_EQ(disk["data"][1], json({{"name", "flash"},
                                     {"free_mb", 256.0},
                                     {"total_mb", 512.0},
                                     {"thresholds",
                                      {{"low_watermark", {{"minimum", 75}, {"maximum", 85}}},
                                       {"critical", {{"minimum", 90}, {"maximum", 95}}}}}}));
    sensors(json::parse(R"([{"kind":6,"index":0},{"kind":7,"index":1}])"));
    json temperature = widget("temperature");
    ASSERT_TRUE(last_result) << temperature.dump();
    EXPECT_EQ(temperature["data"],
              json::parse(R"([{"name":"phy","temperature":40,"thresholds":{"overheat":{"minimum":85,"maximum":95},)"
                          R"("supercooling":{"minimum":-10,"maximum":-5},"normal":{"minimum":-10,"maximum":85}}},)"
                          R"({"name":"coprocessor 2","temperature":51,"thresholds":{"critical":{"minimum":100,)"
                          R"("maximum":105},"overheat":{"minimum":85,"maximum":95},"supercooling":{"minimum":-10,)"
                          R"("maximum":-5},"normal":{"minimum":-10,"maximum":85}}}])"));
}

TEST_F(dashboard, requests_without_a_known_target) {
    // Whole requests, since widget() cannot leave out args or make it something other than an
    // object. A missing target or unusable args gives 400, while a target that is present but
    // unknown gives 500.
    struct {
        json request;
        json expected;
    } const cases[] = {
        {{{"method", "dashboard.widgets.get"}, {"args", {{"target", "Memory"}}}}, kFetchError},
        {{{"method", "dashboard.widgets.get"}, {"args", json::object()}},
         {{"error", {{"message", "missing args.target"}, {"status", 400}}}}},
        {{{"method", "dashboard.widgets.get"}}, {{"error", {{"message", "missing args.target"}, {"status", 400}}}}},
        {{{"method", "dashboard.widgets.get"}, {"args", "memory"}},
         {{"error", {{"message", "missing args.target"}, {"status", 400}}}}},
    };
    for (auto const& c : cases) {
        // A new reply object for each case, so nothing from the previous answer can satisfy the
        // comparison.
        json resp = json::object();
        EXPECT_FALSE(hubrpc2_rpc_query(&c.request, &resp));
        EXPECT_EQ(resp, c.expected) << c.request.dump();
    }
    EXPECT_TRUE(has_line("dashboard: rpc fetch failed for widget 'Memory': fetch error"));

    // The target is present, so this is not answered with the 400 for a missing one; it fails
    // later, where a string is expected.
    json typed = widget(5);  // not a string: the dispatcher's exception reply
    EXPECT_FALSE(last_result);
    EXPECT_EQ(typed["error"]["status"], 500) << typed.dump();
}

TEST_F(dashboard, a_record_that_cannot_be_read_is_a_fetch_error) {
    // One byte short of the 55 and one byte over: a longer record is refused too, not cut to size.
    for (int length : {54, 56}) {
        // With a count of 1 the fault is used up by the next sysinfo query and needs no clearing.
        control({{"cmd", "oi_fault"}, {"query", "sysinfo|"}, {"length", length}, {"count", 1}});
        EXPECT_EQ(widget("disk"), kFetchError) << length;
    }
    EXPECT_TRUE(has_line("dashboard: sysinfo entry invalid size (rpc path)"));
    EXPECT_TRUE(has_line("dashboard: rpc fetch failed for widget 'disk' (dep=0)"));
    EXPECT_TRUE(has_line("dashboard: rpc fetch failed for widget 'disk': fetch error"));

    // The thresholds refused: the system information is read first, then the alarms.
    control({{"cmd", "cfg_refuse"}, {"pattern", "RU|alarms|*"}, {"text", "no alarms"}});
    control({{"cmd", "frames_clear"}});
    EXPECT_EQ(widget("memory"), kFetchError);
    // Both queries went out, so the system information was accepted and the failure lies with the
    // alarms alone.
    EXPECT_EQ(frame_texts(), (std::vector<std::string>{"sysinfo|#|OBJ_GET", "RU|alarms|#|OBJ_GET"}));
    EXPECT_TRUE(has_line("dashboard: alarms entry invalid size (rpc path)"));
    // The number names the record, not its place in the widget's list: clients_count below logs
    // dep=2 although the counters are its only dependency.
    EXPECT_TRUE(has_line("dashboard: rpc fetch failed for widget 'memory' (dep=1)"));
    // This refusal was set without a count, so it is lifted here before the next case.
    control({{"cmd", "cfg_refuse"}, {"clear", true}});

    // The service offline: the transport's failure stops the fetch.
    control({{"cmd", "offline"}, {"target", 18}, {"value", true}});
    EXPECT_EQ(widget("clients_count"), kFetchError);
    EXPECT_TRUE(has_line("dashboard: rpc fetch failed for widget 'clients_count' (dep=2)"));
    control({{"cmd", "offline"}, {"target", 18}, {"value", false}});

    // The sensor list cannot be read.
    control({{"cmd", "manager_fault"}, {"manager", "system"}, {"op", "sensors"}, {"count", 1}});
    // The records are readable this time and the failure comes while the widget is built. It must
    // give an error and not an empty list, which would look like a device without sensors.
    EXPECT_EQ(widget("temperature"), kFetchError);
    EXPECT_TRUE(has_line("dashboard: env_control_sensors_temp_map failed"));
    EXPECT_TRUE(has_line("dashboard: rpc fetch failed for widget 'temperature': fetch error"));
}

}  // namespace
