// "system.reload" through the dispatcher: the critical reboot line and its
// accounting record are written before the handler runs.
#include <gtest/gtest.h>

#include <string>

#include "core/hub-rpc2.h"
#include "core/reply.h"
#include "support/devsim.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;

// Matches only at the start of a line, because rfind with position 0 looks nowhere else. The
// severity digit that leads a prefix such as "2 user" is therefore compared too, and an empty list
// gives false.
bool has_line(std::vector<std::string> const& lines, std::string const& prefix) {
    for (auto const& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(reboot_notice, critical_line_and_accounting_record_before_the_handler) {
    struct reboot_case {
        char const* name;
        bool gate_open;
        json args;
        // Expected values are JSON texts, so admin keeps its quotes and a missing user or page
        // reads null.
        std::string user, address, page;
    };
    json const args = {{"user", {{"name", "admin"}, {"hostname", "127.0.0.1"}}}, {"breadcrumbs", {"a", "b"}}};
    reboot_case const cases[] = {
        {"syslog gate open", true, args, "\"admin\"", "\"127.0.0.1\"", "[\"a\",\"b\"]"},
        {"syslog gate closed", false, args, "\"admin\"", "\"127.0.0.1\"", "[\"a\",\"b\"]"},
        {"no user and no page", true, json::object(), "null", "null", "null"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Root and device are rebuilt for each case, so the accounting records start from none and
        // the count of 1 below holds every time. The device is destroyed before its root.
        temp_root root;
        devsim_process device;
        ASSERT_TRUE(device.ready());
        syslog_flags_set(93, 2, c.gate_open);

        size_t records_in_handler = 0;
        method_table table;
        // Counting inside the handler is what proves the order; after the dispatch returns, an
        // early and a late record would look alike.
        table["system.reload"] = [&](json const&, json& resp) {
            records_in_handler = device.control({{"cmd", "accounting"}})["records"].size();
            return rpc_generic_success(resp);
        };
        json request = {{"method", "system.reload"}, {"args", c.args}};
        json reply;
        EXPECT_TRUE(hubrpc2_dispatch(&request, &reply, table));
        EXPECT_EQ(records_in_handler, 1u);

        std::string text =
            "user '" + c.user + "' with IP '" + c.address + "' on page '" + c.page + "' initiated system reboot";
        EXPECT_TRUE(has_line(testing_support::local_log_lines(), "2 " + text + " [")) << text;
        auto syslog = testing_support::syslog_lines();
        EXPECT_EQ(has_line(syslog, "7 %WEB-D-CRIT: " + text), c.gate_open);
        // The check above would also pass on a differently worded critical line, so a closed gate
        // is tested again with the bare prefix.
        if (!c.gate_open) {
            EXPECT_FALSE(has_line(syslog, "7 %WEB-D-CRIT: "));
        }

        json records = device.control({{"cmd", "accounting"}})["records"];
        ASSERT_GE(records.size(), 1u);
        EXPECT_EQ(records[0]["user"], c.user);
        EXPECT_EQ(records[0]["address"], c.address);
        EXPECT_EQ(records[0]["service"], "web");
        EXPECT_EQ(records[0]["action"], "initiated system reboot on page " + c.page);
    }
}

}  // namespace
