// The dashboard's widgets: the raw records they are built from, the widget
// table and its builders, and "dashboard.widgets.get", which builds one widget
// from freshly read records.
//
// Every widget is built from up to three records, each read whole with one
// query whose reply holds exactly one record:
//   sysinfo       "sysinfo|#|OBJ_GET" (operational information), 55 bytes
//   alarms        "RU|alarms|#|OBJ_GET" (configuration manager), 158 bytes
//   wlc_counters  "wlc|global-counters|#|OBJ_GET" (operational information), 101 bytes
// The widget table names each widget's records and builder; a builder reads
// only the records its widget names. The table and the list of names are
// exported for the web server.
//
// DashboardMgr keeps the widgets fresh in the background for the web server:
// its poll thread wakes every 200 ms, re-reads (over a hub socket of its own)
// the records of the subscribed widgets that are due, rebuilds them and keeps
// the values in a cache that get_cache copies. It never touches the
// dispatcher's socket or lock, and the host's calls take only short locks.
//
//     DashboardMgr mgr;
//     mgr.init();                     // starts the poll thread
//     mgr.subscribe("memory", 1000);  // rebuilt at most every second
//     auto cache = mgr.get_cache();   // {name: {data, updated, valid}}
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/core.h"
#include "core/json.h"
#include "core/sock-wrapper.h"
#include "ipchub.h"
#include "qivconfig_alarms.h"
#include "qivinfo_system.h"
#include "qivinfo_wlc.h"

// The raw records; the numbers appear in log lines.
enum class RawId : uint8_t {
    sysinfo = 0,
    alarms = 1,
    wlc_counters = 2,
};

// The kind of each record type.
template <typename T>
struct raw_record;
template <>
struct raw_record<QIVinfo_sysinfo_s> {
    static constexpr RawId id = RawId::sysinfo;
};
template <>
struct raw_record<QIVconfig_alarms_s> {
    static constexpr RawId id = RawId::alarms;
};
template <>
struct raw_record<QIVinfo_wlc_global_counters_s> {
    static constexpr RawId id = RawId::wlc_counters;
};

// The records handed to a builder; a record the widget does not need may be null.
struct RawSnapshots {
    std::shared_ptr<QIVinfo_sysinfo_s const> sysinfo;
    std::shared_ptr<QIVconfig_alarms_s const> alarms;
    std::shared_ptr<QIVinfo_wlc_global_counters_s const> counters;
};

struct WidgetSpec {
    char const* name;
    std::vector<RawId> deps;
    std::function<json(RawSnapshots const&)> build;
    uint32_t aux;  // not read by the library
};

// The widget table: "memory", "disk", "temperature", "aps_count", "clients_count".
std::vector<WidgetSpec> const& dashboard_widget_registry();
// The table's names in table order.
std::vector<std::string> dashboard_known_widget_names();
// The first entry of the table with exactly that name, or null.
WidgetSpec const* find_widget(std::string const& name);

// {"minimum": minimum, "maximum": maximum}
json min_max(int minimum, int maximum);

json build_memory(RawSnapshots const& raw);
json build_disk(RawSnapshots const& raw);
// Reads the device's sensor list; {"error": "sensors map unavailable"} when it cannot.
json build_temperature(RawSnapshots const& raw);
json build_aps_count(RawSnapshots const& raw);
json build_clients_count(RawSnapshots const& raw);

// Where a raw record is read from and how it is named in log lines.
struct raw_source {
    char const* query;
    char const* log_name;
    size_t size;
    bool from_configuration;  // the configuration manager, else the operational-information service
};
raw_source const& raw_source_of(RawId id);

// The callback of a raw record's query: a payload of exactly `size` bytes is
// copied into `out`; any other length logs "dashboard: <log_name> entry
// invalid size", followed by `where` when given, and gives false.
bool copy_raw_record(message_s const* reply, void* out, raw_source const& source, char const* where);

// Reads one record of type T with the framework's transport and sets its
// member of `raw`; false (the member untouched) when the query fails.
template <typename T>
bool fetch_raw_shared(RawSnapshots& raw);

