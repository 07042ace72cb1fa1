// The IPC hub of the simulated device: frames in, routed by their target byte
// to the handlers modules registered, replies out. Also the fault injection
// and the frame log that tests reach through the control socket.
#include "hub.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "devsim.h"
#include "devsim_core.h"
#include "unix_server.h"

namespace devsim::core {

namespace {

// Frames larger than this end the connection: no request of the device is near it.
constexpr uint32_t kMaxRequestPayload = 64u << 20;
// The frame log keeps the most recent frames only: at most this many, and at
// most this many bytes of payload text.
constexpr size_t kMaxLoggedFrames = 10000;
constexpr size_t kMaxLoggedBytes = 64u << 20;

struct scripted_reply {
    reply answer;
    bool drop = false;
    int delay_ms = 0;
};

// The log of the frames received and their counts per (target, code), kept
// under a lock of its own so that recording a frame never waits for the
// device's state, and formatted only when the control verbs ask for it.
struct frame_log {
    std::mutex mutex;
    std::deque<frame> frames;
    size_t bytes = 0;
    std::map<std::pair<int, int>, uint64_t> counts;

    void record(frame const& f) {
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(f);
        bytes += f.payload.size();
        while (frames.size() > 1 && (frames.size() > kMaxLoggedFrames || bytes > kMaxLoggedBytes)) {
            bytes -= frames.front().payload.size();
            frames.pop_front();
        }
        ++counts[{f.header.target, f.header.code}];
    }
};

frame_log& logged() {
    static frame_log log;
    return log;
}

// Everything here is guarded by state_mutex().
struct hub_state {
    std::set<int> offline;
    std::map<int, std::deque<scripted_reply>> scripts;
    uint64_t drop_next = 0;
    int delay_ms = 0;
    uint64_t accepted = 0;
    uint64_t open = 0;
};

hub_state& state() {
    static hub_state s;
    return s;
}

// What to do with one frame, decided under the state mutex and carried out outside it.
struct decision {
    reply answer;
    bool drop = false;
    int delay_ms = 0;
};

json frame_json(frame const& f) {
    return json{{"code", f.header.code},     {"target", f.header.target}, {"unit", f.header.unit},
                {"status", f.header.status}, {"length", f.header.length}, {"payload_hex", to_hex(f.payload)},
                {"text", f.text()}};
}

decision decide(frame const& f) {
    logged().record(f);
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    auto& s = state();
    decision d;
    d.delay_ms = s.delay_ms;
    if (s.drop_next > 0) {
        --s.drop_next;
        d.drop = true;
        return d;
    }
    auto script = s.scripts.find(f.header.target);
    if (script != s.scripts.end() && !script->second.empty()) {
        scripted_reply next = std::move(script->second.front());
        script->second.pop_front();
        d.answer = std::move(next.answer);
        d.drop = next.drop;
        d.delay_ms += next.delay_ms;
        return d;
    }
    target_handler handler;
    if (s.offline.count(f.header.target) != 0 || !resolve(f.header.target, f.header.code, handler)) {
        d.answer = failure(IPCHUB_STATUS_OFFLINE);
        return d;
    }
    try {
        d.answer = handler(f);
    } catch (std::exception const& e) {
        d.answer = failure(1, std::string("internal error: ") + e.what());
    }
    d.drop = d.answer.drop;
    d.delay_ms += d.answer.delay_ms;
    return d;
}

// Sleeps in short steps so that a stopping device does not wait for a long delay.
void sleep_ms(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
}

// Reads an integer member within [lo, hi]; throws with a message naming it otherwise.
int64_t int_member(json const& req, char const* name, int64_t lo, int64_t hi) {
    auto it = req.find(name);
    if (it == req.end() || !it->is_number_integer())
        throw std::invalid_argument(std::string("'") + name + "' must be an integer");
    int64_t v = it->is_number_unsigned()
                    ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), std::numeric_limits<int64_t>::max()))
                    : it->get<int64_t>();
    if (v < lo || v > hi)
        throw std::invalid_argument(std::string("'") + name + "' must be within " + std::to_string(lo) + ".." +
                                    std::to_string(hi));
    return v;
}

bool bool_member(json const& req, char const* name) {
    auto it = req.find(name);
    if (it == req.end() || !it->is_boolean())
        throw std::invalid_argument(std::string("'") + name + "' must be a boolean");
    return it->get<bool>();
}

