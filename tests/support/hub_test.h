// The fixture of the hub tests: a private device root, the scripted hub in
// it, and requests served through the plug-in's entry point.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scripted_hub.h"
#include "support/temp_root.h"

namespace testing_support {

class hub_test : public ::testing::Test {
protected:
    ~hub_test() override { hub_.stop(); }

    // Serves `request`; the reply, with `result` the entry point's result.
    nlohmann::json serve(nlohmann::json const& request);
    // Serves {"method": method, "args": args}.
    nlohmann::json call(std::string const& method, nlohmann::json args) {
        return serve({{"method", method}, {"args", std::move(args)}});
    }

    // The texts of the requests the hub received for `targets` (for every
    // target when none is named), in order.
    std::vector<std::string> texts_to(std::initializer_list<uint8_t> targets = {}) const;
    // How many requests with `text` the hub received.
    size_t received(std::string const& text) const;
    // The text of the last request the hub received ("" when none came).
    std::string last_text() const;

    temp_root root_;
    scripted_hub hub_;
    bool result = false;
};

}  // namespace testing_support
