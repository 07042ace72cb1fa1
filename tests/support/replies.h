// Reply shapes the tests compare whole replies with.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace testing_support {

// The generic success: {"data": {"message": "ok", "status": 200}}.
inline nlohmann::json const kOk = {{"data", {{"message", "ok"}, {"status", 200}}}};

// {"error": {"message": message, "status": 400}}.
inline nlohmann::json error_400(std::string const& message) {
    return {{"error", {{"message", message}, {"status", 400}}}};
}

}  // namespace testing_support
