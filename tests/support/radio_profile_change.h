// A radio-profile change that the checks of every band accept as it stands:
// tests change one member of it to show one rule.
#pragma once

#include <string>

#include "core/json.h"

namespace testing_support {

inline json radio_profile_change(std::string const& band) {
    json a = {{"tx_power", "high"},
              {"tx_power_min", "low"},
              {"tx_power_max", "maximal"},
              {"dhcp_opt_action", "keep"},
              {"bandwidth", "20"},
              {"country_code", "RU"},
              {"limit_channels", json::array()},
              {"supported_rates", json::array()},
              {"basic_rates", json::array()}};
    a["work_mode"] = band == "5g" ? "anacax" : band == "6g" ? "ax" : "bgn";
    if (band == "5g") a["dfs"] = "auto";
    return a;
}

}  // namespace testing_support
