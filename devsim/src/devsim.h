// The simulated device's extension points. Every daemon of the device is a
// module of wlc-devsim that registers what it serves at start-up:
//   - hub targets: handlers of frames whose header names their target byte;
//   - control commands: verbs of the control socket that tests use to seed
//     state, inject faults and read what the device received;
//   - listeners: extra Unix sockets of their own (managers, push readers).
// All device state is guarded by one mutex, taken around every handler call.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "ipchub.h"

namespace devsim {

using json = nlohmann::json;

// One request frame as it arrived on the hub.
struct frame {
    message_s header{};
    std::string payload;
};

// The answer to a frame: status byte and payload. `length` overrides the
// header's payload length when set (to craft a wrong length).
struct reply {
    uint8_t status = 0;
    std::string payload;
    int64_t length = -1;
};

using target_handler = std::function<reply(frame const&)>;
using control_handler = std::function<json(json const&)>;

// Registers the handler of one hub target; a target without a handler answers status 8.
void register_target(uint8_t target, target_handler handler);

// Registers a control verb; the request is {"cmd": name, ...}, the handler's
// result is sent back (an object; {"error": text} on failure).
void register_control(std::string const& name, control_handler handler);

// The lock of all device state. Target and control handlers run under it.
std::recursive_mutex& state_mutex();

// The root directory the device runs in, and a path under it.
std::string const& root();
std::string path(std::string const& device_path);

// Modules register themselves through a static object of this type in their
// source file; `init` runs once the root exists, before the sockets listen.
struct module {
    module(char const* name, std::function<void()> init);
};

}  // namespace devsim
