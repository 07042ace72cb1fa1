// The demo controller's per-AP settings through the web-server harness after
// a login, the device started as scripts/run.sh starts it.
#include <gtest/gtest.h>

#include <string>

#include "support/webd_device.h"

namespace {

// Logs in to the demo controller's web server and posts three read requests for the per-AP
// settings, checking the HTTP status before the JSON under "data". The fixture only picks the demo
// scenario, and the login comes first because the requests go through the session held in web. The
// three replies are read-only views of the same demo data: the full list, one access point by MAC
// address, and the suggested MAC addresses.
class ap_settings_webd : public testing_support::webd_device {
protected:
    ap_settings_webd() : webd_device(testing_support::demo_scenario()) {}
};

using json = nlohmann::json;

TEST_F(ap_settings_webd, the_demo_settings_and_suggestions) {
    ASSERT_NO_FATAL_FAILURE(log_in());

    auto all = web->post(json{{"method", "configuration.wlc.ap_personal_settings.get_all"}, {"args", json::object()}});
    ASSERT_EQ(all.status, 200);
    json const list = all.json()["data"];
    // The size must be asserted before the indexing below, because reading past the end of a const
    // json array is undefined behaviour rather than a failed check.
    ASSERT_EQ(list.size(), 3u) << all.body;
    EXPECT_EQ(list[0]["mac"], "e0:d9:e3:10:00:01");
    EXPECT_EQ(list[0]["location"], "headquarters");
    EXPECT_EQ(list[0]["override_2g"]["channel_mode"], "static");
    EXPECT_EQ(list[2]["board_type"], "wap-tri");

    auto one = web->post(
        json{{"method", "configuration.wlc.ap_personal_settings.get_one"}, {"args", {{"mac", "e0:d9:e3:10:00:02"}}}});
    ASSERT_EQ(one.status, 200);
    json const ap = one.json()["data"];
    EXPECT_EQ(ap["override_5g"]["limit_channels"], (json{36, 40})) << one.body;
    EXPECT_EQ(ap["override_5g"]["basic_rates"], (json{60, 120}));
    EXPECT_EQ(ap["override_5g"]["channel_mode"], "auto");
    // The flag travels as the text "true"; a JSON boolean would not compare equal to it.
    EXPECT_EQ(ap["override_5g"]["enable"], "true");

    auto macs =
        web->post(json{{"method", "configuration.wlc.ap_personal_settings.get_macs"}, {"args", json::object()}});
    ASSERT_EQ(macs.status, 200);
    EXPECT_EQ(macs.json()["data"], (json{"e0:d9:e3:10:00:04", "e0:d9:e3:10:00:05", "e0:d9:e3:10:00:06"})) << macs.body;
}

}  // namespace
