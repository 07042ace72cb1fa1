// Background copies of the file manager's browser: one copy at a time runs on
// a detached thread, copies the file in chunks and pushes its progress and its
// end under "qiv-file-copy".
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/json.h"

// One copy. Shared between the task list and the copy thread; the paths and
// names are set before the task enters the list and never change.
class web_copy_task {
public:
    web_copy_task(int id, std::string src_meta, std::string dst_meta, std::string src_linux, std::string dst_linux);

    // Copies the file: 0 complete, 1 cancelled, 2 failed. A cancelled or
    // failed copy removes what it wrote of the destination.
    int execute();
    json task2json() const;

    std::atomic<int> progress{0};
    std::atomic<bool> cancel{false};

    int const id;
    std::string const src_meta_path;
    std::string const dst_meta_path;
    std::string const src_linux_path;
    std::string const dst_linux_path;
    // The source's name after its last slash or backslash, and the
    // destination up to and including its last slash or backslash.
    std::string const src_filename;
    std::string const dst_directory;

private:
    void push(json data) const;
};

// Bytes copied per read and write.
constexpr size_t kCopyChunkSize = 262144;

// The running copies (at most one) and their lock.
std::mutex& copy_tasks_mutex();
std::vector<std::shared_ptr<web_copy_task>>& copy_tasks();

// The body of the copy thread: runs the copy, writes the audit line of a
// complete copy for the user of request, and removes the task from the list.
// Catches everything.
void run_copy_task(std::shared_ptr<web_copy_task> task, json request) noexcept;

bool rpc_file_manager_path_copy(json const& req, json& resp);
bool rpc_file_manager_cancel_copy(json const& req, json& resp);
bool rpc_file_manager_copy_operations_get_all(json const& req, json& resp);
