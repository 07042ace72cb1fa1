// wlc-webd: the web-server harness. Loads the plug-in with dlopen and serves
// JSON-RPC over HTTP on a loopback address, behind logins:
//
//   POST /login   {"username": ..., "password": ...}: checks the password
//                 against the device's accounts, opens the session with the
//                 plug-in ("auth.login") and sets an HttpOnly session cookie.
//   POST /logout  closes the session ("auth.logout") and clears the cookie.
//   POST /rpc     one request object {"method", "args"} of a logged-in
//                 session; args.user is filled from the session (and, for the
//                 methods that carry it, args.sid), and the plug-in's reply is
//                 answered with HTTP 200 whatever it says.
//   GET /dashboard?widgets=name:interval,...
//                 for a logged-in session: subscribes the named widgets (an
//                 interval in milliseconds, 0 rebuilt only once) with the
//                 harness's one dashboard manager and answers its cache,
//                 {name: {"data", "age_ms"}}; a widget not built yet is
//                 built before the answer. A session's subscriptions end
//                 with it.
//
// A request body longer than --max-body bytes (1 MiB unless set) is refused
// with 413 before it is read. Sessions the device's session manager no
// longer knows (it closes idle ones) are dropped by a sweep every second.
//
// The "auth.*" methods are the web server's own: no client may call them.
//
// The device's sessions of the harness's open web sessions are recorded under
// the device root (var/run/wlc-webd/sessions); a harness started on that root
// closes the ones a previous harness left open, and numbers its sessions
// (their terminals "web<n>") in a block of its own start
// (var/run/wlc-webd/starts), so that no two harnesses share a terminal.
#include <crypt.h>
#include <dlfcn.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bodies.h"
#include "connection_pool.h"
#include "dashboard_glue.h"
#include "push_listener.h"

using json = nlohmann::json;

namespace {

using query_fn = bool (*)(json const*, json*);
using steady = std::chrono::steady_clock;

constexpr char kCookieName[] = "wlc_session";
// The session manager's timers are refreshed at most this often per session.
constexpr std::chrono::seconds kTimerRefreshInterval{1};
// A browser's connection stays open for as many requests as it sends, and is
// closed once it has been idle this long (an open connection holds one of the
// server's worker threads, so an idle one is not kept for long).
constexpr size_t kKeepAliveMaxRequests = 1000000;
constexpr time_t kKeepAliveIdleSeconds = 15;
// Every open connection has a worker of its own (up to this many).
constexpr size_t kMaxConnectionWorkers = 1024;
// How often the sessions the device has closed are looked for.
constexpr std::chrono::seconds kSessionSweepInterval{1};
constexpr size_t kDefaultMaxBody = 1 << 20;
// Each start of the harness numbers its sessions in a block of this many.
constexpr int kSessionsPerStart = 10000;
constexpr int kStartBlocks = 1000;

struct options {
    std::string root;
    std::string plugin;
    std::string host = "127.0.0.1";
    int port = 8080;
    size_t max_body = kDefaultMaxBody;
};

void usage() {
    std::fprintf(stderr, "usage: wlc-webd --root DIR --plugin PATH [--listen 127.0.0.1:PORT] [--max-body BYTES]\n");
}

bool parse_size(std::string const& text, size_t& out) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = static_cast<size_t>(std::stoull(text));
    return out > 0;
}

bool parse_listen(std::string const& text, options& opt) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    opt.host = text.substr(0, colon);
    opt.port = std::atoi(text.c_str() + colon + 1);
    return opt.port > 0 && opt.port < 65536;
}

// The harness serves only the local machine.
bool is_loopback(std::string const& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

struct web_session {
    std::string name;
    std::string address;
    std::string edit_mode = "RU";
    int sid = 0;
    int number = 0;  // the web server's session number
    steady::time_point refreshed;
    std::map<std::string, uint32_t> widgets;  // its dashboard subscriptions
};

std::string random_token() {
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) throw std::runtime_error("no random bytes");
        got += static_cast<size_t>(n);
    }
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

