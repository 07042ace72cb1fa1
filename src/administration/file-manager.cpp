#include "administration/file-manager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "device_root.h"
#include "qivconfig_path.h"
#include "utils/file-manager.h"

namespace {

char const* const kMetaRoots[] = {"usb://", "hdd://", "mmc://", "flash://", "flash:", "tmpsys:", "system:", "crypto:"};
char const* const kDownloadRoots[] = {"/mnt/data/data", "/media/usb", "/media/mmc", "/media/hdd"};
constexpr char kConfigSignature[] = "#!/usr/bin/clish";
// The terminating NUL is left out, which gives 16 characters.
constexpr size_t kConfigSignatureLen = sizeof kConfigSignature - 1;
constexpr size_t kJournalPathSize = 1028;
constexpr size_t kLinuxPathSize = 256;

// Lets a unique_ptr own the directory records, which have to be released with free and not with
// delete.
struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};

std::string meta_to_linux(std::string const& meta_path, bool& ok) {
    char buffer[kLinuxPathSize] = {};
    // The call is given one byte less than the zeroed buffer has, so the last byte stays NUL.
    // Callers must look at ok or treat an empty result as failure.
    ok = path_meta_to_linux(meta_path.c_str(), buffer, kLinuxPathSize - 1) == 0;
    return ok ? std::string(buffer) : std::string();
}

// Compares whole components between slashes: "a/../b" and "a/.." are found, "a/..b" is not.
bool has_dotdot_component(std::string const& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// Empty when the path does not exist or cannot be resolved, so callers must test for that before
// comparing.
std::string resolved(std::string const& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return std::string();
    return buffer;
}

// The resolved form of the longest part of path that exists, with the rest appended.
std::string resolve_existing_prefix(std::string const& path) {
    // Example: with "/media/usb/a/b" where only "/media/usb" exists, "b" and then "a" move to the
    // tail, and the result is the resolved "/media/usb" plus "/a/b". Thus a path that does not
    // exist yet can still be placed.
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        std::string r = resolved(head);
        if (!r.empty()) return tail.empty() ? r : r + "/" + tail;
        size_t slash = head.find_last_of('/');
        if (slash == std::string::npos) break;
        std::string part = head.substr(slash + 1);
        // Doubled or trailing slashes give an empty part, which is dropped.
        if (!part.empty()) tail = tail.empty() ? part : part + "/" + tail;
        head = head.substr(0, slash);
    }
    return std::string();
}

