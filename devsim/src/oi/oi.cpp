/*
 * Answers text queries from a JSON model and lets control commands steer and inspect those
 * answers. A frame's text is parsed into a query and logged, then tried against overrides and
 * armed faults, and otherwise served by the registered producer with the longest matching prefix.
 * Producers read the model through the query, typically by chaining elements, select and
 * page_reply, with the put_ helpers filling binary records. The model is an immutable shared
 * snapshot: a change builds a new one, checks it against the registered members and swaps the
 * pointer, so earlier holders keep what they had. Member checks must therefore be registered
 * before a model that uses them is loaded.
 */
#include "oi/oi.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "devsim_core.h"
#include "network_ip.h"

namespace devsim::oi {

namespace {

constexpr uint8_t kTarget = 18;
constexpr uint16_t kQueryCode = 0x1400;
// Default status for refusals made here: text that does not parse, a query without a producer, a
// producer's std::invalid_argument, and an oi_refuse command that gives no status.
constexpr uint8_t kRefused = 1;
// The connections whose "@NOENDGC" read is kept; the oldest is forgotten first.
constexpr size_t kMaxKeptContexts = 64;
// The details of the most recent queries that are kept (the texts are all kept).
constexpr size_t kMaxLoggedDetails = 10000;

struct fault {
    std::string prefix;
    reply answer;
    bool answers = false;  // a status or text was given: the fault answers itself
    int64_t length = -1;   // the usual answer cut or padded to this length
    long count = -1;       // queries left; -1 all
};

// What an OBJ_DO query naming the MAC receives instead of being carried out; the entry stays until
// oi_refuse clears it.
struct refusal {
    uint8_t status = kRefused;
    std::string text;
};

// Holding the shared pointer is enough to freeze the model for a connection, because a change
// swaps live_model() and does not edit the object it pointed to.
struct kept_context {
    std::set<std::string> elements;
    std::shared_ptr<json const> model;
};

// Everything below is guarded by state_mutex(); the registries are built on
// first use so that modules may register from static initialisers.
std::map<std::string, producer>& producers() {
    static std::map<std::string, producer> p;
    return p;
}
// Keys here are compared with query::clean(), so the "@" flags in a query's text do not affect
// which producer is found.
std::map<std::string, query_producer>& path_producers() {
    static std::map<std::string, query_producer> p;
    return p;
}
// Checks by top-level model member. A member without an entry makes the whole model invalid.
std::map<std::string, member_check>& members() {
    static std::map<std::string, member_check> m;
    return m;
}
// Starts as an empty object, so the pointer can be dereferenced even when no scenario supplies a
// model.
std::shared_ptr<json const>& live_model() {
    static std::shared_ptr<json const> m = std::make_shared<json const>(json::object());
    return m;
}
// Matched against the raw query text, flags included, unlike faults and producers, which match the
// clean text.
std::map<std::string, reply> g_overrides;
// Kept in the order they were armed; the first matching prefix wins, even if a later one is
// longer.
std::vector<fault> g_faults;
std::map<std::string, refusal> g_refusals;  // by lower-case MAC
// Ordered by when each connection last made a keeping read, oldest at the front, with at most one
// entry per connection.
std::deque<std::pair<uint64_t, kept_context>> g_kept;
std::vector<std::string> g_queries;
std::deque<json> g_details;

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

// Empty parts are kept: "a||b" gives three parts and an empty text gives one empty part, so the
// result holds at least one entry.
std::vector<std::string> split(std::string const& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Throws std::invalid_argument at the first problem. Callers run it on a candidate before swapping
// it in, so a rejected model leaves the live one untouched. Each check also receives the whole
// model, which lets it compare its member with others.
void check_model(json const& model) {
    if (!model.is_object()) throw std::invalid_argument("the scenario's \"oi\" must be an object");
    for (auto const& m : model.items()) {
        auto check = members().find(m.key());
        if (check == members().end()) throw std::invalid_argument("unknown member \"" + m.key() + "\"");
        check->second(m.value(), model);
    }
}

// Whether a JSON value names the MAC anywhere in its strings.
bool names_mac(json const& value, std::string const& mac) {
    if (value.is_string()) return lower(value.get<std::string>()) == mac;
    if (value.is_structured())
        for (auto const& v : value)
            if (names_mac(v, mac)) return true;
    return false;
}

// Yields a refusal only for OBJ_DO. The MAC may appear in the bridge request, as a complete value,
// or as the last blank-separated word of a value: "x AA:BB:CC:DD:EE:FF" matches the key
// "aa:bb:cc:dd:ee:ff". If several refused MACs are named, the lowest in map order decides.
std::optional<reply> refused_action(query const& q) {
    if (q.operation != "OBJ_DO" || g_refusals.empty()) return std::nullopt;
    for (auto const& r : g_refusals) {
        bool named = names_mac(q.bridge, r.first);
        for (auto const& v : q.values) {
            size_t blank = v.rfind(' ');
            named =
                named || lower(v) == r.first || (blank != std::string::npos && lower(v.substr(blank + 1)) == r.first);
        }
        if (named) return failure(r.second.status, r.second.text);
    }
    return std::nullopt;
}

// The model a query reads: the kept one of its connection's "@NOENDGC" read
// when the query is about a kept element, else the live one (which also ends
// the connection's kept read).
std::shared_ptr<json const> model_for(query const& q) {
    // Contexts belong to a connection, so a read kept on one connection does not affect what
    // another sees.
    auto it = std::find_if(g_kept.begin(), g_kept.end(), [&](auto const& k) { return k.first == q.connection; });
    if (!q.kept.empty()) {
        // Dropping the earlier entry and appending a new one both refreshes the snapshot and moves
        // the connection to the young end, which the eviction from the front relies on.
        if (it != g_kept.end()) g_kept.erase(it);
        g_kept.push_back({q.connection, kept_context{q.kept, live_model()}});
        while (g_kept.size() > kMaxKeptContexts) g_kept.pop_front();
        return live_model();
    }
    // With a kept read of element "x", a later query whose path contains "x" still sees the old
    // model after a change. A query with no kept element in its path falls through, ends the
    // context and sees the live model.
    if (it == g_kept.end()) return live_model();
    for (auto const& element : q.path)
        if (it->second.elements.count(element) != 0) return it->second.model;
    g_kept.erase(it);
    return live_model();
}

void log_query(query const& q) {
    g_queries.push_back(q.text);
    // "n" is the query's index in g_queries, which is not trimmed, so details stay matched to
    // texts after old ones are dropped: following 10001 queries, the first remaining detail has n
    // = 1.
    g_details.push_back(json{{"n", g_queries.size() - 1},
                             {"text", q.text},
                             {"path", q.path},
                             {"operation", q.operation},
                             {"update_cache", q.update_cache},
                             {"skip_gc", q.skip_gc},
                             {"connection", q.connection}});
    while (g_details.size() > kMaxLoggedDetails) g_details.pop_front();
}

// The producer's answer to a parsed query; a producer's std::invalid_argument is a refusal.
reply serve(frame const& f, query& q, std::string const& clean) {
    // Refusals come before model_for, so a refused action neither starts nor ends a kept read.
    if (auto r = refused_action(q)) return *r;
    q.model = model_for(q);
    auto p = longest_prefix(path_producers(), clean);
    auto raw = longest_prefix(producers(), clean);
    // On equal prefix lengths the path producer wins; a raw producer is used only when its prefix
    // is strictly longer or no path producer matches.
    if (p != path_producers().end() && (raw == producers().end() || p->first.size() >= raw->first.size())) {
        try {
            return p->second(q);
        } catch (std::invalid_argument const& e) {
            // select and page_number report bad filters, sort keys and pagination by throwing, so
            // a producer can call them without handling those errors itself.
            return failure(kRefused, e.what());
        }
    }
    // A raw producer gets the frame and the unmodified text, so it sees the flags and does not
    // receive the parsed query or its model.
    if (raw != producers().end()) return raw->second(f, q.text);
    return failure(kRefused, "unknown query");
}

reply on_query(frame const& f) {
    query q;
    std::string error;
    bool parsed = parse_query(f.text(), q, error);
    q.connection = f.connection;
    // Logged before anything can answer, so overridden, dropped and unparsable queries appear in
    // the log too.
    log_query(q);
    // Overrides come ahead of the parse error, so even malformed text can be given a prepared
    // reply. They also come ahead of the faults, so an overridden query does not use up a fault's
    // count.
    auto o = longest_prefix(g_overrides, q.text);
    if (o != g_overrides.end()) return o->second;
    if (!parsed) return failure(kRefused, error);
    std::string clean = q.clean();
    std::optional<fault> armed;
    for (auto it = g_faults.begin(); it != g_faults.end(); ++it) {
        if (clean.compare(0, it->prefix.size(), it->prefix) != 0) continue;
        // The fault is copied because the next step may erase it from the vector. A count of 2
        // serves two queries and is removed with the second; -1 is not decremented and lasts until
        // cleared.
        armed = *it;
        if (it->count > 0 && --it->count == 0) g_faults.erase(it);
        break;
    }
    // A fault that answers itself or drops the reply bypasses serve, so refusals, producers and
    // the connection's kept read are left alone.
    if (armed && (armed->answers || armed->answer.drop)) return armed->answer;
    // Otherwise the query is answered as usual, after the fault's delay and
    // cut or padded to its length.
    reply r = serve(f, q, clean);
    if (armed) {
        r.delay_ms += armed->answer.delay_ms;
        // With length 10, a 16-byte payload loses its last 6 bytes and a 4-byte one gains 6 NUL
        // bytes. A length of 0 empties the payload, while -1 leaves it as it is.
        if (armed->length >= 0) r.payload.resize(static_cast<size_t>(armed->length), '\0');
    }
    return r;
}

// The fallback is returned without a range check, which lets callers use -1 as "not given"
// although it lies outside lo..hi.
int64_t int_member(json const& req, char const* name, int64_t lo, int64_t hi, int64_t fallback) {
    auto it = req.find(name);
    if (it == req.end()) return fallback;
    if (!it->is_number_integer()) throw std::invalid_argument(std::string("'") + name + "' must be an integer");
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi)
        throw std::invalid_argument(std::string("'") + name + "' must be within " + std::to_string(lo) + ".." +
                                    std::to_string(hi));
    return v;
}

json cmd_oi_reply(json const& req) {
    std::string prefix = req.value("query", std::string());
    if (prefix.empty()) throw std::invalid_argument("'query' must be a non-empty string");
    // Clearing needs the exact prefix that was set; other overrides stay. Setting the same prefix
    // again replaces its reply.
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

json cmd_oi_fault(json const& req) {
    // Clearing ignores "query" and removes the faults of every prefix.
    if (req.value("clear", false)) {
        g_faults.clear();
        return json{{"ok", true}};
    }
    fault f;
    f.prefix = req.value("query", std::string());
    if (f.prefix.empty()) throw std::invalid_argument("'query' must be a non-empty string");
    // Presence decides, not the value: an explicit status of 0 still makes the fault answer itself
    // with the given text or an empty payload.
    f.answers = req.contains("status") || req.contains("text");
    f.answer.status = static_cast<uint8_t>(int_member(req, "status", 0, 255, 0));
    if (req.contains("text")) {
        if (!req["text"].is_string()) throw std::invalid_argument("'text' must be a string");
        f.answer.payload = req["text"].get<std::string>();
    }
    // The upper bound is 64 << 20 = 67108864 bytes, which limits how far a payload can be padded.
    f.length = int_member(req, "length", 0, 64 << 20, -1);
    f.answer.drop = req.value("drop", false);
    f.answer.delay_ms = static_cast<int>(int_member(req, "delay_ms", 0, 600000, 0));
    f.count = static_cast<long>(int_member(req, "count", 1, std::numeric_limits<int32_t>::max(), -1));
    if (!f.answers && !f.answer.drop && f.answer.delay_ms == 0 && f.length < 0)
        throw std::invalid_argument("a fault needs status, text, length, drop or delay_ms");
    g_faults.push_back(f);
    return json{{"ok", true}};
}

json cmd_oi_refuse(json const& req) {
    // "clear" without "mac" removes every refusal; with "mac" it goes on to remove just that one.
    if (req.value("clear", false) && !req.contains("mac")) {
        g_refusals.clear();
        return json{{"ok", true}};
    }
    // Folded here because refused_action compares lower-cased query text with the map key.
    std::string mac = lower(req.value("mac", std::string()));
    if (mac.empty()) throw std::invalid_argument("'mac' must be a non-empty string");
    if (req.value("clear", false)) {
        g_refusals.erase(mac);
        return json{{"ok", true}};
    }
    refusal r;
    // The range starts at 1, so status 0 cannot be given for a refusal.
    r.status = static_cast<uint8_t>(int_member(req, "status", 1, 255, kRefused));
    r.text = req.value("text", std::string("refused"));
    g_refusals[mac] = r;
    return json{{"ok", true}};
}

json cmd_oi_scenario(json const& req) {
    if (req.contains("replace") && req.contains("merge")) throw std::invalid_argument("give replace or merge");
    if (req.contains("replace") || req.contains("merge")) {
        // Works on a copy, so the live model is unaffected if a check below throws. With neither
        // "replace" nor "merge" the command only reports the model.
        json next = req.contains("replace") ? req["replace"] : *live_model();
        if (req.contains("merge")) {
            if (!req["merge"].is_object()) throw std::invalid_argument("'merge' must be an object");
            // The merge is one level deep: a given member replaces the whole old member, so a list
            // is exchanged and not extended, and members not named are kept.
            for (auto const& m : req["merge"].items()) next[m.key()] = m.value();
        }
        check_model(next);
        live_model() = std::make_shared<json const>(std::move(next));
    }
    return json{{"oi", *live_model()}};
}

// What a list producer would select for a query text from a member of the
// model, sorted by the named sort-key table.
json cmd_oi_select(json const& req) {
    static std::map<std::string, wlcbt_vocabulary> const tables = {
        {"ap", wlcbt_words::of(wlcbt_words::sort_key_ap)},
        {"sa_ap", wlcbt_words::of(wlcbt_words::sort_key_sa_ap)},
        {"ap_neighbour", wlcbt_words::of(wlcbt_words::sort_key_ap_neighbour)},
        {"client", wlcbt_words::of(wlcbt_words::sort_key_client)}};
    auto table = tables.find(req.value("keys", std::string()));
    if (table == tables.end()) throw std::invalid_argument("'keys' must be ap, sa_ap, ap_neighbour or client");
    query q;
    std::string error;
    if (!parse_query(req.value("query", std::string()), q, error)) throw std::invalid_argument(error);
    q.model = live_model();
    page p = select(q, elements(q, req.value("member", std::string())), table->second);
    return json{{"elements", p.elements}, {"total", p.total}, {"path", q.path}, {"bridge", q.bridge}};
}

module const oi_module("operational-information service", [] {
    if (scenario().contains("oi")) {
        check_model(scenario()["oi"]);
        live_model() = std::make_shared<json const>(scenario()["oi"]);
    }
    register_code(kTarget, kQueryCode, on_query);
    register_control("oi_reply", cmd_oi_reply);
    register_control("oi_fault", cmd_oi_fault);
    register_control("oi_refuse", cmd_oi_refuse);
    register_control("oi_scenario", cmd_oi_scenario);
    register_control("oi_select", cmd_oi_select);
    register_control("oi_queries", [](json const&) {
        return json{{"queries", g_queries}, {"details", json(std::vector<json>(g_details.begin(), g_details.end()))}};
    });
    register_control("oi_queries_clear", [](json const&) {
        // Both logs are cleared together because "n" in the details indexes g_queries; numbering
        // restarts at 0.
        g_queries.clear();
        g_details.clear();
        return json{{"ok", true}};
    });
});

// Orders two member values: absent first, then numbers, booleans and texts
// each by their own order.
bool value_less(json const& a, json const& b) {
    if (a.is_null() || b.is_null()) return a.is_null() && !b.is_null();
    if (a.is_number() && b.is_number()) return a.get<double>() < b.get<double>();
    if (a.is_boolean() && b.is_boolean()) return !a.get<bool>() && b.get<bool>();
    if (a.is_string() && b.is_string()) return a.get<std::string>() < b.get<std::string>();
    return a.type() < b.type();
}

// An absent member and an explicit null look the same to callers, so a filter value of null
// matches elements that lack the member.
json member_or_null(json const& element, std::string const& key) {
    auto it = element.find(key);
    return it == element.end() ? json() : *it;
}

bool text_equal(json const& a, json const& b, bool fold) {
    if (a.is_string() && b.is_string())
        return fold ? lower(a.get<std::string>()) == lower(b.get<std::string>()) : a == b;
    return a == b;
}

int64_t page_number(json const& pagination, char const* key, int64_t fallback) {
    auto it = pagination.find(key);
    if (it == pagination.end()) return fallback;
    if (!it->is_number_integer()) throw std::invalid_argument(std::string("pagination ") + key + " is not a number");
    return it->get<int64_t>();
}

}  // namespace

// Registering a prefix again replaces the earlier producer. The lock is recursive, so a thread
// already holding state_mutex() may call this.
void register_query(std::string const& prefix, producer p) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    producers()[prefix] = std::move(p);
}

void register_path(std::string const& prefix, query_producer p) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    path_producers()[prefix] = std::move(p);
}

