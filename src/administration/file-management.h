// Whole configuration files: download of the running and candidate
// configurations, reset to the factory configuration, the backup archive
// (list, copy into the candidate, delete), comparison of two configurations
// and the copy of an uploaded file into the candidate.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"

// Turns a configuration id into the source name the command-line shell takes:
// "system:<id>" for the four fixed configurations, "flash:backup/<id>" for a
// regular file of the backup directory; false when the id names neither.
bool resolve_config_source(std::string const& id, std::string& source);

// The entries of a directory, sorted with alphasort.
struct dirent_list {
    struct dirent** entries = nullptr;
    int count = 0;
    dirent_list() = default;
    dirent_list(dirent_list const&) = delete;
    dirent_list& operator=(dirent_list const&) = delete;
    ~dirent_list();
};
// False when the directory cannot be read (errno says why); out is then empty.
bool list_sorted(std::string const& dir, dirent_list& out);

// A file name without a directory part: not empty, not "." or "..", no "/",
// no NUL (and, when blanks_allowed is false, no blank and no control character).
bool is_plain_file_name(std::string const& name, bool blanks_allowed);

// The line without its terminal escape sequences (CSI sequences, two-character
// escapes, a lone ESC).
std::string strip_escape_sequences(std::string const& line);

// The lines of the shell's comparison output after its header: the header
// ends with the first line whose text, escape sequences removed, holds the
// second source; later lines are kept as they are.
std::vector<std::string> comparison_lines(std::string const& output, std::string const& second_source);

// Runs the device's command-line shell with "-c" and one command line, without
// a command interpreter, and waits for it. Its standard output goes to
// stdout_fd when that is not negative. True when it ran and exited with 0.
bool run_clish(std::string const& command_line, int stdout_fd);

bool rpc_file_management_download_config(json const& req, json& resp);
bool rpc_file_management_reset_config(json const& req, json& resp);
bool rpc_file_management_get_archive_config(json const& req, json& resp);
bool rpc_file_management_copy_to_candidate(json const& req, json& resp);
bool rpc_file_management_delete_archive_configs(json const& req, json& resp);
bool rpc_file_management_compare_configs(json const& req, json& resp);
bool rpc_file_management_copy(json const& req, json& resp);
