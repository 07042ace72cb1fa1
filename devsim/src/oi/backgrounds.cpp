// Background downloads of the service: the tech-support bundles and traffic
// dumps it collects from the access points, laid out here byte by byte:
//   "wlc|backgrounds|downloads|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"filter": F}#>":
//     4405-byte records: valid flag 4, name char[20] 13, time char[20] 33,
//     u32 status 53 (failed 0, partial 1, finished 2, running 3, scheduled 4),
//     u32 download type 57 (dump 0, techsupport 1), u32 object type 61
//     (ap_mac 0, ap_location 1), object char[236] 65, u32 done 301, u32
//     must-be-done 305, storage char[4096] 309. F "all": the model's
//     "background_downloads", then the tasks started here; "active": those
//     running or scheduled.
//   "wlc|wlc-connected-aps|#|OBJ_DO|download-techsupport req-to-bridge <#{"source-type",
//     "source", "meta-storage", "storage"}#>": a running tech-support task of
//     the AP (or of the location when source-type is "ap_location"); after
//     task_ms it is finished and its bundle lies in the storage directory.
//   "...|collect-traffic-dump req-to-bridge <#{"mac", "iface", "meta-storage",
//     "storage", ...}#>": a running dump of the AP's interface, its capture file
//     written at "storage" (when given); status 1 "output file already exists"
//     when the file is there, "task for this AP already exist" while the AP's
//     dump runs.
//   "...|stop-traffic-dump <mac>": the AP's running dump is finished; status 1
//     with a text for an AP without one.
// A storage path must lie under the device's flash data or removable media.
//
// Model member: background_downloads [{"name", "time", "status", "download-type",
//   "object-type", "object", "done", "must-be-done", "storage"}], the words as above.
// Control verb (tests):
//   oi_backgrounds {task_ms, finish: true}   the tech-support time and/or the
//                  running tech-support tasks finished now; {"task_ms", "tasks"}
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

using clock_type = std::chrono::steady_clock;

constexpr size_t kRecordSize = 4405;
constexpr uint8_t kRefused = 1;
char const* const kStatus[] = {"failed", "partial", "finished", "running", "scheduled"};
char const* const kType[] = {"dump", "techsupport"};
char const* const kObjectType[] = {"ap_mac", "ap_location"};
constexpr uint32_t kFinished = 2;
constexpr uint32_t kRunning = 3;

struct task {
    std::string name;
    std::string time;
    uint32_t status = kRunning;
    uint32_t type = 0;
    uint32_t object_type = 0;
    std::string object;
    std::string storage;  // the file, once there is one
    std::string directory;
    clock_type::time_point ends;  // of a tech-support task
};

// Guarded by the device's state mutex.
std::vector<task> g_tasks;
int g_task_ms = 2000;
unsigned g_next = 1;

template <size_t N>
uint32_t index_of(char const* const (&words)[N], std::string const& text, std::string const& where) {
    for (size_t i = 0; i < N; ++i)
        if (text == words[i]) return static_cast<uint32_t>(i);
    throw std::invalid_argument(where + ": unknown word \"" + text + "\"");
}

std::string now_text() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    char buffer[20] = {};
    localtime_r(&t, &local);
    std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &local);
    return buffer;
}

std::vector<field_desc> const kDownload = {
    field_desc{"name", field_type::text},        field_desc{"time", field_type::text},
    field_desc{"status", field_type::text},      field_desc{"download-type", field_type::text},
    field_desc{"object-type", field_type::text}, field_desc{"object", field_type::text},
    field_desc{"done", field_type::boolean},     field_desc{"must-be-done", field_type::boolean},
    field_desc{"storage", field_type::text}};

void check_downloads(json const& value, json const&) {
    check_list(value, kDownload, "background_downloads");
    for (auto const& d : value) {
        index_of(kStatus, d.value("status", std::string("failed")), "background_downloads.status");
        index_of(kType, d.value("download-type", std::string("dump")), "background_downloads.download-type");
        index_of(kObjectType, d.value("object-type", std::string("ap_mac")), "background_downloads.object-type");
    }
}

