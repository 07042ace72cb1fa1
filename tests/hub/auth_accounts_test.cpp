// Account look-up of the session-manager client: a user without a local
// account stands in as "remote"; without either nothing is asked.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/hub-rpc2.h"
#include "device_root.h"
#include "support/temp_root.h"

namespace {

using testing_support::temp_root;

// The scratch passwd lists admin alone, so the look-up of ghost fails and so does the one of
// remote after it. The caller sees just the general failure text; the reason is found in the log.
TEST(auth_accounts, without_own_or_remote_account_nothing_is_sent) {
    temp_root root;
    device::make_dirs(root.path("/etc"));
    std::ofstream(root.path("/etc/passwd")) << "admin:x:1000:1000::/:/bin/false\n";
    // The temporary stream creates an empty file and closes it at once, so a session record
    // written by the login would show up as content in the check at the end.
    std::ofstream(root.path("/var/run/utmp"));

    json request{{"method", "auth.login"}, {"args", {{"username", "ghost"}, {"pid", 1}, {"session_id", 1}}}};
    json reply;
    EXPECT_FALSE(hubrpc2_rpc_query(&request, &reply));
    EXPECT_EQ(reply["error"]["message"], "executing failed");

    // The warning for the user; the error for "remote" with its debug line; then the caller's error.
    std::vector<std::string> pwd_lines;
    bool get_pwnam = false;
    for (auto const& l : testing_support::local_log_lines()) {
        // Keeps the first character of a matching line, its level, so the comparison below fixes
        // the levels and the order of these lines but not their wording.
        if (l.find("pwd is NULL") != std::string::npos) pwd_lines.push_back(l.substr(0, 1));
        get_pwnam = get_pwnam || l.find("error get pwnam") != std::string::npos;
    }
    EXPECT_EQ(pwd_lines, (std::vector<std::string>{"3", "4", "1"}));
    EXPECT_TRUE(get_pwnam);
    EXPECT_TRUE(testing_support::read_file(root.path("/var/run/utmp")).empty());
    EXPECT_FALSE(std::ifstream(root.path("/var/sockets/nipc_mgr.sock")).good());
}

// Here admin has an entry in passwd, so the login gets past the account look-up and fails at the
// session manager call instead.
TEST(auth_accounts, session_manager_not_running) {
    temp_root root;
    device::make_dirs(root.path("/etc"));
    std::ofstream(root.path("/etc/passwd")) << "admin:x:1000:1000::/:/bin/false\n";
    std::ofstream(root.path("/var/run/utmp"));

    struct row {
        json request;
        // The reply is the same for all the requests, so this log text is what tells which session
        // manager call failed.
        char const* failure;
    } const rows[] = {
        {{{"method", "auth.login"}, {"args", {{"username", "admin"}, {"pid", 1}, {"session_id", 1}}}},
         "session_mgr_init_session() failed"},
        {{{"method", "auth.logout"}, {"args", {{"sid", 1}, {"session_id", 1}}}},
         "session_mgr_destroy_session_cmd() failed"},
        {{{"method", "auth.get_sessions"}, {"args", json::object()}}, "session_mgr_get_sessions() failed"},
        {{{"method", "auth.session.timer.update"}, {"args", {{"username", "admin"}, {"pid", 1}, {"session_id", 1}}}},
         "session_mgr_timers_cmd() failed"},
        {{{"method", "configuration.edit_mode.enable"}, {"args", {{"sid", 1}}}}, "session_mgr_config_cmd() failed"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.request.dump());
        json reply;
        EXPECT_FALSE(hubrpc2_rpc_query(&r.request, &reply));
        EXPECT_EQ(reply["error"]["message"], "executing failed");
        // rfind with position 0 matches at the start alone: the line must open with level 4 and
        // may hold the failure text anywhere after that.
        bool logged = false;
        for (auto const& l : testing_support::local_log_lines())
            logged = logged || (l.rfind("4 ", 0) == 0 && l.find(r.failure) != std::string::npos);
        EXPECT_TRUE(logged);
    }
    // Neither the refused login nor the refused logout left a record.
    EXPECT_TRUE(testing_support::read_file(root.path("/var/run/utmp")).empty());
}

}  // namespace
