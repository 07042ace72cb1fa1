// The commit cycle of the simulated configuration manager (hub target 3):
//
//   0x1241 commit    validates the candidate (below), then puts it in force:
//                    running = candidate. A commit that changed the running
//                    configuration keeps the configuration it replaced as the
//                    restore point and starts the confirm timer. A further
//                    commit while one awaits its confirm keeps the older
//                    restore point (the last confirmed configuration) and
//                    restarts the timer. A commit without changes succeeds
//                    and starts nothing.
//   0x1247 confirm   stops the confirm timer: what the commit applied stays
//                    in force. The restore point is kept. Nothing to confirm
//                    is a success too.
//   0x1242 rollback  drops the candidate's changes: candidate = running.
//   0x1243 restore   returns to the configuration before the last commit:
//                    running = candidate = restore point; the restore point is
//                    used up and a pending confirm is cancelled. Without a
//                    restore point the request is refused.
//   0x1259 validate  refused with the armed error list (control verb
//                    cfg_validation), else accepted. A commit is validated
//                    the same way first.
//   0x1256 is-changed status 0 when the candidate differs from the running
//                    configuration, status 1 when they are the same.
//   0x1263 timers    16 bytes: i32 seconds left until the confirm timer runs
//                    out (-1 when no confirm is awaited, at least 1 while one
//                    is), i32 the confirm time-out in seconds, 8 zero bytes.
//
// A commit that is not confirmed before its timer runs out is rolled back:
// running = candidate = the restore point, which is used up. The timer is
// watched by a thread of this module and also checked before every frame.
//
// The configuration here is the two datastores and the companions'
// state (cfg_lifecycle.h): a pending password change makes a commit a
// change, and returning to the restore point returns the accounts' hashes.
//
// Commit, confirm, rollback and restore carry the operation record (u32
// session id at 0, the user name in 328 bytes at 4); each one received is
// kept with its session id and user name (control verb cfg_operations).
// While "/var/run/config_applying.lock" exists under the device root (a
// configuration is being applied) commit and restore, which would apply
// another one, are refused; confirm and rollback go ahead, so that a confirm
// is never lost to the lock and its commit rolled back for it.
//
// Refusals are status 2 (validation) or 1 (other), with an error list as the
// payload: 8 zero bytes, u32 count, 4 zero bytes, then per entry u32 L1, L1
// bytes of text (NUL included), u32 L2, L2 bytes of text.
//
// Control verbs:
//   cfg_confirm_timeout {seconds | ms}   the confirm time-out of later commits
//                                        (default 600 s)
//   cfg_validation {entries: [[a, b], ...], status}
//                                        arms a refusal of validation and commit
//                                        (status default 2); {clear: true} disarms
//   cfg_operations                       {"operations": [{code, operation, sid, user}]}
//   cfg_operations_clear                 forgets them
//   cfg_lifecycle                        {"awaiting_confirm", "remaining_ms",
//                                         "timeout_ms", "has_restore_point",
//                                         "expired_rollbacks"}
#include "cfg_lifecycle.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cfg/datastore.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

using clock_type = std::chrono::steady_clock;

constexpr uint8_t kTarget = 3;
constexpr uint16_t kCommit = 0x1241;
constexpr uint16_t kRollback = 0x1242;
constexpr uint16_t kRestore = 0x1243;
constexpr uint16_t kConfirm = 0x1247;
constexpr uint16_t kIsChanged = 0x1256;
constexpr uint16_t kValidate = 0x1259;
constexpr uint16_t kTimers = 0x1263;

constexpr uint8_t kRefused = 1;
constexpr uint8_t kInvalid = 2;
constexpr uint8_t kUnchanged = 1;

constexpr size_t kOperationRecordSize = 332;
constexpr size_t kUserNameSize = 328;
constexpr char const* kApplyingLockFile = "/var/run/config_applying.lock";

struct operation {
    uint16_t code;
    int32_t sid;
    std::string user;
};

struct validation_refusal {
    uint8_t status = kInvalid;
    std::vector<std::pair<std::string, std::string>> entries;
};

// Everything here is guarded by devsim::state_mutex().
struct lifecycle_state {
    std::optional<tree> restore_point;
    std::optional<clock_type::time_point> confirm_deadline;
    std::chrono::milliseconds timeout{600000};
    std::optional<validation_refusal> validation;
    std::vector<operation> operations;
    long expired_rollbacks = 0;
    bool rollback_unsaved = false;  // an expired commit whose rollback the disk refused
};

lifecycle_state& state() {
    static lifecycle_state s;
    return s;
}

