// The dashboard manager: the poll thread, its refresh of the raw records over
// the manager's own hub socket, and the cache the web server reads.
//
// Locks: raw_mtx_ (the snapshots, held through a refresh's query and through
// a build), then sock_.mutex inside it (the only nesting); cache_mtx_,
// subs_mtx_ and force_mtx_ (also the tick's) are each taken alone, briefly.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/log.h"
#include "dashboard/dashboard.h"
#include "lh.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::milliseconds(200);
constexpr int64_t kMaxAgeMs = 999;  // a record younger than a second serves
// poll_work_ refreshes only the kinds listed here, so a new RawId needs an entry here as well as a
// case in refresh_kind_ and raw_state_.
constexpr RawId kKinds[] = {RawId::sysinfo, RawId::alarms, RawId::wlc_counters};

// Whole milliseconds, rounded down: 999.9 ms counts as 999 and still meets kMaxAgeMs, while 1000
// ms does not.
int64_t elapsed_ms(steady::time_point since, steady::time_point now) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now - since).count() / 1000000;
}

bool needs(WidgetSpec const& w, RawId kind) {
    for (RawId d : w.deps)
        if (d == kind) return true;
    return false;
}

struct answer_free {
    void operator()(message_s* m) const { std::free(m); }
};

}  // namespace

DashboardMgr::DashboardMgr(clock_fn clock) : now_(clock ? std::move(clock) : clock_fn([] { return steady::now(); })) {}

// Does one cycle's work on the calling thread, without the tick's wait. Its build times live in
// stepped_, apart from those poll_loop_ keeps.
void DashboardMgr::poll_once() { poll_work_(stepped_); }

