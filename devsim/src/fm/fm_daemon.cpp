// The file-manager daemon of the simulated device. Operations run to their
// end when they are started; their progress and result wait in the history
// until the client polls them.
//
// Control verbs:
//   fm_media {storage, name[, fs, total, free]}  a mounted partition ("usb", "mmc", "hdd")
//   fm_fail {op, text}                           the next operation of kind op fails with text
//   fm_history_add {sid, op, state[, text]}      a history entry; answers {"id"}
//   fm_history {sid}                             the session's entries
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device_root.h"
#include "devsim.h"
#include "fm/fm.h"
#include "fm_api.h"

namespace devsim::fm {
namespace {

namespace fs = std::filesystem;

// The storages whose partitions are directories below /media. Their order matters to run_unmount,
// which takes the first storage that holds the name.
char const* const kRemovable[] = {"usb", "mmc", "hdd"};
char const* const kPrefixes[] = {"usb://", "hdd://", "mmc://", "flash://", "flash:", "tmpsys:", "system:", "crypto:"};
// As the destination of a copy, exactly this text loads the file as configuration instead of
// writing a file.
constexpr char kCandidate[] = "system:candidate-config";
// The limit counts per session id, so a busy session does not push out the entries of another.
constexpr size_t kHistoryPerSession = 64;

// A negative size means that none was given, and list_partitions then takes the figure from
// statvfs. Zero counts as given.
struct media_info {
    std::string fs;
    double total = -1;
    double free = -1;
};

// Guarded by state_mutex().
std::vector<operation> g_history;
// Keyed by the kind of operation and used up by the first run of that kind; a second fm_fail for
// the same kind replaces the text still waiting.
std::map<uint32_t, std::string> g_failures;
std::map<std::string, media_info> g_media;  // "usb/stick"
// Shared by all sessions. Counting starts at 1, so the id 0 that on_request assumes for a missing
// member matches no entry.
uint32_t g_next_id = 1;
uint32_t g_boot_image = 0;

// Takes two digits at a time and drops an odd last one: "4a6" gives the single byte 0x4a. A pair
// that std::stoi cannot read at all throws, which the hub answers as a failure.
std::string from_hex(std::string const& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Cuts the bytes at the first NUL, so an argument sent with its C terminator compares and splits
// like plain text.
std::string c_text(std::string const& bytes) { return std::string(bytes.c_str()); }

// With exceptions off, malformed JSON yields a discarded value, which is not an object either, so
// one check covers both cases. The hub's decide() turns the exception into a failure reply.
json parse_request(frame const& f) {
    json j = json::parse(f.text(), nullptr, false);
    if (!j.is_object()) throw std::runtime_error("request is not a JSON object");
    return j;
}

// Copies at most size - 1 bytes and leaves the rest zero, so the field always ends in NUL: an
// 8-byte field keeps "abcdefg" of "abcdefghij". The size must be at least 1, or size - 1 wraps
// around.
void put_text(char* field, size_t size, std::string const& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// realpath fails when a component is missing, so "" also serves storage_path as its test for
// existence.
std::string resolved(std::string const& p) {
    char buffer[PATH_MAX];
    return ::realpath(p.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// The added slash keeps siblings with a common beginning apart: "/a/usb/x" is under "/a/usb", but
// "/a/usb2" is not.
bool under(std::string const& p, std::string const& dir) {
    return p == dir || p.compare(0, dir.size() + 1, dir + "/") == 0;
}

std::string prefix_of(std::string const& meta) {
    std::string best;
    for (char const* p : kPrefixes)
        if (meta.compare(0, std::strlen(p), p) == 0 && std::strlen(p) > best.size()) best = p;
    return best;
}

// The buffer starts zeroed and its last byte is withheld from the conversion, so the text is
// terminated even when it fills the space.
std::string to_linux(std::string const& meta) {
    char buffer[PATH_MAX] = {};
    if (path_meta_to_linux(meta.c_str(), buffer, sizeof buffer - 1) != 0) return std::string();
    return buffer;
}

// The Linux path of a meta path, refused ("") when it has a ".." component
// or when the existing part of it, the path itself when it exists (a link
// at its end included), resolves outside its storage.
std::string storage_path(std::string const& meta) {
    std::string prefix = prefix_of(meta);
    if (prefix.empty()) return std::string();
    std::string linux_path = to_linux(meta);
    if (linux_path.empty()) return std::string();
    // Compares whole components, so a file called "a..b" is still accepted.
    for (auto const& part : fs::path(linux_path))
        if (part == "..") return std::string();
    // Converting the bare prefix gives the storage's own directory. It is resolved as well,
    // because both sides of the comparison below must be free of links.
    std::string root = resolved(to_linux(prefix));
    if (root.empty()) return std::string();
    fs::path existing = fs::path(linux_path);
    while (!existing.empty() && resolved(existing.string()).empty()) existing = existing.parent_path();
    std::string r = resolved(existing.string());
    if (r.empty() || !under(r, root)) return std::string();
    // Returns the path as converted, not the resolved one, so a link keeps its own name when
    // run_copy takes the file name from it.
    return linux_path;
}

// Divides by 1024 until the value is below 1024 or the unit is GB: 1536 becomes 1.5 KB, 1023 stays
// in B, and 5 TB is shown as 5120 GB.
void size_with_unit(double bytes, fm_dir_record_t& record) {
    char const* units[] = {"B", "KB", "MB", "GB"};
    int u = 0;
    while (bytes >= 1024.0 && u < 3) {
        bytes /= 1024.0;
        ++u;
    }
    record.size = bytes;
    put_text(record.size_unit, sizeof record.size_unit, units[u]);
}

// Listings are these raw structs back to back with no count or separator, so the reader must share
// the struct's layout and divide the length by its size.
std::string record_bytes(fm_dir_record_t const& r) { return std::string(reinterpret_cast<char const*>(&r), sizeof r); }

// The directories decide what is mounted; g_media only adds figures to them. If the storage
// directory cannot be read, the iterator is empty and the reply is a successful empty listing.
reply list_partitions(std::string const& storage) {
    std::string dir = path("/media/" + storage);
    std::vector<std::string> names;
    std::error_code ec;
    for (auto const& e : fs::directory_iterator(dir, ec))
        if (e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (auto const& name : names) {
        fm_dir_record_t r{};
        put_text(r.name, sizeof r.name, name);
        r.type = 0;
        media_info info;
        auto it = g_media.find(storage + "/" + name);
        if (it != g_media.end()) info = it->second;
        struct statvfs vfs {};
        bool have_vfs = ::statvfs((dir + "/" + name).c_str(), &vfs) == 0;
        // Size and free space fall back separately: with only a total of 1000 given, size is 1000
        // and free_size comes from the file system holding the device tree. Multiplying as double
        // avoids integer overflow.
        r.size = info.total >= 0 ? info.total : (have_vfs ? double(vfs.f_blocks) * vfs.f_frsize : 0);
        r.free_size = info.free >= 0 ? info.free : (have_vfs ? double(vfs.f_bavail) * vfs.f_frsize : 0);
        put_text(r.size_unit, sizeof r.size_unit, "B");
        put_text(r.fs_type, sizeof r.fs_type, info.fs);
        out += record_bytes(r);
    }
    return ok(out);
}

reply on_dir(frame const& f) {
    std::string meta = f.text();
    for (char const* storage : kRemovable)
        if (meta == std::string(storage) + "://") return list_partitions(storage);
    std::string dir = storage_path(meta);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return failure(1, "no such directory: " + meta);
    std::vector<fs::directory_entry> entries;
    for (auto const& e : fs::directory_iterator(dir, ec)) entries.push_back(e);
    // Directory iteration has no defined order, so sorting keeps replies repeatable.
    std::sort(entries.begin(), entries.end(),
              [](auto const& a, auto const& b) { return a.path().filename() < b.path().filename(); });
    std::string out;
    for (auto const& e : entries) {
        struct stat st {};
        // stat follows links, so a link to a directory is listed as a directory. lstat is the
        // fallback for a link whose target is missing; an entry that fails both is left out.
        if (::stat(e.path().c_str(), &st) != 0 && ::lstat(e.path().c_str(), &st) != 0) continue;
        fm_dir_record_t r{};
        put_text(r.name, sizeof r.name, e.path().filename().string());
        r.type = S_ISDIR(st.st_mode) ? 0 : 1;
        size_with_unit(S_ISDIR(st.st_mode) ? 0.0 : double(st.st_size), r);
        r.mtime = st.st_mtime;
        out += record_bytes(r);
    }
    return ok(out);
}

void fail(operation& op, std::string const& text) {
    op.state = FM_STATE_ERROR;
    op.text = text;
}

void run_copy(operation& op, std::string const& arg) {
    std::string text = c_text(arg);
    size_t blank = text.find(' ');
    if (blank == std::string::npos) return fail(op, "copy: expected a source and a destination");
    std::string from = text.substr(0, blank);
    std::string to = text.substr(blank + 1);
    std::string source = storage_path(from);
    std::error_code ec;
    if (source.empty() || !fs::is_regular_file(source, ec)) return fail(op, "copy: no such file " + from);
    // Must come before the destination is converted, because "system:" is also a storage prefix
    // and the text would otherwise be treated as a file path.
    if (to == kCandidate) {
        std::ifstream in(source, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::string refusal = load_candidate(content.str());
        if (!refusal.empty()) return fail(op, refusal);
        op.state = FM_STATE_DONE;
        op.text = "copied " + from + " to " + to;
        return;
    }
    std::string target = storage_path(to);
    // This also protects to.back() below: an empty destination has no prefix, so it is refused
    // here.
    if (target.empty()) return fail(op, "copy: invalid destination " + to);
    // The trailing slash counts even if the directory does not exist yet: copying a.cfg to a
    // destination ending in "bak/" creates bak and writes a.cfg in it.
    if (to.back() == '/' || fs::is_directory(target, ec))
        target = (fs::path(target) / fs::path(source).filename()).string();
    // The error of this step is not tested by itself, since copy_file sets ec anew and fails if
    // the parent directory is still missing.
    fs::create_directories(fs::path(target).parent_path(), ec);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(op, "copy: cannot write " + to + ": " + ec.message());
    op.state = FM_STATE_DONE;
    op.text = "copied " + from + " to " + to;
}

void run_unmount(operation& op, std::string const& arg) {
    std::string name = c_text(arg);
    // A device name is one plain path component.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return fail(op, "unmount: invalid device name");
    std::error_code ec;
    for (char const* storage : kRemovable) {
        // The name goes straight into paths that are renamed and removed, which is why it had to
        // be a single component.
        std::string dir = path(std::string("/media/") + storage + "/" + name);
        if (!fs::is_directory(dir, ec)) continue;
        // The files stay where an unmounted medium keeps them, out of view.
        std::string parked = path(std::string("/var/lib/fm/unmounted/") + storage);
        fs::create_directories(parked, ec);
        std::string target = parked + "/" + name;
        // A rename cannot replace a directory that has contents, so whatever an earlier unmount
        // parked under this name is deleted first. The rename then overwrites ec, and the check
        // below sees its result alone.
        fs::remove_all(target, ec);
        fs::rename(dir, target, ec);
        if (ec) return fail(op, "unmount: " + ec.message());
        // Without this, a later partition of the same name would be listed with the old figures.
        g_media.erase(std::string(storage) + "/" + name);
        op.state = FM_STATE_DONE;
        return;
    }
    fail(op, "unmount: device " + name + " is not mounted");
}

void run(operation& op, std::string const& arg) {
    // An injected failure comes before the dispatch, so the operation has no effect at all, and it
    // is erased so that the next one of its kind runs normally.
    auto failure_it = g_failures.find(op.op);
    if (failure_it != g_failures.end()) {
        fail(op, failure_it->second);
        g_failures.erase(failure_it);
        return;
    }
    switch (op.op) {
        case FM_OP_COPY:
            return run_copy(op, arg);
        case FM_OP_UNMOUNT:
            return run_unmount(op, arg);
        case FM_OP_TECH_SUPPORT:
            return start_dump(op);
        case FM_OP_SET_BOOT_IMAGE:
            // The argument is a raw 32-bit number in host byte order, not text. Passing it through
            // c_text would cut it at its first zero byte.
            if (arg.size() != 4) return fail(op, "set boot image: invalid image number");
            std::memcpy(&g_boot_image, arg.data(), 4);
            op.state = FM_STATE_DONE;
            return;
        default:
            return fail(op, "unknown operation " + std::to_string(op.op));
    }
}

// The reference points into the vector, so it holds only until the history next grows or shrinks.
// Callers finish with it while they hold the state mutex.
operation& add_entry(uint32_t op, uint32_t sid) {
    // Old entries of the session make room for new ones.
    size_t count = std::count_if(g_history.begin(), g_history.end(), [sid](auto const& e) { return e.sid == sid; });
    if (count >= kHistoryPerSession) {
        // Entries are appended in order, so the first match is the oldest. It goes whatever its
        // state, and polling its id afterwards answers "no such operation".
        auto oldest = std::find_if(g_history.begin(), g_history.end(), [sid](auto const& e) { return e.sid == sid; });
        g_history.erase(oldest);
    }
    operation entry;
    entry.id = g_next_id++;
    entry.op = op;
    entry.sid = sid;
    g_history.push_back(entry);
    return g_history.back();
}

operation* find_entry(uint32_t id) {
    for (auto& e : g_history)
        if (e.id == id) return &e;
    return nullptr;
}

// The whole request is decoded before the entry is added, so a malformed one leaves no trace in
// the history. An operation that fails still gets a successful reply with its id; the failure
// shows in the state when polled.
reply on_start(frame const& f) {
    json req = parse_request(f);
    uint32_t op = req.at("op").get<uint32_t>();
    uint32_t sid = req.value("sid", 0u);
    std::string arg = from_hex(req.value("arg", std::string()));
    operation& entry = add_entry(op, sid);
    run(entry, arg);
    return ok(json{{"id", entry.id}}.dump());
}

// Polling removes nothing. The client says in "seen" how many progress items it already has: with
// 5 stored and 3 seen, items 3 and 4 are returned, and a count of 5 or more gives an empty list.
reply on_poll(frame const& f) {
    json req = parse_request(f);
    operation* entry = find_entry(req.at("id").get<uint32_t>());
    if (entry == nullptr) return failure(1, "no such operation");
    // Has to happen before the fields are read, or the reply would show the dump as it was at the
    // previous poll.
    if (entry->op == FM_OP_TECH_SUPPORT) advance_dump(*entry);
    size_t seen = req.value("seen", size_t{0});
    json progress = json::array();
    for (size_t i = seen; i < entry->progress.size(); ++i) progress.push_back(entry->progress[i]);
    json status{{"state", entry->state}, {"progress", progress}, {"text", entry->text}};
    // The member is left out when there is no result, so a client can tell that from an empty
    // result.
    if (entry->has_result) status["result"] = entry->result;
    return ok(status.dump());
}

// Replies with raw fixed-size structs like the directory listing; a text longer than its field is
// cut.
reply on_history(frame const& f) {
    json req = parse_request(f);
    uint32_t sid = req.value("sid", 0u);
    std::string out;
    for (auto const& e : g_history) {
        if (!in_history_of(e, sid)) continue;
        fm_history_entry_t h{};
        h.id = e.id;
        h.op = e.op;
        h.state = e.state;
        put_text(h.text, sizeof h.text, e.text);
        out.append(reinterpret_cast<char const*>(&h), sizeof h);
    }
    return ok(out);
}

reply on_request(frame const& f) {
    json req = parse_request(f);
    if (req.value("req", 0u) != FM_REQ_CANCEL) return failure(1, "unknown request");
    operation* entry = find_entry(req.value("id", 0u));
    // A session can cancel only what its own history shows. Copies and unmounts have already ended
    // when on_start answers, so a running entry is a dump or one added through fm_history_add.
    if (entry == nullptr || !in_history_of(*entry, req.value("sid", 0u)) || entry->state != FM_STATE_RUNNING)
        return failure(1, "no such running operation");
    fail(*entry, "canceled");
    return ok();
}

// Matches the session id itself, whereas on_history leaves the choice to in_history_of.
json history_json(uint32_t sid) {
    json out = json::array();
    for (auto const& e : g_history)
        if (e.sid == sid) out.push_back({{"id", e.id}, {"op", e.op}, {"state", e.state}, {"text", e.text}});
    return out;
}

// Runs before the sockets listen, so the handlers are in place for the first frame. The
// directories must exist early too, because storage_path refuses any path whose storage root does
// not resolve.
void init() {
    for (char const* storage : kRemovable) device::make_dirs(path(std::string("/media/") + storage));
    device::make_dirs(path("/mnt/data/system"));
    device::make_dirs(path("/mnt/config/etc/crypto/cert"));
    device::make_dirs(path("/mnt/config/etc/crypto/private-key"));
    register_code(FM_HUB_TARGET, FM_CODE_DIR, on_dir);
    register_code(FM_HUB_TARGET, FM_CODE_START, on_start);
    register_code(FM_HUB_TARGET, FM_CODE_POLL, on_poll);
    register_code(FM_HUB_TARGET, FM_CODE_HISTORY, on_history);
    register_code(FM_HUB_TARGET, FM_CODE_REQUEST, on_request);

    register_control("fm_media", [](json const& req) {
        std::string storage = req.at("storage").get<std::string>();
        std::string name = req.at("name").get<std::string>();
        // Both values become parts of a path, so they are checked before any directory is created.
        if (std::find(std::begin(kRemovable), std::end(kRemovable), storage) == std::end(kRemovable))
            throw std::runtime_error("unknown storage " + storage);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            throw std::runtime_error("invalid partition name");
        if (!device::make_dirs(path("/media/" + storage + "/" + name)))
            throw std::runtime_error("cannot create the partition");
        media_info info;
        info.fs = req.value("fs", std::string());
        info.total = req.value("total", -1.0);
        info.free = req.value("free", -1.0);
        // A repeated call replaces the whole record, so a size omitted this time falls back to
        // statvfs again.
        g_media[storage + "/" + name] = info;
        return json::object();
    });
    register_control("fm_fail", [](json const& req) {
        g_failures[req.at("op").get<uint32_t>()] = req.value("text", std::string("operation failed"));
        return json::object();
    });
    register_control("fm_history_add", [](json const& req) {
        // Nothing is run for such an entry, but it takes an id and counts towards the session's
        // limit like a started one.
        operation& entry = add_entry(req.at("op").get<uint32_t>(), req.at("sid").get<uint32_t>());
        entry.state = req.value("state", static_cast<uint32_t>(FM_STATE_RUNNING));
        entry.text = req.value("text", std::string());
        return json{{"id", entry.id}};
    });
    register_control("fm_history", [](json const& req) {
        return json{{"entries", history_json(req.value("sid", 0u))}};
    });
}

module const fm_module("file manager", init);

}  // namespace
}  // namespace devsim::fm