// dir must not be empty, because back() needs a character; callers test this first. The added
// slash keeps "/media/usb2" from counting as under "/media/usb", and a dir of "/" does not become
// "//".
bool is_same_or_under(std::string const& path, std::string const& dir) {
    if (path == dir) return true;
    std::string prefix = dir.back() == '/' ? dir : dir + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// The storage prefix of a meta path (the longest of the eight that matches).
std::string meta_prefix_of(std::string const& meta_path) {
    std::string best;
    for (char const* p : kMetaRoots) {
        std::string prefix(p);
        if (meta_path.compare(0, prefix.size(), prefix) == 0 && prefix.size() > best.size()) best = prefix;
    }
    return best;
}

std::string strip_trailing_slashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

bool is_not_meta_root(std::string const& path) {
    for (char const* root : kMetaRoots)
        if (path == root) return false;
    return true;
}

std::string get_journal_storage_path() {
    attr_params p;
    p.mode = "CA";
    p.area = "wlc-journals";
    p.attribute = "storage";
    std::string query = p.perform_operation(ATTR_GET);
    // Zero-filled, so the text taken from it is empty if nothing is written.
    std::vector<char> buffer(kJournalPathSize, '\0');
    bool ok = hubrpc2_query_cfg(query.c_str(), [&buffer](message_s* reply) {
        if (reply->status != 0) return false;
        // The record is read only within the reply's payload.
        std::string record(reinterpret_cast<char const*>(reply->payload()), reply->length);
        // The payload need not end in a NUL, but the conversion takes a C string; the added one
        // ends it inside this copy.
        record.push_back('\0');
        return QIVconfig_path_stringize(record.c_str(), buffer.data(), kJournalPathSize) == 0;
    });
    if (!ok) return std::string();
    return record_text(buffer.data(), kJournalPathSize);
}

bool is_journal_protected(std::string const& path, std::string const& journal) {
    // With an empty journal the comparison below would match each path that starts with a slash.
    if (journal.empty()) return false;
    std::string j = strip_trailing_slashes(journal);
    if (path == journal || path == j || path == j + "/" || path.compare(0, j.size() + 1, j + "/") == 0) return true;
    bool path_ok = false;
    bool journal_ok = false;
    std::string linux_path = meta_to_linux(path, path_ok);
    std::string linux_journal = meta_to_linux(journal, journal_ok);
    // Without both Linux paths there is nothing more to compare, and the text comparison above
    // stands.
    if (!path_ok || !journal_ok) return false;
    // Resolving both sides finds the journal behind a link or another spelling of its path. Parts
    // that do not exist yet are kept, so a missing directory can still be compared.
    std::string rj = resolve_existing_prefix(linux_journal);
    std::string rp = resolve_existing_prefix(linux_path);
    return !rj.empty() && !rp.empty() && is_same_or_under(rp, rj);
}

// Returns the Linux path, or an empty string as a refusal. The path returned is the unresolved
// one; the resolved forms serve only for the comparison.
std::string checked_linux_path(std::string const& meta_path) {
    bool ok = false;
    std::string linux_path = meta_to_linux(meta_path, ok);
    if (!ok || has_dotdot_component(linux_path)) return std::string();
    std::string prefix = meta_prefix_of(meta_path);
    // Without a storage prefix there is no root to compare with.
    if (prefix.empty()) return linux_path;
    bool root_ok = false;
    std::string root = resolved(meta_to_linux(prefix, root_ok));
    // A storage that is not there has nothing a link could lead out of.
    if (!root_ok || root.empty()) return linux_path;
    // The parent decides where the path lies; the last component may itself be a link.
    std::string parent = linux_path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    size_t slash = parent.find_last_of('/');
    // For "/media/usb/dir/link" the parent is "/media/usb/dir". A path directly below "/", or
    // without a slash, gets "/" as its parent.
    parent = slash == std::string::npos || slash == 0 ? std::string("/") : parent.substr(0, slash);
    std::string rp = resolve_existing_prefix(parent);
    // Catches a directory link inside the storage that points outside it, even though the path
    // text looks as if it stayed within.
    if (rp.empty() || !is_same_or_under(rp, root)) return std::string();
    return linux_path;
}

// A file read through its meta path: besides the checks of checked_linux_path,
// the file it finally names (its last component resolved too) lies on its
// storage, so that a link on removable media cannot hand another file over.
std::string checked_source_path(std::string const& meta_path) {
    std::string linux_path = checked_linux_path(meta_path);
    std::string prefix = meta_prefix_of(meta_path);
    if (linux_path.empty() || prefix.empty()) return linux_path;
    bool root_ok = false;
    std::string root = resolved(meta_to_linux(prefix, root_ok));
    std::string target = resolved(linux_path);
    // A file that does not exist has no target to judge, so its path is passed on and whoever
    // opens it finds it missing.
    if (!root_ok || root.empty() || target.empty()) return linux_path;
    return is_same_or_under(target, root) ? linux_path : std::string();
}

// The first value is the size of the block in bytes, not a number of records. The caller owns the
// block and must release it with free.
std::pair<uint64_t, fm_dir_record_t*> get_directory_data(std::string const& meta_path) {
    fm_api_ctx_t ctx;
    init_fm_api(&ctx);
    fm_api_dir_out_t out{};
    if (fm_api_result(fm_api_dir_get(&ctx, meta_path.c_str(), &out)) != 0) {
        WEB_LOG_ERROR("error getting contents of %s", meta_path.c_str());
        // out starts zeroed, so this is harmless when the call left no block behind.
        std::free(out.records);
        return {0, nullptr};
    }
    return {out.size, out.records};
}

json get_device_usage(std::string const& device) {
    auto data = get_directory_data(device + "://");
    std::unique_ptr<fm_dir_record_t, free_deleter> records(data.second);
    json usage = json::object();
    // Turns bytes into whole records; without a block the count is 0 and the usage stays an empty
    // object.
    size_t count = records ? data.first / sizeof(fm_dir_record_t) : 0;
    for (size_t i = 0; i < count; ++i) {
        fm_dir_record_t const& r = records.get()[i];
        std::string fs = record_text(r.fs_type, sizeof r.fs_type);
        // Both sizes become doubles before the subtraction below, so it cannot wrap around as
        // unsigned numbers would.
        double total = r.size;
        double free_space = r.free_size;
        // The record's name is the key, so of two records with the same name the later one
        // remains.
        usage[record_text(r.name, sizeof r.name)] = {
            {"Filesystem", fs.empty() ? std::string("--") : fs},
            {"TotalSize", total},
            {"Used", total - free_space},
            {"Free", free_space},
        };
    }
    return usage;
}

json get_supported_filesystems() {
    json result = json::object();
    result["usb"] = get_device_usage("usb");
    result["mmc"] = get_device_usage("mmc");
    result["hdd"] = get_device_usage("hdd");
    result["supported_filesystems"] = {{"hdd", 1}, {"mmc", 1}, {"usb", 2}};
    return result;
}

std::string get_datetime_string(time_t time) {
    // Exactly the 19 characters of a date with a four-digit year plus the NUL. strftime returns 0
    // for a longer text, and the result is then "--".
    char buffer[20] = {};
    struct tm local {};
    size_t n = 0;
    if (::localtime_r(&time, &local) != nullptr) n = std::strftime(buffer, sizeof buffer, "%F %T", &local);
    if (n == 0 || n > 19) {
        WEB_LOG_ERROR("write error (date)");
        return "--";
    }
    return std::string(buffer, n);
}

// A file counts as a configuration when its first 16 bytes are the signature. Nothing after them
// is looked at, so a longer word at that place passes as well.
bool is_file_config(std::string const& meta_path) {
    bool ok = false;
    std::string linux_path = meta_to_linux(meta_path, ok);
    if (!ok) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(linux_path.c_str(), "rb"), std::fclose);
    if (!file) {
        WEB_LOG_ERROR("Could not open the file %s", meta_path.c_str());
        return false;
    }
    char head[kConfigSignatureLen] = {};
    // A file shorter than the signature ends here and is reported as not being a configuration.
    if (std::fread(head, 1, kConfigSignatureLen, file.get()) != kConfigSignatureLen) {
        WEB_LOG_ERROR("Could not read the first line or the file is empty");
        return false;
    }
    // head has no terminating NUL, so the comparison must go by length.
    return std::memcmp(head, kConfigSignature, kConfigSignatureLen) == 0;
}

