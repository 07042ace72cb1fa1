// The simulated device's two firmware slots, served by its file manager.
//
// Each slot holds a version and a build date and time; one slot is booted
// (running) and one is bootable (started at the next reboot). Selecting the
// bootable slot is the file manager's operation FM_OP_SET_BOOT_IMAGE;
// installing is the file manager's copy "flash:firmware system:firmware":
// the uploaded image goes into the slot that is not booted, which becomes
// the bootable one. Both take effect when the operation has ended well, as
// its client sees on polling it (an operation made to fail changes nothing). An image file is text with the lines
//     version=<text>
//     date_time=<text>
// A file without a version line is not an image: its installation ends in
// an error.
//
// Scenario: "firmware": {"images": [{version, date_time}, {...}], "booted": n, "bootable": n}.
// The slots are saved in <root>/mnt/data/system/firmware_slots.json at each
// change; a root that holds that file starts from it, not from the scenario.
// Control verbs:
//   firmware                          {"images": [...], "booted", "bootable"}
//   firmware_set {images?, booted?, bootable?, fail?: [reads]}
//                                     seeds the slots; every read named in fail
//                                     ("bootable", "booted", "version1", "version2")
//                                     is refused until the next firmware_set
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "devsim.h"
#include "fm_api.h"

namespace devsim {
namespace {

namespace fs = std::filesystem;

constexpr char kInstallCopy[] = "flash:firmware system:firmware";
constexpr char kUploaded[] = "/mnt/data/firmware";
constexpr char kStored[] = "/mnt/data/system/firmware";
constexpr char kSlotsFile[] = "/mnt/data/system/firmware_slots.json";

struct slot {
    std::string version;
    std::string date_time;
};

// Guarded by state_mutex().
slot g_slots[2] = {{"1.0.0", "2026-01-15 10:00:00"}, {"0.9.8", "2025-11-02 09:30:00"}};
uint32_t g_booted = 1;
uint32_t g_bootable = 1;
std::set<std::string> g_failing;

json state() {
    json images = json::array();
    for (auto const& s : g_slots) images.push_back({{"version", s.version}, {"date_time", s.date_time}});
    return json{{"images", images}, {"booted", g_booted}, {"bootable", g_bootable}};
}

void seed(json const& j) {
    if (j.contains("images")) {
        json const& images = j.at("images");
        if (!images.is_array() || images.size() != 2) throw std::runtime_error("images: two slots expected");
        for (size_t i = 0; i < 2; ++i) {
            g_slots[i].version = images[i].value("version", std::string());
            g_slots[i].date_time = images[i].value("date_time", std::string());
        }
    }
    if (j.contains("booted")) g_booted = j.at("booted").get<uint32_t>();
    if (j.contains("bootable")) g_bootable = j.at("bootable").get<uint32_t>();
}

void save() {
    std::string error;
    if (!write_state_files({state_file{path(kSlotsFile), state().dump(2) + "\n"}}, error))
        std::fprintf(stderr, "wlc-devsim: firmware slots not saved: %s\n", error.c_str());
}

bool decode_hex(std::string const& hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        char* end = nullptr;
        long v = std::strtol(pair, &end, 16);
        if (end != pair + 2) return false;
        out.push_back(static_cast<char>(v));
    }
    return true;
}

// The version and date of an image file; false when it is not an image.
bool read_image(std::string const& file, slot& out) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    out = slot{};
    while (std::getline(in, line)) {
        if (line.compare(0, 8, "version=") == 0) out.version = line.substr(8);
        if (line.compare(0, 10, "date_time=") == 0) out.date_time = line.substr(10);
    }
    return !out.version.empty();
}

reply on_firmware(frame const& f) {
    json req = json::parse(f.text(), nullptr, false);
    if (!req.is_object() || !req.contains("get") || !req["get"].is_string()) return failure(1, "firmware: bad request");
    std::string what = req["get"];
    if (what == "bootable" || what == "booted") {
        if (g_failing.count(what)) return failure(1, "firmware: cannot read the " + what + " image index");
        return ok(json{{"index", what == "bootable" ? g_bootable : g_booted}}.dump());
    }
    if (what == "version") {
        uint32_t image = req.value("image", 0u);
        if (image < 1 || image > 2) return failure(1, "firmware: no image " + std::to_string(image));
        if (g_failing.count("version" + std::to_string(image)))
            return failure(1, "firmware: cannot read image " + std::to_string(image));
        slot const& s = g_slots[image - 1];
        return ok(json{{"version", s.version}, {"date_time", s.date_time}}.dump());
    }
    return failure(1, "firmware: unknown read " + what);
}

