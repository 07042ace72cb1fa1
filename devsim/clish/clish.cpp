// clish: the simulated device's command-line shell, reduced to the two
// commands the web server runs:
//
//   clish -c "copy <source> system:candidate-config"
//       loads a configuration into the candidate through the file manager;
//   clish -c "show configuration changes <a> <b>"
//       prints a header naming both configurations, then the lines that
//       differ ("-" only in a, "+" only in b), coloured with terminal escapes.
//
// Sources are "system:running-config", "system:candidate-config",
// "system:factory-config", "system:default-config" (the empty configuration)
// or a meta path of the file manager (such as "flash:backup/name").
// Exit status: 0 on success, 1 when the command failed (reason on standard
// error), 2 for a command line it does not understand.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_root.h"
#include "fm_api.h"
#include "ipchub.h"

namespace {

constexpr char kCandidate[] = "system:candidate-config";
constexpr char kEmptyConfig[] = "#!/usr/bin/clish\n";
constexpr size_t kMaxDiffCells = 4u << 20;

struct fixed_config {
    char const* source;
    char const* file;  // under /mnt/data/system/; null for the empty configuration
};
fixed_config const kFixed[] = {
    {"system:running-config", "running_config"},
    {"system:candidate-config", "candidate_config"},
    {"system:factory-config", "factory_config"},
    {"system:default-config", nullptr},
};

int fail(std::string const& text) {
    std::fprintf(stderr, "clish: %s\n", text.c_str());
    return 1;
}

std::vector<std::string> words(std::string const& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool read_file(std::string const& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream content;
    content << in.rdbuf();
    out = content.str();
    return !in.bad();
}

// The text of a configuration source; false when it names nothing readable.
bool config_text(std::string const& source, std::string& text) {
    for (auto const& f : kFixed) {
        if (source != f.source) continue;
        if (f.file == nullptr) {
            text = kEmptyConfig;
            return true;
        }
        return read_file(device::device_path(std::string("/mnt/data/system/") + f.file), text);
    }
    if (source.find("..") != std::string::npos) return false;
    char linux_path[PATH_MAX] = {};
    if (path_meta_to_linux(source.c_str(), linux_path, sizeof linux_path - 1) != 0) return false;
    return read_file(linux_path, text);
}

std::vector<std::string> lines_of(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

int hub_connect() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, IPCHUB_SOCKET_PATH, sizeof address.sun_path - 1);
    set_socket_nonblocking(fd);
    if (socket_connect_timeo(fd, &address, 1000) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int keep_alive(void*) { return 0; }

int finished(fm_history_entry_t const* entry, void* arg, char const* text) {
    auto& out = *static_cast<std::string*>(arg);
    if (text != nullptr)
        out = text;
    else if (entry != nullptr)
        out.assign(entry->text, strnlen(entry->text, sizeof entry->text));
    return 0;
}

// Asks the file manager to copy one meta path into the candidate.
int copy_through_file_manager(std::string const& from) {
    int fd = hub_connect();
    if (fd < 0) return fail("no connection to the device");
    std::string argument = from + " " + kCandidate;
    std::string output;
    fm_api_req_t block;
    std::memset(&block, 0, sizeof block);
    block.head.ctx.fd = fd;
    block.head.ctx.magic = FM_API_CTX_MAGIC;
    block.head.ctx.timeout_ms = 10000;
    block.head.ctx.timeout2_ms = 10000;
    block.head.op = FM_OP_COPY;
    block.head.magic = FM_API_REQ_MAGIC;
    block.head.arg = argument.c_str();
    block.head.arg_len = static_cast<uint32_t>(argument.size() + 1);
    block.keep_alive_cb = keep_alive;
    block.finished_cb = finished;
    block.finished_arg = &output;
    block.wait_flag = 1;
    int rc = fm_api_send_fm_op_req_and_poll_result(&block);
    ::close(fd);
    if (rc != 0) {
        std::string reason = output.empty() ? std::string(block.head.ctx.error) : output;
        return fail("copy " + from + " failed: " + reason);
    }
    return 0;
}

int run_copy(std::string const& source, std::string const& destination) {
    if (destination != kCandidate) return fail("copy: unsupported destination " + destination);
    for (auto const& f : kFixed) {
        if (source != f.source) continue;
        if (source == kCandidate) return 0;
        if (f.file != nullptr) return copy_through_file_manager(std::string("system:") + f.file);
        // The empty configuration travels as a file of the device's /tmp.
        std::string name = "clish-default-config." + std::to_string(::getpid());
        std::string file = device::device_path("/tmp/" + name);
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << kEmptyConfig; }
        int rc = copy_through_file_manager("tmpsys:" + name);
        std::remove(file.c_str());
        return rc;
    }
    std::string text;
    if (!config_text(source, text)) return fail("copy: no such configuration " + source);
    return copy_through_file_manager(source);
}

// A source name as the header shows it: the part after the storage prefix
// underlined.
std::string decorated(std::string const& source) {
    size_t colon = source.find(':');
    if (colon == std::string::npos) return source;
    return source.substr(0, colon + 1) + "\x1b[4m" + source.substr(colon + 1) + "\x1b[24m";
}

int run_show_changes(std::string const& a, std::string const& b) {
    std::string text_a, text_b;
    if (!config_text(a, text_a)) return fail("show: no such configuration " + a);
    if (!config_text(b, text_b)) return fail("show: no such configuration " + b);
    std::vector<std::string> x = lines_of(text_a), y = lines_of(text_b);

    std::printf("\x1b[1mConfiguration changes\x1b[0m\n");
    std::printf("\x1b[31m--- %s\x1b[0m\n", decorated(a).c_str());
    std::printf("\x1b[32m+++ %s\x1b[0m\n", decorated(b).c_str());

    size_t n = x.size(), m = y.size();
    if ((n + 1) * (m + 1) > kMaxDiffCells) {
        for (auto const& l : x) std::printf("\x1b[31m-%s\x1b[0m\n", l.c_str());
        for (auto const& l : y) std::printf("\x1b[32m+%s\x1b[0m\n", l.c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Longest common subsequence of the lines, from the ends.
    std::vector<unsigned> lcs((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> unsigned& { return lcs[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = x[i] == y[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && x[i] == y[j]) {
            ++i, ++j;
        } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
            std::printf("\x1b[32m+%s\x1b[0m\n", y[j++].c_str());
        } else {
            std::printf("\x1b[31m-%s\x1b[0m\n", x[i++].c_str());
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: clish -c \"copy <source> %s\" | -c \"show configuration changes <a> <b>\"\n",
                 kCandidate);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-c") != 0) return usage();
    std::vector<std::string> w = words(argv[2]);
    if (w.size() == 3 && w[0] == "copy") return run_copy(w[1], w[2]);
    if (w.size() == 5 && w[0] == "show" && w[1] == "configuration" && w[2] == "changes")
        return run_show_changes(w[3], w[4]);
    std::fprintf(stderr, "clish: unknown command: %s\n", argv[2]);
    return 2;
}