scripted_reply parse_scripted(json const& item) {
    if (!item.is_object()) throw std::invalid_argument("each reply must be an object");
    static std::set<std::string> const known = {"status", "payload", "payload_hex", "length", "drop", "delay_ms"};
    for (auto const& member : item.items())
        if (known.count(member.key()) == 0) throw std::invalid_argument("unknown reply member '" + member.key() + "'");
    scripted_reply r;
    if (item.contains("status")) r.answer.status = static_cast<uint8_t>(int_member(item, "status", 0, 255));
    if (item.contains("payload") && item.contains("payload_hex"))
        throw std::invalid_argument("give either 'payload' or 'payload_hex'");
    if (item.contains("payload")) {
        if (!item["payload"].is_string()) throw std::invalid_argument("'payload' must be a string");
        r.answer.payload = item["payload"].get<std::string>();
    }
    if (item.contains("payload_hex")) {
        if (!item["payload_hex"].is_string() || !from_hex(item["payload_hex"].get<std::string>(), r.answer.payload))
            throw std::invalid_argument("'payload_hex' must be an even number of hexadecimal digits");
    }
    if (item.contains("length")) r.answer.length = int_member(item, "length", 0, std::numeric_limits<uint32_t>::max());
    if (item.contains("drop")) r.drop = bool_member(item, "drop");
    if (item.contains("delay_ms")) r.delay_ms = static_cast<int>(int_member(item, "delay_ms", 0, 600000));
    return r;
}

json cmd_offline(json const& req) {
    int target = static_cast<int>(int_member(req, "target", 0, 255));
    bool value = bool_member(req, "value");
    if (value)
        state().offline.insert(target);
    else
        state().offline.erase(target);
    return json{{"ok", true}};
}

json cmd_script(json const& req) {
    int target = static_cast<int>(int_member(req, "target", 0, 255));
    auto replies = req.find("replies");
    if (replies == req.end() || !replies->is_array()) throw std::invalid_argument("'replies' must be an array");
    std::deque<scripted_reply> parsed;
    for (auto const& item : *replies) parsed.push_back(parse_scripted(item));
    auto& queue = state().scripts[target];
    for (auto& r : parsed) queue.push_back(std::move(r));
    return json{{"ok", true}, {"queued", queue.size()}};
}

// The frame-log verbs run without the state mutex (see register_unlocked_control):
// the log is copied under its own lock and formatted outside every lock.
json cmd_frames(json const&) {
    std::deque<frame> frames;
    {
        std::lock_guard<std::mutex> lock(logged().mutex);
        frames = logged().frames;
    }
    json list = json::array();
    for (auto const& f : frames) list.push_back(frame_json(f));
    return json{{"frames", std::move(list)}};
}

json cmd_frames_clear(json const&) {
    std::lock_guard<std::mutex> lock(logged().mutex);
    logged().frames.clear();
    logged().bytes = 0;
    logged().counts.clear();
    return json{{"ok", true}};
}

json cmd_drop_next(json const& req) {
    state().drop_next = static_cast<uint64_t>(int_member(req, "count", 0, std::numeric_limits<int32_t>::max()));
    return json{{"ok", true}};
}

json cmd_delay(json const& req) {
    state().delay_ms = static_cast<int>(int_member(req, "ms", 0, 600000));
    return json{{"ok", true}};
}

json cmd_query_counts(json const&) {
    std::map<std::pair<int, int>, uint64_t> counts;
    {
        std::lock_guard<std::mutex> lock(logged().mutex);
        counts = logged().counts;
    }
    json list = json::array();
    for (auto const& c : counts) {
        char code_hex[8];
        std::snprintf(code_hex, sizeof code_hex, "0x%04x", static_cast<unsigned>(c.first.second));
        list.push_back(
            json{{"target", c.first.first}, {"code", c.first.second}, {"code_hex", code_hex}, {"count", c.second}});
    }
    return json{{"counts", std::move(list)}};
}

json cmd_connections(json const&) { return json{{"accepted", state().accepted}, {"open", state().open}}; }

module const hub_faults("hub", [] {
    register_control("offline", cmd_offline);
    register_control("script", cmd_script);
    register_unlocked_control("frames", cmd_frames);
    register_unlocked_control("frames_clear", cmd_frames_clear);
    register_unlocked_control("query_counts", cmd_query_counts);
    register_control("drop_next", cmd_drop_next);
    register_control("delay", cmd_delay);
    register_control("connections", cmd_connections);
});

}  // namespace

void serve_hub_connection(int fd) {
    uint64_t connection = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(state_mutex());
        connection = ++state().accepted;
        ++state().open;
    }
    struct open_count {
        ~open_count() {
            std::lock_guard<std::recursive_mutex> lock(state_mutex());
            --state().open;
        }
    } counted;

    for (;;) {
        frame f;
        f.connection = connection;
        if (!read_exact(fd, &f.header, sizeof f.header)) return;
        if (f.header.length > kMaxRequestPayload) return;
        f.payload.resize(f.header.length);
        if (f.header.length > 0 && !read_exact(fd, &f.payload[0], f.payload.size())) return;

        decision d = decide(f);
        if (d.delay_ms > 0) sleep_ms(d.delay_ms);
        if (d.drop || stopping()) return;

        message_s out{};
        out.code = f.header.code;
        out.target = f.header.target;
        out.unit = f.header.unit;
        out.status = d.answer.status;
        out.length = d.answer.length >= 0 ? static_cast<uint32_t>(d.answer.length)
                                          : static_cast<uint32_t>(d.answer.payload.size());
        std::string bytes(reinterpret_cast<char const*>(&out), sizeof out);
        bytes += d.answer.payload;
        if (!write_all(fd, bytes.data(), bytes.size())) return;
    }
}

}  // namespace devsim::core