std::vector<lifecycle_companion>& companions() {
    static std::vector<lifecycle_companion> list;
    return list;
}

// Whether the candidate differs from the configuration in force, companions included.
bool candidate_changed() {
    if (!same(candidate(), running())) return true;
    for (auto const& c : companions())
        if (c.changed()) return true;
    return false;
}

// Takes the restore point: the running configuration and what the companions keep.
void take_restore_point() {
    state().restore_point = running();
    for (auto const& c : companions()) c.keep();
}

// Returns to the restore point, which is used up; false with the reason,
// and nothing changed, when its files cannot be saved.
bool return_to_restore_point(std::string& error) {
    auto& s = state();
    if (!write_files(&*s.restore_point, &*s.restore_point, error)) return false;
    running() = *s.restore_point;
    candidate() = *s.restore_point;
    s.restore_point.reset();
    for (auto const& c : companions()) c.put_back();
    return true;
}

std::atomic<bool> g_watch_stop{false};
std::thread g_watcher;

char const* operation_name(uint16_t code) {
    switch (code) {
        case kCommit:
            return "commit";
        case kConfirm:
            return "confirm";
        case kRollback:
            return "rollback";
        case kRestore:
            return "restore";
        default:
            return "unknown";
    }
}

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Texts travel with their NUL; an empty text has length 0.
void put_text(std::string& out, std::string const& text) {
    if (text.empty()) {
        put_u32(out, 0);
        return;
    }
    put_u32(out, static_cast<uint32_t>(text.size() + 1));
    out += text;
    out.push_back('\0');
}

std::string error_list(std::vector<std::pair<std::string, std::string>> const& entries) {
    std::string out(8, '\0');
    put_u32(out, static_cast<uint32_t>(entries.size()));
    out.append(4, '\0');
    for (auto const& [first, second] : entries) {
        put_text(out, first);
        put_text(out, second);
    }
    return out;
}

reply refusal(uint8_t status, std::string const& first, std::string const& second) {
    reply r;
    r.status = status;
    r.payload = error_list({{first, second}});
    return r;
}

bool lock_file_exists() {
    struct stat st {};
    return ::stat(path(kApplyingLockFile).c_str(), &st) == 0;
}

// Rolls an unconfirmed commit back once its timer has run out.
void check_timer() {
    auto& s = state();
    if (!s.confirm_deadline || clock_type::now() < *s.confirm_deadline) return;
    std::string error;
    if (s.restore_point && !return_to_restore_point(error)) {
        // Tried again at the next check, said once.
        if (!s.rollback_unsaved) std::fprintf(stderr, "wlc-devsim: expired commit not rolled back: %s\n", error.c_str());
        s.rollback_unsaved = true;
        return;
    }
    s.rollback_unsaved = false;
    s.confirm_deadline.reset();
    ++s.expired_rollbacks;
}

// The operation record of a frame; false when the payload is not one.
bool read_operation(frame const& f, operation& op) {
    if (f.payload.size() != kOperationRecordSize) return false;
    uint32_t sid = 0;
    std::memcpy(&sid, f.payload.data(), sizeof sid);
    char const* name = f.payload.data() + 4;
    op.code = f.header.code;
    op.sid = static_cast<int32_t>(sid);
    op.user.assign(name, strnlen(name, kUserNameSize));
    return true;
}

std::optional<reply> validation_refused() {
    auto const& v = state().validation;
    if (!v) return std::nullopt;
    reply r;
    r.status = v->status;
    r.payload = error_list(v->entries);
    return r;
}

reply commit() {
    if (auto refused = validation_refused()) return *refused;
    auto& s = state();
    if (!candidate_changed()) return ok();
    std::string error;
    if (!write_files(&candidate(), nullptr, error)) return refusal(kRefused, "", error);
    if (!s.confirm_deadline) take_restore_point();
    running() = candidate();
    s.confirm_deadline = clock_type::now() + s.timeout;
    return ok();
}

reply confirm() {
    state().confirm_deadline.reset();
    return ok();
}

reply rollback() {
    std::string error;
    if (!write_files(nullptr, &running(), error)) return refusal(kRefused, "", error);
    candidate() = running();
    return ok();
}

reply restore() {
    auto& s = state();
    if (!s.restore_point) return refusal(kRefused, "", "no configuration to restore");
    std::string error;
    if (!return_to_restore_point(error)) return refusal(kRefused, "", error);
    s.confirm_deadline.reset();
    return ok();
}

