// Logins, sessions, edit mode and password change: the plug-in in this
// process against the simulated device's session manager and accounts.
#include <gtest/gtest.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "device_root.h"
#include "lh.h"
#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

// One record of the login-record file, read at hand-written offsets.
struct login_record {
    int type = 0;
    // id holds its four raw bytes, zeros included. The other texts end at their first NUL.
    std::string line, id, user, host;
};

// Cuts the file into records of the platform's size and reads each field by its offset. The
// offsets follow from the widths: line starts at 8 and takes 32 bytes, so id is at 40, user at 40
// + 4 = 44 and host at 44 + 32 = 76. Only the record size is taken from struct utmp.
std::vector<login_record> read_login_records() {
    std::string file = testing_support::read_file(device::device_path("/var/run/utmp"));
    size_t const size = sizeof(struct utmp);
    std::vector<login_record> out;
    auto text = [&](size_t at, size_t width) {
        std::string f = file.substr(at, width);
        // A text that fills its field has no closing NUL. find() then gives npos and the full
        // width is kept.
        return f.substr(0, f.find('\0'));
    };
    // The bound drops an incomplete record at the end of the file, and it keeps the offsets below
    // inside the text, since substr() throws on a start past the end.
    for (size_t at = 0; at + size <= file.size(); at += size) {
        login_record r;
        // The type is two bytes with the low one first: 7 and 0 give 7. The casts keep a byte of
        // 0x80 or more from turning negative before the two are joined.
        r.type = static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
        r.line = text(at + 8, 32);
        r.id = file.substr(at + 40, 4);
        r.user = text(at + 44, 32);
        r.host = text(at + 76, 256);
        out.push_back(r);
    }
    return out;
}

// Compares the whole line, so "web12" does not find "web123". The record is returned as a copy,
// which lets callers pass the result of read_login_records() directly.
std::optional<login_record> record_of(std::vector<login_record> const& records, std::string const& line) {
    for (auto const& r : records)
        if (r.line == line) return r;
    return std::nullopt;
}

// Two accounts are at hand: admin, and bob whom SetUp adds. Tests look at a call from three sides:
// its reply, the calls the session manager received, and the login records in the device's file.
// edit_mode and auth_password build on this fixture.
class sessions : public testing_support::plugin_device {
protected:
    sessions() { as.reset(); }  // requests carry their own args.user, or none
    void SetUp() override {
        plugin_device::SetUp();
        json r = device.control({{"cmd", "account_add"}, {"name", "bob"}, {"password", "bob-pass-1"}});
        ASSERT_EQ(r.value("ok", false), true) << r.dump();
    }

    // Logs in through the plug-in; the session id, or -1.
    int login(std::string const& user, int number, std::string const& host = "127.0.0.1") {
        // The number given here comes back as the terminal "web" plus the number, for example 12
        // as "web12". That is the line by which the tests look up the login record.
        json r = call("auth.login", {{"username", user}, {"pid", 4242}, {"session_id", number}, {"hostname", host}});
        // Session ids are positive in these tests, so -1 makes a refused login fail the usual
        // ASSERT_GT(..., 0).
        if (!r.contains("data")) return -1;
        return r["data"]["sid"].get<int>();
    }

    // What the session manager was asked so far. An empty list is how tests show that a bad
    // request stopped inside the plug-in.
    json session_calls() { return device.control({{"cmd", "manager_calls"}, {"manager", "session"}})["calls"]; }
    // Plants a failing answer for one operation of the session manager. It is used up by the next
    // such call: session_list_fault_gives_executing_failed gets a good answer on its second try.
    void fault(std::string const& op, json reply = json{{"rc", -1}}) {
        device.control({{"cmd", "manager_fault"}, {"manager", "session"}, {"op", op}, {"reply", reply}});
    }
    json frames() { return device.control({{"cmd", "frames"}})["frames"]; }
};

// The common answer when a manager fails. A password of a length that is not accepted gets it as
// well.
json const kSessionExecutingFailed = {{"message", "executing failed"}, {"status", 500}};

