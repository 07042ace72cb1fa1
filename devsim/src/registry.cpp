// The registries of the simulated device: targets, codes, control verbs,
// listeners and modules, plus the process-wide state every module shares.
#include <atomic>
#include <map>
#include <stdexcept>
#include <utility>

#include "devsim.h"
#include "devsim_core.h"

namespace devsim {

namespace {

// Maps each target and code to the handler that answers a frame, and each control verb to the
// function that runs it. The register_ functions fill one shared registry under state_mutex(). For
// a frame, resolve() looks up the handler through find_handler() and nests the registered filters
// around it, giving the caller a single callable. Control requests enter through run_control(),
// which picks a handler by name and turns its failures into JSON errors. Registration has to be
// finished before the sockets listen, because unlocked verbs are looked up without the mutex.
struct registry {
    std::map<uint8_t, target_handler> targets;
    std::map<std::pair<uint8_t, uint16_t>, target_handler> codes;
    std::map<std::pair<uint8_t, uint16_t>, std::vector<frame_filter>> filters;
    std::map<uint8_t, std::vector<frame_filter>> target_filters;
    std::map<std::string, control_handler> controls;
    std::map<std::string, control_handler> unlocked_controls;  // set before the sockets listen
    std::vector<core::listener_entry> listeners;
    std::vector<core::module_entry> modules;
    std::vector<std::function<void()>> after_init;
    std::string root;
    json scenario = json::object();
    std::atomic<bool> stopping{false};
};

// Built on first use, so that static module objects may register from any
// translation unit regardless of initialisation order.
registry& reg() {
    // A function-local static is constructed on the first call, and its initialisation is
    // thread-safe.
    static registry r;
    return r;
}

}  // namespace

// Cuts the payload at its first NUL, so a C string sent with its terminator compares equal to
// plain text; without a NUL the whole payload is returned.
std::string frame::text() const {
    auto nul = payload.find('\0');
    return nul == std::string::npos ? payload : payload.substr(0, nul);
}

reply ok(std::string payload) {
    reply r;
    r.payload = std::move(payload);
    return r;
}

reply failure(uint8_t status, std::string text) {
    reply r;
    r.status = status;
    r.payload = std::move(text);
    return r;
}

// A second registration for the same target replaces the first.
void register_target(uint8_t target, target_handler handler) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    reg().targets[target] = std::move(handler);
}

void register_code(uint8_t target, uint16_t code, target_handler handler) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    reg().codes[{target, code}] = std::move(handler);
}

void register_filter(uint8_t target, uint16_t code, frame_filter filter) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    // Filters accumulate in registration order, unlike handlers, and resolve() relies on that
    // order. An empty one is dropped here because calling it later would throw
    // std::bad_function_call.
    if (filter) reg().filters[{target, code}].push_back(std::move(filter));
}

void register_target_filter(uint8_t target, frame_filter filter) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    if (filter) reg().target_filters[target].push_back(std::move(filter));
}

void register_control(std::string const& name, control_handler handler) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    reg().controls[name] = std::move(handler);
}

void register_listener(std::string const& device_path, std::function<void(int fd)> serve) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    reg().listeners.push_back({device_path, std::move(serve)});
}

void register_after_init(std::function<void()> hook) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    if (hook) reg().after_init.push_back(std::move(hook));
}

// Recursive, because run_control() holds it while a handler runs, and that handler may call a
// function here that locks it again.
std::recursive_mutex& state_mutex() {
    static std::recursive_mutex m;
    return m;
}

std::string const& root() { return reg().root; }

// Plain concatenation with no separator added, so the device path brings its own leading slash:
// root "/tmp/d" and "/var/log" give "/tmp/d/var/log".
std::string path(std::string const& device_path) { return reg().root + device_path; }

json const& scenario() { return reg().scenario; }

bool stopping() { return reg().stopping.load(); }

module::module(char const* name, std::function<void()> init) :module(name, std::move(init), nullptr) {}

// Only records the callbacks; init does not run during static initialisation, when other modules
// may not be registered yet.
module::module(char const* name, std::function<void()> init, std::function<void()> shutdown) {
    reg().modules.push_back({name, std::move(init), std::move(shutdown)});
}