std::string encode(json const& element, task const& t) {
    std::string r = new_record(kRecordSize, element);
    put_text(r, 13, 20, t.name);
    put_text(r, 33, 20, t.time);
    put_u32(r, 53, t.status);
    put_u32(r, 57, t.type);
    put_u32(r, 61, t.object_type);
    put_text(r, 65, 236, t.object);
    put_u32(r, 301, element.value("done", t.status == kFinished) ? 1 : 0);
    put_u32(r, 305, element.value("must-be-done", false) ? 1 : 0);
    put_text(r, 309, 4096, t.storage);
    return r;
}

task of_element(json const& d) {
    task t;
    t.name = d.value("name", std::string());
    t.time = d.value("time", std::string());
    t.status = index_of(kStatus, d.value("status", std::string("failed")), "status");
    t.type = index_of(kType, d.value("download-type", std::string("dump")), "download-type");
    t.object_type = index_of(kObjectType, d.value("object-type", std::string("ap_mac")), "object-type");
    t.object = d.value("object", std::string());
    t.storage = d.value("storage", std::string());
    return t;
}

// A file name of an object (a MAC or a location id).
std::string file_word(std::string text) {
    for (auto& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') c = '_';
    return text;
}

void write_file(std::string const& path, std::string const& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Tech-support tasks whose time is up are finished, their bundle written.
void settle(bool finish_now) {
    for (auto& t : g_tasks) {
        if (t.type != 1 || t.status != kRunning || (!finish_now && clock_type::now() < t.ends)) continue;
        t.status = kFinished;
        t.storage = t.directory + "techsupport-" + file_word(t.object) + ".tar.gz";
        write_file(t.storage, "tech-support bundle of " + t.object + "\n");
    }
}

// Whether a path the plug-in sent lies on the device's flash data or removable media.
bool storage_allowed(std::string const& path) {
    if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos) return false;
    for (char const* dir : {"/mnt/data/data/", "/media/usb/", "/media/mmc/", "/media/hdd/"}) {
        std::string root = devsim::path(dir);
        if (path.compare(0, root.size(), root) == 0) return true;
    }
    return false;
}

json bridge_of(query const& q) {
    if (!q.bridge.is_object()) throw std::invalid_argument("the action needs a bridge request");
    return q.bridge;
}

std::string member(json const& j, char const* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" must be a string");
    return it->get<std::string>();
}

json const* connected_ap(query const& q, std::string const& mac) {
    for (auto const& ap : elements(q, "aps"))
        if (is_valid(ap) && ap.value("mac", std::string()) == mac) return &ap;
    return nullptr;
}

reply downloads(query const& q) {
    settle(false);
    std::string filter = q.bridge.is_object() ? q.bridge.value("filter", std::string()) : std::string();
    if (filter != "all" && filter != "active") throw std::invalid_argument("filter must be \"all\" or \"active\"");
    std::vector<std::string> records;
    auto add = [&](json const& element, task const& t) {
        if (filter == "active" && t.status != kRunning && t.status != 4) return;
        records.push_back(encode(element, t));
    };
    for (auto const& d : elements(q, "background_downloads")) add(d, of_element(d));
    for (auto const& t : g_tasks) add(json::object(), t);
    return records_reply(records);
}