void register_member(std::string const& name, member_check check) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    members()[name] = std::move(check);
}

// The callback edits a private copy. If it throws or the result fails check_model, nothing is
// published; queries and kept reads holding the old snapshot are unaffected either way.
void change_model(std::function<void(json& model)> const& change) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    json next = *live_model();
    change(next);
    check_model(next);
    live_model() = std::make_shared<json const>(std::move(next));
}

// Records are joined back to back with no separator or count between them.
reply records_reply(std::vector<std::string> const& records) {
    std::string payload;
    for (auto const& r : records) payload += r;
    return ok(payload);
}

// The "#" is written even when the query text had none, so "a" becomes "a|#". For
// "@UPRE|a|b|#|OP|v" the result is "a|b|#|OP|v", the form that producer and fault prefixes are
// compared with.
std::string query::clean() const {
    std::vector<std::string> parts = path;
    parts.push_back("#");
    if (!operation.empty()) parts.push_back(operation);
    parts.insert(parts.end(), values.begin(), values.end());
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : "|") + parts[i];
    return text;
}

// Fills in as much of the query as it can even when it returns false, so the log still shows the
// path of a query with a bad bridge request. For "a|@NOENDGC|b|#|OP|v" the path is a, b, the kept
// set is b, the operation is OP and the only value is v.
bool parse_query(std::string const& text, query& out, std::string& error) {
    out = query{};
    out.text = text;
    std::string head = text;
    std::string bridge_value;
    // The bridge request is cut out before splitting because its JSON may itself contain "|".
    // Taking the first "<#" and the last "#>" keeps the whole JSON together.
    size_t open = text.find("<#");
    size_t close = text.rfind("#>");
    bool has_bridge = open != std::string::npos && close != std::string::npos && close > open;
    if (has_bridge) {
        // The bridge request is the last value: "req-to-bridge <#" JSON "#>".
        size_t start = text.rfind('|', open);
        start = start == std::string::npos ? 0 : start + 1;
        bridge_value = text.substr(start);
        head = start == 0 ? std::string() : text.substr(0, start - 1);
        // The last argument turns off parse exceptions; malformed JSON comes back as a discarded
        // value, which is tested next.
        out.bridge = json::parse(text.substr(open + 2, close - open - 2), nullptr, false);
        if (out.bridge.is_discarded() || !out.bridge.is_object()) {
            out.bridge = json();
            error = "bridge request is not a JSON object";
        }
    }
    std::vector<std::string> parts = split(head, '|');
    size_t i = 0;
    bool update_next = false, keep_next = false;
    for (; i < parts.size() && parts[i] != "#"; ++i) {
        if (parts[i] == "@UPRE") {
            ++out.update_cache;
            update_next = true;
            continue;
        }
        if (parts[i] == "@NOENDGC") {
            ++out.skip_gc;
            keep_next = true;
            continue;
        }
        // A flag applies to the next real path part. Because flags skip this point,
        // "@NOENDGC|@UPRE|x" still keeps x.
        if (keep_next) out.kept.insert(parts[i]);
        update_next = keep_next = false;
        out.path.push_back(parts[i]);
    }
    (void)update_next;
    if (i < parts.size()) ++i;  // "#"
    if (i < parts.size()) out.operation = parts[i++];
    for (; i < parts.size(); ++i) out.values.push_back(parts[i]);
    // The whole bridge text, including its leading words, is put back as the last value so that
    // clean() and the log show it.
    if (has_bridge) out.values.push_back(bridge_value);
    if (out.path.empty() && error.empty()) error = "query names no path";
    return error.empty();
}

