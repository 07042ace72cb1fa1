/*
 * Reads, replaces, compares and deletes whole configuration files for the RPC handlers at the end.
 * A handler checks its arguments first, then either works on the files directly or has the clish
 * program do the work in a child process. Ids from a request pass through resolve_config_source,
 * so that only a fixed name or a file present in the backup directory gets into a clish command
 * line. Before clish runs or the candidate is rewritten, the memo of configuration reads is
 * cleared, because its content may no longer hold afterwards.
 */
#include "administration/file-management.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/core.h"
#include "core/log.h"
#include "core/reply.h"
#include "device_root.h"
#include "utils/file-manager.h"

extern char** environ;

namespace {

constexpr char kRunningConfig[] = "/mnt/data/system/running_config";
constexpr char kCandidateConfig[] = "/mnt/data/system/candidate_config";
constexpr char kFactoryConfig[] = "/mnt/data/system/factory_config";
constexpr char kBackupDir[] = "/mnt/data/backup/";
constexpr char kClish[] = "/usr/bin/clish";
constexpr char kDiffFile[] = "diff.txt";
constexpr char kCandidateSource[] = "system:candidate-config";

// These ids are tried before the backup directory, so a backup file with one of these names is not
// reachable through resolve_config_source.
char const* const kFixedConfigs[] = {"running-config", "default-config", "candidate-config", "factory-config"};

constexpr char kEsc = '\x1b';

// Whether the entry is a regular file (symbolic links are not); the entry's
// own type when the file system gives one, lstat's otherwise.
bool is_regular_entry(std::string const& dir, dirent const* entry) {
    if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_REG;
    struct stat st {};
    // The directory and the name are joined without a separator, so dir must end in a slash. An
    // entry that lstat cannot read counts as not regular.
    return ::lstat((dir + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Backup names the shell is given: letters, digits, ".", "-" and "_".
bool is_backup_name(std::string const& name) {
    // The loop below would accept an empty name, as it has no character to object to.
    if (name.empty()) return false;
    // The unsigned type matters: isalnum is undefined for negative values, which a plain char may
    // give for bytes from 0x80 up. Blanks and slashes are refused, so an accepted name stays one
    // word of the command line.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// Appends to text without clearing it. Each line gets a newline, so a last line without one gains
// it: "a\nb" is returned as "a\nb\n". An empty file gives no text and true.
bool read_lines(std::string const& path, std::string& text) {
    std::ifstream in(path);
    if (!in.is_open()) return false;
    std::string line;
    while (std::getline(in, line)) {
        text += line;
        text += '\n';
    }
    // The loop ends on end of file and on errors alike; only the bad state marks a real read
    // error.
    return !in.bad();
}

// One write may take only part of the data, so done moves on by what was taken until the whole
// text is out. An interrupted call is repeated; a result of 0 counts as failure, which keeps the
// loop from spinning.
bool write_all(int fd, std::string const& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads from the descriptor's current offset to the end and appends to out. After an error, out
// still holds what was read before it.
bool read_all(int fd, std::string& out) {
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Replaces the candidate with the factory configuration through a temporary
// file beside it, so that a failure leaves the old candidate as it was.
bool replace_candidate_with_factory(std::string const& factory, std::string const& candidate) {
    std::string text;
    if (!read_lines(factory, text)) return false;
    // The temporary file has to be in the candidate's own directory: rename replaces a file in one
    // step only within one file system.
    std::string temp_path = candidate + ".XXXXXX";
    // mkstemp writes the chosen name back into its argument, hence a writable buffer with its own
    // terminating NUL.
    std::vector<char> temp(temp_path.begin(), temp_path.end());
    temp.push_back('\0');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        WEB_LOG_ERROR("cannot create a file beside %s: %s", candidate.c_str(), std::strerror(errno));
        return false;
    }
    // The candidate keeps its permissions; a new one is readable by all.
    struct stat old {};
    mode_t mode = ::stat(candidate.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // mkstemp creates the file for its owner only, so the mode is set explicitly. The data is
    // synced before the rename, so that the candidate's name does not come to point at content
    // that is not yet on disk.
    bool written = ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    // Closed whatever happened before, so that a failed write does not leak the descriptor; an
    // error reported only by close also stops the replacement.
    bool closed = ::close(fd) == 0;
    // The rename is tried only when writing and closing both succeeded. On each failure the
    // temporary file is removed again.
    if (!written || !closed || ::rename(temp.data(), candidate.c_str()) != 0) {
        WEB_LOG_ERROR("cannot write %s: %s", candidate.c_str(), std::strerror(errno));
        ::unlink(temp.data());
        return false;
    }
    return true;
}

// Gives local time, or an empty string when the time cannot be converted. With a four-digit year
// the text takes 19 characters and fits the buffer easily.
std::string format_local_time(time_t t) {
    struct tm local {};
    char buffer[32] = {};
    if (::localtime_r(&t, &local) == nullptr) return std::string();
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

bool not_found(json& resp, std::string const& id) { return rpc_generic_error(resp, "config " + id + " not found"); }

}  // namespace

// Leaves source untouched when it returns false. For example "running-config" becomes
// "system:running-config", and an existing backup "a.cfg" becomes "flash:backup/a.cfg".
bool resolve_config_source(std::string const& id, std::string& source) {
    for (char const* fixed : kFixedConfigs) {
        if (id == fixed) {
            source = std::string("system:") + id;
            return true;
        }
    }
    if (!is_backup_name(id)) return false;
    std::string dir = device::device_path(kBackupDir);
    dirent_list list;
    if (!list_sorted(dir, list)) return false;
    for (int i = 0; i < list.count; ++i) {
        // The id must equal a listed entry that is a regular file. This also drops "." and "..",
        // which pass the character check but are directories.
        if (id == list.entries[i]->d_name && is_regular_entry(dir, list.entries[i])) {
            source = "flash:backup/" + id;
            return true;
        }
    }
    return false;
}

// scandir allocates each entry and the array separately with malloc, so both are given back with
// free. An object that was never filled has count 0 and a null array, which free accepts.
dirent_list::~dirent_list() {
    for (int i = 0; i < count; ++i) std::free(entries[i]);
    std::free(entries);
}

// Expects a fresh out, because the array pointer is overwritten without freeing an earlier one.
// There is no filter, so "." and ".." are among the entries.
bool list_sorted(std::string const& dir, dirent_list& out) {
    out.count = ::scandir(dir.c_str(), &out.entries, nullptr, alphasort);
    if (out.count < 0) {
        out.count = 0;
        return false;
    }
    return true;
}

bool is_plain_file_name(std::string const& name, bool blanks_allowed) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    // A NUL would cut the path short and name another file.
    if (name.find('\0') != std::string::npos) return false;
    // Allowing blanks also skips the control character test. That suits names used only as a path,
    // not names placed in a command string.
    if (blanks_allowed) return true;
    for (unsigned char c : name)
        if (c == ' ' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// Example: ESC "[1;31mred" ESC "[0m" gives "red". The first sequence is skipped from ESC through
// "m", the three letters are copied, and the second sequence is skipped in the same way.
std::string strip_escape_sequences(std::string const& line) {
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] != kEsc) {
            out.push_back(line[i++]);
            continue;
        }
        if (i + 1 >= line.size()) break;  // ESC at the end of the line
        unsigned char next = static_cast<unsigned char>(line[i + 1]);
        // "[" is 0x5b and so also lies in the range of the two-character escapes below. It must be
        // tested first, or the parameters would stay in the text.
        if (next == '[') {
            i += 2;
            while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == ';' ||
                                       line[i] == '=' || line[i] == '?'))
                ++i;
            if (i < line.size()) {
                unsigned char final = static_cast<unsigned char>(line[i]);
                // Only a valid final byte is swallowed with the sequence. Another byte ends it
                // too, but is looked at again as ordinary input in the next round.
                if (final >= 0x40 && final <= 0x7e) ++i;
            }
        } else if (next >= 0x40 && next <= 0x5f) {
            i += 2;
        } else {
            // Only the ESC goes; the character after it is kept as text.
            i += 1;
        }
    }
    return out;
}

std::vector<std::string> comparison_lines(std::string const& output, std::string const& second_source) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A newline at the very end adds no empty line: "a\nb\n" gives two lines, as does "a\nb".
    // Empty lines in between are kept.
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> result;
    bool in_header = true;
    for (auto const& line : lines) {
        if (in_header) {
            // The line that ends the header is dropped with it. If no line holds second_source,
            // the result is empty.
            if (strip_escape_sequences(line).find(second_source) != std::string::npos) in_header = false;
            continue;
        }
        result.push_back(line);
    }
    return result;
}

bool run_clish(std::string const& command_line, int stdout_fd) {
    // The shell may change the configuration behind the request's reads.
    read_memo_clear();
    std::string program = device::device_path(kClish);
    // argv needs writable strings that live until the spawn. The command line is one argument, so
    // nothing splits or expands it on the way to clish.
    std::string arg0 = "clish", option = "-c", command = command_line;
    char* argv[] = {&arg0[0], &option[0], &command[0], nullptr};

    // The child carries out these actions in the order they are added: stdout_fd must be
    // duplicated to 1 before everything from 3 up is closed. Descriptor 2 is inherited as it is,
    // and so is 1 when stdout_fd is negative.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        WEB_LOG_ERROR("clish: cannot prepare the child process");
        return false;
    }
    // The shell gets no input, its output where asked, and none of the host's
    // other descriptors.
    bool prepared = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                    (stdout_fd < 0 || posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1) == 0) &&
                    posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    pid_t pid = -1;
    // posix_spawn returns the error number itself; -1 stands for an action that could not be
    // added, in which case nothing is started.
    int rc = prepared ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) : -1;
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        WEB_LOG_ERROR("clish: cannot start %s: %s", program.c_str(), std::strerror(rc > 0 ? rc : errno));
        return false;
    }
    int status = 0;
    pid_t waited;
    // A signal may interrupt the wait; without the repetition the child would stay behind unreaped
    // and its result would be lost.
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        WEB_LOG_ERROR("clish: cannot wait for the child process: %s", std::strerror(errno));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFEXITED(status))
            WEB_LOG_ERROR("clish -c \"%s\" exited with %d", command_line.c_str(), WEXITSTATUS(status));
        else
            WEB_LOG_ERROR("clish -c \"%s\" ended by signal %d", command_line.c_str(),
                          WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return false;
    }
    return true;
}