reply techsupport(query const& q) {
    settle(false);
    json b = bridge_of(q);
    std::string type = member(b, "source-type"), source = member(b, "source"), storage = member(b, "storage");
    if (!storage_allowed(storage)) return failure(kRefused, "invalid storage " + storage);
    bool location = type == "ap_location";
    bool known = false;
    for (auto const& ap : elements(q, "aps"))
        known = known || (is_valid(ap) && ap.value(location ? "location" : "mac", std::string()) == source);
    if (!known)
        return failure(kRefused, (location ? "no access point in location " : "access point ") + source +
                                     (location ? "" : " is not connected"));
    task t;
    t.name = "techsupport-" + std::to_string(g_next++);
    t.time = now_text();
    t.type = 1;
    t.object_type = location ? 1 : 0;
    t.object = source;
    t.directory = storage;
    t.ends = clock_type::now() + std::chrono::milliseconds(g_task_ms);
    g_tasks.push_back(t);
    return ok();
}

reply dump_start(query const& q) {
    json b = bridge_of(q);
    std::string mac = member(b, "mac"), iface = member(b, "iface");
    json const* ap = connected_ap(q, mac);
    if (ap == nullptr) return failure(kRefused, "access point " + mac + " is not connected");
    bool has_iface = false;
    for (auto const& i : ap->value("interfaces", json::array())) has_iface = has_iface || i.value("name", "") == iface;
    if (!has_iface) return failure(kRefused, "access point " + mac + " has no interface " + iface);
    for (auto const& t : g_tasks)
        if (t.type == 0 && t.status == kRunning && t.object == mac)
            return failure(kRefused, "task for this AP already exist");
    std::string storage = b.contains("storage") ? member(b, "storage") : std::string();
    if (!storage.empty()) {
        if (!storage_allowed(storage)) return failure(kRefused, "invalid storage " + storage);
        if (std::filesystem::exists(storage)) return failure(kRefused, "output file already exists");
        // A capture file's header: magic, version 2.4, no zone, no accuracy, snap length, Ethernet.
        std::string header("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8);
        header += std::string(8, '\0');
        header += std::string("\xff\xff\x00\x00\x01\x00\x00\x00", 8);
        write_file(storage, header);
    }
    task t;
    t.name = "dump-" + std::to_string(g_next++);
    t.time = now_text();
    t.object = mac;
    t.storage = storage;
    g_tasks.push_back(t);
    return ok();
}

reply dump_stop(query const& q) {
    std::string value = q.values.empty() ? std::string() : q.values.front();
    std::string mac = value.substr(value.find(' ') + 1);
    for (auto& t : g_tasks)
        if (t.type == 0 && t.status == kRunning && t.object == mac) {
            t.status = kFinished;
            return ok();
        }
    return failure(kRefused, "no traffic dump of " + mac + " is running");
}

json control(json const& req) {
    if (req.contains("task_ms")) {
        if (!req["task_ms"].is_number_integer() || req["task_ms"].get<int64_t>() < 0 ||
            req["task_ms"].get<int64_t>() > 600000)
            throw std::invalid_argument("'task_ms' must be an integer within 0..600000");
        g_task_ms = req["task_ms"].get<int>();
        for (auto& t : g_tasks)
            if (t.type == 1 && t.status == kRunning) t.ends = clock_type::now() + std::chrono::milliseconds(g_task_ms);
    }
    settle(req.value("finish", false));
    json tasks = json::array();
    for (auto const& t : g_tasks)
        tasks.push_back(
            {{"name", t.name}, {"object", t.object}, {"status", kStatus[t.status]}, {"storage", t.storage}});
    return json{{"task_ms", g_task_ms}, {"tasks", tasks}};
}

bool const declared = [] {
    register_member("background_downloads", check_downloads);
    return true;
}();

module const backgrounds_module("background downloads", [] {
    register_path("wlc|backgrounds|downloads|#|OBJ_GET_BY_FILTER", downloads);
    register_path("wlc|wlc-connected-aps|#|OBJ_DO|download-techsupport ", techsupport);
    register_path("wlc|wlc-connected-aps|#|OBJ_DO|collect-traffic-dump ", dump_start);
    register_path("wlc|wlc-connected-aps|#|OBJ_DO|stop-traffic-dump ", dump_stop);
    register_control("oi_backgrounds", control);
});

}  // namespace

}  // namespace devsim::oi