bool same_text(std::string const& a, std::string const& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Checks a password against the device's accounts (<root>/etc/shadow, salted
// crypt hashes; a locked or missing account never matches).
bool check_password(std::string const& root, std::string const& user, std::string const& password) {
    if (user.empty() || user.find_first_of(std::string(":\n\0", 3)) != std::string::npos ||
        password.find('\0') != std::string::npos)
        return false;
    std::ifstream in(root + "/etc/shadow");
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos || line.compare(0, colon, user) != 0 || colon != user.size()) continue;
        auto end = line.find(':', colon + 1);
        std::string hash = line.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
        if (hash.size() < 4 || hash[0] != '$') return false;
        auto data = std::make_unique<crypt_data>();
        char const* h = ::crypt_r(password.c_str(), hash.c_str(), data.get());
        return h != nullptr && same_text(hash, h);
    }
    return false;
}

std::string cookie_token(httplib::Request const& req) {
    std::string header = req.get_header_value("Cookie");
    std::string const key = std::string(kCookieName) + "=";
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        size_t start = header.find_first_not_of(' ', pos);
        if (start < end && header.compare(start, key.size(), key) == 0)
            return header.substr(start + key.size(), end - start - key.size());
        pos = end + 1;
    }
    return std::string();
}

void answer(httplib::Response& resp, int status, json const& body) {
    resp.status = status;
    resp.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json error_body(int status, std::string const& message) {
    return json{{"error", {{"status", status}, {"message", message}}}};
}

// The one dashboard manager of the harness, in the plug-in's copy of the
// library: built and started once the plug-in is loaded, destroyed before it
// is unloaded.
class dashboard_host {
public:
    // Loads the dashboard library that sits beside the harness (../lib) and
    // starts the manager; false with the reason on failure.
    bool start(query_fn plugin_query, std::string& error) {
        char exe[4096];
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return (error = "cannot find the harness's own path", false);
        exe[n] = '\0';
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/'));
        std::string const path = dir + "/../lib/libwlc-webd-dashboard.so";
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) return (error = "cannot load " + path + ": " + ::dlerror(), false);
        bool ok = resolve(query_symbol_, "webd_dashboard_query_symbol") && resolve(start_, "webd_dashboard_start") &&
                  resolve(stop_, "webd_dashboard_stop") && resolve(known_, "webd_dashboard_known") &&
                  resolve(subscribe_, "webd_dashboard_subscribe") &&
                  resolve(build_if_missing_, "webd_dashboard_build_if_missing") &&
                  resolve(unsubscribe_, "webd_dashboard_unsubscribe") && resolve(cache_, "webd_dashboard_cache");
        if (!ok) return (error = path + " lacks the dashboard interface", false);
        // One copy of the library in the process: the manager must live in the plug-in that serves requests.
        if (query_symbol_() != reinterpret_cast<void const*>(plugin_query))
            return (error = "the plug-in is not the library the dashboard was built against", false);
        mgr_ = start_();
        return true;
    }
    ~dashboard_host() {
        if (mgr_ != nullptr) stop_(mgr_);
        if (handle_ != nullptr) ::dlclose(handle_);
    }

    bool known(std::string const& name) const { return known_(name.c_str()) != 0; }
    void subscribe(std::string const& name, uint32_t interval_ms) { subscribe_(mgr_, name.c_str(), interval_ms); }
    void build_if_missing(std::string const& name) { build_if_missing_(mgr_, name.c_str()); }
    void unsubscribe(std::string const& name) { unsubscribe_(mgr_, name.c_str()); }
    json cache() {
        char* text = cache_(mgr_);
        if (text == nullptr) return json::object();
        json out = json::parse(text);
        std::free(text);
        return out;
    }

private:
    template <typename F>
    bool resolve(F& fn, char const* name) {
        fn = reinterpret_cast<F>(::dlsym(handle_, name));
        return fn != nullptr;
    }

    void* handle_ = nullptr;
    void* mgr_ = nullptr;
    decltype(&webd_dashboard_query_symbol) query_symbol_ = nullptr;
    decltype(&webd_dashboard_start) start_ = nullptr;
    decltype(&webd_dashboard_stop) stop_ = nullptr;
    decltype(&webd_dashboard_known) known_ = nullptr;
    decltype(&webd_dashboard_subscribe) subscribe_ = nullptr;
    decltype(&webd_dashboard_build_if_missing) build_if_missing_ = nullptr;
    decltype(&webd_dashboard_unsubscribe) unsubscribe_ = nullptr;
    decltype(&webd_dashboard_cache) cache_ = nullptr;
};