bool rpc_file_management_download_config(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.type_file", ""}})) return false;
    // The type only selects one of two constants, so request text never becomes part of a path.
    std::string type = req["args"]["type_file"].get<std::string>();
    char const* file = nullptr;
    if (type == "candidate")
        file = kCandidateConfig;
    else if (type == "running")
        file = kRunningConfig;
    else
        return rpc_internal_error(resp, "error unknown argument");
    std::string text;
    if (!read_lines(device::device_path(file), text)) return rpc_internal_error(resp, "error reading file");
    return rpc_success(resp, text);
}

bool rpc_file_management_reset_config(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.user.edit_mode", ""}})) return false;
    if (!check_edit_mode(resp, req["args"]["user"]["edit_mode"].get<std::string>())) return false;
    // The candidate file rewritten changes the configuration behind the request's reads.
    read_memo_clear();
    // False covers an unreadable factory file as well as a failed write.
    if (!replace_candidate_with_factory(device::device_path(kFactoryConfig), device::device_path(kCandidateConfig)))
        return rpc_internal_error(resp, "error reading file");
    return rpc_generic_success(resp);
}

bool rpc_file_management_get_archive_config(json const&, json& resp) {
    std::string dir = device::device_path(kBackupDir);
    json entries = json::array();
    dirent_list list;
    // A backup directory that cannot be read gives an empty list and a successful reply.
    if (list_sorted(dir, list)) {
        for (int i = 0; i < list.count; ++i) {
            if (!is_regular_entry(dir, list.entries[i])) continue;
            std::string name = list.entries[i]->d_name;
            struct stat st {};
            if (::stat((dir + name).c_str(), &st) != 0) return rpc_internal_error(resp, "error reading file");
            entries.push_back({{"id", name},
                               {"size", static_cast<long long>(st.st_size)},
                               {"modification_date", format_local_time(st.st_mtime)}});
        }
    }
    return rpc_success(resp, entries);
}

