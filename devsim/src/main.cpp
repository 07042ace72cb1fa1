// wlc-devsim: the simulated device. Creates the device tree under --root
// (with --reset, first removes the state a device saved there, so that the
// scenario seeds it again), runs every module's init, serves the IPC hub, the control socket and the
// modules' own sockets, prints "ready" once all listen, and runs until
// SIGTERM or SIGINT.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control.h"
#include "device_root.h"
#include "devsim.h"
#include "devsim_core.h"
#include "hub.h"
#include "qiv_secret.h"
#include "unix_server.h"

namespace {

// The directories of the device tree that exist on every device.
char const* const kDeviceDirs[] = {
    "/var/sockets",
    "/var/log",
    "/var/run",
    "/mnt/data/system",
    "/mnt/data/backup",
    "/mnt/data/data",
    "/mnt/critlog",
    "/mnt/config/etc/crypto/cert",
    "/etc",
    "/tmp",
};

// The state a device saves in its root and takes up again at its next start:
// the configuration, the accounts, the secret key and the firmware slots.
char const* const kSavedState[] = {
    "/mnt/data/system/running_config",
    "/mnt/data/system/candidate_config",
    "/mnt/data/system/firmware_slots.json",
    "/etc/accounts.json",
    "/etc/passwd",
    "/etc/shadow",
    "/etc/initial-admin-password",
    "/etc/qiv/secret.key",
};

int g_stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    int saved = errno;
    char byte = 1;
    (void)!::write(g_stop_pipe[1], &byte, 1);
    errno = saved;
}

int usage() {
    std::fprintf(stderr, "usage: wlc-devsim --root DIR [--scenario FILE] [--reset]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root_arg, scenario_file;
    bool reset = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--reset")
            reset = true;
        else if (a == "--root" && i + 1 < argc)
            root_arg = argv[++i];
        else if (a == "--scenario" && i + 1 < argc)
            scenario_file = argv[++i];
        else
            return usage();
    }
    if (root_arg.empty()) return usage();

    if (!device::make_dirs(root_arg)) {
        std::fprintf(stderr, "wlc-devsim: cannot create %s\n", root_arg.c_str());
        return 1;
    }
    char resolved[PATH_MAX];
    if (::realpath(root_arg.c_str(), resolved) == nullptr) {
        std::fprintf(stderr, "wlc-devsim: cannot resolve %s\n", root_arg.c_str());
        return 1;
    }
    std::string root = resolved;
    for (char const* dir : kDeviceDirs) {
        if (!device::make_dirs(root + dir)) {
            std::fprintf(stderr, "wlc-devsim: cannot create %s%s\n", root.c_str(), dir);
            return 1;
        }
    }
    if (reset) {
        for (char const* file : kSavedState) {
            if (::unlink((root + file).c_str()) != 0 && errno != ENOENT) {
                std::fprintf(stderr, "wlc-devsim: cannot remove %s%s: %s\n", root.c_str(), file, std::strerror(errno));
                return 1;
            }
        }
    }
    ::setenv("WLC_DEVICE_ROOT", root.c_str(), 1);
    devsim::core::set_root(root);
    // A new root gets a random secret key of its own, as it gets its own
    // administrator password.
    if (!qiv_secret::create_key_file()) {
        std::fprintf(stderr, "wlc-devsim: cannot write %s/etc/qiv/secret.key\n", root.c_str());
        return 1;
    }

    if (!scenario_file.empty()) {
        std::ifstream in(scenario_file);
        if (!in) {
            std::fprintf(stderr, "wlc-devsim: cannot read scenario %s\n", scenario_file.c_str());
            return 1;
        }
        devsim::json scenario = devsim::json::parse(in, nullptr, false);
        if (scenario.is_discarded()) {
            std::fprintf(stderr, "wlc-devsim: scenario %s is not JSON\n", scenario_file.c_str());
            return 1;
        }
        devsim::core::set_scenario(std::move(scenario));
    }

    // SIGTERM and SIGINT end the device: their handler only wakes the main
    // thread. The device's own threads block them (they inherit the mask set
    // here), so the main thread takes them once it unblocks them below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    if (::pipe2(g_stop_pipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "wlc-devsim: pipe: %s\n", std::strerror(errno));
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    for (auto const& m : devsim::core::modules()) {
        try {
            if (m.init) m.init();
        } catch (std::exception const& e) {
            std::fprintf(stderr, "wlc-devsim: module %s failed to start: %s\n", m.name.c_str(), e.what());
            return 1;
        }
    }
    for (auto const& hook : devsim::core::after_init_hooks()) {
        try {
            hook();
        } catch (std::exception const& e) {
            std::fprintf(stderr, "wlc-devsim: failed to start: %s\n", e.what());
            return 1;
        }
    }

    std::vector<std::unique_ptr<devsim::core::unix_server>> servers;
    servers.push_back(std::make_unique<devsim::core::unix_server>(devsim::path(IPCHUB_SOCKET_PATH),
                                                                  devsim::core::serve_hub_connection));
    servers.push_back(std::make_unique<devsim::core::unix_server>(devsim::path("/var/sockets/devsim-control.sock"),
                                                                  devsim::core::serve_control_connection));
    for (auto const& l : devsim::core::listeners())
        servers.push_back(std::make_unique<devsim::core::unix_server>(devsim::path(l.device_path), l.serve));
    for (auto& s : servers) {
        std::string error;
        if (!s->listen(error)) {
            std::fprintf(stderr, "wlc-devsim: %s\n", error.c_str());
            return 1;
        }
    }
    for (auto& s : servers) s->start();

    std::printf("ready\n");
    std::fflush(stdout);

    ::pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
    char byte = 0;
    while (::read(g_stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    devsim::core::request_stop();
    for (auto const& m : devsim::core::modules()) {
        try {
            if (m.shutdown) m.shutdown();
        } catch (std::exception const& e) {
            std::fprintf(stderr, "wlc-devsim: module %s failed to stop: %s\n", m.name.c_str(), e.what());
        }
    }
    for (auto& s : servers) s->stop();
    return 0;
}