// The widget built from records read now, or an error object: {"error":
// "unknown widget"}, {"error": "fetch failed"} or the builder's own.
json fetch_by_name_direct(std::string const& name);

bool rpc_dashboard_widgets_get(json const& req, json& resp);

// The manager's copy of one raw record.
template <typename T>
struct RawSnapshot {
    RawSnapshot() { std::memset(&data, 0, sizeof data); }

    T data;
    std::chrono::steady_clock::time_point updated{};
    bool valid = false;  // set by the first successful read, never cleared
};

class DashboardMgr {
public:
    struct WidgetData {
        json data;
        std::chrono::steady_clock::time_point updated{};  // when it was built
        bool valid = false;
        // When the oldest record it was built from was last read successfully
        // (the build time when it was built from none): the age of the data.
        std::chrono::steady_clock::time_point read{};
    };

    // The clock the manager reads (steady_clock::now unless one is given).
    using clock_fn = std::function<std::chrono::steady_clock::time_point()>;

    explicit DashboardMgr(clock_fn clock = nullptr);
    // Stops and joins the poll thread (after a query in flight).
    ~DashboardMgr();
    DashboardMgr(DashboardMgr const&) = delete;
    DashboardMgr& operator=(DashboardMgr const&) = delete;

    // Starts the poll thread; a second call is logged and ignored.
    void init();
    // Adds a subscription (a new one is marked for reload) or tightens one:
    // the smallest non-zero interval asked for stays; 0 means rebuilt only
    // when marked.
    void subscribe(std::string const& name, uint32_t interval_ms);
    void unsubscribe(std::string const& name);
    void unsubscribe_all();
    // Marks a widget: its records are re-read and, when subscribed, it is
    // rebuilt at the next cycle that has a subscription.
    void force_reload(std::string const& name);
    // Builds a widget that has no cache entry yet, now, in the caller's
    // thread (its records read unless young enough); one already cached is
    // left to the poll thread.
    void build_if_missing(std::string const& name);
    // A copy of the cache; unsubscribed widgets keep their last entry.
    std::unordered_map<std::string, WidgetData> get_cache() const;
    // Runs the work of one poll cycle now, in the caller's thread: for a
    // manager whose poll thread is not started, stepped by its caller (with
    // a clock of the caller's, each interval and age is exact).
    void poll_once();

private:
    friend struct dashboard_mgr_probe;  // runs the work of one cycle in the benchmarks

    using build_times = std::unordered_map<std::string, std::chrono::steady_clock::time_point>;
    void poll_loop_();
    // One cycle: the tick, then its work.
    void poll_cycle_(build_times& last_built);
    void poll_work_(build_times& last_built);
    template <typename T>
    bool refresh_(RawSnapshot<T>& snap, bool force);
    bool query2oi_(char const* query, query_callback const& cb);
    bool query2cfg_(char const* query, query_callback const& cb);
    bool query_(uint8_t target, char const* word, char const* query, query_callback const& cb);
    // Reads one record unless it is young enough (always when forced).
    void refresh_kind_(RawId kind, bool force);
    // The widget's value, built now from the records as they are.
    WidgetData build_widget_data_(std::string const& name) const;
    // Whether a record was read, and when it was last read successfully.
    struct raw_state {
        bool valid = false;
        std::chrono::steady_clock::time_point updated{};
    };
    raw_state raw_state_(RawId id) const;

    clock_fn const now_;
    build_times stepped_;  // the build times of poll_once
    nweb::sock_wrapper<int> sock_;
    mutable std::mutex raw_mtx_;
    RawSnapshot<QIVinfo_sysinfo_s> sysinfo_;
    RawSnapshot<QIVconfig_alarms_s> alarms_;
    RawSnapshot<QIVinfo_wlc_global_counters_s> counters_;
    mutable std::mutex cache_mtx_;
    std::unordered_map<std::string, WidgetData> cache_;
    std::mutex subs_mtx_;
    std::unordered_map<std::string, uint32_t> subs_;
    std::mutex force_mtx_;
    std::condition_variable cv_;
    std::unordered_map<std::string, bool> force_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};
