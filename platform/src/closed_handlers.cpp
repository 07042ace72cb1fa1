// Stand-ins for the journal and AP-firmware handlers that the device ships in
// a closed library. They keep the handler contract: read "args", fill "data"
// on success or "error" on failure, return the result. The journal and the
// firmware store are kept in this process; a device keeps them on flash.
#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using json = nlohmann::json;

namespace {

// Guards g_journal and g_ap_firmwares; each handler that touches either one holds it until it
// returns.
std::mutex g_mutex;
std::vector<json> g_journal;
std::vector<std::string> g_ap_firmwares;
constexpr int kApFirmwaresMax = 8;

// Returns false so that a handler can fill the error and leave in a single return statement.
bool fail(json& resp, int status, std::string const& message) {
    resp["error"] = json{{"message", message}, {"status", status}};
    return false;
}

bool ok(json& resp, json data) {
    resp["data"] = std::move(data);
    return true;
}

// The result points into req and is valid only as long as req is. The contains checks come first
// because operator[] on a const json must not be given a missing key.
json const* arg(json const& req, char const* name) {
    if (!req.is_object() || !req.contains("args") || !req["args"].is_object()) return nullptr;
    json const& args = req["args"];
    return args.contains(name) ? &args[name] : nullptr;
}

}  // namespace

bool rpc_monitoring_wlc_journal(json const& /*req*/, json& resp) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The journal is copied while the lock is held, so the reply does not change with later
    // clears.
    return ok(resp, json(g_journal));
}

bool rpc_monitoring_wlc_journal_clear(json const& /*req*/, json& resp) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_journal.clear();
    return ok(resp, json{{"message", "ok"}, {"status", 200}});
}

bool rpc_monitoring_wlc_journal_get_ssids(json const& /*req*/, json& resp) { return ok(resp, json::array()); }

bool rpc_monitoring_wlc_journal_get_locations(json const& /*req*/, json& resp) { return ok(resp, json::array()); }

bool rpc_administration_ap_firmwares_get(json const& /*req*/, json& resp) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Starting from an explicit array makes an empty store answer [] and not null.
    json list = json::array();
    for (auto const& name : g_ap_firmwares) list.push_back(json{{"name", name}});
    return ok(resp, list);
}

bool rpc_administration_ap_firmwares_get_max_count(json const& /*req*/, json& resp) {
    return ok(resp, json{{"max_count", kApFirmwaresMax}});
}

bool rpc_administration_ap_firmwares_delete(json const& req, json& resp) {
    json const* names = arg(req, "names");
    if (names == nullptr || !names->is_array()) return fail(resp, 400, "undefined field `args.names`");
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto const& n : *names) {
        if (!n.is_string()) return fail(resp, 400, "invalid firmware name");
        auto it = std::find(g_ap_firmwares.begin(), g_ap_firmwares.end(), n.get<std::string>());
        // A name that is not stored is skipped and the reply is still a success. Just the first
        // match goes, so a name stored twice remains once.
        if (it != g_ap_firmwares.end()) g_ap_firmwares.erase(it);
    }
    return ok(resp, json{{"message", "ok"}, {"status", 200}});
}

bool rpc_administration_ap_firmwares_upload(json const& req, json& resp) {
    json const* name = arg(req, "filename");
    if (name == nullptr || !name->is_string() || name->get<std::string>().empty())
        return fail(resp, 400, "undefined field `args.filename`");
    std::lock_guard<std::mutex> lock(g_mutex);
    // The count is checked under the same lock as the push, so two uploads at once cannot both
    // take the last place. With 7 stored an upload passes; with 8 it is refused.
    if (static_cast<int>(g_ap_firmwares.size()) >= kApFirmwaresMax) return fail(resp, 400, "too many firmwares");
    g_ap_firmwares.push_back(name->get<std::string>());
    return ok(resp, json{{"message", "ok"}, {"status", 200}});
}
