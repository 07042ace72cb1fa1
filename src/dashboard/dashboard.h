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
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json.h"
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
// invalid size <where>" and gives false.
bool copy_raw_record(message_s const* reply, void* out, raw_source const& source, char const* where);

// Reads one record of type T with the framework's transport and sets its
// member of `raw`; false (the member untouched) when the query fails.
template <typename T>
bool fetch_raw_shared(RawSnapshots& raw);

// The widget built from records read now, or an error object: {"error":
// "unknown widget"}, {"error": "fetch failed"} or the builder's own.
json fetch_by_name_direct(std::string const& name);

bool rpc_dashboard_widgets_get(json const& req, json& resp);