// What an operation of the file manager does to the slots once it has ended
// well: select the bootable slot, or install an image into the free one.
struct pending_change {
    std::string refusal;  // the operation ends in this error instead
    bool install = false;
    uint32_t image = 0;  // the slot to select
    slot installed;
};
std::map<uint32_t, pending_change> g_pending;  // by operation id

void apply(pending_change const& change) {
    if (!change.install) {
        g_bootable = change.image;
        save();
        return;
    }
    std::error_code ec;
    // The copy stored the image; it goes into the slot that is not booted.
    if (!fs::is_regular_file(path(kStored), ec)) return;
    uint32_t target = g_booted == 2 ? 1 : 2;
    g_slots[target - 1] = change.installed;
    g_bootable = target;
    fs::remove(path(kStored), ec);
    save();
}

// The operation id of a started operation's answer; 0 when there is none.
uint32_t started_id(reply const& r) {
    if (r.status != 0) return 0;
    json j = json::parse(std::string(r.payload.c_str()), nullptr, false);
    return j.is_object() && j.contains("id") && j["id"].is_number_unsigned() ? j["id"].get<uint32_t>() : 0;
}

// Wraps the file manager's start of an operation: the selection of the
// bootable image and the installation of an uploaded one take effect when
// the operation has ended well (see on_poll).
reply on_start(frame const& f, target_handler const& next) {
    json req = json::parse(f.text(), nullptr, false);
    if (!req.is_object() || !req.contains("op") || !req["op"].is_number_unsigned()) return next(f);
    uint32_t op = req["op"].get<uint32_t>();
    std::string arg;
    if (!decode_hex(req.value("arg", std::string()), arg)) return next(f);

    pending_change change;
    if (op == FM_OP_SET_BOOT_IMAGE) {
        if (arg.size() != sizeof change.image) return next(f);
        std::memcpy(&change.image, arg.data(), sizeof change.image);
        if (change.image < 1 || change.image > 2)
            return failure(1, "set boot image: no image " + std::to_string(change.image));
    } else if (op == FM_OP_COPY && std::string(arg.c_str()) == kInstallCopy) {
        // What is not an image ends the operation with an error its client reads.
        if (!read_image(path(kUploaded), change.installed))
            change.refusal = "firmware: flash:firmware is not a firmware image";
        change.install = true;
    } else {
        return next(f);
    }
    reply r = next(f);
    if (uint32_t id = started_id(r)) g_pending[id] = change;
    return r;
}

reply on_poll(frame const& f, target_handler const& next) {
    reply r = next(f);
    if (g_pending.empty() || r.status != 0) return r;
    json req = json::parse(f.text(), nullptr, false);
    json status = json::parse(std::string(r.payload.c_str()), nullptr, false);
    if (!req.is_object() || !req.contains("id") || !req["id"].is_number_unsigned() || !status.is_object()) return r;
    auto it = g_pending.find(req["id"].get<uint32_t>());
    uint32_t state = status.value("state", 0u);
    if (it == g_pending.end() || state == FM_STATE_RUNNING) return r;
    if (state == FM_STATE_DONE && !it->second.refusal.empty()) {
        std::error_code ec;
        fs::remove(path(kStored), ec);
        status["state"] = FM_STATE_ERROR;
        status["text"] = it->second.refusal;
        r.payload = status.dump();
    } else if (state == FM_STATE_DONE) {
        apply(it->second);
    }
    g_pending.erase(it);
    return r;
}

void init() {
    json const& s = scenario();
    std::ifstream saved(path(kSlotsFile));
    if (saved) {
        json slots = json::parse(saved, nullptr, false);
        if (!slots.is_object()) throw std::runtime_error(std::string(kSlotsFile) + " is not a JSON object");
        seed(slots);
    } else if (s.is_object() && s.contains("firmware")) {
        seed(s.at("firmware"));
    }
    register_code(FM_HUB_TARGET, FM_CODE_FIRMWARE, on_firmware);
    register_filter(FM_HUB_TARGET, FM_CODE_START, on_start);
    register_filter(FM_HUB_TARGET, FM_CODE_POLL, on_poll);
    register_control("firmware", [](json const&) { return state(); });
    register_control("firmware_set", [](json const& req) {
        seed(req);
        save();
        g_failing.clear();
        for (auto const& read : req.value("fail", json::array())) g_failing.insert(read.get<std::string>());
        return state();
    });
}

module const firmware_module("firmware slots", init);

}  // namespace
}  // namespace devsim