// The returned reference points into q.model, so it must not outlive the query's hold on that
// model. A missing model or member reads as an empty list.
json const& elements(query const& q, std::string const& member) {
    static json const empty = json::array();
    if (!q.model) return empty;
    auto it = q.model->find(member);
    return it == q.model->end() ? empty : *it;
}

// Elements count as valid unless they say otherwise. A non-boolean "valid" would throw here, which
// check_fields prevents for checked elements.
bool is_valid(json const& element) { return !element.is_object() || element.value("valid", true); }

// All conditions must hold. An element lacking a filtered member fails an ordinary condition
// unless null is wanted.
bool filter_matches(json const& filter, json const& element) {
    if (!filter.is_object()) return true;
    for (auto const& f : filter.items()) {
        std::string const& key = f.key();
        json const& want = f.value();
        if (key == "ap-mac-addrs") {
            // A malformed MAC list matches nothing, whereas a malformed "last-seen-time" range
            // below is ignored.
            if (!want.is_array()) return false;
            json have = member_or_null(element, "ap-mac");
            bool found = false;
            for (auto const& mac : want) found = found || text_equal(mac, have, true);
            if (!found) return false;
        } else if (key == "last-seen-time") {
            if (!want.is_array() || want.size() != 2 || !want[0].is_number() || !want[1].is_number()) continue;
            json have = member_or_null(element, "last-seen-time");
            if (!have.is_number()) return false;
            double t = have.get<double>();
            // Both ends of the range are inclusive: [10, 20] accepts 10 and 20.
            if (t < want[0].get<double>() || t > want[1].get<double>()) return false;
        } else if (key == "neighbour-type" && want == "all") {
            continue;
        } else if (!text_equal(want, member_or_null(element, key), key.find("mac") != std::string::npos)) {
            return false;
        }
    }
    return true;
}

