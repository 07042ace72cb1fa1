/*
 * Brings up the web tests' layers in order: device, web server, login. A failed ASSERT leaves only
 * the function it stands in, so log_in wraps start_web to avoid logging in to a server that did
 * not start.
 */
#include "support/webd_device.h"

namespace testing_support {

using json = nlohmann::json;

std::string demo_scenario() { return std::string(WLC_TEST_DATA_DIR) + "/../../devsim/scenarios/demo.json"; }

void webd_device::seed(std::vector<std::string> const& lines) {
    ASSERT_TRUE(device.ready());
    json seeded = device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    ASSERT_FALSE(seeded.contains("error")) << seeded.dump();
}

void webd_device::start_web() {
    ASSERT_TRUE(device.ready());
    web.emplace();
    ASSERT_TRUE(web->ready()) << web->output();
}

void webd_device::log_in(bool edit_mode) {
    ASSERT_NO_FATAL_FAILURE(start_web());
    log_in_admin(*web, edit_mode);
}

}  // namespace testing_support
