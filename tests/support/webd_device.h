// The simulated device in a private device root with wlc-webd serving the
// plug-in in front of it: the fixture of the tests through the harness.
//
//     class clients_webd : public testing_support::webd_device {
//     protected:
//         clients_webd() : webd_device(testing_support::demo_scenario()) {}
//     };
//     TEST_F(clients_webd, ...) {
//         ASSERT_NO_FATAL_FAILURE(log_in());
//         auto r = web->post(...);
//     }
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace testing_support {

// The scenario of the demo controller, the device as scripts/run.sh starts it.
std::string demo_scenario();

class webd_device : public ::testing::Test {
protected:
    // The device with `scenario` (a scenario file) when one is given.
    explicit webd_device(std::string scenario = std::string()) : device(std::move(scenario)) {}

    // Seeds both datastores of the configuration manager with `lines`.
    void seed(std::vector<std::string> const& lines);
    // Starts wlc-webd once the device is ready.
    void start_web();
    // Starts wlc-webd and logs in as admin; with `edit_mode`, then enables
    // the edit mode.
    void log_in(bool edit_mode = false);

    temp_root root;
    devsim_process device;
    std::optional<webd_process> web;
};

}  // namespace testing_support
