// The file manager's tech-support dump. A dump runs for about a second: its
// steps become due one after another and are handed to the client as it
// polls; once the last one is due the archive is written as
// "flash:data/techsupport-<n>.tar.gz" (n counts the dumps of the device) and
// the operation ends with that meta path as its result. A failure ends it with
// the text "fm: <reason>".
//
// How a dump shows in the history: the client's dump request carries no
// session id, so the entry belongs to no session (session 0), and such an
// entry is shown in the history of every session, so that the session that
// asked for the dump finds it and can cancel it. A cancel ends the dump at
// once with the text "canceled" (state 3); no archive is written.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "device_root.h"
#include "devsim.h"
#include "fm/fm.h"
#include "fm_api.h"

namespace devsim::fm {
namespace {

using clock = std::chrono::steady_clock;

struct step {
    int after_ms;
    int percent;
    char const* desc;
};
step const kSteps[] = {
    {0, 10, "collecting configuration"},
    {350, 60, "collecting logs"},
    {700, 100, "writing archive"},
};
constexpr int kDurationMs = 1000;

// Guarded by state_mutex(): the start of every running dump, by operation id.
std::map<uint32_t, clock::time_point> g_started;
unsigned g_dumps = 0;

// ---- a gzip'ed tar archive of one file, its deflate blocks stored

uint32_t crc32(std::string const& data) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void put_octal(char* field, size_t width, unsigned long long value) {
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

std::string tar_of(std::string const& name, std::string const& content, long long mtime) {
    char header[512] = {};
    std::strncpy(header, name.c_str(), 99);
    put_octal(header + 100, 8, 0644);
    put_octal(header + 108, 8, 0);
    put_octal(header + 116, 8, 0);
    put_octal(header + 124, 12, content.size());
    put_octal(header + 136, 12, static_cast<unsigned long long>(mtime));
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    std::string out(header, sizeof header);
    out += content;
    out.append((512 - content.size() % 512) % 512, '\0');
    out.append(1024, '\0');  // the end-of-archive marker
    return out;
}

std::string gzip_stored(std::string const& data) {
    std::string out = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, data.size() - pos);
        bool last = pos + n == data.size();
        out.push_back(last ? 1 : 0);
        put_le(out, static_cast<uint32_t>(n), 2);
        put_le(out, static_cast<uint32_t>(~n & 0xffff), 2);
        out.append(data, pos, n);
        pos += n;
    } while (pos < data.size());
    put_le(out, crc32(data), 4);
    put_le(out, static_cast<uint32_t>(data.size()), 4);
    return out;
}

// Writes the archive; "" on success, otherwise the reason.
std::string write_archive(std::string const& linux_path) {
    std::ostringstream report;
    report << "tech-support report\n";
    std::ifstream syslog(path("/var/log/syslog"));
    if (syslog) report << syslog.rdbuf();
    long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string archive = gzip_stored(tar_of("techsupport.txt", report.str(), now));
    if (!device::make_dirs(path("/mnt/data/data"))) return "cannot create the data directory";
    std::ofstream out(linux_path, std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out) return "cannot write the archive";
    return std::string();
}

}  // namespace

bool in_history_of(operation const& op, uint32_t sid) {
    return op.sid == sid || (op.op == FM_OP_TECH_SUPPORT && op.sid == 0);
}

void start_dump(operation& op) {
    op.state = FM_STATE_RUNNING;
    g_started[op.id] = clock::now();
    advance_dump(op);
}

void advance_dump(operation& op) {
    auto it = g_started.find(op.id);
    if (it == g_started.end()) return;
    if (op.state != FM_STATE_RUNNING) {  // cancelled
        g_started.erase(it);
        return;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - it->second).count();
    for (size_t i = op.progress.size(); i < std::size(kSteps) && kSteps[i].after_ms <= elapsed; ++i)
        op.progress.push_back({{"percent", kSteps[i].percent}, {"desc", kSteps[i].desc}});
    if (elapsed < kDurationMs || op.progress.size() < std::size(kSteps)) return;
    g_started.erase(it);
    std::string meta = "flash:data/techsupport-" + std::to_string(++g_dumps) + ".tar.gz";
    std::string reason = write_archive(path("/mnt/data/data/techsupport-" + std::to_string(g_dumps) + ".tar.gz"));
    if (!reason.empty()) {
        op.state = FM_STATE_ERROR;
        op.text = "fm: " + reason;
        return;
    }
    op.state = FM_STATE_DONE;
    op.text = "archive " + meta + " written";
    op.has_result = true;
    op.result = meta;
}

}  // namespace devsim::fm