// Filters, then sorts, then pages, and this order matters: the page is cut from the sorted
// matches. Bad request parts throw std::invalid_argument.
page select(query const& q, json const& list, wlcbt_vocabulary sort_keys) {
    json const& bridge = q.bridge.is_object() ? q.bridge : json::object();
    json filter = bridge.contains("filter") ? bridge["filter"] : json::object();
    // A bare string filter of type "mac" is rewritten as an object so that filter_matches handles
    // both forms.
    if (bridge.value("filter-type", std::string()) == "mac" && filter.is_string()) filter = json{{"mac", filter}};
    if (!filter.is_object()) throw std::invalid_argument("filter is not an object");
    page p;
    for (auto const& element : list)
        if (filter_matches(filter, element)) p.elements.push_back(element);
    // Taken before paging, so the total counts all matches and not just those on the page.
    p.total = static_cast<uint32_t>(p.elements.size());

    if (bridge.contains("sorting") && bridge["sorting"].is_object() &&
        bridge["sorting"].value("sorting-enabled", false)) {
        json const& sorting = bridge["sorting"];
        std::string key = sorting.value("key", std::string());
        std::string order = sorting.value("order", std::string());
        int32_t value = 0;
        if (!wlcbt_word_value(sort_keys, key.c_str(), &value))
            throw std::invalid_argument("unknown sort key \"" + key + "\"");
        int32_t descending = 0;
        if (!wlcbt_word_value(wlcbt_words::of(wlcbt_words::sort_order), order.c_str(), &descending))
            throw std::invalid_argument("unknown sort order \"" + order + "\"");
        // Stable sorting keeps equal elements in model order, so successive pages neither repeat
        // nor skip them while the model is unchanged. Descending swaps the arguments instead of
        // negating the result, which keeps a valid strict ordering and puts elements without the
        // key last.
        std::stable_sort(p.elements.begin(), p.elements.end(), [&](json const& a, json const& b) {
            json va = member_or_null(a, key), vb = member_or_null(b, key);
            return descending ? value_less(vb, va) : value_less(va, vb);
        });
    }
    if (bridge.contains("pagination")) {
        json const& pagination = bridge["pagination"];
        if (!pagination.is_object()) throw std::invalid_argument("pagination is not an object");
        int64_t offset = page_number(pagination, "offset", 0);
        int64_t limit = page_number(pagination, "limit", -1);
        if (offset < 0) throw std::invalid_argument("pagination offset is negative");
        // Clamping turns an offset past the end into an empty page. With 5 matches, offset 2 and
        // limit 2 give from = 2 and to = 4; offset 9 gives 5 and 5. A negative limit means no
        // limit.
        size_t from = std::min<size_t>(static_cast<size_t>(offset), p.elements.size());
        size_t to =
            limit < 0 ? p.elements.size() : std::min<size_t>(from + static_cast<size_t>(limit), p.elements.size());
        p.elements = std::vector<json>(p.elements.begin() + from, p.elements.begin() + to);
    }
    return p;
}

