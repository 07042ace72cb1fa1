// The file manager's browser: storages, directories, deletion, downloads,
// unmounting and the copy of a file into the candidate configuration.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "core/json.h"
#include "fm_api.h"

// False exactly when the path is one of the eight storage prefixes.
bool is_not_meta_root(std::string const& path);

// The candidate configuration's journal storage (meta path); "" when it cannot be read.
std::string get_journal_storage_path();

// True when path names the journal storage, the same with a trailing "/", or
// anything under it, by its text or by the Linux path it resolves to. An
// empty journal path protects nothing.
bool is_journal_protected(std::string const& path, std::string const& journal);

// The file manager's listing of a meta path: size in bytes and records
// (malloc'ed, freed by the caller); {0, nullptr} on failure.
std::pair<uint64_t, fm_dir_record_t*> get_directory_data(std::string const& meta_path);

json get_device_usage(std::string const& device);
json get_supported_filesystems();
json list_directory(std::string const& meta_path);
bool is_file_config(std::string const& meta_path);
std::string get_datetime_string(time_t time);

// The Linux path of a meta path checked against its storage: no ".."
// component, and no symbolic link leading out of the storage. "" when the
// path does not convert or fails the check.
std::string checked_linux_path(std::string const& meta_path);

// The methods of the file manager's browser.
bool rpc_file_manager_supported_filesystems_get(json const& req, json& resp);
bool rpc_file_manager_directory_get(json const& req, json& resp);
bool rpc_file_manager_path_delete(json const& req, json& resp);
bool rpc_file_manager_is_file_download_allowed(json const& req, json& resp);
bool rpc_file_manager_unmount_device(json const& req, json& resp);
bool rpc_file_manager_copy_to_candidate(json const& req, json& resp);
