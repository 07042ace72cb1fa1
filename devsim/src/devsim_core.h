// The core's own view of the registries behind devsim.h: what main, the hub
// server and the control server read. Modules use devsim.h only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devsim.h"

namespace devsim::core {

struct module_entry {
    std::string name;
    std::function<void()> init;
    std::function<void()> shutdown;
};

struct listener_entry {
    std::string device_path;
    std::function<void(int fd)> serve;
};

std::vector<module_entry> const& modules();
std::vector<std::function<void()>> const& after_init_hooks();
std::vector<listener_entry> const& listeners();

// The handler of (target, code), else of the target; false when neither exists.
bool find_handler(uint8_t target, uint16_t code, target_handler& out);

// What answers a frame of (target, code): the handler wrapped in the pair's
// filters; false when there is neither a handler nor a filter.
bool resolve(uint8_t target, uint16_t code, target_handler& out);

// Registers a control verb that runs without the state mutex: its handler
// guards what it reads with a lock of its own (the hub's frame log).
void register_unlocked_control(std::string const& name, control_handler handler);

// Runs one control request (under the state mutex, unless its verb was
// registered unlocked) and returns its reply object.
json run_control(json const& request);

void set_root(std::string dir);
void set_scenario(json value);
void request_stop();

// JSON text of a value whose strings may hold bytes that are not UTF-8.
std::string dump(json const& value);

// Lower-case hexadecimal text of bytes, and back (false on bad text).
std::string to_hex(std::string const& bytes);
bool from_hex(std::string const& text, std::string& bytes);

}  // namespace devsim::core
