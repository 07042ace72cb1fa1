// The simulated device and the web-server harness as child processes of a
// test, both running in the current device root (see temp_root.h).
//
// Control verbs of the simulated device's core (modules add their own):
//   ping                               {"ok": true}
//   scenario                           {"scenario": the --scenario file's JSON}
//   offline {target, value}            the target answers status 8 while value is true
//   script {target, replies: [...]}    canned replies for the target's next frames, one per
//                                      frame, before its real handler; each reply has
//                                      status, payload | payload_hex, length (header
//                                      length sent instead of the real one), drop (close
//                                      the connection instead), delay_ms
//   drop_next {count}                  close the connection on the next count frames
//   delay {ms}                         delay every reply
//   frames / frames_clear              the frames received (code, target, unit, status,
//                                      length, payload_hex, text); clearing also resets
//                                      the counts
//   query_counts                       {"counts": [{target, code, code_hex, count}]}
//   connections                        {"accepted": n, "open": n} of the hub socket
//   accounting                         {"records": [{user, address, service, action, flags}]}
//   accounting_rcode {value}           the result code answered to following records
// Bad arguments and unknown verbs are answered {"error": text}.
//
//     testing_support::temp_root root;
//     testing_support::devsim_process device;        // waits for "ready"
//     ASSERT_TRUE(device.ready());
//     device.control({{"cmd", "offline"}, {"target", 3}, {"value", true}});
//
//     testing_support::webd_process web;             // needs the device running
//     auto r = web.post(json{{"method", "..."}, {"args", json::object()}});
//     EXPECT_EQ(r.status, 200);
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_support {

// A child process whose standard output and error are collected. It is killed
// when the thread that started it ends (start devices from the test's thread).
class child_process {
public:
    child_process() = default;
    ~child_process();
    child_process(child_process const&) = delete;
    child_process& operator=(child_process const&) = delete;

    // Starts argv[0] with the given arguments and waits up to timeout_ms for
    // an output line starting with `ready_prefix`; returns that line, or ""
    // when the process did not get there (it is then stopped).
    std::string start(std::vector<std::string> const& argv, std::string const& ready_prefix, int timeout_ms);
    // SIGTERM, then SIGKILL when the process has not ended after 5 s. Returns
    // the exit status as waitpid gives it (-1 when nothing ran).
    int stop();
    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Everything the process wrote to standard output and error so far.
    std::string output() const;

private:
    struct shared;
    int pid_ = -1;
    std::shared_ptr<shared> shared_;
};

// wlc-devsim with --root set to the current device root.
class devsim_process {
public:
    // Starts the device (with a scenario file when one is given) and waits for
    // "ready" up to 10 s; a device that does not get ready fails the test with
    // its output.
    explicit devsim_process(std::string scenario_file = std::string());
    ~devsim_process();

    bool start();
    // Stops the device; returns the exit status as waitpid gives it.
    int stop();
    bool ready() const { return process_.running(); }
    std::string output() const { return process_.output(); }
    std::string const& root() const { return root_; }

    // Sends one control request and returns its reply; a failed exchange fails
    // the test and returns {"error": text}.
    nlohmann::json control(nlohmann::json const& request);

    // The transactions ("@A|CA|" queries) the configuration manager received
    // since its log was last cleared, each as its commands in order ("@A|CA|"
    // alone: no command).
    std::vector<std::vector<std::string>> transactions();

private:
    std::string root_;
    std::string scenario_;
    child_process process_;
};

// The actions of the accounting records the device received, in order.
std::vector<std::string> accounting_actions(devsim_process& device);

struct http_result {
    int status = 0;  // HTTP status, 0 when no answer came
    std::string body;
    nlohmann::json json() const;  // the body parsed (discarded value when it is not JSON)
};

// An HTTP/1.1 client that keeps one connection to wlc-webd open across
// requests (as a browser does) and counts the connections it opened. A
// connection the server closed while idle is opened again; one it closed
// mid-reply fails the request (status 0).
class keep_alive_client {
public:
    keep_alive_client(int port, std::string cookie);
    ~keep_alive_client();
    keep_alive_client(keep_alive_client const&) = delete;
    keep_alive_client& operator=(keep_alive_client const&) = delete;

    // POSTs a request object to /rpc with the session cookie.
    http_result post(nlohmann::json const& request);
    // Sends a request as given (request line, headers and what follows) and
    // reads the reply, on the connection kept open.
    http_result send(std::string const& text);
    // Connections opened so far (1 while the server keeps the first one open).
    int connections() const;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

// A loopback port nobody listens on right now (0 when none was found).
int free_port();

// wlc-webd serving the plug-in on a free loopback port in the current root.
class webd_process {
public:
    webd_process();
    // A client of a harness someone else started, listening on `port`.
    explicit webd_process(int port) : port_(port) {}
    ~webd_process();

    bool ready() const { return process_.running(); }
    int port() const { return port_; }
    std::string output() const { return process_.output(); }
    void stop() { process_.stop(); }

    // Logs in with POST /login; on success later requests carry the session cookie.
    http_result login(std::string const& user, std::string const& password);
    // Logs in as "admin" with the password the simulated device generated at its first run.
    http_result login_admin();

    // POSTs a body to /rpc (or another path), with the session cookie once logged in.
    http_result post_raw(std::string const& body, std::string const& content_type = "application/json",
                         std::string const& target = "/rpc");
    http_result post(nlohmann::json const& request) { return post_raw(request.dump()); }
    // GETs a target (path and query), with the session cookie once logged in.
    http_result get(std::string const& target);

    // A client of this harness on a connection of its own, with the session cookie once logged in.
    std::unique_ptr<keep_alive_client> keep_alive() const;

    // The session cookie later requests carry ("" before a login); a test
    // that plays several sessions switches between them.
    std::string const& cookie() const { return cookie_; }
    void set_cookie(std::string cookie) { cookie_ = std::move(cookie); }

private:
    int port_ = 0;
    std::string cookie_;
    child_process process_;
};

// Logs `web` in as admin and, with `edit_mode`, enables the edit mode; what
// fails fails the test (call it in ASSERT_NO_FATAL_FAILURE).
void log_in_admin(webd_process& web, bool edit_mode = false);

}  // namespace testing_support
