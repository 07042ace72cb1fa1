#include "oi/oi.h"

#include <map>
#include <stdexcept>

#include "devsim_core.h"

namespace devsim::oi {

namespace {

constexpr uint8_t kTarget = 18;
constexpr uint16_t kQueryCode = 0x1400;

// Guarded by state_mutex().
std::map<std::string, producer>& producers() {
    static std::map<std::string, producer> p;
    return p;
}
std::map<std::string, reply> g_overrides;
std::vector<std::string> g_queries;

// The entry with the longest key that text starts with; end() when none.
template <typename Map>
typename Map::const_iterator longest_prefix(Map const& map, std::string const& text) {
    auto best = map.end();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (text.compare(0, it->first.size(), it->first) != 0) continue;
        if (best == map.end() || it->first.size() > best->first.size()) best = it;
    }
    return best;
}

reply on_query(frame const& f) {
    std::string query = f.text();
    g_queries.push_back(query);
    auto o = longest_prefix(g_overrides, query);
    if (o != g_overrides.end()) return o->second;
    auto p = longest_prefix(producers(), query);
    if (p == producers().end()) return failure(1, "unknown query");
    return p->second(f, query);
}

json cmd_oi_reply(json const& req) {
    std::string prefix = req.value("query", std::string());
    if (prefix.empty()) throw std::invalid_argument("'query' must be a non-empty string");
    if (req.value("clear", false)) {
        g_overrides.erase(prefix);
        return json{{"ok", true}};
    }
    reply r;
    if (!core::from_hex(req.value("payload_hex", std::string()), r.payload))
        throw std::invalid_argument("'payload_hex' must be hexadecimal");
    r.status = static_cast<uint8_t>(req.value("status", 0));
    r.length = req.value("length", static_cast<int64_t>(-1));
    g_overrides[prefix] = r;
    return json{{"ok", true}};
}

module const oi_module("operational-information service", [] {
    register_code(kTarget, kQueryCode, on_query);
    register_control("oi_reply", cmd_oi_reply);
    register_control("oi_queries", [](json const&) { return json{{"queries", g_queries}}; });
});

}  // namespace

void register_query(std::string const& prefix, producer p) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    producers()[prefix] = std::move(p);
}

reply records_reply(std::vector<std::string> const& records) {
    std::string payload;
    for (auto const& r : records) payload += r;
    return ok(payload);
}

}  // namespace devsim::oi