// The widgets of "name:interval,..." (known names, intervals in milliseconds
// as unsigned 32-bit decimals); false with the reason for a bad list.
bool parse_widgets(std::string const& text, dashboard_host const& dashboard,
                   std::vector<std::pair<std::string, uint32_t>>& out, std::string& error) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(',', start), text.size());
        std::string const item = text.substr(start, end - start);
        size_t colon = item.find(':');
        std::string const name = item.substr(0, colon);
        std::string const interval = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        if (!dashboard.known(name)) return (error = "unknown widget `" + name + "`", false);
        bool digits =
            !interval.empty() && interval.size() <= 10 && interval.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoull(interval) > 0xffffffffull)
            return (error = "widget `" + name + "`: the interval is milliseconds from 0 to 4294967295", false);
        out.emplace_back(name, static_cast<uint32_t>(std::stoull(interval)));
        start = end + 1;
    }
    return true;
}

class harness {
public:
    harness(options opt, query_fn query, dashboard_host& dashboard)
        : opt_(std::move(opt)), query_(query), dashboard_(dashboard) {}
    ~harness() {
        {
            std::lock_guard<std::mutex> lock(sweep_mutex_);
            stopping_ = true;
        }
        sweep_cv_.notify_all();
        if (sweeper_.joinable()) sweeper_.join();
    }