DashboardMgr::~DashboardMgr() {
    // stop_ must be set before the notify, or the woken thread would go back to waiting. A notify
    // that falls between the thread's test of stop_ and its wait is lost, but the tick's timeout
    // then ends the wait, so join is held up by about one tick or by the cycle in progress.
    stop_.store(true);
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DashboardMgr::init() {
    // Assigning to a std::thread that is still joinable would call std::terminate.
    if (thread_.joinable()) {
        WEB_LOG_ERROR("dashboard: init ignored, the poll thread already runs");
        return;
    }
    thread_ = std::thread([this] { poll_loop_(); });
}

void DashboardMgr::subscribe(std::string const& name, uint32_t interval_ms) {
    bool added = false;
    {
        std::lock_guard<std::mutex> lock(subs_mtx_);
        auto it = subs_.find(name);
        if (it == subs_.end()) {
            subs_.emplace(name, interval_ms);
            added = true;
        } else if (interval_ms != 0 && (it->second == 0 || it->second > interval_ms)) {
            // The shortest non-zero interval wins: after 5000, a request for 2000 lowers it to
            // 2000, and later requests for 3000 or 0 change nothing. A stored 0, which means no
            // timed rebuild, gives way to a non-zero interval.
            it->second = interval_ms;
        }
    }
    WEB_LOG_DEBUG("dashboard: subscribe widget '%s' interval=%ums", name.c_str(), interval_ms);
    if (added) force_reload(name);
}

void DashboardMgr::unsubscribe(std::string const& name) {
    {
        std::lock_guard<std::mutex> lock(subs_mtx_);
        subs_.erase(name);
    }
    WEB_LOG_DEBUG("dashboard: unsubscribe widget '%s'", name.c_str());
}

void DashboardMgr::unsubscribe_all() {
    {
        std::lock_guard<std::mutex> lock(subs_mtx_);
        subs_.clear();
    }
    WEB_LOG_DEBUG("dashboard: unsubscribe all widgets");
}

void DashboardMgr::force_reload(std::string const& name) {
    {
        std::lock_guard<std::mutex> lock(force_mtx_);
        force_[name] = true;
    }
    cv_.notify_one();
}

std::unordered_map<std::string, DashboardMgr::WidgetData> DashboardMgr::get_cache() const {
    std::lock_guard<std::mutex> lock(cache_mtx_);
    return cache_;
}

void DashboardMgr::poll_loop_() {
    // Kept outside the loop so that build times survive a cycle that throws. An exception leaving
    // the thread function would end the process, so it is logged and the next cycle starts with
    // the usual wait.
    build_times last_built;
    while (!stop_.load()) {
        try {
            poll_cycle_(last_built);
        } catch (std::exception const& e) {
            WEB_LOG_ERROR("dashboard: poll_loop EXCEPTION: %s", e.what());
        } catch (...) {
            WEB_LOG_ERROR("dashboard: poll_loop UNKNOWN EXCEPTION");
        }
    }
}

void DashboardMgr::poll_cycle_(build_times& last_built) {
    {
        std::unique_lock<std::mutex> lock(force_mtx_);
        cv_.wait_for(lock, kTick, [this] { return stop_.load(); });
    }
    if (stop_.load()) return;
    poll_work_(last_built);
}

void DashboardMgr::poll_work_(build_times& last_built) {
    std::unordered_map<std::string, uint32_t> subs;
    {
        std::lock_guard<std::mutex> lock(subs_mtx_);
        subs = subs_;
    }
    if (subs.empty()) return;
    std::unordered_map<std::string, bool> marks;
    {
        std::lock_guard<std::mutex> lock(force_mtx_);
        // Marks are copied and cleared under one lock, so a mark set while this cycle runs is kept
        // for the next. Without subscriptions the return above leaves them untouched.
        marks = force_;
        for (auto& m : force_) m.second = false;
    }
    auto marked = [&marks](std::string const& name) {
        auto it = marks.find(name);
        return it != marks.end() && it->second;
    };

    steady::time_point const now = now_();
    std::vector<std::string> due;
    for (auto const& s : subs) {
        auto built = last_built.find(s.first);
        // With an interval of 5000, a widget built 4999 ms ago is left alone and one built 5000 ms
        // ago is due. With interval 0 it is built once and then only when marked.
        if (marked(s.first) || built == last_built.end() ||
            (s.second != 0 && static_cast<int64_t>(s.second) <= elapsed_ms(built->second, now)))
            due.push_back(s.first);
    }
    auto is_due = [&due](std::string const& name) {
        for (auto const& d : due)
            if (d == name) return true;
        return false;
    };

    // A kind is refreshed at most once per cycle however many due widgets share it, and one marked
    // widget is enough to bypass the age limit. This must precede the builds, which only read the
    // snapshots.
    for (RawId kind : kKinds) {
        bool wanted = false, force = false;
        for (auto const& w : dashboard_widget_registry()) {
            if (!needs(w, kind)) continue;
            wanted = wanted || is_due(w.name) || marked(w.name);
            force = force || marked(w.name);
        }
        if (wanted) refresh_kind_(kind, force);
    }

    steady::time_point const built_at = now_();
    for (auto const& name : due) {
        WidgetData value = build_widget_data_(name);
        value.updated = built_at;  // one build time per cycle
        {
            std::lock_guard<std::mutex> lock(cache_mtx_);
            cache_[name] = std::move(value);
        }
        last_built[name] = built_at;
    }
}

void DashboardMgr::build_if_missing(std::string const& name) {
    {
        std::lock_guard<std::mutex> lock(cache_mtx_);
        if (cache_.count(name) != 0) return;
    }
    WidgetSpec const* widget = find_widget(name);
    if (widget != nullptr)
        for (RawId kind : widget->deps) refresh_kind_(kind, false);
    // cache_mtx_ is free while the queries and the build run, so readers of the cache do not wait
    // for the hub.
    WidgetData value = build_widget_data_(name);
    std::lock_guard<std::mutex> lock(cache_mtx_);
    cache_.emplace(name, std::move(value));  // unless the poll thread built it meanwhile
}

void DashboardMgr::refresh_kind_(RawId kind, bool force) {
    switch (kind) {
        case RawId::sysinfo:
            refresh_(sysinfo_, force);
            break;
        case RawId::alarms:
            refresh_(alarms_, force);
            break;
        case RawId::wlc_counters:
            refresh_(counters_, force);
            break;
    }
}

template <typename T>
bool DashboardMgr::refresh_(RawSnapshot<T>& snap, bool force) {
    raw_source const& source = raw_source_of(raw_record<T>::id);
    std::lock_guard<std::mutex> lock(raw_mtx_);
    // The age is tested under raw_mtx_, so an unforced caller that waited for another's query
    // finds the fresh record and skips its own.
    if (!force && snap.valid && elapsed_ms(snap.updated, now_()) <= kMaxAgeMs) return true;
    auto copy = [&snap, &source](message_s* reply) { return copy_raw_record(reply, &snap.data, source, nullptr); };
    bool const ok = source.from_configuration ? query2cfg_(source.query, copy) : query2oi_(source.query, copy);
    if (ok) {
        snap.updated = now_();
        snap.valid = true;
        return true;
    }
    // updated keeps its old time after a failure, so the age limit soon lets another query
    // through; a record from an earlier success still counts as usable.
    WEB_LOG_ERROR("dashboard: %s query failed", source.log_name);
    return snap.valid;
}

bool DashboardMgr::query2oi_(char const* query, query_callback const& cb) {
    return query_(HUB_TARGET_OI, "query2oi", query, cb);
}

bool DashboardMgr::query2cfg_(char const* query, query_callback const& cb) {
    return query_(HUB_TARGET_CFG, "query2cfg", query, cb);
}

bool DashboardMgr::query_(uint8_t target, char const* word, char const* query, query_callback const& cb) {
    std::lock_guard<std::mutex> lock(sock_.mutex);
    int const fd = sock_.sock();
    if (fd < 0) {
        WEB_LOG_ERROR("dashboard: %s sock is null", word);
        return false;
    }
    message_s header;
    std::memset(&header, 0, sizeof header);
    header.code = HUB_CODE_QUERY;
    header.target = target;
    header.unit = static_cast<uint8_t>(lh_unit_id_get());
    // The length covers the terminating NUL: "abc" is sent as 4 bytes.
    header.length = static_cast<uint32_t>(std::strlen(query) + 1);
    message_s* raw_answer = nullptr;
    int const rc = send_message_to_server(fd, &header, query, &raw_answer, kQueryTimeoutMs);
    // Takes ownership before the first return, so the answer is freed on every path, and cb must
    // copy what it needs from it.
    std::unique_ptr<message_s, answer_free> answer(raw_answer);
    if (rc != 0) {
        // A late reply to the failed request could otherwise be read as the answer to the next
        // one.
        sock_.close();
        WEB_LOG_ERROR("dashboard: %s failed (errcode=%d)", word, rc);
        return false;
    }
    if (!answer) {
        WEB_LOG_ERROR("dashboard: %s answer is NULL", word);
        return false;
    }
    if (answer->status == IPCHUB_STATUS_OFFLINE) {
        WEB_LOG_ERROR("dashboard: %s target offline", word);
        return false;
    }
    return cb(answer.get());
}

DashboardMgr::WidgetData DashboardMgr::build_widget_data_(std::string const& name) const {
    std::lock_guard<std::mutex> lock(raw_mtx_);
    steady::time_point const now = now_();
    WidgetSpec const* widget = find_widget(name);
    if (widget == nullptr) {
        WEB_LOG_ERROR("dashboard: build_widget_data_ unknown widget '%s'", name.c_str());
        return WidgetData{json{{"error", "unknown widget"}}, now, true, now};
    }
    // Starts at now, so a widget without deps reports the build time; with records 300 and 800 ms
    // old it reports the time of the 800 ms one.
    steady::time_point oldest = now;
    for (RawId dep : widget->deps) {
        raw_state const state = raw_state_(dep);
        if (!state.valid) {
            WEB_LOG_ERROR("dashboard: build %s: snapshot not ready (dep=%d)", name.c_str(), static_cast<int>(dep));
            return WidgetData{json{{"error", "snapshot not ready"}}, now, true, now};
        }
        oldest = std::min(oldest, state.updated);
    }
    // The builder reads the snapshots in place, under raw_mtx_.
    RawSnapshots raw;
    // An empty owner makes these plain pointers that free nothing, so the builder must not keep
    // them past its return. All three are set, but only the kinds in deps were tested for
    // validity, so a builder should read no others.
    raw.sysinfo = std::shared_ptr<QIVinfo_sysinfo_s const>(std::shared_ptr<void>(), &sysinfo_.data);
    raw.alarms = std::shared_ptr<QIVconfig_alarms_s const>(std::shared_ptr<void>(), &alarms_.data);
    raw.counters = std::shared_ptr<QIVinfo_wlc_global_counters_s const>(std::shared_ptr<void>(), &counters_.data);
    return WidgetData{widget->build(raw), now, true, oldest};
}

DashboardMgr::raw_state DashboardMgr::raw_state_(RawId id) const {
    switch (id) {
        case RawId::sysinfo:
            return {sysinfo_.valid, sysinfo_.updated};
        case RawId::alarms:
            return {alarms_.valid, alarms_.updated};
        case RawId::wlc_counters:
            return {counters_.valid, counters_.updated};
    }
    return {};
}
