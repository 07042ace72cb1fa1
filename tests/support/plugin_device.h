// The plug-in in this process against the simulated device in a private
// device root: the fixture of the end-to-end tests that call methods.
//
//     class firmware : public testing_support::plugin_device {
//     protected:
//         firmware() { breadcrumbs = "firmware"; }
//     };
//     TEST_F(firmware, ...) {
//         EXPECT_EQ(call("administration.firmware.get_all")["data"], ...);
//         call_as(in_mode("RU"), "configuration.is_changed");
//         call_as({"bob", "192.0.2.1", "CA", 9}, "configuration.commit");
//     }
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace testing_support {

// The user a request is made for: args.user as the web server fills it.
struct caller {
    std::string name = "admin";
    std::string hostname = "10.0.0.5";
    std::string edit_mode = "CA";
    nlohmann::json sid = 4;  // a JSON value, so that tests can send ids of any type

    nlohmann::json to_json() const;
};

// The user of the configuration tests.
inline caller const kAlice{"alice", "198.51.100.7", "CA", 7};

class plugin_device : public ::testing::Test {
protected:
    // The device with `scenario` (a scenario file) when one is given.
    explicit plugin_device(std::string scenario = std::string()) : device(std::move(scenario)) {}
    void SetUp() override;

    // Serves {"method", "args"} through the plug-in's entry point and returns
    // the reply; last_result is the entry point's result. args.user becomes `as`
    // when it is set, and args.breadcrumbs `breadcrumbs` when it is not empty;
    // otherwise args are sent as given.
    nlohmann::json call(std::string const& method, nlohmann::json args = nlohmann::json::object());
    // The same for another user.
    nlohmann::json call_as(caller const& who, std::string const& method,
                           nlohmann::json args = nlohmann::json::object());

    // The caller `as` with another edit mode.
    caller in_mode(std::string const& edit_mode) const;

    // A control request of the device that must succeed (no "error" in its reply).
    nlohmann::json control(nlohmann::json const& request);

    // Seeds `datastore` ("both", "CA" or "RU") of the configuration manager
    // with `lines` (a refused seed fails the test) and clears its record of
    // received texts.
    void seed(std::vector<std::string> const& lines, std::string const& datastore = "both");
    // The configuration text of `datastore`.
    std::string dump(std::string const& datastore = "CA");
    // The texts the configuration manager received since its record was
    // cleared, in order, and the clearing of that record.
    std::vector<std::string> received();
    void clear_received();

    // The texts the configuration manager received since the last call (or
    // since the test began), in order.
    std::vector<std::string> configuration_texts();

    // The number of local-log lines (audit lines always go there) holding text.
    static size_t logged(std::string const& text);

    // The transactions the configuration manager received since the last
    // call, each as its commands (the "@A|CA|" head taken off); the device's
    // record of received texts is cleared.
    std::vector<std::vector<std::string>> transactions();

    std::optional<caller> as = caller{};
    std::string breadcrumbs;
    bool last_result = false;

    temp_root root;
    devsim_process device;

private:
    nlohmann::json serve(std::optional<caller> const& who, std::string const& method, nlohmann::json args);
};

}  // namespace testing_support
