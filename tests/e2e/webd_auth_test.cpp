// Logins through the web-server harness: passwords checked against the
// device's accounts, session cookies, args.user and args.sid filled from the
// session, and the web server's own methods kept from clients.
#include <gtest/gtest.h>
#include <httplib.h>
#include <utmp.h>

#include <chrono>
#include <string>
#include <thread>

#include "device_root.h"
#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using nlohmann::json;
using testing_support::devsim_process;
using testing_support::http_result;
using testing_support::temp_root;
using testing_support::webd_process;

// A second browser: its own cookie, the same harness.
class browser {
public:
    explicit browser(int port) : port_(port) {}

    // Each call opens a new client, so the cookie kept here is the one thing that ties requests to
    // a session. Without an answer the result keeps its initial values, and so do both cookie
    // members.
    http_result post(std::string const& path, std::string const& body) {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(60, 0);
        httplib::Headers headers;
        if (!cookie_.empty()) headers.emplace("Cookie", cookie_);
        http_result result;
        auto res = client.Post(path.c_str(), headers, body, "application/json");
        if (res) {
            result.status = res->status;
            result.body = res->body;
            // Overwritten by each answer and empty when the header is absent, so set_cookie()
            // tells what the last answer set, not what the browser holds.
            set_cookie_ = res->get_header_value("Set-Cookie");
            // Keeps the part before the first semicolon: "wlc_session=ab; HttpOnly" is sent back
            // as "wlc_session=ab". An answer without the header leaves the earlier cookie in use.
            if (!set_cookie_.empty()) cookie_ = set_cookie_.substr(0, set_cookie_.find(';'));
        }
        return result;
    }
    http_result login(std::string const& user, std::string const& password) {
        return post("/login", json{{"username", user}, {"password", password}}.dump());
    }
    http_result rpc(json const& request) { return post("/rpc", request.dump()); }
    // Replaces the cookie without a login, to present a session id that the server never gave out.
    void forge(std::string cookie) { cookie_ = std::move(cookie); }
    std::string const& set_cookie() const { return set_cookie_; }

private:
    int port_;
    std::string cookie_;
    std::string set_cookie_;
};

class webd_auth : public ::testing::Test {
protected:
    // The assertions are fatal, so a test body does not run against a device or web server that
    // failed to start. Bob is added as a second account because several tests need two different
    // users at once.
    void SetUp() override {
        ASSERT_TRUE(device.ready());
        ASSERT_TRUE(web.ready());
        json r = device.control({{"cmd", "account_add"}, {"name", "bob"}, {"password", "bob-pass-1"}});
        ASSERT_EQ(r.value("ok", false), true) << r.dump();
    }

    // The password is read from the device's file, and its trailing newlines are cut off, since
    // they would otherwise be sent as part of the password.
    std::string admin_password() {
        std::string p = testing_support::read_file(device::device_path("/etc/initial-admin-password"));
        while (!p.empty() && p.back() == '\n') p.pop_back();
        return p;
    }
    json device_sessions() { return device.control({{"cmd", "sessions"}})["sessions"]; }
    // Counts the calls the session manager has received so far. Comparing two counts shows whether
    // a request reached it.
    size_t session_calls() {
        return device.control({{"cmd", "manager_calls"}, {"manager", "session"}})["calls"].size();
    }

    // Members are built in this order and destroyed in reverse: the root exists before the device
    // and the web server start, and goes away after both have ended.
    temp_root root;
    devsim_process device;
    webd_process web;
};

TEST_F(webd_auth, bad_logins_are_refused_without_a_session) {
    // A well-formed login that does not match gets 401, and the answer is the same for a wrong
    // password, an empty one and an unknown name. A missing password, a name that is no text and a
    // body that is no JSON get 400.
    struct row {
        std::string body;
        int status;
    } const rows[] = {
        {json{{"username", "admin"}, {"password", "wrong"}}.dump(), 401},
        {json{{"username", "admin"}, {"password", ""}}.dump(), 401},
        {json{{"username", "nobody"}, {"password", "x"}}.dump(), 401},
        {json{{"username", "remote"}, {"password", ""}}.dump(), 401},
        {json{{"username", "admin"}}.dump(), 400},
        {json{{"username", 1}, {"password", "x"}}.dump(), 400},
        {"not json", 400},
    };
    browser b(web.port());
    for (auto const& r : rows) {
        SCOPED_TRACE(r.body);
        http_result res = b.post("/login", r.body);
        EXPECT_EQ(res.status, r.status) << res.body;
        // The check works per row because the stored header is replaced with each answer.
        EXPECT_EQ(b.set_cookie(), "");
    }
    // The refusals come before the session manager is asked for anything, so there is no
    // half-opened session to clean up.
    EXPECT_EQ(session_calls(), 0u);
    EXPECT_EQ(device_sessions(), json::array());
}

