// An access point's SSID override through the web-server harness after a
// login, on the demo controller as scripts/run.sh starts it.
#include <gtest/gtest.h>

#include <string>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using json = nlohmann::json;

// Drives one session through a login, edit mode, a create and a listing; every reply must have
// status 200 before the next step builds on it.
TEST(ssid_overrides_webd, created_and_listed) {
    testing_support::temp_root root;
    testing_support::devsim_process device(std::string(WLC_TEST_DATA_DIR) + "/../../devsim/scenarios/demo.json");
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    auto edit = web.post(json{{"method", "configuration.edit_mode.enable"}, {"args", json::object()}});
    ASSERT_EQ(edit.status, 200) << edit.body;

    std::string const prefix = "configuration.wlc.ap_personal_settings.ssid_override.";
    // get_all takes this object as it stands, while create gets a copy extended with id and
    // enable.
    json const ap = {{"mac", "e0:d9:e3:10:00:01"}};
    json args = ap;
    args["id"] = "guest";
    args["enable"] = "true";
    auto created = web.post(json{{"method", prefix + "create"}, {"args", args}});
    ASSERT_EQ(created.status, 200);
    // The flag is sent as text and must come back as text; a JSON boolean would not compare equal.
    EXPECT_EQ(created.json()["data"]["enable"], "true") << created.body;

    auto all = web.post(json{{"method", prefix + "get_all"}, {"args", ap}});
    ASSERT_EQ(all.status, 200);
    json const list = all.json()["data"];
    // Asserted before list[0] is read, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(list.size(), 1u) << all.body;
    EXPECT_EQ(list[0]["id"], "guest");
    EXPECT_EQ(list[0]["bands"], json::array());
}

}  // namespace
