// The fixture of the hub tests that play the configuration manager: a
// scripted hub that answers each request by its text from a table, accounting
// records taken, and requests made for one user through the plug-in's entry
// point.
//
//     class widgets_hub : public testing_support::keyed_hub {
//     protected:
//         widgets_hub() { prefix = "configuration.wlc.widgets."; }
//     };
//     TEST_F(widgets_hub, ...) {
//         answer(kRead, repeat_record(widget("w1"), 2));
//         refuse("CA|wlc|widgets|#|OBJ_DELETE|w1", "in use");
//         EXPECT_EQ(call("delete", {{"ids", {"w1"}}}), ...);
//         EXPECT_EQ(sent(), (texts{kRead, ...}));
//     }
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/hub_test.h"
#include "support/scripted_hub.h"

namespace testing_support {

using texts = std::vector<std::string>;

// A reply of status 0 with `payload`.
inline hub_reply ok_reply(std::string payload = std::string()) { return hub_reply{0, std::move(payload), -1, false}; }

// args.user of the requests the hub tests make.
nlohmann::json hub_test_user(std::string const& edit_mode = "CA");

class keyed_hub : public hub_test {
protected:
    // Accounting records (target 49) are taken while `accounting` is set;
    // every other request is dropped when its text was given to drop(),
    // refused when given to refuse(), answered by the fixture's `rule` when
    // that gives an answer, then from the table of answer(), and otherwise by
    // `otherwise` (an empty payload unless a fixture sets it).
    keyed_hub();
    ~keyed_hub() override { hub_.stop(); }

    void answer(std::string const& text, std::string payload, uint8_t status = 0) {
        answer(text, hub_reply{status, std::move(payload), -1, false});
    }
    void answer(std::string const& text, hub_reply reply);
    void drop(std::string const& text);
    void clear_drops();
    // Refused with status 1 and `reason` as the payload's text.
    void refuse(std::string const& text, std::string const& reason);

    // A fixture's own answers, asked with the fixture's lock held (it may
    // change `answers_`); std::nullopt leaves the request to the table.
    std::function<std::optional<hub_reply>(std::string const& text)> rule;
    std::function<hub_reply(std::string const& text)> otherwise;
    bool accounting = true;

    // {"method": prefix + method, "args": args with args.user for
    // `edit_mode` and args.breadcrumbs when `breadcrumbs` is not empty}.
    nlohmann::json request(std::string const& method, nlohmann::json args, std::string const& edit_mode = "CA") const;
    // Serves request(...) through the plug-in's entry point; the reply.
    nlohmann::json call(std::string const& method, nlohmann::json args = nlohmann::json::object(),
                        std::string const& edit_mode = "CA");

    // Calls a request handler directly, as the dispatcher does (holding the
    // hub socket's lock), with args.user in edit mode "CA"; the reply.
    nlohmann::json call(bool (*handler)(nlohmann::json const&, nlohmann::json&), nlohmann::json args);

    // The texts of the requests to `target` received from the `first`-th
    // request on, in order.
    texts sent(uint8_t target = 3, size_t first = 0) const;

    std::string prefix;
    std::string breadcrumbs;

    std::mutex mutex_;
    std::map<std::string, hub_reply> answers_;

private:
    std::set<std::string> dropped_;
    std::map<std::string, std::string> refused_;
};

}  // namespace testing_support