    // Starts the sweep of the sessions the device has closed.
    void start_sweep() {
        sweeper_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(sweep_mutex_);
            while (!sweep_cv_.wait_for(lock, kSessionSweepInterval, [this] { return stopping_; })) {
                lock.unlock();
                sweep();
                lock.lock();
            }
        });
    }

    json call(json const& request) {
        json reply;
        std::lock_guard<std::mutex> lock(plugin_mutex_);  // one request at a time
        query_(&request, &reply);
        return reply;
    }

    void login(httplib::Request const& req, httplib::Response& resp) {
        std::string user, password;
        if (!webd::read_login_body(req.body, user, password))
            return answer(resp, 400, error_body(400, "username and password required"));
        if (!check_password(opt_.root, user, password))
            return answer(resp, 401, error_body(401, "invalid user name or password"));

        web_session s;
        s.name = user;
        s.address = req.remote_addr;
        {
            std::lock_guard<std::mutex> lock(sessions_mutex_);
            s.number = next_number_;
            next_number_ = next_number_ - first_number_ + 1 < kSessionsPerStart ? next_number_ + 1 : first_number_;
        }
        {
            std::lock_guard<std::mutex> lock(sessions_mutex_);
            ++logins_in_flight_;
        }
        json reply = call(json{{"method", "auth.login"},
                               {"args",
                                {{"username", user},
                                 {"pid", static_cast<int>(::getpid())},
                                 {"session_id", s.number},
                                 {"hostname", s.address}}}});
        bool const opened = reply.contains("data") && reply["data"].contains("sid");
        std::string token = random_token();
        {
            std::lock_guard<std::mutex> lock(sessions_mutex_);
            --logins_in_flight_;
            if (opened) {
                s.sid = reply["data"]["sid"].get<int>();
                s.refreshed = steady::now();
                sessions_[token] = s;
                record_sessions_();
            } else {
                // The device may have opened the session and lost its answer:
                // the sweep closes it once the device answers.
                failed_login_ = s.number;
            }
        }
        if (!opened)
            return answer(resp, 403,
                          reply.contains("error") ? json{{"error", reply["error"]}} : error_body(403, "login refused"));
        resp.set_header("Set-Cookie", std::string(kCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
        json data = reply["data"];
        data["username"] = user;
        answer(resp, 200, json{{"data", data}});
    }

    void logout(httplib::Request const& req, httplib::Response& resp) {
        std::string token = cookie_token(req);
        std::optional<web_session> s = take(token);
        if (!s) return answer(resp, 401, error_body(401, "not logged in"));
        end_subscriptions(*s);
        json reply = call(json{{"method", "auth.logout"}, {"args", {{"sid", s->sid}, {"session_id", s->number}}}});
        resp.set_header("Set-Cookie", std::string(kCookieName) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        answer(resp, 200, reply);
    }

    void rpc(httplib::Request const& req, httplib::Response& resp) {
        std::string token = cookie_token(req);
        std::optional<web_session> s = find(token);
        if (!s) return answer(resp, 401, error_body(401, "not logged in"));

        json request;
        std::string method;
        switch (webd::read_rpc_body(req.body, request, method)) {
            case webd::rpc_body_verdict::not_json:
                return answer(resp, 400, json{{"error", "request body is not JSON"}});
            case webd::rpc_body_verdict::web_server_only:
                return answer(resp, 403, error_body(403, "method `" + method + "` is served to the web server only"));
            case webd::rpc_body_verdict::forward:
                break;
        }

        if (!refresh_timers(token, *s)) return answer(resp, 401, error_body(401, "session expired"));

        webd::fill_caller(request, method, webd::caller{s->name, s->address, s->edit_mode, s->sid});
        json reply = call(request);
        if (reply.is_null()) reply = json::object();  // a success that wrote nothing
        bool ok = reply.contains("data") && !reply.contains("error");
        if (ok && method == "configuration.edit_mode.enable") set_edit_mode(token, "CA");
        if (ok && method == "configuration.edit_mode.disable") set_edit_mode(token, "RU");
        answer(resp, 200, reply);
    }

    // GET /dashboard: subscribes the caller's session to the widgets it names
    // and answers the cache, every named widget built.
    void dashboard(httplib::Request const& req, httplib::Response& resp) {
        std::string const token = cookie_token(req);
        if (!find(token)) return answer(resp, 401, error_body(401, "not logged in"));
        std::vector<std::pair<std::string, uint32_t>> widgets;
        std::string error;
        if (req.has_param("widgets") && !parse_widgets(req.get_param_value("widgets"), dashboard_, widgets, error))
            return answer(resp, 400, error_body(400, error));
        {
            std::lock_guard<std::mutex> lock(sessions_mutex_);
            auto it = sessions_.find(token);
            if (it == sessions_.end()) return answer(resp, 401, error_body(401, "not logged in"));
            for (auto const& w : widgets) {
                auto [entry, added] = it->second.widgets.emplace(w.first, w.second);
                if (!added && w.second != 0 && (entry->second == 0 || entry->second > w.second))
                    entry->second = w.second;
                dashboard_.subscribe(w.first, w.second);
            }
        }
        for (auto const& w : widgets) dashboard_.build_if_missing(w.first);
        answer(resp, 200, dashboard_.cache());
    }

    // Once the port is the harness's: takes its block of session numbers and
    // closes the device sessions that a previous harness on this root left
    // open (a dead one cannot have closed them).
    void take_over() {
        std::string const dir = opt_.root + "/var/run/wlc-webd";
        ::mkdir((opt_.root + "/var/run").c_str(), 0755);
        ::mkdir(dir.c_str(), 0700);
        long starts = 0;
        {
            std::ifstream in(dir + "/starts");
            in >> starts;
        }
        if (starts < 0) starts = 0;
        write_file_(dir + "/starts", std::to_string(starts + 1) + "\n");
        first_number_ = static_cast<int>(starts % kStartBlocks) * kSessionsPerStart + 1;
        next_number_ = first_number_;

        std::ifstream in(dir + "/sessions");
        int sid = 0, number = 0;
        while (in >> sid >> number) {
            json reply = call(json{{"method", "auth.logout"}, {"args", {{"sid", sid}, {"session_id", number}}}});
            std::fprintf(stderr, "wlc-webd: closed session %d left by a previous harness: %s\n", sid,
                         reply.contains("data") ? "done" : reply.dump().c_str());
        }
        std::lock_guard<std::mutex> lock(sessions_mutex_);
        record_sessions_();
    }

    // Drops the sessions that the device's session manager no longer lists
    // (closed as idle, or by the device itself); nothing is dropped when the
    // list cannot be read.
    void sweep() {
        {
            std::lock_guard<std::mutex> lock(sessions_mutex_);
            if (sessions_.empty() && !failed_login_) return;
        }
        json reply = call(json{{"method", "auth.get_sessions"}, {"args", json::object()}});
        if (!reply.contains("data") || !reply["data"].is_array()) return;
        std::set<int> live, own;
        for (auto const& s : reply["data"]) {
            if (!s.is_object() || !s.contains("sid") || !s["sid"].is_number_integer()) continue;
            live.insert(s["sid"].get<int>());
            if (s.value("pid", 0) == static_cast<int>(::getpid())) own.insert(s["sid"].get<int>());
        }
        std::vector<web_session> gone;
        std::vector<int> orphans;
        int orphan_number = 0;
        {
            std::lock_guard<std::mutex> lock(sessions_mutex_);
            // A session of this harness that no web session holds was opened
            // by a login that got no answer (none is in flight now).
            if (failed_login_ && logins_in_flight_ == 0) {
                orphan_number = *failed_login_;
                failed_login_.reset();
                for (auto const& [token, s] : sessions_) own.erase(s.sid);
                orphans.assign(own.begin(), own.end());
            }
            for (auto it = sessions_.begin(); it != sessions_.end();) {
                if (live.count(it->second.sid) != 0) {
                    ++it;
                    continue;
                }
                gone.push_back(it->second);
                it = sessions_.erase(it);
            }
            if (!gone.empty()) record_sessions_();
        }
        for (auto const& s : gone) {
            end_subscriptions(s);
            call(json{{"method", "auth.clear_utmp"}, {"args", {{"session_id", s.number}}}});
        }
        for (int sid : orphans)
            call(json{{"method", "auth.logout"}, {"args", {{"sid", sid}, {"session_id", orphan_number}}}});
    }

    // The session id of the caller's web session, if it is logged in.
    std::optional<int> session_sid(httplib::Request const& req) {
        std::optional<web_session> s = find(cookie_token(req));
        return s ? std::optional<int>(s->sid) : std::nullopt;
    }

private:
    // Removes a session from the table and hands it back.
    std::optional<web_session> take(std::string const& token) {
        std::lock_guard<std::mutex> lock(sessions_mutex_);
        auto it = sessions_.find(token);
        if (it == sessions_.end()) return std::nullopt;
        web_session s = std::move(it->second);
        sessions_.erase(it);
        record_sessions_();
        return s;
    }

    // Writes the device sessions of the open web sessions ("sid number" a
    // line) for the next harness on this root; under sessions_mutex_.
    void record_sessions_() {
        std::string text;
        for (auto const& [token, s] : sessions_) text += std::to_string(s.sid) + " " + std::to_string(s.number) + "\n";
        write_file_(opt_.root + "/var/run/wlc-webd/sessions", text);
    }

    // Replaces a file whole (a temporary file renamed over it).
    static void write_file_(std::string const& path, std::string const& text) {
        std::string const tmp = path + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << text;
            out.flush();
            if (!out) {
                std::fprintf(stderr, "wlc-webd: cannot write %s\n", tmp.c_str());
                return;
            }
        }
        if (std::rename(tmp.c_str(), path.c_str()) != 0)
            std::fprintf(stderr, "wlc-webd: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    }

    // Ends the subscriptions of a session no longer in the table: a widget
    // no other session wants is unsubscribed, one still wanted keeps the
    // smallest interval the others asked for.
    void end_subscriptions(web_session const& gone) {
        std::lock_guard<std::mutex> lock(sessions_mutex_);
        for (auto const& w : gone.widgets) {
            std::optional<uint32_t> kept;
            for (auto const& [token, s] : sessions_) {
                auto it = s.widgets.find(w.first);
                if (it == s.widgets.end()) continue;
                if (!kept || *kept == 0 || (it->second != 0 && it->second < *kept)) kept = it->second;
            }
            if (kept && *kept == w.second) continue;  // nothing changes
            dashboard_.unsubscribe(w.first);
            if (kept) dashboard_.subscribe(w.first, *kept);
        }
    }

    std::optional<web_session> find(std::string const& token) {
        if (token.empty()) return std::nullopt;
        std::lock_guard<std::mutex> lock(sessions_mutex_);
        auto it = sessions_.find(token);
        if (it == sessions_.end()) return std::nullopt;
        return it->second;
    }

    void set_edit_mode(std::string const& token, char const* mode) {
        std::lock_guard<std::mutex> lock(sessions_mutex_);
        auto it = sessions_.find(token);
        if (it != sessions_.end()) it->second.edit_mode = mode;
    }

    // Refreshes the session manager's timers of a session in use. A session
    // the manager no longer knows ends here too, and its login record is
    // marked dead.
    bool refresh_timers(std::string const& token, web_session const& s) {
        if (steady::now() - s.refreshed < kTimerRefreshInterval) return true;
        json reply = call(json{
            {"method", "auth.session.timer.update"},
            {"args",
             {{"username", s.name}, {"pid", static_cast<int>(::getpid())}, {"session_id", s.number}, {"sid", s.sid}}}});
        // {"message": "failed"} without a status: the manager refused the session.
        bool refused = !reply.contains("data") && reply.contains("error") && reply["error"].is_object() &&
                       !reply["error"].contains("status");
        {
            std::lock_guard<std::mutex> lock(sessions_mutex_);
            auto it = sessions_.find(token);
            if (it == sessions_.end()) return false;
            if (!refused) {
                // When the manager could not be asked the session is kept.
                if (reply.contains("data")) it->second.refreshed = steady::now();
                return true;
            }
        }
        if (std::optional<web_session> gone = take(token)) end_subscriptions(*gone);
        call(json{{"method", "auth.clear_utmp"}, {"args", {{"session_id", s.number}}}});
        return false;
    }

    options opt_;
    query_fn query_;
    dashboard_host& dashboard_;
    std::mutex plugin_mutex_;
    std::mutex sessions_mutex_;
    std::map<std::string, web_session> sessions_;
    int logins_in_flight_ = 0;
    std::optional<int> failed_login_;  // the number of the last login that failed
    int first_number_ = 1;
    int next_number_ = 1;
    std::mutex sweep_mutex_;
    std::condition_variable sweep_cv_;
    bool stopping_ = false;
    std::thread sweeper_;
};

json too_large(size_t max_body) {
    return error_body(413, "request body larger than " + std::to_string(max_body) + " bytes");
}

// A handler that gets the body read up to `max_body` bytes: one longer (sent
// in chunks, its length not announced) is answered 413 as soon as it passes
// the limit, and its connection closed.
httplib::Server::HandlerWithContentReader bounded_body(
    size_t max_body, std::function<void(httplib::Request const&, httplib::Response&)> handler) {
    return [max_body, handler](httplib::Request const& q, httplib::Response& r, httplib::ContentReader const& read) {
        std::string body;
        bool over = false;
        bool const complete = read([&](char const* data, size_t length) {
            over = length > max_body - body.size();
            if (!over) body.append(data, length);
            return !over;
        });
        if (over) {
            answer(r, 413, too_large(max_body));
            r.set_header("Connection", "close");
            return;
        }
        if (!complete) return answer(r, 400, json{{"error", "request body is not JSON"}});
        httplib::Request request = q;
        request.body = std::move(body);
        handler(request, r);
    };
}

// Options of the listening socket, which accepted connections inherit.
// SO_REUSEADDR lets a restarted harness bind while old connections linger,
// but never lets a second one take a port in use (no SO_REUSEPORT). A reply's
// headers and body go out in separate writes: without TCP_NODELAY the body
// would wait for the client's delayed acknowledgement of the headers.
void listen_socket_options(int fd) {
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

}  // namespace

int main(int argc, char** argv) {
    options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) {
            opt.root = argv[++i];
        } else if (a == "--plugin" && i + 1 < argc) {
            opt.plugin = argv[++i];
        } else if (a == "--listen" && i + 1 < argc) {
            if (!parse_listen(argv[++i], opt)) {
                usage();
                return 2;
            }
        } else if (a == "--max-body" && i + 1 < argc) {
            if (!parse_size(argv[++i], opt.max_body)) {
                usage();
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }
    if (opt.root.empty() || opt.plugin.empty()) {
        usage();
        return 2;
    }
    if (!is_loopback(opt.host)) {
        std::fprintf(stderr, "wlc-webd: refusing to listen on %s: only loopback addresses are served\n",
                     opt.host.c_str());
        return 2;
    }
    while (opt.root.size() > 1 && opt.root.back() == '/') opt.root.pop_back();
    ::setenv("WLC_DEVICE_ROOT", opt.root.c_str(), 1);
    std::signal(SIGPIPE, SIG_IGN);

    void* plugin = ::dlopen(opt.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "wlc-webd: cannot load %s: %s\n", opt.plugin.c_str(), ::dlerror());
        return 1;
    }
    auto query = reinterpret_cast<query_fn>(::dlsym(plugin, "hubrpc2_rpc_query"));
    if (query == nullptr) {
        std::fprintf(stderr, "wlc-webd: %s has no hubrpc2_rpc_query\n", opt.plugin.c_str());
        return 1;
    }

    // Notifications of the plug-in's background work go to the push log.
    push_listener pushes(
        opt.root + "/var/sockets/hub_rpc_ws.sock", opt.root + "/var/log/push.log",
        reinterpret_cast<push_listener::extract_sid_fn>(::dlsym(plugin, push_listener::kExtractSidSymbol)));
    pushes.start();

    dashboard_host dashboard;
    std::string dashboard_error;
    if (!dashboard.start(query, dashboard_error)) {
        std::fprintf(stderr, "wlc-webd: %s\n", dashboard_error.c_str());
        return 1;
    }

    harness web(opt, query, dashboard);
    web.start_sweep();
    httplib::Server server;
    server.new_task_queue = [] { return new webd::connection_pool(kMaxConnectionWorkers); };
    // A body announced longer than the limit is refused before it is read
    // (one sent in chunks: bounded_body).
    server.set_pre_routing_handler([&opt](httplib::Request const& q, httplib::Response& r) {
        std::string const length = q.get_header_value("Content-Length");
        bool const digits = !length.empty() && length.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || (length.size() < 19 && std::stoull(length) <= opt.max_body))
            return httplib::Server::HandlerResponse::Unhandled;
        answer(r, 413, too_large(opt.max_body));
        r.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Post("/login",
                bounded_body(opt.max_body, [&](httplib::Request const& q, httplib::Response& r) { web.login(q, r); }));
    server.Post("/logout",
                bounded_body(opt.max_body, [&](httplib::Request const& q, httplib::Response& r) { web.logout(q, r); }));
    server.Post("/rpc",
                bounded_body(opt.max_body, [&](httplib::Request const& q, httplib::Response& r) { web.rpc(q, r); }));
    server.Get("/dashboard", [&](httplib::Request const& q, httplib::Response& r) { web.dashboard(q, r); });
    server.Get("/events", [&](httplib::Request const& q, httplib::Response& r) {
        pushes.serve_events(q, r, [&web](httplib::Request const& req) { return web.session_sid(req); });
    });
    server.set_exception_handler([](httplib::Request const&, httplib::Response& r, std::exception_ptr) {
        answer(r, 500, error_body(500, "internal error"));
    });

    server.set_socket_options(listen_socket_options);
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(kKeepAliveMaxRequests);
    server.set_keep_alive_timeout(kKeepAliveIdleSeconds);

    errno = 0;
    if (!server.bind_to_port(opt.host.c_str(), opt.port)) {
        int err = errno;
        std::fprintf(stderr, "wlc-webd: cannot listen on %s:%d: %s\n", opt.host.c_str(), opt.port,
                     err != 0 ? std::strerror(err) : "bind failed");
        return 1;
    }
    web.take_over();
    std::printf("listening on http://%s:%d/rpc\n", opt.host.c_str(), opt.port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