reply page_reply(page const& p, encoder const& encode, size_t total_offset) {
    std::vector<std::string> records;
    for (auto const& element : p.elements) records.push_back(encode(element));
    // Only the first record carries the total, and only if its four bytes fit. An empty page gives
    // an empty payload with no total in it.
    if (!records.empty() && total_offset + 4 <= records[0].size()) put_u32(records[0], total_offset, p.total);
    return records_reply(records);
}

void put_u32(std::string& record, size_t offset, uint32_t value) { put_le(record, offset, 4, value); }

// Writes the low bytes first, so -2 in width 4 becomes FE FF FF FF. The width may be at most 8;
// at() throws if a byte lies outside the record.
void put_le(std::string& record, size_t offset, size_t width, int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < width; ++i) record.at(offset + i) = static_cast<char>((bits >> (8 * i)) & 0xff);
}

// Empty or unparsable text leaves the field as it was, which is zero in a fresh record. The
// replacement has the field's own size, so later offsets do not move.
void put_mac(std::string& record, size_t offset, std::string const& text) {
    network_mac_address_s mac{};
    if (text.empty() || network_mac_address_parse(text.c_str(), &mac) != 0) return;
    record.replace(offset, sizeof mac, reinterpret_cast<char const*>(&mac), sizeof mac);
}

