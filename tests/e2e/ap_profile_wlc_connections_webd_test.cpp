// The controller addresses of an AP profile through the web-server harness
// after a login, on the demo controller as scripts/run.sh starts it.
#include <gtest/gtest.h>

#include <string>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using json = nlohmann::json;

TEST(wlc_connections_webd, demo_profile_addresses) {
    testing_support::temp_root root;
    testing_support::devsim_process device(std::string(WLC_TEST_DATA_DIR) + "/../../devsim/scenarios/demo.json");
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;

    auto all = web.post(json{{"method", "configuration.wlc.ap_profiles.wlc_connections.get_all"},
                             {"args", {{"profile_id", "branch"}}}});
    ASSERT_EQ(all.status, 200) << all.body;
    json const expected = {
        {{"id", "192.0.2.1"}, {"priority", 1}, {"port", 5246}, {"mode_tunnel", false}, {"description", ""}},
        {{"id", "192.0.2.2"}, {"priority", 2}, {"port", 0}, {"mode_tunnel", true}, {"description", ""}},
    };
    EXPECT_EQ(all.json()["data"], expected) << all.body;
}

}  // namespace