// Commit, confirm, rollback and restore: the operation record, the lock file
// (for the operations that apply a configuration), then the operation itself.
target_handler session_operation(reply (*run)(), bool applies) {
    return [run, applies](frame const& f) {
        check_timer();
        operation op;
        if (!read_operation(f, op)) return refusal(kRefused, "", "malformed operation record");
        state().operations.push_back(op);
        if (applies && lock_file_exists()) return refusal(kRefused, "", "configuration is being applied");
        return run();
    };
}

reply timers(frame const&) {
    check_timer();
    auto const& s = state();
    int32_t left = -1;
    if (s.confirm_deadline) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*s.confirm_deadline - clock_type::now());
        left = static_cast<int32_t>((ms.count() + 999) / 1000);
        if (left < 1) left = 1;
    }
    std::string payload;
    put_u32(payload, static_cast<uint32_t>(left));
    put_u32(payload, static_cast<uint32_t>((s.timeout.count() + 999) / 1000));
    payload.append(8, '\0');
    return ok(payload);
}

json set_timeout(json const& req) {
    long long ms = 0;
    if (req.contains("ms"))
        ms = req.at("ms").get<long long>();
    else if (req.contains("seconds"))
        ms = req.at("seconds").get<long long>() * 1000;
    else
        return json{{"error", "cfg_confirm_timeout needs seconds or ms"}};
    if (ms < 1 || ms > 86400000LL) return json{{"error", "the time-out runs from 1 ms to 24 h"}};
    state().timeout = std::chrono::milliseconds(ms);
    return json{{"ok", true}};
}

json set_validation(json const& req) {
    if (req.value("clear", false)) {
        state().validation.reset();
        return json{{"ok", true}};
    }
    validation_refusal v;
    int status = req.value("status", static_cast<int>(kInvalid));
    if (status < 1 || status > 255 || status == 8) return json{{"error", "status runs from 1 to 255, not 8"}};
    v.status = static_cast<uint8_t>(status);
    for (auto const& e : req.at("entries")) {
        if (!e.is_array() || e.size() != 2) throw std::invalid_argument("every entry is [first, second]");
        v.entries.emplace_back(e.at(0).get<std::string>(), e.at(1).get<std::string>());
    }
    state().validation = std::move(v);
    return json{{"ok", true}};
}

json lifecycle_view() {
    check_timer();
    auto const& s = state();
    long long remaining = -1;
    if (s.confirm_deadline) {
        remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(*s.confirm_deadline - clock_type::now()).count();
        if (remaining < 0) remaining = 0;
    }
    return json{{"awaiting_confirm", s.confirm_deadline.has_value()},
                {"remaining_ms", remaining},
                {"timeout_ms", s.timeout.count()},
                {"has_restore_point", s.restore_point.has_value()},
                {"expired_rollbacks", s.expired_rollbacks}};
}

void watch() {
    while (!g_watch_stop.load() && !stopping()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::recursive_mutex> lock(state_mutex());
        check_timer();
    }
}

devsim::module const lifecycle_module(
    "configuration lifecycle",
    [] {
        register_code(kTarget, kCommit, session_operation(commit, true));
        register_code(kTarget, kConfirm, session_operation(confirm, false));
        register_code(kTarget, kRollback, session_operation(rollback, false));
        register_code(kTarget, kRestore, session_operation(restore, true));
        register_code(kTarget, kValidate, [](frame const&) {
            check_timer();
            if (auto refused = validation_refused()) return *refused;
            return ok();
        });
        register_code(kTarget, kIsChanged, [](frame const&) {
            check_timer();
            return candidate_changed() ? ok() : failure(kUnchanged);
        });
        register_code(kTarget, kTimers, timers);
        register_control("cfg_confirm_timeout", set_timeout);
        register_control("cfg_validation", set_validation);
        register_control("cfg_operations", [](json const&) {
            json list = json::array();
            for (auto const& op : state().operations)
                list.push_back(json{
                    {"code", op.code}, {"operation", operation_name(op.code)}, {"sid", op.sid}, {"user", op.user}});
            return json{{"operations", list}};
        });
        register_control("cfg_operations_clear", [](json const&) {
            state().operations.clear();
            return json{{"ok", true}};
        });
        register_control("cfg_lifecycle", [](json const&) { return lifecycle_view(); });
        g_watch_stop = false;
        g_watcher = std::thread(watch);
    },
    [] {
        g_watch_stop = true;
        if (g_watcher.joinable()) g_watcher.join();
    });

}  // namespace

void register_lifecycle_companion(lifecycle_companion companion) { companions().push_back(std::move(companion)); }

}  // namespace devsim::cfg