bool rpc_file_management_copy_to_candidate(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    if (!check_edit_mode(resp, req["args"]["user"]["edit_mode"].get<std::string>())) return false;
    std::string id = req["args"]["id"].get<std::string>();
    std::string source;
    // Resolving comes before the command line is built, so an id that matches nothing never
    // reaches clish.
    if (!resolve_config_source(id, source)) return not_found(resp, id);
    if (!run_clish("copy " + source + " " + kCandidateSource, -1))
        return rpc_internal_error(resp, "error copying config " + id);
    return rpc_success(resp, json{{"fileName", id}});
}

bool rpc_file_management_delete_archive_configs(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ids", json::array()}})) return false;
    json const& ids = req["args"]["ids"];
    std::string dir = device::device_path(kBackupDir);
    // Every name is looked at before anything is removed: a list with an
    // element that is not a name removes nothing.
    for (auto const& element : ids)
        if (!element.is_string()) return rpc_generic_error(resp, "ids: every element must be a file name");
    json failed = json::array();
    for (auto const& element : ids) {
        std::string name = element.get<std::string>();
        std::string path = dir + name;
        // The name check comes first and short-circuits, so a refused name is not passed to
        // remove. Blanks are fine here, as the path goes straight to the file system. A failure
        // does not stop the loop; the other files are still removed.
        if (!is_plain_file_name(name, true) || std::remove(path.c_str()) != 0) failed.push_back(path);
    }
    if (!failed.empty()) return rpc_internal_error(resp, "error deleting files: " + failed.dump());
    return rpc_success(resp, json{{"configs", ids}});
}