TEST_F(sessions, two_logins_give_two_sessions_with_their_records) {
    int a = login("admin", 1, "192.0.2.10");
    int b = login("bob", 2, "2001:db8::1");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);

    // The session manager got the account's credentials and the terminal.
    json calls = session_calls();
    // Counted before get_sessions is called, so the two logins alone account for these calls.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["op"], "init");
    EXPECT_EQ(calls[0]["terminal"], "web1");
    EXPECT_EQ(calls[0]["pid"], 4242);
    EXPECT_EQ(calls[0]["kind"], 15);
    EXPECT_EQ(calls[0]["mode"], 4);
    EXPECT_EQ(calls[1]["terminal"], "web2");
    EXPECT_NE(calls[0]["uid"], calls[1]["uid"]);

    json list = call("auth.get_sessions", json::object());
    ASSERT_TRUE(last_result);
    // The pid is the one each login passed in, and the sessions come in the order of their logins.
    EXPECT_EQ(list["data"], json::array({{{"username", "admin"}, {"sid", a}, {"pid", 4242}},
                                         {{"username", "bob"}, {"sid", b}, {"pid", 4242}}}));

    auto records = read_login_records();
    auto ra = record_of(records, "web1");
    auto rb = record_of(records, "web2");
    ASSERT_TRUE(ra);
    ASSERT_TRUE(rb);
    EXPECT_EQ(ra->type, USER_PROCESS);
    EXPECT_EQ(ra->user, "admin");
    EXPECT_EQ(ra->host, "192.0.2.10");
    EXPECT_EQ(rb->user, "bob");
    EXPECT_EQ(rb->host, "2001:db8::1");
    // The C library's getutid() finds user and dead records by this field, so two live sessions
    // with equal ids would look like one entry to it.
    EXPECT_NE(ra->id, rb->id);
}

TEST_F(sessions, login_answers_sid_and_the_accounts_permissions) {
    json r = call("auth.login", {{"username", "admin"}, {"pid", 1}, {"session_id", 3}});
    ASSERT_TRUE(last_result) << r.dump();
    // admin has 15 and bob 1. another_account_needs_the_highest_permission_level relies on this
    // difference.
    EXPECT_EQ(r["data"]["permissions"], 15);
    r = call("auth.login", {{"username", "bob"}, {"pid", 1}, {"session_id", 4}});
    EXPECT_EQ(r["data"]["permissions"], 1);
    // Without a hostname the record has no host.
    auto rec = record_of(read_login_records(), "web3");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->host, "");
}

TEST_F(sessions, session_numbers_sharing_a_prefix_keep_their_own_records) {
    ASSERT_GT(login("admin", 12), 0);
    ASSERT_GT(login("bob", 123), 0);
    auto records = read_login_records();
    // Two records, not one: matching a terminal by the start of its name would let one login
    // overwrite the other.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(record_of(records, "web12")->user, "admin");
    EXPECT_EQ(record_of(records, "web123")->user, "bob");
}

TEST_F(sessions, user_without_account_logs_in_as_remote) {
    // No account "ghost" exists. The login still succeeds, and the session is listed under the
    // name "remote", not under the name that was given.
    int sid = login("ghost", 8);
    ASSERT_GT(sid, 0);
    json list = call("auth.get_sessions", json::object());
    EXPECT_EQ(list["data"][0]["username"], "remote");
    int warnings = 0;
    for (auto const& l : testing_support::local_log_lines())
        if (l.find("pwd is NULL") != std::string::npos) ++warnings;
    // Exactly one line: the unknown account is noted once for the login and not again when the
    // sessions are listed.
    EXPECT_EQ(warnings, 1);
}