void put_ip(std::string& record, size_t offset, std::string const& text) {
    network_ip_address_s ip{};
    if (text.empty() || network_ip_parse_address(text.c_str(), &ip) != 0) return;
    record.replace(offset, sizeof ip, reinterpret_cast<char const*>(&ip), sizeof ip);
}

void put_text(std::string& record, size_t offset, size_t width, std::string const& text) {
    // One byte is reserved for the terminator: in width 8, a ten-character text keeps its first 7
    // characters plus NUL. The width must be at least 1.
    size_t n = std::min(text.size(), width - 1);
    record.replace(offset, n, text, 0, n);
    record.at(offset + n) = '\0';
}

// Starts zeroed, so fields not written read as 0 or empty text. Byte 4 marks a valid element, so
// the size must be at least 5.
std::string new_record(size_t size, json const& element) {
    std::string record(size, '\0');
    if (is_valid(element)) record.at(4) = 1;
    return record;
}

// A missing or non-string member gives 0, which cannot be told apart from a word whose value is 0.
int32_t word_of(json const& element, char const* member, wlcbt_vocabulary words) {
    int32_t value = 0;
    if (element.is_object() && element.contains(member) && element[member].is_string())
        wlcbt_word_value(words, element[member].get_ref<std::string const&>().c_str(), &value);
    return value;
}

