// The audit lines of the commit cycle end to end: the plug-in's lifecycle
// methods against the simulated device, which keeps the syslog and local log
// files and the accounting records it received.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

texts with_prefix(texts const& lines, std::string const& prefix) {
    texts out;
    for (auto const& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

// The local audit lines without their " [file:line:function]" tail.
texts local_audit_texts() {
    texts out;
    for (auto const& l : with_prefix(testing_support::local_log_lines(), "2 "))
        out.push_back(l.substr(0, l.find(" [")));
    return out;
}

class audit_lifecycle : public testing_support::plugin_device {
protected:
    audit_lifecycle() {
        as = testing_support::caller{"alice", "198.51.100.7", "CA", 77};
        breadcrumbs = "Configuration";
    }
    void change_candidate(std::string const& id) {
        json resp;
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        ASSERT_TRUE(apply_command("CA|devsim-test|samples|#|OBJ_CREATE|" + id, resp)) << resp.dump();
    }
    json records() { return device.control({{"cmd", "accounting"}})["records"]; }
    void commit_and_confirm(bool gate_open);
};

std::string const kWho = "user 'alice' with IP '198.51.100.7' on page 'Configuration' ";

// Commit and confirm are critical lines: in syslog at level 7 only while gate
// 2 is open, in the local log at level 2 always, one accounting record each.
void audit_lifecycle::commit_and_confirm(bool gate_open) {
    syslog_flags_set(93, 2, gate_open);
    syslog_flags_set(93, 8, true);
    change_candidate("alpha");
    ASSERT_EQ(call("configuration.commit"), testing_support::kOk);
    ASSERT_EQ(call("configuration.confirm"), testing_support::kOk);

    texts lines = {kWho + "commited changes to configuration", kWho + "confirmed changes to configuration"};
    auto syslog = testing_support::syslog_lines();
    EXPECT_EQ(with_prefix(syslog, "7 %WEB-D-CRIT: "), gate_open ? lines : texts{});
    // Critical lines never go out as command lines, whatever gate 8 says.
    EXPECT_TRUE(with_prefix(syslog, "6 %WEB-I-CMD: ").empty());
    EXPECT_EQ(local_audit_texts(), lines);

    json recs = records();
    ASSERT_EQ(recs.size(), 2u) << recs.dump();
    char const* actions[] = {"commited changes to configuration from page Configuration",
                             "confirmed changes to configuration from page Configuration"};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(recs[i]["user"], "alice");
        EXPECT_EQ(recs[i]["address"], "198.51.100.7");
        EXPECT_EQ(recs[i]["service"], "web");
        EXPECT_EQ(recs[i]["action"], actions[i]);
    }
}

TEST_F(audit_lifecycle, commit_and_confirm_with_gate_2_open) { commit_and_confirm(true); }
TEST_F(audit_lifecycle, commit_and_confirm_with_gate_2_closed) { commit_and_confirm(false); }

TEST_F(audit_lifecycle, restore_and_rollback_are_command_lines_and_a_refusal_writes_nothing) {
    syslog_flags_set(93, 8, true);
    syslog_flags_set(93, 2, true);
    // No restore point yet: the device refuses, and nothing is audited.
    json resp = call("configuration.restore");
    EXPECT_FALSE(last_result);
    EXPECT_TRUE(resp.contains("error")) << resp.dump();
    EXPECT_TRUE(local_audit_texts().empty());
    EXPECT_EQ(records().size(), 0u);

    change_candidate("beta");
    ASSERT_EQ(call("configuration.commit"), testing_support::kOk);
    ASSERT_EQ(call("configuration.restore"), testing_support::kOk);
    change_candidate("gamma");
    ASSERT_EQ(call("configuration.rollback"), testing_support::kOk);
    auto syslog = testing_support::syslog_lines();
    EXPECT_EQ(with_prefix(syslog, "6 %WEB-I-CMD: "),
              (texts{kWho + "restored changes in configuration", kWho + "rolled back changes in configuration"}));
    json recs = records();
    ASSERT_EQ(recs.size(), 3u) << recs.dump();
    EXPECT_EQ(recs[1]["action"], "restored changes in configuration from page Configuration");
    EXPECT_EQ(recs[2]["action"], "rolled back changes in configuration from page Configuration");
}

}  // namespace
