// Client library of the device's file manager (stand-in): request blocks in,
// hub frames to the file-manager daemon out.
#include "fm_api.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "device_root.h"
#include "fm_api_exchange.h"

using json = nlohmann::json;

namespace fm_api_detail {

// The field is zeroed first and at most its size less one is copied, so the text ends with a NUL
// and a longer one is cut.
void set_error(fm_api_ctx_t* ctx, std::string const& text) {
    std::memset(ctx->error, 0, sizeof ctx->error);
    std::memcpy(ctx->error, text.data(), std::min(text.size(), sizeof ctx->error - 1));
}

}  // namespace fm_api_detail

using fm_api_detail::frame_ptr;
using fm_api_detail::set_error;

namespace {

// Used when the context leaves timeout_ms at 0; it bounds one exchange, not a whole polled
// operation.
constexpr int kDefaultTimeoutMs = 30000;
constexpr useconds_t kPollPauseUs = 20000;

// Lets a binary argument travel inside JSON text: the bytes 0x0A 0xFF become "0aff". Reading
// through unsigned char keeps the shift from giving a negative index.
std::string to_hex(void const* data, size_t len) {
    static char const digits[] = "0123456789abcdef";
    auto const* p = static_cast<unsigned char const*>(data);
    std::string out;
    out.reserve(len * 2);
    for (size_t i = 0; i < len; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

// Stops at the first NUL or at the frame's length, whichever comes first, so a payload without a
// NUL is not read past its end.
std::string payload_text(message_s const* m) {
    auto const* p = reinterpret_cast<char const*>(m->payload());
    size_t n = 0;
    while (n < m->length && p[n] != '\0') ++n;
    return std::string(p, n);
}

// Whether the last exchange of this thread lost its connection.
thread_local bool t_connection_lost = false;

// The result of a failed call: FM_API_ERR_CONNECTION when the hub connection
// broke, -1 otherwise.
int failed() { return t_connection_lost ? FM_API_ERR_CONNECTION : -1; }

// With exceptions turned off, malformed text gives a discarded value; callers catch it through
// their is_object() test.
json parse_payload(message_s const* m) { return json::parse(payload_text(m), nullptr, false); }

void copy_text(char* field, size_t size, std::string const& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// A missing member and one of another type both come back as empty text, so callers need no
// separate check.
std::string text_member(json const& j, char const* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Hands the array payload of a reply to the caller as a malloc'ed copy.
template <typename Record>
Record* copy_records(message_s const* m, size_t& count) {
    // The division drops an incomplete record at the end. An empty reply still allocates one byte,
    // so that a null result means only that memory ran out.
    count = m->length / sizeof(Record);
    size_t bytes = count * sizeof(Record);
    auto* out = static_cast<Record*>(std::malloc(bytes == 0 ? 1 : bytes));
    if (out != nullptr && bytes > 0) std::memcpy(out, m->payload(), bytes);
    return out;
}

}  // namespace

namespace fm_api_detail {

// One exchange with the daemon. A refusal (non-zero status) is written to
// ctx.error with the daemon's reason and gives a null frame.
frame_ptr exchange(fm_api_ctx_t* ctx, uint16_t code, std::string const& payload) {
    // Cleared at the start of each exchange, so failed() judges the latest one and not an earlier
    // break on this thread.
    t_connection_lost = false;
    if (ctx->magic != FM_API_CTX_MAGIC) {
        set_error(ctx, "fm_api: bad request block");
        return nullptr;
    }
    if (ctx->fd < 0) {
        set_error(ctx, "fm_api: no connection to the file manager");
        return nullptr;
    }
    message_s header{};
    header.code = code;
    header.target = FM_HUB_TARGET;
    // The terminating NUL counts as payload: "{}" is sent as 3 bytes, which c_str() provides.
    header.length = static_cast<uint32_t>(payload.size() + 1);
    // A context may bring its own transport; the hub client's function is the default.
    fm_send_fn send = ctx->send != nullptr ? ctx->send : send_message_to_server;
    int timeout = ctx->timeout_ms != 0 ? static_cast<int>(ctx->timeout_ms) : kDefaultTimeoutMs;
    message_s* raw = nullptr;
    int rc = send(ctx->fd, &header, payload.c_str(), &raw, timeout);
    // Ownership is taken before any check, so every return below frees the reply.
    frame_ptr answer(raw);
    // Any transport error counts as a lost connection, a timeout too, and makes failed() return
    // FM_API_ERR_CONNECTION. The refusals below leave the flag clear and so end as -1.
    if (rc != 0 || !answer) {
        t_connection_lost = true;
        set_error(ctx, "fm_api: the file manager does not answer");
        return nullptr;
    }
    if (answer->status == IPCHUB_STATUS_OFFLINE) {
        set_error(ctx, "fm_api: the file manager is offline");
        return nullptr;
    }
    if (answer->status != IPCHUB_STATUS_OK) {
        std::string reason = payload_text(answer.get());
        set_error(ctx, reason.empty() ? "fm_api: request refused" : reason);
        return nullptr;
    }
    return answer;
}

}  // namespace fm_api_detail

using fm_api_detail::exchange;

// Starts an operation, takes its id from the answer, then polls with that id until the state is no
// longer running. Callbacks run on the calling thread, between exchanges. Returns 0 only for
// FM_STATE_DONE.
int fm_api_send_fm_op_req_and_poll_result(fm_api_req_t* block) {
    if (block == nullptr) return -1;
    fm_api_req_head_t& head = block->head;
    fm_api_ctx_t* ctx = &head.ctx;
    if (head.magic != FM_API_REQ_MAGIC) {
        set_error(ctx, "fm_api: bad request block");
        return -1;
    }
    uint32_t sid = head.sid;
    uint32_t op = head.op;
    void const* arg = head.arg;
    uint32_t arg_len = head.arg_len;
    json start{{"op", op}, {"sid", sid}, {"arg", arg != nullptr ? to_hex(arg, arg_len) : std::string()}};
    frame_ptr started = exchange(ctx, FM_CODE_START, start.dump());
    if (!started) return failed();
    json id_reply = parse_payload(started.get());
    // The type is checked before get() because a negative number, a fraction or a string must end
    // as an error text and not as a wrong id.
    if (!id_reply.is_object() || !id_reply.contains("id") || !id_reply["id"].is_number_unsigned()) {
        set_error(ctx, "fm_api: bad answer of the file manager");
        return -1;
    }
    uint32_t id = id_reply["id"].get<uint32_t>();

    // Progress steps received so far, sent with each poll. After answers with 2 steps and 1 step
    // the next poll carries 3.
    size_t seen = 0;
    // The number of polls has no limit: a running operation is followed until its state changes,
    // an exchange fails or an answer is malformed.
    for (;;) {
        frame_ptr polled = exchange(ctx, FM_CODE_POLL, json{{"id", id}, {"seen", seen}}.dump());
        if (!polled) return failed();
        json status = parse_payload(polled.get());
        if (!status.is_object() || !status.contains("state") || !status["state"].is_number_unsigned()) {
            set_error(ctx, "fm_api: bad answer of the file manager");
            return -1;
        }
        if (status.contains("progress") && status["progress"].is_array()) {
            for (auto const& step : status["progress"]) {
                // Counted before the callback test, so the number stays right for callers that
                // want no progress.
                ++seen;
                if (block->progress_cb == nullptr) continue;
                fm_progress_record_t record{};
                copy_text(record.desc, sizeof record.desc, text_member(step, "desc"));
                record.percent = step.value("percent", 0);
                block->progress_cb(&record, block->progress_arg);
            }
        }
        uint32_t state = status["state"].get<uint32_t>();
        if (state == FM_STATE_RUNNING) {
            // Called once per poll that finds the operation running, before the pause, and not
            // after the final answer.
            if (block->keep_alive_cb != nullptr) block->keep_alive_cb(nullptr);
            ::usleep(kPollPauseUs);
            continue;
        }
        std::string text = text_member(status, "text");
        // The entry and the result text live only until this function returns, so finished_cb must
        // copy what it wants to keep.
        auto entry = std::make_unique<fm_history_entry_t>();
        std::memset(entry.get(), 0, sizeof *entry);
        entry->id = id;
        entry->op = op;
        entry->state = state;
        copy_text(entry->text, sizeof entry->text, text);
        // Kept apart from the text itself so that the callback can tell an empty result from none,
        // which it gets as a null pointer.
        bool has_result = status.contains("result") && status["result"].is_string();
        std::string result = has_result ? status["result"].get<std::string>() : std::string();
        // A failed dump reports its reason through the context alone.
        bool report = state == FM_STATE_DONE || op != FM_OP_TECH_SUPPORT;
        if (report && block->finished_cb != nullptr)
            block->finished_cb(entry.get(), block->finished_arg, has_result ? result.c_str() : nullptr);
        if (state == FM_STATE_DONE) return 0;
        // Set after the callback, so the operation's own reason is what the caller finds in the
        // context.
        set_error(ctx, text.empty() ? "fm_api: operation failed" : text);
        return -1;
    }
}

// Sends a single request about the operation op_id and does not poll; 0 means that the daemon
// answered with an OK status.
int fm_api_send_fm_op_req(fm_api_req_head_t* block, uint32_t const* request) {
    if (block == nullptr || request == nullptr) return -1;
    if (block->magic != FM_API_REQ_MAGIC) {
        set_error(&block->ctx, "fm_api: bad request block");
        return -1;
    }
    uint32_t id = block->op_id;
    uint32_t sid = block->sid;
    frame_ptr answer = exchange(&block->ctx, FM_CODE_REQUEST, json{{"req", *request}, {"id", id}, {"sid", sid}}.dump());
    return answer ? 0 : failed();
}

// On success the caller owns the array and releases it with free(), even when the count is 0. The
// outputs are cleared before the first exchange, so a failure leaves null and 0.
int fm_api_history_get(fm_api_req_head_t* block, fm_history_entry_t** entries, int* count) {
    if (block == nullptr || entries == nullptr || count == nullptr) return -1;
    *entries = nullptr;
    *count = 0;
    if (block->magic != FM_API_REQ_MAGIC) {
        set_error(&block->ctx, "fm_api: bad request block");
        return -1;
    }
    uint32_t sid = block->sid;
    frame_ptr answer = exchange(&block->ctx, FM_CODE_HISTORY, json{{"sid", sid}}.dump());
    if (!answer) return failed();
    size_t n = 0;
    fm_history_entry_t* copy = copy_records<fm_history_entry_t>(answer.get(), n);
    // Running out of memory gives -1 without a text in ctx.error.
    if (copy == nullptr) return -1;
    *entries = copy;
    *count = static_cast<int>(n);
    return 0;
}

// The request payload is the path itself, not JSON. The block has no head of its own to check;
// exchange() still checks the context's magic. The caller frees the records.
int fm_api_dir_get(fm_api_ctx_t* ctx, char const* meta_path, fm_api_dir_out_t* out) {
    if (ctx == nullptr || meta_path == nullptr || out == nullptr) return -1;
    out->size = 0;
    out->records = nullptr;
    frame_ptr answer = exchange(ctx, FM_CODE_DIR, meta_path);
    if (!answer) return failed();
    size_t n = 0;
    fm_dir_record_t* copy = copy_records<fm_dir_record_t>(answer.get(), n);
    if (copy == nullptr) return -1;
    out->records = copy;
    // The size is in bytes, unlike the entry count that fm_api_history_get gives.
    out->size = n * sizeof(fm_dir_record_t);
    return 0;
}

namespace {

struct meta_prefix {
    char const* prefix;
    char const* linux_dir;
};

// Longer prefixes first, so that "flash://" wins over "flash:".
meta_prefix const kMetaPrefixes[] = {
    {"usb://", "/media/usb/"},        {"hdd://", "/media/hdd/"},
    {"mmc://", "/media/mmc/"},        {"flash://", "/mnt/data/"},
    {"flash:", "/mnt/data/"},         {"tmpsys:", "/tmp/"},
    {"system:", "/mnt/data/system/"}, {"crypto:", "/mnt/config/etc/crypto/"},
};

}  // namespace

int path_meta_to_linux(char const* meta_path, char* out, size_t len) {
    if (meta_path == nullptr || out == nullptr || len == 0) return -1;
    std::string path(meta_path);
    for (auto const& p : kMetaPrefixes) {
        size_t n = std::strlen(p.prefix);
        if (path.compare(0, n, p.prefix) != 0) continue;
        std::string linux_path = device::device_path(p.linux_dir) + path.substr(n);
        if (linux_path.size() > len) return -1;
        std::memcpy(out, linux_path.c_str(), linux_path.size() + 1);
        return 0;
    }
    return -1;
}
