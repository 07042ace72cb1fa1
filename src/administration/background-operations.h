// Background operations: commands the remote-execution daemon runs for the web
// front-end while requests go on. Each has a detached worker thread that
// attaches to the execution and hands every chunk of output to the
// operation's handler; the process-wide list lets the front-end list and
// cancel them, lets a worker find its operation, and keeps two operations from
// writing the same file.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "classes/rexd-wrappers.h"
#include "core/json.h"

struct rexd_operation {
    int32_t sid = 0;            // session of the user who started it
    unsigned long id = 0;       // the worker thread's id; the operation's id towards the front-end
    std::string type;           // kind, such as "qiv-monitor"; also the push key of its output
    std::string name;           // shown to the user
    std::string file;           // the file the operation writes
    std::vector<uint8_t> data;  // the operation's command record
    // Called on the worker thread, outside the list's mutex, with each chunk of
    // output and a copy of the operation.
    std::function<void(std::string const&, rexd_operation const&)> handler;
};

// The running operations in the order of registration. Every access, by any
// thread, holds rexd_operations_mutex.
extern std::mutex rexd_operations_mutex;
extern std::vector<rexd_operation> rexd_operations;

// Appends a copy of op. The caller holds rexd_operations_mutex.
void add_rexd_operation(rexd_operation const& op);

// The functions below take rexd_operations_mutex themselves.
// Removes every entry with this id; the others keep their order.
void remove_rexd_operation(unsigned long const& id);
// Whether an entry of any type writes exactly this file.
bool is_file_busy(std::string const& file);
// [{"id", "type", "name"}] of the entries of this type, in list order.
json get_rexd_operations_by_type(std::string const& type);
// A copy of the entry with this id; false when none is listed.
bool find_rexd_operation(unsigned long id, rexd_operation& out);

// Starts a detached worker thread on its own copy of ctx and returns its id.
// The thread is created with every signal blocked, so that a signal meant for
// the run (a cancel) never reaches the host's default actions. Throws
// std::runtime_error when the thread cannot be created.
unsigned long start_rexd_operation(rexd_ctx const& ctx);

// Starts the worker and registers op under the worker's id as one step,
// holding rexd_operations_mutex throughout, so that the worker always finds its
// operation. Returns the id; throws as start_rexd_operation.
unsigned long start_and_add_rexd_operation(rexd_ctx const& ctx, rexd_operation op);

bool rpc_background_operations_get_all(json const& req, json& resp);
bool rpc_interupt_background_operation_by_thread(json const& req, json& resp);