namespace {

// The listing with the journal storage path already read (or read on demand
// when `journal` is null, only once there is something to list).
json list_directory_with(std::string const& meta_path, std::string const* journal) {
    auto data = get_directory_data(meta_path);
    std::unique_ptr<fm_dir_record_t, free_deleter> records(data.second);
    json entries = json::array();
    size_t count = records ? data.first / sizeof(fm_dir_record_t) : 0;
    // Leaves before the journal path is queried, which saves that query for an empty or unreadable
    // directory.
    if (count == 0) return entries;
    std::string journal_path = journal != nullptr ? *journal : get_journal_storage_path();
    for (size_t i = 0; i < count; ++i) {
        fm_dir_record_t const& r = records.get()[i];
        std::string name = record_text(r.name, sizeof r.name);
        std::string entry_path = meta_path + name;
        bool is_directory = r.type == 0;
        // The journal directory is left out of the listing silently; the test is made for
        // directories only.
        if (is_directory && is_journal_protected(entry_path, journal_path)) continue;
        bool ok = false;
        // ok is not looked at: an entry without a Linux path stays in the listing with an empty
        // download_path.
        std::string download_path = meta_to_linux(entry_path, ok);
        // Every entry that is not a directory is opened here to read its signature, so a listing
        // costs one file access per file.
        std::string type = is_directory ? "Directory" : (is_file_config(entry_path) ? "Config" : "File");
        double size = r.size;
        int64_t mtime = r.mtime;
        entries.push_back({{"name", name},
                           {"download_path", download_path},
                           {"type", type},
                           {"size", size},
                           {"size_type", record_text(r.size_unit, sizeof r.size_unit)},
                           {"last_modified", get_datetime_string(static_cast<time_t>(mtime))}});
    }
    return entries;
}

}  // namespace

json list_directory(std::string const& meta_path) { return list_directory_with(meta_path, nullptr); }

bool rpc_file_manager_supported_filesystems_get(json const& /*req*/, json& resp) {
    return rpc_success(resp, get_supported_filesystems());
}