bool rpc_file_management_compare_configs(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.config1", ""}, {"args.config2", ""}})) return false;
    std::string first = req["args"]["config1"].get<std::string>();
    std::string second = req["args"]["config2"].get<std::string>();
    std::string a, b;
    if (!resolve_config_source(first, a)) return not_found(resp, first);
    if (!resolve_config_source(second, b)) return not_found(resp, second);

    // The comparison is left in diff.txt; a link put in its place is not followed.
    int fd = ::open(kDiffFile, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return rpc_internal_error(resp, std::string("error opening file ") + kDiffFile);
    // Holds the address of fd and closes it on every return below; it is declared after fd and
    // therefore destroyed before it.
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* p) { ::close(*p); });
    // The mode given to open applies only to a newly created file; this sets it on an existing one
    // too.
    if (::fchmod(fd, 0600) != 0) return rpc_internal_error(resp, std::string("error opening file ") + kDiffFile);
    if (!run_clish("show configuration changes " + a + " " + b, fd))
        return rpc_internal_error(resp, "error comparing configs");
    std::string output;
    // The child's descriptor is a duplicate and shares the file offset, which stands after the
    // output once clish has ended. Without the seek the read would find nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0 || !read_all(fd, output))
        return rpc_internal_error(resp, std::string("error opening file ") + kDiffFile);
    json lines = json::array();
    // The header is searched for the resolved source, such as "system:running-config", not for the
    // bare id of the request.
    for (auto const& line : comparison_lines(output, b)) lines.push_back(line);
    return rpc_success(resp, lines);
}

bool rpc_file_management_copy(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.fileName", ""}})) return false;
    std::string name = req["args"]["fileName"].get<std::string>();
    // A blank separates source and target in the string below, so a name with one would shift the
    // arguments.
    if (!is_plain_file_name(name, false)) return rpc_generic_error(resp, "invalid file name " + json(name).dump());
    if (!cfg_mgr_copy_file("flash:data/" + name + " " + kCandidateSource, resp)) return false;
    return rpc_success(resp, json{{"fileName", name}});
}
