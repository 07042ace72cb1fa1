// Fuzz target: the road of one request. The input picks a method from the
// registered table, builds its arguments and scripts the hub's replies:
//   u16         method (index into the table, modulo its size)
//   u8          form of args.user
//   u16, bytes  args as JSON text (anything that does not parse is {})
//   u8          count of value rewrites, then per rewrite u8 kind, u8 value index
//   the rest    hub replies, each u8 flags, u8 status, u16 length, payload
// Flags of a reply: 1 drop the connection instead of answering, 2 announce a
// longer payload than sent, 4 announce a shorter one (both then close),
// 8 repeat the payload past 64 KiB, 16 repeat it (flags >> 5) + 2 times (a
// list of records when the payload is one). Requests past the script are answered
// with status 0 and no payload.
//
// Beyond the sanitizers: every command text sent holds no NUL before its
// end and no control character but the line feeds between a transaction's
// commands, and the reply is an object with "data" or "error" (or, after a
// success that has nothing to say, left as it came).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/method-table.h"
#include "core/sock-wrapper.h"
#include "device_root.h"
#include "fuzz_support.h"
#include "support/hub_frames.h"

namespace {

// Reads the input front to back; past its end every value is zero.
class reader {
public:
    reader(uint8_t const* data, size_t size) : p_(data), n_(size) {}
    uint8_t u8() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    std::string bytes(size_t k) {
        if (k > n_) k = n_;
        std::string s(reinterpret_cast<char const*>(p_), k);
        p_ += k;
        n_ -= k;
        return s;
    }
    bool empty() const { return n_ == 0; }

private:
    uint8_t const* p_;
    size_t n_;
};

struct scripted_reply {
    uint8_t flags = 0;
    uint8_t status = 0;
    std::string payload;
};

struct sent_frame {
    message_s header{};
    std::string payload;
};

// The hub of the run: one thread serving every connection of the plug-in
// from the current script, recording every frame it receives.
class fuzz_hub {
public:
    void start() {
        listen_fd_ = testing_support::listen_at(device::device_path(IPCHUB_SOCKET_PATH));
        if (listen_fd_ < 0) {
            std::perror("fuzz hub");
            std::abort();
        }
        std::thread([this] { serve(); }).detach();
    }

    void set_script(std::vector<scripted_reply> script) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_ = std::move(script);
        next_ = 0;
        frames_.clear();
    }

    std::vector<sent_frame> frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    void serve() {
        std::vector<int> clients;
        for (;;) {
            std::vector<pollfd> fds;
            fds.push_back({listen_fd_, POLLIN, 0});
            for (int fd : clients) fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
            std::vector<int> kept;
            for (size_t i = 1; i < fds.size(); ++i) {
                int fd = fds[i].fd;
                if (fds[i].revents == 0 || answer(fd))
                    kept.push_back(fd);
                else
                    ::close(fd);
            }
            if (fds[0].revents & POLLIN) {
                int fd = ::accept(listen_fd_, nullptr, nullptr);
                if (fd >= 0) kept.push_back(fd);
            }
            clients = std::move(kept);
        }
    }

    // Answers one frame of a client; false when the connection ends.
    bool answer(int fd) {
        sent_frame f;
        if (!testing_support::read_frame(fd, f.header, f.payload)) return false;
        scripted_reply r;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(f);
            if (next_ < script_.size()) r = script_[next_++];
        }
        if (r.flags & 1) return false;
        if (r.flags & 16) {
            // A list of records: the payload as one record, (flags >> 5) + 2 times.
            std::string one = r.payload;
            for (int i = 0; i < (r.flags >> 5) + 1; ++i) r.payload += one;
        }
        if (r.flags & 8) {
            std::string grown;
            std::string piece = r.payload.empty() ? std::string("\x01", 1) : r.payload;
            while (grown.size() <= 65536) grown += piece;
            r.payload = std::move(grown);
        }
        message_s header = testing_support::reply_header(f.header, r.status, static_cast<uint32_t>(r.payload.size()));
        if (r.flags & 2) header.length += 1 + r.status;
        if ((r.flags & 4) && !(r.flags & 2)) header.length /= 2;
        if (!testing_support::write_exact(fd, &header, sizeof header)) return false;
        if (!r.payload.empty() && !testing_support::write_exact(fd, r.payload.data(), r.payload.size())) return false;
        return (r.flags & 6) == 0;
    }

    int listen_fd_ = -1;
    std::mutex mutex_;
    std::vector<scripted_reply> script_;
    size_t next_ = 0;
    std::vector<sent_frame> frames_;
};

fuzz_hub* g_hub = nullptr;

// Every value of j, depth first (j itself first).
void collect_values(json& j, std::vector<json*>& out) {
    std::vector<json*> stack{&j};
    while (!stack.empty() && out.size() < 256) {
        json* v = stack.back();
        stack.pop_back();
        out.push_back(v);
        if (v->is_structured())
            for (auto& child : *v) stack.push_back(&child);
    }
}