TEST_F(webd_auth, login_opens_a_session_with_an_http_only_cookie) {
    browser b(web.port());
    http_result res = b.login("admin", admin_password());
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_NE(b.set_cookie().find("HttpOnly"), std::string::npos) << b.set_cookie();
    json data = res.json()["data"];
    EXPECT_EQ(data["permissions"], 15);
    json sessions = device_sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The sid told to the client is the device's own, which lets other tests use it to recognize
    // the holder of the edit lock.
    EXPECT_EQ(sessions[0]["sid"], data["sid"]);
    EXPECT_EQ(sessions[0]["user"], "admin");
    // Searching backwards from position 0 can match at the very start alone, so this tests for the
    // prefix "web".
    EXPECT_EQ(sessions[0]["terminal"].get<std::string>().rfind("web", 0), 0u);
}

TEST_F(webd_auth, requests_without_a_valid_session_are_refused) {
    // A harmless method that succeeds with a session, as the idle test shows; here the missing
    // session is the one reason for a refusal.
    json request = {{"method", "core.generate_name_with_prefix"}, {"args", {{"prefix", "x-"}}}};
    browser b(web.port());
    EXPECT_EQ(b.rpc(request).status, 401);
    // A cookie of the right name whose value belongs to no session is treated like no cookie.
    b.forge("wlc_session=0123456789abcdef");
    EXPECT_EQ(b.rpc(request).status, 401);
    EXPECT_EQ(b.post("/logout", "").status, 401);
    // No frame reached the device, so the refusals were made ahead of it and not by the plug-in.
    EXPECT_TRUE(device.control({{"cmd", "frames"}})["frames"].empty());
}

TEST_F(webd_auth, web_server_methods_are_not_forwarded) {
    browser b(web.port());
    ASSERT_EQ(b.login("bob", "bob-pass-1").status, 200);
    // Counted after the login, which itself goes through the session manager.
    size_t calls = session_calls();
    // Bob's session is valid, so the answer is 403 and not 401: the method is what is refused. The
    // arguments are filled in plausibly, so that the refusal cannot be put down to a missing one.
    for (char const* method :
         {"auth.login", "auth.logout", "auth.get_sessions", "auth.clear_utmp", "auth.session.timer.update"}) {
        SCOPED_TRACE(method);
        http_result res =
            b.rpc({{"method", method}, {"args", {{"username", "admin"}, {"pid", 1}, {"session_id", 1}, {"sid", 1}}}});
        EXPECT_EQ(res.status, 403) << res.body;
    }
    EXPECT_EQ(session_calls(), calls);
    // Bob's session outlives the attempts, auth.logout among them.
    EXPECT_EQ(device_sessions().size(), 1u);
}

