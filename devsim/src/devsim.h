// The simulated device's extension points. Every daemon of the device is a
// module of wlc-devsim that registers what it serves at start-up:
//   - hub targets: handlers of frames whose header names their target byte;
//   - hub codes: handlers of one (target, code) pair, consulted before the
//     target's handler, so that several modules can serve one target;
//   - control commands: verbs of the control socket that tests use to seed
//     state, inject faults and read what the device received;
//   - listeners: extra Unix sockets of their own (managers, push readers).
// All device state is guarded by one mutex, taken around every handler call.
//
// A module in a file of its own:
//
//     namespace {
//     devsim::reply on_query(devsim::frame const& f) { ... }
//     devsim::module const cfg_module("configuration manager", [] {
//         devsim::register_code(3, 0x1400, on_query);
//         devsim::register_control("cfg_seed", [](devsim::json const& req) { ... });
//     });
//     }  // namespace
//
// Registration calls are made from a module's init (they may also be made
// from static initialisers: the registries are built on first use). Init runs
// once the device tree exists under root() and WLC_DEVICE_ROOT names it, so
// the platform's device_path() resolves under the root too; the sockets listen
// only after every init has run.
//
// How a hub frame is answered, in this order:
//   1. a fault armed with the control verbs "drop_next" (close the connection)
//      or "script" (a canned reply for the frame's target);
//   2. a target switched offline ("offline") answers status 8, empty payload;
//   3. the filters registered with register_target_filter(target), around
//      the filters registered with register_filter(target, code), around
//   4. the handler registered with register_code(target, code), else
//   5. the handler registered with register_target(target), else
//   6. status 8, empty payload.
// Every frame is recorded (control verb "frames") before it is answered.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ipchub.h"

namespace devsim {

using json = nlohmann::json;

// One request frame as it arrived on the hub.
struct frame {
    message_s header{};
    std::string payload;
    // The hub connection the frame came on (numbered from 1 in accept order).
    uint64_t connection = 0;

    // The payload up to its first NUL (never past its length).
    std::string text() const;
};

// The answer to a frame: status byte and payload. `length` overrides the
// header's payload length when set (to craft a wrong length); `drop` closes
// the connection instead of answering; `delay_ms` waits before answering,
// outside the device's lock.
struct reply {
    uint8_t status = 0;
    std::string payload;
    int64_t length = -1;
    bool drop = false;
    int delay_ms = 0;
};

// Reply helpers: status 0 with a payload; a status with a text payload.
reply ok(std::string payload = std::string());
reply failure(uint8_t status, std::string text = std::string());

using target_handler = std::function<reply(frame const&)>;
using control_handler = std::function<json(json const&)>;

// Registers the handler of one hub target; a target without a handler answers status 8.
void register_target(uint8_t target, target_handler handler);

// Registers the handler of one message code of a target. It is consulted
// before the target's own handler; a later registration of the same pair
// replaces the earlier one.
void register_code(uint8_t target, uint16_t code, target_handler handler);

// A filter sees a frame of one (target, code) before its handler and decides
// what to answer: its own reply, or next(frame), the handler's (possibly
// altered). `next` answers status 8 when nobody serves the pair.
using frame_filter = std::function<reply(frame const&, target_handler const& next)>;

// Registers a filter of one message code of a target. Filters apply whatever
// the order of module inits (which is not defined): use one to wrap what
// another module serves instead of looking its handler up. Several filters of
// one pair run in registration order, the first registered outermost.
void register_filter(uint8_t target, uint16_t code, frame_filter filter);

// Registers a filter of every frame of a target, whatever its code: it runs
// outside the filters of single codes (several in registration order, the
// first outermost), and a code nobody serves reaches next() as status 8.
void register_target_filter(uint8_t target, frame_filter filter);

// Registers a control verb; the request is {"cmd": name, ...}, the handler's
// result is sent back (an object; {"error": text} on failure). A handler that
// throws is answered {"error": what()}.
void register_control(std::string const& name, control_handler handler);

// Registers an extra listening Unix socket at a device path (such as
// "/var/sockets/rexd.sock"). Each accepted connection runs `serve(fd)` on a
// thread of its own, without the state mutex (take it around state access);
// the descriptor is closed when serve returns. The socket file is created
// before "ready" and removed at exit.
void register_listener(std::string const& device_path, std::function<void(int fd)> serve);

// The lock of all device state. Target and control handlers run under it.
std::recursive_mutex& state_mutex();

// The root directory the device runs in, and a path under it.
std::string const& root();
std::string path(std::string const& device_path);

// The scenario file's content (--scenario FILE); an empty object without one.
json const& scenario();

// One file of the device's saved state, written whole.
struct state_file {
    std::string file;  // the path in the host's file system (path(...))
    std::string text;
    unsigned mode = 0644;
};

// Replaces the files together: each text goes to a temporary file beside its
// file, is flushed and synced, and only once every one is written are they
// renamed over the old ones. Any failure removes the temporary files, keeps
// every old file and answers false with the system's reason (a full disk:
// "No space left on device"). Control verb "disk_full {value}" makes every write fail
// so while value is true.
bool write_state_files(std::vector<state_file> const& files, std::string& error);

// Whether the device is shutting down (SIGTERM/SIGINT received); listener
// loops and timers of modules poll it.
bool stopping();

// Registers work that needs every module's init done (such as seeding one
// module's state through another's registrations); it runs after the last
// init, before the sockets listen. A hook that throws stops the device.
void register_after_init(std::function<void()> hook);

// Modules register themselves through a static object of this type in their
// source file; `init` runs once the root exists, before the sockets listen.
// `shutdown`, when given, runs at exit before the sockets are removed: it ends
// and joins every thread the module started (those threads block SIGTERM and
// SIGINT, which only the main thread takes).
struct module {
    module(char const* name, std::function<void()> init);
    module(char const* name, std::function<void()> init, std::function<void()> shutdown);
};

}  // namespace devsim