// The values a rewrite puts in place: texts the command grammar must never
// take raw, numbers beyond 32 and 64 bits, every JSON type.
void rewrite(json& v, uint8_t kind) {
    switch (kind % 16) {
        case 0:
            v = std::string(5000, 'a');
            break;
        case 1:
            v = "a|b";
            break;
        case 2:
            v = "#x";
            break;
        case 3:
            v = "ctl\x01\x1f\x7f";
            break;
        case 4:
            v = std::string("nul\0x", 5);
            break;
        case 5:
            v = "line\nfeed";
            break;
        case 6:
            v = 4294967296LL;
            break;
        case 7:
            v = std::numeric_limits<uint64_t>::max();
            break;
        case 8:
            v = std::numeric_limits<int64_t>::min();
            break;
        case 9:
            v = 1e300;
            break;
        case 10:
            v = nullptr;
            break;
        case 11:
            v = true;
            break;
        case 12:
            v = json::array({v});
            break;
        case 13:
            v = json::object({{"value", v}});
            break;
        case 14:
            v = -1;
            break;
        case 15:
            v = "";
            break;
    }
}

json make_user(uint8_t form, json const& given) {
    switch (form % 8) {
        case 0:
            return {{"name", "admin"}, {"hostname", "10.0.0.1"}, {"edit_mode", "CA"}, {"sid", 7}};
        case 1:
            return {{"name", "admin"}, {"hostname", "10.0.0.1"}, {"edit_mode", "RU"}, {"sid", 7}};
        case 2:
            return json();  // no user at all
        case 3:
            return "admin";
        case 4:
            return {{"name", nullptr}, {"hostname", 3}, {"edit_mode", 1}, {"sid", "7"}};
        case 5:
            return {{"name", "ad|min\n"}, {"hostname", "#"}, {"edit_mode", "CA|RU"}, {"sid", -1}};
        case 6:
            return json::array({"admin", "CA"});
        default:
            return given;  // whatever the arguments text holds
    }
}

bool command_text_ok(std::string const& payload) {
    if (payload.empty() || payload.back() != '\0') return false;
    std::string text = payload.substr(0, payload.size() - 1);
    bool transaction = text.rfind("@A|", 0) == 0;
    size_t line_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            if (!transaction || i == line_start) return false;
            line_start = i + 1;
            continue;
        }
        if (c < 0x20 || c == 0x7f) return false;
    }
    return !transaction || line_start < text.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::signal(SIGPIPE, SIG_IGN);
    fuzz::make_device_root();
    g_hub = new fuzz_hub;
    g_hub->start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static std::vector<method_entry> const& entries = method_entries();
    reader in(data, size);
    method_entry const& entry = entries[in.u16() % entries.size()];
    uint8_t user_form = in.u8();
    json args = json::parse(in.bytes(in.u16()), nullptr, false);
    if (args.is_discarded()) args = json::object();
    std::vector<std::pair<uint8_t, uint8_t>> rewrites(in.u8() % 8);
    for (auto& r : rewrites) r = {in.u8(), in.u8()};
    std::vector<scripted_reply> script;
    while (!in.empty() && script.size() < 64) {
        scripted_reply r;
        r.flags = in.u8();
        r.status = in.u8();
        r.payload = in.bytes(in.u16());
        script.push_back(std::move(r));
    }

    for (auto const& r : rewrites) {
        std::vector<json*> values;
        collect_values(args, values);
        rewrite(*values[r.second % values.size()], r.first);
    }
    if (args.is_object()) {
        json given = args.contains("user") ? args["user"] : json();
        json user = make_user(user_form, given);
        if (user.is_null())
            args.erase("user");
        else
            args["user"] = std::move(user);
    }
    json request = {{"method", entry.method}, {"args", std::move(args)}};

    g_hub->set_script(std::move(script));
    json reply;
    bool ok = hubrpc2_rpc_query(&request, &reply);
    {
        // The next input starts on a fresh connection.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        get_sock_wrapper().close();
    }

    static bool const verbose = std::getenv("WLC_FUZZ_VERBOSE") != nullptr;
    if (verbose) {
        std::fprintf(stderr, "request %s\nreply %s\n",
                     request.dump(-1, ' ', false, json::error_handler_t::replace).c_str(),
                     reply.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
        for (auto const& f : g_hub->frames())
            std::fprintf(stderr, "frame code %#x target %u: %s\n", f.header.code, f.header.target,
                         json(f.payload).dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    }
    // Only two methods answer a success without "data", leaving the reply as
    // it came: the validation and the password change.
    std::string const method = request.value("method", "");
    bool const may_stay_null =
        ok && (method == "configuration.validate" || method == "configuration.user.change_password");
    fuzz::require((may_stay_null && reply.is_null()) ||
                      (reply.is_object() && (reply.contains("data") || reply.contains("error"))),
                  "the reply is an object with \"data\" or \"error\"");
    fuzz::require(ok || reply.contains("error"), "a failed request's reply holds \"error\"");
    for (auto const& f : g_hub->frames())
        if (f.header.code == HUB_CODE_QUERY) fuzz::require(command_text_ok(f.payload), "a command text is plain text");
    return 0;
}