TEST_F(sessions, refused_login_leaves_no_live_record) {
    fault("init");
    json r = call("auth.login", {{"username", "admin"}, {"pid", 1}, {"session_id", 5}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"], kSessionExecutingFailed);
    // A dead record would be fine here, and so would no record at all. What must not remain is a
    // terminal that looks logged in without a session behind it.
    for (auto const& rec : read_login_records()) EXPECT_NE(rec.type, USER_PROCESS) << rec.line;
}

TEST_F(sessions, login_argument_errors_send_nothing) {
    struct row {
        json args;
        std::string message;
    } const rows[] = {
        {json::object(), "undefined field `args.username`"},
        {{{"username", "admin"}, {"session_id", 1}}, "undefined field `args.pid`"},
        {{{"username", "admin"}, {"pid", 1}}, "undefined field `args.session_id`"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        // The first row lacks all three fields and the error names username, so the reply reports
        // the first absent field and not a list of them.
        json reply = call("auth.login", r.args);
        EXPECT_FALSE(last_result);
        EXPECT_EQ(reply["error"], json({{"message", r.message}, {"status", 400}}));
    }
    json request{{"method", "auth.login"}};
    json reply;
    // Goes to the plug-in's entry point directly, because the request must have no "args" member
    // at all. The verdict is the return value here, not last_result.
    EXPECT_FALSE(hubrpc2_rpc_query(&request, &reply));
    EXPECT_EQ(reply["error"]["message"], "undefined field `args`");
    EXPECT_TRUE(session_calls().empty());
    EXPECT_TRUE(read_login_records().empty());
}

TEST_F(sessions, logout_closes_the_session_and_marks_the_record_dead) {
    int sid = login("admin", 6, "192.0.2.6");
    ASSERT_GT(sid, 0);
    // The two numbers do different jobs: sid names the session to close, session_id the terminal
    // whose record is marked.
    json r = call("auth.logout", {{"sid", sid}, {"session_id", 6}});
    ASSERT_TRUE(last_result) << r.dump();
    EXPECT_EQ(r["data"], json({{"sid", sid}}));
    auto rec = record_of(read_login_records(), "web6");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->type, DEAD_PROCESS);
    // The dead record stays in the file under its terminal, but the user name is wiped from it.
    EXPECT_EQ(rec->user, "");
    EXPECT_EQ(call("auth.get_sessions", json::object())["data"], json::array());

    // A second logout of the same session is refused and leaves the record as it is.
    ASSERT_GT(login("bob", 7), 0);
    // The closed sid is paired with bob's terminal on purpose. If the record were marked before
    // the session manager had agreed, bob's live "web7" would turn dead.
    r = call("auth.logout", {{"sid", sid}, {"session_id", 7}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"], kSessionExecutingFailed);
    EXPECT_EQ(record_of(read_login_records(), "web7")->type, USER_PROCESS);
}

TEST_F(sessions, logout_needs_both_numbers) {
    json r = call("auth.logout", {{"sid", 1}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"]["status"], 400);
    EXPECT_TRUE(session_calls().empty());
}

TEST_F(sessions, clear_utmp_writes_a_dead_record_without_a_session) {
    // Nobody has logged in on terminal 9, so the dead record is written from the number alone, and
    // the session manager is not asked.
    json r = call("auth.clear_utmp", {{"session_id", 9}});
    ASSERT_TRUE(last_result);
    EXPECT_EQ(r["data"], json({{"session_id", 9}}));
    auto rec = record_of(read_login_records(), "web9");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->type, DEAD_PROCESS);
    EXPECT_TRUE(session_calls().empty());
}

TEST_F(sessions, timer_update_of_known_and_unknown_sessions) {
    int const sid = login("admin", 1);
    ASSERT_GT(sid, 0);
    // Terminal and session id both belong to the same login here. The loop below breaks one of
    // them at a time.
    json r = call("auth.session.timer.update", {{"username", "admin"}, {"pid", 1}, {"session_id", 1}, {"sid", sid}});
    EXPECT_TRUE(last_result);
    EXPECT_EQ(r["data"], json({{"message", "ok"}}));

    // Another terminal, another session, or none named: not this session's timers.
    for (json const& args :
         {json{{"session_id", 99}, {"sid", sid}}, json{{"session_id", 1}, {"sid", sid + 1}}, json{{"session_id", 1}}}) {
        // The name and pid are filled in the same for all cases, so that the terminal or the
        // session id is the one thing that can cause the refusal.
        json full = args;
        full["username"] = "admin";
        full["pid"] = 1;
        r = call("auth.session.timer.update", full);
        EXPECT_FALSE(last_result) << args.dump();
        // This error has no status member, unlike the argument errors, so the comparison is with
        // the message alone.
        EXPECT_EQ(r["error"], json({{"message", "failed"}})) << args.dump();
    }

    // The count is taken here because the refreshes above did reach the session manager. The empty
    // name must add nothing to it.
    size_t sent = session_calls().size();
    r = call("auth.session.timer.update", {{"username", ""}, {"pid", 1}, {"session_id", 1}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"]["status"], 400);
    EXPECT_NE(r["error"]["message"].get<std::string>().find("not empty username string"), std::string::npos);
    EXPECT_EQ(session_calls().size(), sent);
}

// Two sessions on one terminal and account (a web server restarted and
// numbering its sessions afresh): each refresh keeps the session it names
// alive, and the other one expires.
TEST_F(sessions, timers_are_refreshed_by_session_id) {
    int const stale = login("admin", 1);
    int const fresh = login("admin", 1);
    ASSERT_GT(stale, 0);
    ASSERT_GT(fresh, stale);
    // Four rounds of 400 ms make 1.6 s against a timeout of 1 s. The refreshed session never idles
    // longer than about 0.4 s and lives, while the other idles past its limit. A refresh that went
    // by terminal or account would keep both alive.
    device.control({{"cmd", "session_idle_timeout"}, {"seconds", 1}});
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        call("auth.session.timer.update", {{"username", "admin"}, {"pid", 1}, {"session_id", 1}, {"sid", fresh}});
        EXPECT_TRUE(last_result) << i;
    }
    json r = call("auth.get_sessions", json::object());
    ASSERT_TRUE(last_result) << r.dump();
    ASSERT_EQ(r["data"].size(), 1u) << r.dump();
    EXPECT_EQ(r["data"][0]["sid"], fresh) << r.dump();
}

TEST_F(sessions, session_list_fault_gives_executing_failed) {
    fault("list");
    json r = call("auth.get_sessions", json::object());
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"], kSessionExecutingFailed);
    // The fault is spent, so the same call now answers, with an empty list because nobody has
    // logged in.
    EXPECT_EQ(call("auth.get_sessions", json::object())["data"], json::array());
}

class edit_mode : public sessions {};

TEST_F(edit_mode, one_session_holds_it_and_the_other_is_refused) {
    int a = login("admin", 1);
    int b = login("bob", 2);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    json r = call("configuration.edit_mode.enable", {{"sid", a}});
    ASSERT_TRUE(last_result) << r.dump();
    EXPECT_EQ(r["data"], json({{"status", "configuration edit mode enabled"}}));

    json locked_by = {{"sid", a}, {"name", "admin"}};
    r = call("configuration.edit_mode.is_available", {{"sid", b}});
    EXPECT_TRUE(last_result);
    // The call itself succeeds. That another session holds the lock is data here, whereas enable
    // reports the same holder as an error.
    EXPECT_EQ(r["data"], json({{"is_edit_mode_available", false}, {"locked_by", locked_by}}));

    r = call("configuration.edit_mode.enable", {{"sid", b}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"], json({{"status", 409},
                                {"message", "configuration has already been locked by another user"},
                                {"locked_by", locked_by}}));

    // B cannot give back what A holds: refused as enable is, A still holds it.
    r = call("configuration.edit_mode.disable", {{"sid", b}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r, json({{"error",
                        {{"status", 409},
                         {"message", "configuration has already been locked by another user"},
                         {"locked_by", locked_by}}}}));
    // Tried again after the refused disable: had that call released the lock of A, this enable
    // would go through.
    call("configuration.edit_mode.enable", {{"sid", b}});
    EXPECT_FALSE(last_result);

    r = call("configuration.edit_mode.is_available", {{"sid", a}});
    // To the holder itself edit mode counts as available, and no locked_by is given.
    EXPECT_EQ(r["data"], json({{"is_edit_mode_available", true}}));

    call("configuration.edit_mode.disable", {{"sid", a}});
    EXPECT_TRUE(last_result);
    r = call("configuration.edit_mode.enable", {{"sid", b}});
    EXPECT_TRUE(last_result) << r.dump();
}

TEST_F(edit_mode, logout_releases_the_lock) {
    int a = login("admin", 1);
    int b = login("bob", 2);
    call("configuration.edit_mode.enable", {{"sid", a}});
    ASSERT_TRUE(last_result);
    // The lock is not given back by hand. Closing the session has to release it, or the enable by
    // the other session below would be refused.
    call("auth.logout", {{"sid", a}, {"session_id", 1}});
    ASSERT_TRUE(last_result);
    json r = call("configuration.edit_mode.enable", {{"sid", b}});
    EXPECT_TRUE(last_result) << r.dump();
}

TEST_F(edit_mode, holder_name_of_31_characters_comes_through_whole) {
    std::string name(31, 'n');
    ASSERT_EQ(
        device.control({{"cmd", "account_add"}, {"name", name}, {"password", "long-name-pass"}}).value("ok", false),
        true);
    int a = login(name, 1);
    int b = login("bob", 2);
    call("configuration.edit_mode.enable", {{"sid", a}});
    ASSERT_TRUE(last_result);
    json r = call("configuration.edit_mode.is_available", {{"sid", b}});
    // The whole name is compared, so a holder's name cut by even one character on its way fails
    // here.
    EXPECT_EQ(r["data"]["locked_by"], json({{"sid", a}, {"name", name}}));
}

TEST_F(edit_mode, unknown_session_id) {
    json const invalid = {{"status", 400}, {"message", "invalid session id"}};
    for (char const* method : {"configuration.edit_mode.enable", "configuration.edit_mode.disable"}) {
        SCOPED_TRACE(method);
        json r = call(method, {{"sid", 9999}});
        EXPECT_FALSE(last_result);
        EXPECT_EQ(r["error"], invalid);
    }
    json r = call("configuration.edit_mode.is_available", {{"sid", 9999}});
    EXPECT_TRUE(last_result);
    // For an unknown session the question is answered and not refused: not available, and without
    // a locked_by because nobody holds the lock.
    EXPECT_EQ(r["data"], json({{"is_edit_mode_available", false}}));
}

TEST_F(edit_mode, bad_sid_argument_stops_before_asking) {
    for (char const* method : {"configuration.edit_mode.enable", "configuration.edit_mode.disable",
                               "configuration.edit_mode.is_available"}) {
        // Two bad forms: no sid at all, and a sid given as text. The text "1" is not turned into a
        // number.
        for (json args : {json::object(), json{{"sid", "1"}}}) {
            SCOPED_TRACE(std::string(method) + " " + args.dump());
            json r = call(method, args);
            EXPECT_FALSE(last_result);
            EXPECT_EQ(r["error"]["status"], 400);
            EXPECT_FALSE(r.contains("data"));
        }
    }
    // No login is made in this test, so the list can be expected to be entirely empty.
    EXPECT_TRUE(session_calls().empty());
}

TEST_F(edit_mode, manager_failure_gives_executing_failed) {
    int a = login("admin", 1);
    // Planted after the login, so that the session exists and enabling edit mode is the step that
    // fails.
    fault("config");
    json r = call("configuration.edit_mode.enable", {{"sid", a}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"], kSessionExecutingFailed);
}

class auth_password : public sessions {
protected:
    void SetUp() override {
        sessions::SetUp();
        admin = login("admin", 1);
        bob = login("bob", 2);
        ASSERT_GT(admin, 0);
        ASSERT_GT(bob, 0);
        // Drops what the two logins left behind, so that the frames a test sees come from its own
        // calls.
        device.control({{"cmd", "frames_clear"}});
    }

    // caller is the account that asks and login the account whose password is set. They differ
    // when admin resets bob's. The request comes in mode "RU", and the change is accepted all the
    // same although its command writes to "CA".
    json change(std::string const& caller, int sid, std::string const& login, std::string const& password) {
        return call("configuration.user.change_password",
                    {{"login", login},
                     {"password", password},
                     {"sid", sid},
                     {"user", {{"name", caller}, {"hostname", "192.0.2.1"}, {"edit_mode", "RU"}, {"sid", sid}}}});
    }

    // Texts of the query frames and codes of all frames sent to the configuration manager.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto const& f : frames())
            if (f["code"] == 0x1400) out.push_back(f["text"].get<std::string>());
        return out;
    }
    std::vector<int> codes() {
        std::vector<int> out;
        for (auto const& f : frames())
            if (f["target"] == 3) out.push_back(f["code"].get<int>());
        return out;
    }

    static std::string hex(std::string const& text) {
        // lh_str_to_hex() hands over an array that the caller must free. The unique_ptr does so
        // after the return value has been copied out of it.
        std::unique_ptr<char[]> h(lh_str_to_hex(text.c_str()));
        return h.get();
    }
    // The command expected on the wire. The password goes into it in hexadecimal, so blanks or
    // separators in it cannot split the command.
    static std::string command(std::string const& login, std::string const& password) {
        return "CA|access|users|" + login + "|#|ATTR_SET|hash|sha512 none " + hex(password);
    }

    int admin = -1, bob = -1;
};

TEST_F(auth_password, own_change_is_set_committed_and_confirmed) {
    // Switches on levels 1 to 8, so that the search for the password at the end of the test also
    // covers the lines they let through.
    for (int level = 1; level <= 8; ++level) syslog_flags_set(93, level, true);
    json r = change("admin", admin, "admin", "n3w-pass word");
    EXPECT_TRUE(last_result) << r.dump();
    EXPECT_FALSE(r.contains("data"));
    EXPECT_FALSE(r.contains("error"));
    EXPECT_EQ(texts(), std::vector<std::string>{command("admin", "n3w-pass word")});
    // The order is command, commit (0x1241), confirm (0x1247). refused_commit_is_not_confirmed
    // shows the same sequence stopping after the second.
    EXPECT_EQ(codes(), (std::vector<int>{0x1400, 0x1241, 0x1247}));
    json accounts = device.control({{"cmd", "accounts"}})["accounts"];
    for (auto const& a : accounts) EXPECT_FALSE(a["has_candidate"].get<bool>()) << a.dump();

    bool critical = false;
    for (auto const& l : testing_support::local_log_lines())
        critical = critical || l.find("changed password from ******** to ********") != std::string::npos;
    EXPECT_TRUE(critical);
    // No line carries the password, in clear or in its hexadecimal form.
    for (auto const& lines : {testing_support::syslog_lines(), testing_support::local_log_lines()}) {
        for (auto const& l : lines) {
            // Looks for the part before the blank, which would also catch a line where the
            // password was cut there.
            EXPECT_EQ(l.find("n3w-pass"), std::string::npos) << l;
            EXPECT_EQ(l.find(hex("n3w-pass word")), std::string::npos) << l;
        }
    }
}

// The change commits and confirms the whole candidate: while another session
// holds edit mode (and may have changes pending) nothing is sent.
TEST_F(auth_password, refused_while_another_session_holds_edit_mode) {
    call("configuration.edit_mode.enable", {{"sid", bob}});
    ASSERT_TRUE(last_result);
    // Enabling edit mode came before this, so the list is emptied to let it show what the password
    // change alone sends.
    device.control({{"cmd", "frames_clear"}});
    json r = change("admin", admin, "admin", "while-bob-edits");
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r, json({{"error",
                        {{"status", 409},
                         {"message", "configuration has already been locked by another user"},
                         {"locked_by", {{"sid", bob}, {"name", "bob"}}}}}}));
    EXPECT_TRUE(frames().empty());

    // The holder's own change goes through, and so does anyone's once edit
    // mode is given back.
    r = change("bob", bob, "bob", "bob-edits-too");
    EXPECT_TRUE(last_result) << r.dump();
    call("configuration.edit_mode.disable", {{"sid", bob}});
    ASSERT_TRUE(last_result);
    device.control({{"cmd", "frames_clear"}});
    r = change("admin", admin, "admin", "after-bob-edits");
    EXPECT_TRUE(last_result) << r.dump();
    EXPECT_EQ(codes(), (std::vector<int>{0x1400, 0x1241, 0x1247}));
}

TEST_F(auth_password, password_used_before_is_refused_and_nothing_committed) {
    // Puts a second password in force. The loop then tries the current one and the one the account
    // was created with.
    change("bob", bob, "bob", "second-pass");
    ASSERT_TRUE(last_result);
    device.control({{"cmd", "frames_clear"}});
    for (char const* used : {"second-pass", "bob-pass-1"}) {
        SCOPED_TRACE(used);
        json r = change("bob", bob, "bob", used);
        EXPECT_FALSE(last_result);
        EXPECT_EQ(r["error"], json({{"status", 400}, {"message", "password already used"}}));
    }
    // One command per attempt and no commit. The device has to see the password to know it was
    // used, so the refusal comes after sending, unlike a bad length.
    EXPECT_EQ(codes(), (std::vector<int>{0x1400, 0x1400}));
}

TEST_F(auth_password, password_length_bounds) {
    struct row {
        size_t length;
        bool accepted;
    } const rows[] = {{0, false}, {1, true}, {32, true}, {33, false}};
    char fill = 'a';
    for (auto const& r : rows) {
        SCOPED_TRACE(r.length);
        device.control({{"cmd", "frames_clear"}});
        // The letter moves on with each row, giving one 'b' and then 32 times 'c'. Repeating a
        // password would be refused as already used and hide the result for its length.
        std::string password(r.length, fill++);
        json reply = change("bob", bob, "bob", password);
        EXPECT_EQ(last_result, r.accepted) << reply.dump();
        if (r.accepted) {
            EXPECT_EQ(texts(), std::vector<std::string>{command("bob", password)});
        } else {
            EXPECT_EQ(reply["error"], kSessionExecutingFailed);
            EXPECT_TRUE(frames().empty());
        }
    }
}

TEST_F(auth_password, argument_errors_send_nothing) {
    struct row {
        json args;
        std::string message;
    } const rows[] = {
        {{{"password", "x"}, {"sid", 1}}, "undefined field `args.login`"},
        {{{"login", "bob"}, {"sid", 1}}, "undefined field `args.password`"},
        // sid is looked for before the password is looked at.
        {{{"login", "bob"}, {"password", ""}}, "undefined field `args.sid`"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        json reply = call("configuration.user.change_password", r.args);
        EXPECT_FALSE(last_result);
        EXPECT_EQ(reply["error"], json({{"message", r.message}, {"status", 400}}));
    }
    // These characters separate the slots, the parts and the lines of a command, so such a login
    // would change what the command says.
    for (char const* login : {"bob|x", "bob#", "bo\nb"}) {
        SCOPED_TRACE(login);
        json reply = change(login, bob, login, "pass-word");
        EXPECT_FALSE(last_result);
        EXPECT_EQ(reply["error"]["status"], 400);
    }
    // A NUL inside would cut the password short on the device.
    json reply = change("bob", bob, "bob", std::string("ab\0cd", 5));
    // The length 5 given to the string keeps the NUL and what follows. Built from the bare literal
    // it would be "ab", a password of an accepted length.
    EXPECT_FALSE(last_result);
    EXPECT_EQ(reply["error"]["status"], 400);
    // Nothing was cleared since SetUp, so this covers the attempts above together.
    EXPECT_TRUE(frames().empty());
}

TEST_F(auth_password, another_account_needs_the_highest_permission_level) {
    json r = change("bob", bob, "admin", "taken-over");
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"]["status"], 400);
    EXPECT_TRUE(frames().empty());

    r = change("admin", admin, "bob", "reset-by-admin");
    EXPECT_TRUE(last_result) << r.dump();
    // A single command: the refused attempt by bob left none behind.
    EXPECT_EQ(texts(), std::vector<std::string>{command("bob", "reset-by-admin")});
}

TEST_F(auth_password, refused_commit_is_not_confirmed) {
    json r = device.control(
        {{"cmd", "script"}, {"target", 3}, {"replies", json::array({{{"status", 0}}, {{"status", 1}}})}});
    // The replies are used in order: the password command is accepted with status 0, then the
    // commit is turned down with status 1.
    ASSERT_EQ(r.value("ok", false), true) << r.dump();
    r = change("bob", bob, "bob", "never-confirmed");
    EXPECT_FALSE(last_result);
    EXPECT_EQ(r["error"], kSessionExecutingFailed);
    EXPECT_EQ(codes(), (std::vector<int>{0x1400, 0x1241}));
    bool logged = false;
    for (auto const& l : testing_support::local_log_lines())
        logged = logged || l.find("Commit error") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(auth_password, returning_to_the_restore_point_returns_the_previous_hash) {
    // Gives the account's whole line, or an empty text if there is none. The colon is part of the
    // comparison, so "bob" does not match a longer name that starts the same.
    auto shadow_of = [](std::string const& name) {
        for (auto const& line : testing_support::read_lines(device::device_path("/etc/shadow")))
            if (line.compare(0, name.size() + 1, name + ":") == 0) return line;
        return std::string();
    };
    auto as_bob = [&](char const* method) {
        json r =
            call(method, {{"user", {{"name", "bob"}, {"hostname", "192.0.2.1"}, {"edit_mode", "CA"}, {"sid", bob}}}});
        EXPECT_TRUE(last_result) << method << ": " << r.dump();
    };
    // Two ways to undo a password that is in force, run through the same checks: put_in_force
    // makes the change, go_back returns or waits until it is undone.
    struct row {
        char const* name;
        std::function<void()> put_in_force;
        std::function<void()> go_back;
    } const rows[] = {
        {"restore",
         // The change is committed and confirmed; a restore returns before it.
         [&] { EXPECT_TRUE(change("bob", bob, "bob", "restored-away")["error"].is_null()); },
         [&] { as_bob("configuration.restore"); }},
        {"expired confirm",
         // The password command and a commit that nobody confirms.
         [&] {
             // Set before the commit, so that the unconfirmed change is rolled back after 300 ms
             // and not after the device's usual wait.
             device.control({{"cmd", "cfg_confirm_timeout"}, {"ms", 300}});
             json applied;
             {
                 // apply_command() is called here without a request around it, so the test takes
                 // the socket's lock itself. The inner block gives it back before as_bob() makes
                 // its own call.
                 std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
                 EXPECT_TRUE(apply_command(command("bob", "expired-away"), applied));
             }
             EXPECT_TRUE(applied.contains("data")) << applied.dump();
             as_bob("configuration.commit");
         },
         [&] {
             // The rollback happens on the device in its own time, so the counter is polled every
             // 50 ms. The limit of 5 s turns a rollback that never comes into a failed check and
             // not a hang.
             auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             while (device.control({{"cmd", "cfg_lifecycle"}})["expired_rollbacks"] == 0 &&
                    std::chrono::steady_clock::now() < until)
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
             EXPECT_EQ(device.control({{"cmd", "cfg_lifecycle"}})["expired_rollbacks"], 1);
         }},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        std::string const before = shadow_of("bob");
        // Two empty lines would compare equal after the way back and prove nothing.
        ASSERT_FALSE(before.empty());
        r.put_in_force();
        // Shows that the new hash really reached the file. Otherwise the equality after go_back()
        // would hold without any return having happened.
        EXPECT_NE(shadow_of("bob"), before);
        r.go_back();
        EXPECT_EQ(shadow_of("bob"), before);
        json const accounts = device.control({{"cmd", "accounts"}})["accounts"];
        for (auto const& a : accounts) EXPECT_FALSE(a["has_candidate"].get<bool>()) << a.dump();
    }
    // The passwords that were undone were never in force: each may be set again.
    EXPECT_TRUE(change("bob", bob, "bob", "restored-away")["error"].is_null());
    // Compare password_used_before_is_refused_and_nothing_committed: a password that stayed in
    // force is refused there, so the way back must also take the undone ones out of the history.
    EXPECT_TRUE(change("bob", bob, "bob", "expired-away")["error"].is_null());
}

}  // namespace