TEST_F(webd_auth, sessions_act_only_for_themselves) {
    browser a(web.port()), b(web.port());
    http_result ra = a.login("admin", admin_password());
    ASSERT_EQ(ra.status, 200);
    ASSERT_EQ(b.login("bob", "bob-pass-1").status, 200);
    int sid_a = ra.json()["data"]["sid"].get<int>();

    // From here A holds the edit lock, which is what B's calls are measured against.
    json r = a.rpc({{"method", "configuration.edit_mode.enable"}, {"args", json::object()}}).json();
    ASSERT_EQ(r["data"]["status"], "configuration edit mode enabled") << r.dump();

    // B names A's session and A's user: the harness puts B's own in their place.
    json as_a = {{"sid", sid_a}, {"user", {{"name", "admin"}, {"sid", sid_a}, {"edit_mode", "CA"}}}};
    // With A's sid taken at face value this would release A's lock. The 409 shows that the call
    // was judged as B's.
    r = b.rpc({{"method", "configuration.edit_mode.disable"}, {"args", as_a}}).json();
    EXPECT_EQ(r["error"]["status"], 409) << r.dump();
    r = b.rpc({{"method", "configuration.edit_mode.is_available"}, {"args", as_a}}).json();
    // The lock is still reported as A's, so the refused disable had no effect on it.
    EXPECT_EQ(r["data"], json({{"is_edit_mode_available", false}, {"locked_by", {{"sid", sid_a}, {"name", "admin"}}}}));
    r = b.rpc({{"method", "configuration.edit_mode.enable"}, {"args", as_a}}).json();
    EXPECT_EQ(r["error"]["status"], 409);

    // Adds A's login to the borrowed identity. Bob's request to set another user's password has to
    // fail.
    json change = as_a;
    change["login"] = "admin";
    change["password"] = "stolen-pass";
    r = b.rpc({{"method", "configuration.user.change_password"}, {"args", change}}).json();
    EXPECT_EQ(r["error"]["status"], 400) << r.dump();
    EXPECT_EQ(a.post("/logout", "").status, 200);
    // A fresh login with the old password proves that it was not changed; A's open session would
    // not have shown that.
    EXPECT_EQ(a.login("admin", admin_password()).status, 200);
}

// The edit lock holds for the whole configuration cycle: a session refused
// edit mode can neither put the holder's pending change in force nor throw
// it away, nor take the lock by giving it back.
TEST_F(webd_auth, only_the_edit_mode_holder_drives_the_configuration_cycle) {
    browser a(web.port()), b(web.port());
    http_result ra = a.login("admin", admin_password());
    ASSERT_EQ(ra.status, 200);
    ASSERT_EQ(b.login("bob", "bob-pass-1").status, 200);
    int sid_a = ra.json()["data"]["sid"].get<int>();
    // Returns the parsed body, so the checks can look at data and error directly; the arguments
    // default to an empty object.
    auto rpc = [](browser& who, char const* method, json args = json::object()) {
        return who.rpc({{"method", method}, {"args", std::move(args)}}).json();
    };
    ASSERT_TRUE(rpc(a, "configuration.edit_mode.enable").contains("data"));
    ASSERT_TRUE(rpc(a, "configuration.wlc.schedulers_ssid.create", {{"id", "night"}}).contains("data"));
    // True while the new schedule is in the candidate and absent from the running configuration.
    // Both are dumped anew at each call, so it notices a commit, which would add it to the running
    // one, as well as a rollback, which would take it from the candidate.
    auto pending = [&] {
        std::string candidate = device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"];
        std::string running = device.control({{"cmd", "cfg_dump"}, {"datastore", "RU"}})["text"];
        return candidate.find("schedulers|#|OBJ_CREATE|night") != std::string::npos &&
               running.find("night") == std::string::npos;
    };
    ASSERT_TRUE(pending());

    json const locked = {{"status", 409},
                         {"message", "configuration has already been locked by another user"},
                         {"locked_by", {{"sid", sid_a}, {"name", "admin"}}}};
    // The refusal names the holder by sid and user, so the client can tell who has the lock.
    ASSERT_EQ(rpc(b, "configuration.edit_mode.enable")["error"], locked);
    // Disabling edit mode runs into the lock and gets the 409 with its holder. The other four fail
    // earlier, because B is not in edit mode at all, and get a plain 400.
    for (char const* method : {"configuration.commit", "configuration.confirm", "configuration.rollback",
                               "configuration.restore", "configuration.edit_mode.disable"}) {
        SCOPED_TRACE(method);
        json r = rpc(b, method);
        if (std::string(method) == "configuration.edit_mode.disable")
            EXPECT_EQ(r, json({{"error", locked}}));
        else
            EXPECT_EQ(r, json({{"error", {{"status", 400}, {"message", "Edit Mode not enabled"}}}}));
        EXPECT_TRUE(pending());
    }
    // B's refused disable left both sessions as they were: A holds the lock,
    // B still works on the running configuration.
    EXPECT_EQ(rpc(b, "configuration.edit_mode.is_available")["data"]["is_edit_mode_available"], false);
    EXPECT_EQ(rpc(b, "configuration.commit")["error"]["message"], "Edit Mode not enabled");
    // Reads stay open to B.
    EXPECT_EQ(rpc(b, "configuration.is_changed")["data"], json({{"is_changed", true}}));

    // The same commit that B was refused works for the holder, and the change then shows in the
    // running configuration. Confirm follows commit, as the cycle requires.
    EXPECT_EQ(rpc(a, "configuration.commit"), json({{"data", {{"status", 200}, {"message", "ok"}}}}));
    std::string running = device.control({{"cmd", "cfg_dump"}, {"datastore", "RU"}})["text"];
    EXPECT_NE(running.find("schedulers|#|OBJ_CREATE|night"), std::string::npos) << running;
    EXPECT_EQ(rpc(a, "configuration.confirm"), json({{"data", {{"status", 200}, {"message", "ok"}}}}));
}

