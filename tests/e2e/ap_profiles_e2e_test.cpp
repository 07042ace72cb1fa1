// AP profiles end to end: the plug-in against the simulated device's
// configuration manager.
#include <gtest/gtest.h>

#include <string>

#include "core/hub-rpc2.h"
#include "support/devsim.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;

std::string const kPrefix = "configuration.wlc.ap_profiles.";

class ap_profiles_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.ready()) << device.output();
        syslog_flags_set(93, 8, true);
    }
    json call(std::string const& op, json args, std::string const& mode = "CA") {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", mode}, {"sid", 7}};
        args["breadcrumbs"] = "AP profiles";
        json req = {{"method", kPrefix + op}, {"args", args}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }

    temp_root root;
    devsim_process device;
};

TEST_F(ap_profiles_e2e, create_copy_and_read) {
    json const ok = {{"data", {{"message", "ok"}, {"status", 200}}}};
    EXPECT_EQ(call("get_all", json::object()), (json{{"data", json::array()}}));
    EXPECT_EQ(call("create", {{"id", "p1"}}, "RU"),
              (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    ASSERT_EQ(call("create", {{"id", "p1"}}), ok);
    EXPECT_EQ(call("create", {{"id", "p1"}}),
              (json{{"error", {{"message", "profile already created"}, {"status", 400}}}}));

    json p1 = call("get_one", {{"id", "p1"}})["data"];
    EXPECT_EQ(p1["id"], "p1");
    EXPECT_EQ(p1["common_settings"], (json{{"description", ""},
                                           {"password", ""},
                                           {"password_input_mode", "ascii-text encrypted"},
                                           {"neighbour_scan", false}}));
    EXPECT_EQ(p1["syslog"], (json{{"syslog_disable", false},
                                  {"syslog_mode", "File"},
                                  {"syslog_size", 100},
                                  {"syslog_port", 514},
                                  {"syslog_server", ""}}));

    json copied = call("copy", {{"id", "p1"}, {"new_id", "p2"}});
    ASSERT_EQ(copied["data"].size(), 2u) << copied.dump();
    EXPECT_EQ(copied["data"][1]["id"], "p2");
    EXPECT_EQ(call("copy", {{"id", "p9"}, {"new_id", "p3"}}),
              (json{{"error", {{"message", "profile being copied does not exist"}, {"status", 400}}}}));
    EXPECT_EQ(call("max_count", json::object()), (json{{"data", {{"max_count", 100}}}}));
    // The candidate is not the running configuration.
    EXPECT_EQ(call("get_all", json::object(), "RU"), (json{{"data", json::array()}}));
}

}  // namespace
