// The configuration files of the simulated device beside the configuration
// manager's own running and candidate files:
//   - "/mnt/data/system/factory_config", the factory configuration (written at
//     start when missing: the scenario's "factory_config" text, else an empty
//     configuration);
//   - the backups under "/mnt/data/backup/" (scenario "backups": {name: text},
//     written when the root holds no saved running configuration yet);
//   - the device's command-line shell at "/usr/bin/clish", a link to the clish
//     program built beside wlc-devsim;
//   - the candidate file as the device reads it: a candidate file that someone
//     else rewrote (the web server's reset to factory) is loaded into the
//     candidate datastore before the configuration manager serves its next
//     frame, whatever its code. A file that does not load (an empty one
//     included) is logged and leaves the datastore as it was.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cfg/datastore.h"
#include "device_root.h"
#include "devsim.h"
#include "fm/fm.h"

namespace devsim {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kCfgTarget = 3;
constexpr char kFactoryFile[] = "/mnt/data/system/factory_config";
constexpr char kRunningFile[] = "/mnt/data/system/running_config";
constexpr char kBackupDir[] = "/mnt/data/backup/";
constexpr char kClish[] = "/usr/bin/clish";

// Loads a candidate file that changed behind the configuration manager's back.
// An empty file is no configuration (every one holds at least its "#!" line):
// it is what a writer cut short by a full disk leaves.
void sync_candidate() {
    std::string content;
    if (!cfg::candidate_file_rewritten(content) || content == cfg::render(cfg::candidate())) return;
    std::string refusal = content.empty() ? std::string("empty file") : fm::load_candidate(content);
    if (!refusal.empty()) std::fprintf(stderr, "wlc-devsim: candidate file not loaded: %s\n", refusal.c_str());
}

// The clish program built beside this one, as the device's shell.
void install_clish() {
    char self[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    fs::path program = fs::path(std::string(self, static_cast<size_t>(n))).parent_path() / "clish";
    std::error_code ec;
    if (!fs::exists(program, ec)) {
        std::fprintf(stderr, "wlc-devsim: no clish beside wlc-devsim\n");
        return;
    }
    fs::path link = path(kClish);
    fs::create_directories(link.parent_path(), ec);
    fs::remove(link, ec);
    fs::create_symlink(program, link, ec);
    if (ec) std::fprintf(stderr, "wlc-devsim: cannot install clish: %s\n", ec.message().c_str());
}

void init() {
    json const& s = scenario();
    device::make_dirs(path("/mnt/data/system"));
    device::make_dirs(path(kBackupDir));
    std::error_code ec;
    if (!fs::exists(path(kFactoryFile), ec)) {
        std::string factory = "#!/usr/bin/clish\n";
        if (s.is_object() && s.contains("factory_config")) factory = s.at("factory_config").get<std::string>();
        cfg::write_file(kFactoryFile, factory);
    }
    // Like the configuration, the scenario's backups seed only a root without a saved configuration.
    bool seeded_root = fs::exists(path(kRunningFile), ec);
    if (!seeded_root && s.is_object() && s.contains("backups")) {
        for (auto const& backup : s.at("backups").items()) {
            std::string name = backup.key();
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
                throw std::runtime_error("backups: invalid name " + name);
            cfg::write_file(kBackupDir + name, backup.value().get<std::string>());
        }
    }
    install_clish();
    register_target_filter(kCfgTarget, [](frame const& f, target_handler const& next) {
        sync_candidate();
        return next(f);
    });
}

module const cfg_files_module("configuration files", init);

}  // namespace
}  // namespace devsim
