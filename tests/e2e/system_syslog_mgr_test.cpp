// The syslog-manager calls exported for the host, against the simulated
// device's syslog manager: a debug flag set through it opens the device's
// syslog gate and shows in the logging configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/syslog-mgr-wrappers.h"
#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

// Holds just the three fields the tests compare, since syslog_flag_t has a further member. The
// equality operator is what lets EXPECT_EQ compare whole vectors.
struct flag_view {
    uint32_t facility, level;
    bool enabled;
    bool operator==(flag_view const& o) const {
        return facility == o.facility && level == o.level && enabled == o.enabled;
    }
};

class system_syslog_mgr : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 3, true);
    }

    // The configuration as the callback sees it; false when the call failed.
    bool read_config(std::vector<flag_view>& out) {
        // Entries are copied out inside the callback and appended to out, so a caller reading
        // twice must clear the vector first. Null data makes the lambda, and with it the call,
        // return false.
        return hubrpc2_query_syslog([&out](void* data) {
            if (data == nullptr) return false;
            auto const* config = static_cast<syslog_config_t const*>(data);
            for (uint64_t i = 0; i < config->count; ++i)
                out.push_back({config->flags[i].facility, config->flags[i].level, config->flags[i].enabled != 0});
            return true;
        });
    }
};

TEST_F(system_syslog_mgr, a_flag_set_opens_the_gate_and_shows_in_the_configuration) {
    std::vector<flag_view> config;
    ASSERT_TRUE(read_config(config));
    // The flag from SetUp() is not listed: syslog_flags_set() does not add to the manager's
    // configuration.
    EXPECT_TRUE(config.empty());

    // Shows the gate closed beforehand, so that its opening below is due to the call.
    ASSERT_FALSE(SYSLOG_flag_get(40, 7));
    bool called_with_null = false;
    syslog_flag_t flag{40, 7, 1, {}};
    EXPECT_TRUE(hubrpc2_query_debug(flag, [&](void* data) {
        // Setting a flag has no data to hand back, so the callback gets null even on success.
        called_with_null = data == nullptr;
        return true;
    }));
    EXPECT_TRUE(called_with_null);
    EXPECT_TRUE(SYSLOG_flag_get(40, 7));

    syslog_flag_t off{12, 6, 0, {}};
    EXPECT_TRUE(hubrpc2_query_debug(off, [](void*) { return true; }));
    config.clear();
    ASSERT_TRUE(read_config(config));
    // A disabled flag is listed too, and 12 comes before 40 although it was set later.
    EXPECT_EQ(config, (std::vector<flag_view>{{12, 6, false}, {40, 7, true}}));

    // The callback's result is the call's result.
    EXPECT_FALSE(hubrpc2_query_debug(flag, [](void*) { return false; }));

    // The configuration request carries the library's command and kind.
    json calls = device.control({{"cmd", "manager_calls"}, {"manager", "syslog"}})["calls"];
    ASSERT_FALSE(calls.empty());
    // The first recorded call is the configuration read at the top of this test.
    EXPECT_EQ(calls[0]["command"], 0x1304);
    EXPECT_EQ(calls[0]["kind"], 1);
}

TEST_F(system_syslog_mgr, a_refused_call_is_logged_and_never_calls_back) {
    struct refusal_case {
        char const* op;
        char const* line;
    } const cases[] = {
        {"set_flag", "syslog_mgr_set_flag() failed"},
        {"get_config", "syslog_mgr_get_config_cmd() failed"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.op);
        device.control({{"cmd", "manager_fault"}, {"manager", "syslog"}, {"op", c.op}});
        bool called = false;
        // The callback would return true, so a false result can come only from the refused call.
        auto cb = [&called](void*) {
            called = true;
            return true;
        };
        // The std::string makes this a comparison of text; two char pointers would compare
        // addresses.
        bool result = std::string(c.op) == "set_flag" ? hubrpc2_query_debug(syslog_flag_t{40, 7, 1, {}}, cb)
                                                      : hubrpc2_query_syslog(cb);
        EXPECT_FALSE(result);
        EXPECT_FALSE(called);
        bool logged = false;
        for (auto const& l : testing_support::syslog_lines())
            if (l.find(c.line) != std::string::npos) logged = true;
        EXPECT_TRUE(logged);
    }
    // The refused set_flag must have left the gate closed.
    EXPECT_FALSE(SYSLOG_flag_get(40, 7));
}

}  // namespace
