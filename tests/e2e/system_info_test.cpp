// System information against the simulated device: the device description,
// board type, available RAM and CPU history. Records that test an offset are
// built here byte by byte.
#include "system/system_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "core/reply.h"
#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

// Taking each byte as unsigned char keeps values from 0x80 up positive; a signed char would shift
// to a negative index. The byte for -5, 0xfb, gives digits[15] and digits[11], "fb".
std::string to_hex(std::string const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Writes the value's own bytes in host order, and memcpy allows unaligned offsets such as 22. T
// sets the width written, so callers pass 512.0f: a double would spill four bytes into the next
// field. The caller must keep offset plus sizeof value inside the record, as nothing here checks
// it.
template <typename T>
void put(std::string& record, size_t offset, T value) {
    std::memcpy(&record[offset], &value, sizeof value);
}

// A system-information record: temperatures 14..21 (signed), RAM total f32 at
// 22, available KiB i32 at 30, flash total/free f32 at 34/38, data at 42/46.
std::string sysinfo_record(int32_t available_kib, float ram_total = 1024.0f, size_t size = 55) {
    std::string r(size, '\0');
    int8_t const temps[] = {61, 62, 33, 44, 55, -5, 70, 71};  // cpu cpu2 board sfp switch phy co0 co1
    for (size_t i = 0; i < 8 && 14 + i < size; ++i) r[14 + i] = static_cast<char>(temps[i]);
    if (size >= 55) {
        put(r, 22, ram_total);
        put(r, 30, available_kib);
        put(r, 34, 512.0f);
        put(r, 38, 128.0f);
        put(r, 42, 0.0f);
        put(r, 46, 0.0f);
    }
    return r;
}

// A CPU record: series seconds at 42 (60), minutes average at 102 (60) and
// maximum at 162 (60), hours average at 222 (72) and maximum at 294 (72); each
// value is its series' base plus its position.
std::string cpu_record(int cpu) {
    // 366 is the end of the last series, 294 + 72.
    std::string r(366, '\0');
    struct {
        size_t offset, count;
        int base;
    } const series[] = {{42, 60, 0}, {102, 60, 100}, {162, 60, 170}, {222, 72, 20}, {294, 72, 120}};
    for (auto const& s : series)
        for (size_t i = 0; i < s.count; ++i) r[s.offset + i] = static_cast<char>(s.base + cpu + i);
    // Values can pass 127: the minutes maximum of CPU 1 ends at 170 + 1 + 59 = 230, stored as byte
    // 0xe6. The series match expected_series() only if the plugin reads the bytes as unsigned,
    // unlike the temperatures.
    return r;
}

// Repeats the formula of cpu_record() in int, without the narrowing to a byte, so base 170 with
// CPU 1 and 60 values runs from 171 to 230.
json expected_series(int cpu, int base, size_t count) {
    json values = json::array();
    for (size_t i = 0; i < count; ++i) values.push_back(base + cpu + static_cast<int>(i));
    return values;
}

// Matches part of a line, so whatever else the logger puts on the line does not matter.
bool has_line(std::vector<std::string> const& lines, std::string const& part) {
    for (auto const& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Fixture for the calls that need a device. A test first programs the device through the helpers
// below, then uses call() and reads its outcome from last_result. What is not programmed keeps the
// device's own defaults.
class system_info : public testing_support::plugin_device {
protected:
    system_info() { as.reset(); }  // requests carry their own args.user, or none
    void SetUp() override {
        plugin_device::SetUp();
        testing_support::reset_plugin_sockets();
        // Has to follow the base set-up, which brings the device up; several tests then search the
        // captured syslog lines for error texts.
        syslog_flags_set(93, 3, true);
    }

    // Sets the payload the device returns for a query. It travels as hex because a record holds
    // arbitrary bytes, which a JSON string, being UTF-8, cannot carry. A failed ASSERT leaves only
    // this helper, so the test body would still run on.
    void oi_reply(std::string const& query, std::string const& payload) {
        json r = device.control({{"cmd", "oi_reply"}, {"query", query}, {"payload_hex", to_hex(payload)}});
        ASSERT_EQ(r.value("ok", false), true) << r.dump();
    }
    // Takes the JSON by value because it adds the command to it. Here success means that the reply
    // has no "error", while oi_reply() needs an explicit "ok".
    void seed(json info) {
        info["cmd"] = "system_info";
        json r = device.control(info);
        ASSERT_FALSE(r.contains("error")) << r.dump();
    }
    // The count is large so that the fault outlasts one read: a test may make several calls that
    // run the same operation, such as system.info followed by system.board_type.
    void fault(std::string const& op) {
        device.control({{"cmd", "manager_fault"}, {"manager", "system"}, {"op", op}, {"count", 100}});
    }
};

TEST_F(system_info, info_shows_images_uptime_and_the_whole_description) {
    seed({{"factory_settings",
           {{"serial", "SN-0042"},
            {"base_mac", "a8:f9:4b:0c:1d:2e"},
            {"hw_version", "2v3"},
            {"board_type", "WLC-15"},
            {"board_type_full", "WLC-15 controller"}}},
          {"version",
           {{"hw", 2},
            {"major", 1},
            {"build", 118},
            {"minor", 7},
            {"revision", "r9f"},
            {"date", "01.02.2027"},
            {"time", "10:11:12"}}},
          // Kinds 0 and 4 both show as "cpu"; the later coprocessor entry wins.
          {"sensors",
           {{{"kind", 4}, {"index", 0}},
            {{"kind", 0}, {"index", 0}},
            {{"kind", 1}, {"index", 0}},
            {{"kind", 2}, {"index", 0}},
            {{"kind", 3}, {"index", 0}},
            {{"kind", 5}, {"index", 0}},
            {{"kind", 6}, {"index", 0}},
            {{"kind", 7}, {"index", 0}},
            {{"kind", 7}, {"index", 1}},
            {{"kind", 7}, {"index", 2}},
            {{"kind", 9}, {"index", 0}}}}});
    device.control({{"cmd", "system_records"}, {"hostnames", {"wlc-hall"}}});
    // 1000 * 1024 KiB is 1000 MiB, against the default total of 1024 MiB. The flash figures come
    // from the same record: 512 with 128 free gives 75 % used and 25 % free.
    oi_reply("sysinfo|", sysinfo_record(1000 * 1024));

    json r = call("system.info");
    ASSERT_TRUE(last_result) << r.dump();
    json const& data = r["data"];
    // The image list of the firmware reads: images 1 and 2.
    ASSERT_TRUE(data["images"].is_array()) << data["images"].dump();
    ASSERT_EQ(data["images"].size(), 2u);
    EXPECT_EQ(data["images"][0]["imageId"], 1);
    EXPECT_EQ(data["images"][1]["imageId"], 2);
    ASSERT_TRUE(data["uptime"].is_number_unsigned());
    EXPECT_GT(data["uptime"].get<uint64_t>(), 0u);

    json const expected = {
        {"hardware_version", "2v3"},
        {"serial", "SN-0042"},
        {"mac_addr", "A8:F9:4B:0C:1D:2E"},
        {"software_version",
         {{"hw", 2},
          {"major", 1},
          {"build", 118},
          {"minor", 7},
          {"revision", "r9f"},
          {"date", "01.02.2027"},
          {"time", "10:11:12"}}},
        {"system_name", "wlc-hall"},
        {"system_type", "WLC-15 controller"},
        {"board_type", "WLC-15"},
        {"temperature",
         {{"cpu", 61},
          {"cpu2", 62},
          {"board", 33},
          {"sfp", 44},
          {"switch", 55},
          {"phy", -5},
          {"coprocessor", {{"value", 71}, {"idx", 2}}}}},
        // 1024 MiB with 1000 MiB available: 2.34 % used rounds up, 97.66 % free
        // rounds down; a storage of size zero reports nothing used or free.
        {"memory",
         {{"ram", {{"total", 1024.0}, {"used", 3}, {"free", 97}}},
          {"flash", {{"total", 512.0}, {"used", 75}, {"free", 25}}},
          {"data", {{"total", 0.0}, {"used", 0}, {"free", 0}}}}},
    };
    // Compares the whole object, so an extra key fails as well: the sensor of kind 9 must leave no
    // trace. It also proves that the MAC is put in upper case and that temperatures are read as
    // signed, since phy is stored as 0xfb and expected as -5.
    EXPECT_EQ(data["device_info"], expected) << data["device_info"].dump(1);
    EXPECT_TRUE(data["device_info"]["software_version"]["minor"].is_number_unsigned());
}

TEST_F(system_info, uptime_in_seconds_since_boot) {
    json r = call("system.uptime");
    ASSERT_TRUE(last_result);
    ASSERT_TRUE(r["data"]["uptime"].is_number_unsigned()) << r.dump();
    // /proc/uptime holds two numbers and stod stops at the space after the first, the seconds
    // since boot. The tolerance of 2 covers the dropped fraction and the time between the two
    // reads.
    double proc = std::stod(testing_support::read_file("/proc/uptime"));
    EXPECT_NEAR(static_cast<double>(r["data"]["uptime"].get<uint64_t>()), proc, 2.0);
    EXPECT_EQ(r["data"].size(), 1u);
}

// Nothing is seeded here, so apart from the default host name the checks look at presence and type
// rather than at exact values.
TEST_F(system_info, the_simulated_device_answers_a_whole_description_of_its_own) {
    json r = call("system.info");
    ASSERT_TRUE(last_result);
    json const& info = r["data"]["device_info"];
    EXPECT_FALSE(info.contains("error")) << info.dump();
    EXPECT_EQ(info["system_name"], "wlc");
    EXPECT_TRUE(info["temperature"].contains("cpu"));
    EXPECT_TRUE(info["memory"]["ram"]["used"].is_number_unsigned());
    EXPECT_NE(info["mac_addr"], "unknown");
}

// The minor version keeps the type it was given: text stays text, while the number 7 in the full
// description must come out as an unsigned number.
TEST_F(system_info, minor_version_given_as_text) {
    seed({{"version", {{"hw", 1}, {"major", 2}, {"build", 3}, {"minor", "7-beta"}}}});
    json r = call("system.info");
    EXPECT_EQ(r["data"]["device_info"]["software_version"]["minor"], "7-beta");
}

TEST_F(system_info, factory_settings_that_cannot_be_read) {
    struct factory_case {
        char const* name;
        bool fail;
        json settings;
        // Only the keys listed here are compared; the rest of device_info is free to differ.
        json expected;  // hardware_version, serial, mac_addr
    } const cases[] = {
        // The failing read comes last: its fault stays armed.
        {"read without a base MAC",
         false,
         {{"serial", "S1"}, {"hw_version", "1v0"}, {"board_type", "WLC-30"}},
         {{"hardware_version", "1v0"}, {"serial", "S1"}, {"mac_addr", "unknown"}}},
        {"read fails", true, json(), {{"hardware_version", "unknown"}, {"serial", "unknown"}, {"mac_addr", "unknown"}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fail)
            fault("factory_settings");
        else
            seed({{"factory_settings", c.settings}});
        json r = call("system.info");
        ASSERT_TRUE(last_result);
        json const& info = r["data"]["device_info"];
        for (auto const& [key, value] : c.expected.items()) EXPECT_EQ(info[key], value) << key;
        // Comparing with c.fail checks both ways: the line must appear when the read fails and
        // must be absent when only the base MAC is missing.
        EXPECT_EQ(has_line(testing_support::syslog_lines(), "error: can't get factory_settings struct"), c.fail);

        json board = call("system.board_type");
        EXPECT_TRUE(last_result);
        // A failed read does not fail system.board_type: the call succeeds with null as its data.
        json const expected_board = c.fail ? json{{"data", nullptr}} : json{{"data", {{"board_type", "WLC-30"}}}};
        EXPECT_EQ(board, expected_board);
    }
}

// The temperatures need both the sensor map and the sysinfo record. Without the map the key stays,
// as an empty object, and the memory figures still come from the record.
TEST_F(system_info, sensor_map_that_cannot_be_read_reports_no_temperature) {
    fault("sensors");
    json r = call("system.info");
    ASSERT_TRUE(last_result);
    EXPECT_EQ(r["data"]["device_info"]["temperature"], json::object());
    EXPECT_TRUE(r["data"]["device_info"].contains("memory"));
    EXPECT_TRUE(has_line(testing_support::syslog_lines(), "env_control_sensors_temp_map doesnt execute"));
}

// 1536 KiB / 1024 is 1.5 MiB, which system.availible_ram reports as it is. The values tell the two
// calculations apart: 1.5 of 4 MiB would be 62.5 % used, not the 75 % expected from whole MiB.
TEST_F(system_info, available_ram_keeps_its_fraction_while_the_memory_figures_use_whole_mib) {
    oi_reply("sysinfo|", sysinfo_record(1536, 4.0f));
    json r = call("system.availible_ram");
    ASSERT_TRUE(last_result);
    EXPECT_EQ(r, json({{"data", {{"availible_ram", 1.5}}}}));

    // 1536 KiB is 1 whole MiB of 4: 75 % used, 25 % free.
    json info = call("system.info")["data"]["device_info"];
    EXPECT_EQ(info["memory"]["ram"], json({{"total", 4.0}, {"used", 75}, {"free", 25}}));
}

TEST_F(system_info, sysinfo_record_of_the_wrong_length) {
    // One byte short, one byte long and empty: the length must be exactly 55. Either way both
    // calls succeed; the RAM call returns an empty object, and system.info adds an error and drops
    // only what comes from this record, keeping the serial.
    for (size_t size : {54u, 56u, 0u}) {
        SCOPED_TRACE(size);
        oi_reply("sysinfo|", sysinfo_record(1024, 1024.0f, size));
        json ram = call("system.availible_ram");
        EXPECT_TRUE(last_result);
        EXPECT_EQ(ram, json({{"data", json::object()}}));

        json r = call("system.info");
        ASSERT_TRUE(last_result);
        json const& info = r["data"]["device_info"];
        EXPECT_EQ(info["error"], rpc_error_invalid_header_len()) << info.dump();
        EXPECT_FALSE(info.contains("temperature"));
        EXPECT_FALSE(info.contains("memory"));
        EXPECT_TRUE(info.contains("serial"));
    }
}

TEST_F(system_info, host_name_from_the_last_whole_record) {
    // Builds one 81-byte record with the name at byte 17, which leaves 64 bytes for it. A longer
    // name would write past the string; a shorter one is ended by the zero fill.
    auto record = [](std::string const& name) {
        std::string r(81, '\0');
        std::memcpy(&r[17], name.data(), name.size());
        return r;
    };
    std::string full(81, 'x');
    full.replace(0, 17, std::string(17, '\0'));  // a name filling all 64 bytes, no NUL
    // The payload length decides the result: 81 + 81 + 40 = 202 bytes hold two whole records, so
    // the name comes from the one at byte 81. With 80 bytes or none there is no whole record, the
    // name falls back to "unknown" and an error is logged.
    struct name_case {
        char const* name;
        std::string payload;
        std::string expected;
        bool error;
    } const cases[] = {
        {"one record", record("alpha"), "alpha", false},
        {"two records", record("alpha") + record("beta"), "beta", false},
        {"a remainder is not a record", record("alpha") + record("beta") + std::string(40, 'z'), "beta", false},
        {"a name of the whole field", full, std::string(64, 'x'), false},
        {"80 bytes", std::string(80, 'n'), "unknown", true},
        {"empty", std::string(), "unknown", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each case means that the frames read after the loop belong to the last
        // case only.
        device.control({{"cmd", "frames_clear"}});
        json replies = json::array({{{"status", 0}, {"payload_hex", to_hex(c.payload)}}});
        device.control({{"cmd", "script"}, {"target", 3}, {"replies", replies}});
        json r = call("system.info");
        ASSERT_TRUE(last_result);
        EXPECT_EQ(r["data"]["device_info"]["system_name"], c.expected);
        EXPECT_EQ(has_line(testing_support::syslog_lines(), "error: can't get hostnames struct"), c.error);
    }
    // The query names this unit.
    bool asked = false;
    json const frames = device.control({{"cmd", "frames"}})["frames"];
    for (auto const& f : frames)
        if (f["text"] == "RU|hostnames|#|OBJ_GET_BY_FILTER|units 0 1") asked = true;
    EXPECT_TRUE(asked) << frames.dump();
}

TEST_F(system_info, cpu_series_per_timer_and_graph_type) {
    oi_reply("cpu|utilization|", cpu_record(0) + cpu_record(1));
    struct series_case {
        // These are JSON values rather than strings so that a case can pass the number 5 as its
        // timer.
        json timer, graph;
        int base;
        size_t count;  // 0: no series
    } const cases[] = {
        {"seconds", "average", 0, 60}, {"seconds", "max", 0, 60},    {"minutes", "average", 100, 60},
        {"minutes", "max", 170, 60},   {"hours", "average", 20, 72}, {"hours", "max", 120, 72},
        {"days", "max", 0, 0},         {"minutes", "median", 0, 0},  {5, "max", 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.timer.dump() + " " + c.graph.dump());
        json r = call("system.cpu_loading.get", {{"timer", c.timer}, {"graph_type", c.graph}});
        ASSERT_TRUE(last_result) << r.dump();
        json expected = json::array();
        // There is one entry per CPU even for an unknown timer or graph type, each an empty array,
        // and the call still succeeds. Seconds have a single series in the record, so average and
        // max both expect it.
        for (int cpu = 0; cpu < 2; ++cpu)
            expected.push_back(c.count ? expected_series(cpu, c.base, c.count) : json::array());
        EXPECT_EQ(r["data"], expected);
    }
}

TEST_F(system_info, cpu_records_are_whole_records_only) {
    // 2 * 366 + 100 bytes make two whole records; the remainder of 0x7f bytes must not turn up as
    // a third CPU.
    oi_reply("cpu|utilization|", cpu_record(0) + cpu_record(1) + std::string(100, '\x7f'));
    json r = call("system.cpu_loading.get", {{"timer", "seconds"}, {"graph_type", "max"}});
    ASSERT_TRUE(last_result);
    ASSERT_EQ(r["data"].size(), 2u);
    EXPECT_EQ(r["data"][1], expected_series(1, 0, 60));

    // No records is a valid answer: the call succeeds with an empty list.
    oi_reply("cpu|utilization|", std::string());
    r = call("system.cpu_loading.get", {{"timer", "seconds"}, {"graph_type", "max"}});
    EXPECT_TRUE(last_result);
    EXPECT_EQ(r["data"], json::array());
}

TEST_F(system_info, cpu_loading_refusals) {
    struct refusal_case {
        char const* name;
        json request;
        json error;
    } const cases[] = {
        {"no args", {{"method", "system.cpu_loading.get"}}, {{"message", "undefined field `args`"}, {"status", 400}}},
        {"no timer",
         {{"method", "system.cpu_loading.get"}, {"args", {{"graph_type", "max"}}}},
         {{"message", "undefined field `args.timer`"}, {"status", 400}}},
        {"no graph type",
         {{"method", "system.cpu_loading.get"}, {"args", {{"timer", "hours"}}}},
         {{"message", "undefined field `args.graph_type`"}, {"status", 400}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        json reply;
        // The request is passed whole instead of through call(), so that "args" can be left out
        // altogether. A refusal returns false and puts its error in the reply.
        EXPECT_FALSE(hubrpc2_rpc_query(&c.request, &reply));
        EXPECT_EQ(reply["error"], c.error);
    }
    // The arguments that follow are complete, so the 500 can come only from the target being
    // offline.
    device.control({{"cmd", "offline"}, {"target", 18}, {"value", true}});
    json r = call("system.cpu_loading.get", {{"timer", "hours"}, {"graph_type", "max"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"], json({{"message", "executing failed"}, {"status", 500}}));
    // The reads of system.info do not fail with the service offline.
    json info = call("system.info");
    EXPECT_TRUE(last_result);
    EXPECT_FALSE(info["data"]["device_info"].contains("memory"));
}

// Calls the function directly, with no device. Used rounds up and free rounds down, so 2.34 and
// 97.66 become 3 and 97 and still add up to 100. A total of zero or less gives 0 for both, which
// avoids dividing by zero.
TEST(system_usage_info, percentages_of_a_storage) {
    struct usage_case {
        float total, free;
        unsigned used, left;
    } const cases[] = {
        {1024.0f, 1000.0f, 3, 97}, {100.0f, 100.0f, 0, 100}, {100.0f, 0.0f, 100, 0}, {0.0f, 0.0f, 0, 0},
        {0.0f, 5.0f, 0, 0},        {-1.0f, 5.0f, 0, 0},      {10.0f, 20.0f, 0, 200},  // more free than total: nothing
                                                                                      // is used
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.free));
        json u = get_usage_info(c.total, c.free);
        // The total is handed back as given, even when it is -1.
        EXPECT_EQ(u["total"], static_cast<double>(c.total));
        EXPECT_EQ(u["used"], c.used);
        // Free is not capped at 100: 20 free of 10 gives 200, while used stops at 0 and does not
        // go negative.
        EXPECT_EQ(u["free"], c.left);
        EXPECT_TRUE(u["used"].is_number_unsigned());
    }
}

}  // namespace