namespace core {

std::vector<module_entry> const& modules() { return reg().modules; }

std::vector<std::function<void()>> const& after_init_hooks() { return reg().after_init; }

std::vector<listener_entry> const& listeners() { return reg().listeners; }

bool find_handler(uint8_t target, uint16_t code, target_handler& out) {
    auto& r = reg();
    auto c = r.codes.find({target, code});
    // A code's own handler wins over the one for its whole target; an empty function counts as
    // absent and falls through to the target.
    if (c != r.codes.end() && c->second) {
        out = c->second;
        return true;
    }
    auto t = r.targets.find(target);
    if (t != r.targets.end() && t->second) {
        out = t->second;
        return true;
    }
    return false;
}

namespace {

// Wraps a handler in filters, the first of the list outermost.
void wrap(target_handler& handler, std::vector<frame_filter> const& filters) {
    // Going backwards makes the first filter the last one applied, hence the outermost: for [A, B]
    // the handler becomes B(handler), then A(B(handler)). Each step moves the chain so far into
    // next before handler is overwritten.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it)
        handler = [filter = *it, next = std::move(handler)](frame const& fr) { return filter(fr, next); };
}

}  // namespace

// Returns false, leaving out untouched, only when there is neither a handler nor a filter.
bool resolve(uint8_t target, uint16_t code, target_handler& out) {
    target_handler handler;
    bool served = find_handler(target, code, handler);
    auto f = reg().filters.find({target, code});
    auto t = reg().target_filters.find(target);
    bool code_filtered = f != reg().filters.end() && !f->second.empty();
    bool target_filtered = t != reg().target_filters.end() && !t->second.empty();
    if (!code_filtered && !target_filtered) {
        if (served) out = std::move(handler);
        return served;
    }
    // Filters can serve a code that has no handler, so the chain needs an end: a frame they all
    // pass on gets the offline status.
    if (!served) handler = [](frame const&) { return failure(IPCHUB_STATUS_OFFLINE); };
    if (code_filtered) wrap(handler, f->second);
    // Wrapped after the code filters, so target filters see the frame first: target filter T and
    // code filter C give T, then C, then the handler.
    if (target_filtered) wrap(handler, t->second);
    out = std::move(handler);
    return true;
}

namespace {

// Callers get a JSON object whether the handler succeeds, throws a std::exception or returns some
// other JSON type.
json run_handler(std::string const& name, control_handler const& handler, json const& request) {
    try {
        json result = handler(request);
        if (!result.is_object()) return json{{"error", "command '" + name + "' gave no object"}};
        return result;
    } catch (std::exception const& e) {
        return json{{"error", e.what()}};
    }
}

}  // namespace

void register_unlocked_control(std::string const& name, control_handler handler) {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    reg().unlocked_controls[name] = std::move(handler);
}

json run_control(json const& request) {
    if (!request.is_object()) return json{{"error", "request is not an object"}};
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return json{{"error", "missing string member 'cmd'"}};
    std::string name = cmd->get<std::string>();
    // The registries are complete before the sockets listen: read without the lock.
    auto unlocked = reg().unlocked_controls.find(name);
    // An unlocked verb takes precedence over a locked one of the same name and runs without
    // state_mutex(), so its handler must do its own locking for shared state.
    if (unlocked != reg().unlocked_controls.end()) return run_handler(name, unlocked->second, request);
    // Held until the handler returns, so locked verbs run one at a time and see module state
    // unchanged by other holders of the mutex.
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    auto it = reg().controls.find(name);
    if (it == reg().controls.end()) return json{{"error", "unknown command '" + name + "'"}};
    return run_handler(name, it->second, request);
}

void set_root(std::string dir) { reg().root = std::move(dir); }

void set_scenario(json value) { reg().scenario = std::move(value); }

void request_stop() { reg().stopping.store(true); }

// Compact, single-line output; invalid UTF-8 is replaced instead of making dump() throw, since
// strings may hold raw bytes from a frame.
std::string dump(json const& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string to_hex(std::string const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that bytes from 0x80 up do not shift as negative numbers and index outside
    // digits: 0xaf gives 10 and 15, "af".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Accepts both letter cases; bytes is assigned only on success, and empty text succeeds with empty
// bytes.
bool from_hex(std::string const& text, std::string& bytes) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return false;
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The shift binds tighter than the or: "4a" gives 4 << 4 | 10, which is 74.
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    bytes = std::move(out);
    return true;
}

}  // namespace core

}  // namespace devsim