bool rpc_file_manager_directory_get(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.path", ""}})) return false;
    std::string path = req["args"]["path"].get<std::string>();
    if (!is_not_meta_root(path)) return rpc_generic_error(resp, "invalid path");
    // A path that the library does not know is its to refuse; a known one
    // must stay inside its storage, a link at its end resolved too.
    bool known = false;
    // Only the flag matters here; the translated path itself is dropped.
    meta_to_linux(path, known);
    if (known && checked_source_path(path).empty()) return rpc_generic_error(resp, "invalid path");
    // The journal storage is read once for the request: for the path itself
    // and for the entries of its listing.
    std::string journal = get_journal_storage_path();
    if (is_journal_protected(path, journal)) return rpc_generic_error(resp, "forbidden directory");
    // Handing over the journal path, even an empty one, keeps the listing from querying it a
    // second time.
    return rpc_success(resp, list_directory_with(path, &journal));
}

bool rpc_file_manager_path_delete(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.paths", json::array()}})) return false;
    // Elements that are not strings fail the request with the JSON library's type error.
    auto paths = req["args"]["paths"].get<std::vector<std::string>>();
    json errors = json::array();
    json deleted = json::array();
    std::string journal = get_journal_storage_path();
    for (auto const& path : paths) {
        if (!is_not_meta_root(path) || is_journal_protected(path, journal)) return false;
        // The last component may be a link that points elsewhere, because removing it deletes the
        // link and not its target. That is why checked_source_path is not used here.
        std::string linux_path = checked_linux_path(path);
        if (linux_path.empty()) {
            // Each error is a two-element array of the text and the path. A refused path does not
            // stop the loop.
            errors.push_back({"error deleting file", path});
            continue;
        }
        // Throws with the file system's reason when the removal is refused.
        if (!std::filesystem::remove(linux_path)) errors.push_back({"error deleting file", path});
        deleted.push_back(path);
    }
    // A single error turns the whole reply into the list of errors, although other files may have
    // been removed.
    if (errors.empty()) return rpc_success(resp, json{{"files", deleted}});
    return rpc_errors_array(resp, errors);
}

bool rpc_file_manager_is_file_download_allowed(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.path", ""}})) return false;
    std::string path = req["args"]["path"].get<std::string>();
    // The path as given must name a download root or lie below one, without
    // a ".." component; the file it resolves to must lie below one as well,
    // so that a link on removable media cannot lead anywhere else.
    bool named = false;
    bool reached = false;
    // Unlike the other handlers, this one takes a Linux path, the form of download_path in a
    // listing. A file that does not exist has no target and is therefore refused.
    std::string target = resolved(path);
    for (char const* root : kDownloadRoots) {
        std::string dir = device::device_path(root);
        // The slash after the root is part of the comparison, so "/media/usb2/a" does not pass for
        // "/media/usb".
        if (path == dir || path.compare(0, dir.size() + 1, dir + "/") == 0) named = true;
        std::string resolved_dir = resolved(dir);
        if (!target.empty() && !resolved_dir.empty() && is_same_or_under(target, resolved_dir)) reached = true;
    }
    // Example: "/media/usb/link" that points to "/etc/x" sets named, but its target lies under no
    // root, so reached stays false and the download is refused. The two flags may come from
    // different roots.
    bool allowed = named && reached && !has_dotdot_component(path);
    if (!allowed) return rpc_generic_error(resp, "not allowed to download from this path");
    return rpc_generic_success(resp);
}

bool rpc_file_manager_unmount_device(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.deviceName", ""}})) return false;
    int sid = 0;
    // Comes before the unmount, so a request without a readable session id unmounts nothing.
    if (!read_session_id(req, resp, "args.user.sid", sid)) return false;
    std::string device = req["args"]["deviceName"].get<std::string>();
    if (unmount_storage_device(device, sid)) return rpc_generic_success(resp);
    return rpc_generic_error(resp, "unmount device " + device + " failed");
}

bool rpc_file_manager_copy_to_candidate(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    if (!check_edit_mode(resp, req["args"]["user"]["edit_mode"].get<std::string>())) return false;
    std::string id = req["args"]["id"].get<std::string>();
    // The id is a meta path here, so it goes through the same journal and storage checks as a
    // directory to be listed.
    if (is_journal_protected(id, get_journal_storage_path())) return rpc_generic_error(resp, "forbidden directory");
    bool known = false;
    meta_to_linux(id, known);
    // A path that cannot be translated is left for the copy call below to judge.
    if (known && checked_source_path(id).empty()) return rpc_generic_error(resp, "invalid path");
    // resp goes along with the call, so on failure the handler adds no error of its own.
    if (!cfg_mgr_copy_file(id + " system:candidate-config", resp)) return false;
    return rpc_success(resp, json{{"id", id}});
}