TEST_F(webd_auth, password_change_is_in_force_at_once) {
    browser b(web.port());
    ASSERT_EQ(b.login("bob", "bob-pass-1").status, 200);
    // The sid of 0 is a filler: the session's own takes its place.
    http_result res = b.rpc({{"method", "configuration.user.change_password"},
                             {"args", {{"login", "bob"}, {"password", "bob-pass-2"}, {"sid", 0}}}});
    ASSERT_EQ(res.status, 200);
    EXPECT_FALSE(res.json().contains("error")) << res.body;

    // A separate browser, so that the logins depend on the password alone and not on the session
    // that b still holds.
    browser c(web.port());
    EXPECT_EQ(c.login("bob", "bob-pass-1").status, 401);
    EXPECT_EQ(c.login("bob", "bob-pass-2").status, 200);

    // The session opened with the old password still works after the change. Going back to the
    // first password is refused, as it was used before.
    res = b.rpc({{"method", "configuration.user.change_password"},
                 {"args", {{"login", "bob"}, {"password", "bob-pass-1"}, {"sid", 0}}}});
    EXPECT_EQ(res.json()["error"], json({{"status", 400}, {"message", "password already used"}}));
}

TEST_F(webd_auth, logout_ends_the_session) {
    browser b(web.port());
    ASSERT_EQ(b.login("bob", "bob-pass-1").status, 200);
    http_result res = b.post("/logout", "");
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_TRUE(res.json()["data"].contains("sid"));
    // The session is gone from the device as well, not just from the web server.
    EXPECT_EQ(device_sessions(), json::array());
    EXPECT_EQ(b.rpc({{"method", "core.generate_name_with_prefix"}, {"args", {{"prefix", "x-"}}}}).status, 401);

    std::string file = testing_support::read_file(device::device_path("/var/run/utmp"));
    // One record in total: the logout rewrote the entry of the login instead of adding a second
    // one.
    ASSERT_EQ(file.size(), sizeof(struct utmp));
    // The record starts with its type, a short whose low byte comes first on a little-endian
    // machine, so the first byte of the file can be compared with the constant.
    EXPECT_EQ(file[0], DEAD_PROCESS);
}

// The harness refreshes the session manager's timers as a session is used;
// a session the manager let expire ends in the harness too.
TEST_F(webd_auth, used_sessions_are_kept_alive_and_idle_ones_expire) {
    // Shortened before the login, so that expiry can be seen within seconds.
    device.control({{"cmd", "session_idle_timeout"}, {"seconds", 3}});
    browser b(web.port());
    ASSERT_EQ(b.login("bob", "bob-pass-1").status, 200);
    json request = {{"method", "core.generate_name_with_prefix"}, {"args", {{"prefix", "x-"}}}};
    // Three pauses of 1.2 seconds make 3.6, more than the timeout of 3, while each single pause
    // stays below it. The last request succeeds only if the earlier ones pushed the expiry back.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        http_result res = b.rpc(request);
        ASSERT_EQ(res.status, 200) << i << " " << res.body;
    }
    EXPECT_EQ(device_sessions().size(), 1u);
    // Four idle seconds exceed the timeout, and this time no request comes in between.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    http_result res = b.rpc(request);
    EXPECT_EQ(res.status, 401) << res.body;
    // Asked twice, since the first refusal must not bring the session back to life.
    EXPECT_EQ(b.rpc(request).status, 401);
    // Expiry closes the login record just as a logout does.
    std::string file = testing_support::read_file(device::device_path("/var/run/utmp"));
    ASSERT_EQ(file.size(), sizeof(struct utmp));
    EXPECT_EQ(file[0], DEAD_PROCESS);
}

}  // namespace