namespace {

bool is_mac(std::string const& text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // In xx:xx:xx:xx:xx:xx the colons sit at indices 2, 5, 8, 11 and 14, exactly those with
        // remainder 2.
        if (i % 3 == 2) {
            if (text[i] != ':') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

void check_field(json const& v, field_desc const& f, std::string const& where) {
    std::string at = where + "." + f.name;
    // Throws, so code after a refuse call runs only for values that passed.
    auto refuse = [&](std::string const& what) { throw std::invalid_argument(at + " must be " + what); };
    switch (f.type) {
        case field_type::text:
            if (!v.is_string()) refuse("a string");
            break;
        case field_type::u32:
            // The range is tested as int64_t; an unsigned value above its maximum converts to a
            // negative number and is refused by the first comparison.
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 0xffffffffLL)
                refuse("an unsigned 32-bit number");
            break;
        case field_type::u64:
            // The unsigned test comes first because values from 2^63 up would turn negative as
            // int64_t. The second test admits non-negative numbers stored as signed.
            if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
                refuse("an unsigned 64-bit number");
            break;
        case field_type::i32:
            if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
                refuse("a signed 32-bit number");
            break;
        case field_type::boolean:
            if (!v.is_boolean()) refuse("a boolean");
            break;
        case field_type::mac:
            if (!v.is_string() || !is_mac(v.get<std::string>())) refuse("a MAC address (xx:xx:xx:xx:xx:xx)");
            break;
        case field_type::word: {
            int32_t value = 0;
            if (!v.is_string() || !wlcbt_word_value(f.words, v.get_ref<std::string const&>().c_str(), &value)) {
                std::string known;
                for (size_t i = 0; i < f.words.count; ++i) known += std::string(i ? ", " : "") + f.words.words[i].text;
                refuse("one of " + known);
            }
            break;
        }
        case field_type::list:
            // Recurses through check_list and check_fields with the extended path, so an error
            // deep inside reads like "x[2].y must be a string". Without a field table the entries
            // need only be objects.
            check_list(v, f.fields ? *f.fields : std::vector<field_desc>{}, at);
            break;
        case field_type::object:
            if (!v.is_object()) refuse("an object");
            if (f.fields) check_fields(v, *f.fields, at);
            break;
    }
}

}  // namespace

// Members are optional, and members not in the table pass unreported; only those present and
// described are checked.
void check_fields(json const& element, std::vector<field_desc> const& fields, std::string const& where) {
    if (!element.is_object()) throw std::invalid_argument(where + " must be an object");
    if (element.contains("valid") && !element["valid"].is_boolean())
        throw std::invalid_argument(where + ".valid must be a boolean");
    for (auto const& f : fields) {
        auto it = element.find(f.name);
        if (it != element.end()) check_field(*it, f, where);
    }
}

void check_list(json const& value, std::vector<field_desc> const& fields, std::string const& where) {
    if (!value.is_array()) throw std::invalid_argument(where + " must be an array");
    for (size_t i = 0; i < value.size(); ++i) check_fields(value[i], fields, where + "[" + std::to_string(i) + "]");
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace devsim::oi
