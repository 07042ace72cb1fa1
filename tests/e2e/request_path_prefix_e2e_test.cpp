// A request's own text bound for a path slot (an id, a key, the edit mode)
// never keeps a marker prefix ("@UPRE|", "@JSON|", "@NOENDGC|"): the device
// takes such a prefix off and reads the rest as the path, so "@UPRE|bridge 2"
// would name bridge 2. Each road refuses it as it refuses any other text that
// cannot stand in a command, and sends nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/plugin_device.h"
#include "support/replies.h"

namespace {

using json = nlohmann::json;

std::vector<std::string> const kPrefixes = {"@UPRE|", "@JSON|", "@NOENDGC|"};

class request_path_prefix_e2e : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        seed({"bridges|#|OBJ_CREATE|bridge 2", "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
              "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2", "wlc|locations|#|OBJ_CREATE|Office",
              "wlc|locations|Office|#|ATTR_SET|timezone|-2"});
    }
};

TEST_F(request_path_prefix_e2e, a_leading_marker_prefix_is_refused_and_nothing_is_sent) {
    struct row {
        std::string method;
        json args;
        std::string member;     // the member given the prefix; "user.edit_mode" for the edit mode
        std::string not_found;  // the family's "not found" when its lookup answers first, else
                                // a 400 validation error named after the member
    };
    std::vector<row> const rows = {
        {"configuration.bridges.vrrp.delete_by_ids_list", {{"id", "bridge 2"}, {"ids", {"7"}}}, "id", ""},
        {"configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8"}}, "vrrp_id", ""},
        {"configuration.bridges.vrrp.common.get_one", {{"id", "bridge 2"}}, "id", ""},
        {"configuration.bridges.dhcp.get_one", {{"id", "bridge 2"}}, "id", "dhcp not found"},
        {"configuration.bridges.vrrp.common.set_one", {{"id", "bridge 2"}, {"vrrp_forward_disable", true}}, "id", ""},
        {"monitoring.wlc.skyloom.rrm_optimization_report", {{"ap_location", "Office"}}, "ap_location", ""},
        {"configuration.acl.get_all", json::object(), "user.edit_mode", ""},
        {"configuration.bridges.get_one", {{"id", "bridge 2"}}, "user.edit_mode", ""},
        {"configuration.network.vlans.get", json::object(), "user.edit_mode", ""},
    };
    for (auto const& r : rows) {
        for (auto const& prefix : kPrefixes) {
            SCOPED_TRACE(r.method + " " + r.member + " " + prefix);
            json args = r.args;
            bool const mode = r.member == "user.edit_mode";
            if (!mode) args[r.member] = prefix + args[r.member].get<std::string>();
            clear_received();
            json const resp = mode ? call_as(in_mode(prefix + "CA"), r.method, args) : call(r.method, args);
            // A lookup may read the lists it searches; the text itself goes nowhere.
            std::string const given = mode ? prefix + "CA" : args[r.member].get<std::string>();
            for (auto const& text : received()) EXPECT_EQ(text.find(given), std::string::npos) << text;
            if (!r.not_found.empty()) {
                EXPECT_EQ(resp, testing_support::error_400(r.not_found));
                continue;
            }
            ASSERT_TRUE(resp.contains("error") && resp["error"].contains("errors")) << resp.dump();
            EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
            ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
            EXPECT_EQ(resp["error"]["errors"][0]["name"], r.member) << resp.dump();
        }
    }
}

}  // namespace
