/*
 * Runs file manager operations through the fm_api library and reports their outcome as an RPC
 * reply, a bool or websocket pushes. An operation fills a zeroed request block, attaches callbacks
 * with a string as their argument, and hands the block to a library call. The finished callback
 * fills that string or pushes to the session, and the operation then judges the return code. Copy,
 * unmount and cancel share the main hub connection, while the tech-support dump has its own.
 * Return codes pass through closing_on_loss, which drops a broken connection.
 */
#include "utils/file-manager.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "classes/hub-rpc-ws.h"
#include "core/core.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "ipchub.h"

namespace {

constexpr uint32_t kInitTimeoutMs = 20000;
constexpr uint32_t kCopyTimeoutMs = 5000;
constexpr char kTechSupportKey[] = "qiv-techsupport";

// The alive-signal records of the keep-alive callback; nothing else uses them.
keepalive_record g_keepalive_current{};
keepalive_record g_keepalive_previous{};

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};

// A zeroed operation block on the main hub connection.
std::unique_ptr<fm_api_req_t> new_block(int fd, uint32_t op, uint32_t timeout_ms, bool with_send) {
    // Whatever a caller does not set, such as callbacks, flags and session id, stays zero. The
    // connection is the caller's choice through fd: the tech-support dump passes its own socket.
    // One timeout value goes into both timeout fields.
    auto block = std::make_unique<fm_api_req_t>();
    std::memset(block.get(), 0, sizeof *block);
    block->head.ctx.fd = fd;
    block->head.ctx.send = with_send ? send_message_to_server : nullptr;
    block->head.ctx.magic = FM_API_CTX_MAGIC;
    block->head.ctx.timeout_ms = timeout_ms;
    block->head.ctx.timeout2_ms = timeout_ms;
    block->head.op = op;
    block->head.magic = FM_API_REQ_MAGIC;
    return block;
}

// Session id from its decimal text, as std::stoi reads it.
int sid_from_text(std::string const& text) {
    try {
        // std::stoi skips leading white space and stops at the first character that is not a
        // digit, so "12ab" gives 12. Text without a number, or one too large for int, throws and
        // ends as -127, and push_techsupport still sends with that id.
        return std::stoi(text);
    } catch (std::exception const&) {
        WEB_LOG_ERROR("failed to convert sid from str to int");
        return -127;
    }
}

void push_techsupport(std::string const& sid_text, json data) {
    hub_rpc_ws_ctx ctx;
    ctx.sid = sid_from_text(sid_text);
    ctx.key = kTechSupportKey;
    ctx.data = std::move(data);
    send_message_to_ws(ctx);
}

// Two non-empty paths separated by one blank, neither holding a blank.
bool is_copy_text(std::string const& text) {
    size_t blank = text.find(' ');
    // Rejects an empty source (the blank is first) and an empty destination: in "a " the blank is
    // at 1 and 1 + 1 reaches the size 2.
    if (blank == std::string::npos || blank == 0 || blank + 1 >= text.size()) return false;
    for (char c : text.substr(blank + 1))
        if (c == ' ' || c == '\t') return false;
    // The source ends at the first blank, so it cannot hold one and only tabs are looked for. The
    // destination needs both tests: "a b c" fails on the blank in "b c".
    for (char c : text.substr(0, blank))
        if (c == '\t') return false;
    return true;
}

// A call whose hub connection broke closes it, so that the next call connects anew.
int closing_on_loss(int rc, nweb::sock_wrapper<int>& socket) {
    if (rc == FM_API_ERR_CONNECTION) socket.close();
    return rc;
}

std::string error_text(fm_api_ctx_t const& ctx) { return record_text(ctx.error, sizeof ctx.error); }

}  // namespace

int fm_api_result(int rc) { return closing_on_loss(rc, get_sock_wrapper()); }

// The descriptor is copied into the context. Once fm_api_result has closed the connection, a
// context made earlier still holds the old descriptor and must be initialised again.
void init_fm_api(fm_api_ctx_t* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->fd = get_sock_wrapper().sock();
    ctx->send = send_message_to_server;
    ctx->magic = FM_API_CTX_MAGIC;
    ctx->timeout_ms = kInitTimeoutMs;
    ctx->timeout2_ms = kInitTimeoutMs;
}

json copy_output_lines(std::string const& output) {
    std::vector<std::string> lines;
    // Compression joins adjacent line feeds, but one at the start or end still yields an empty
    // element: "a\n\nb\n" gives "a", "b" and "".
    boost::split(lines, output, boost::is_any_of("\n"), boost::token_compress_on);
    json result = json::array();
    for (auto const& line : lines) result.push_back(line);
    return result;
}

bool cfg_mgr_copy_file(std::string const& text, json& resp) {
    if (!is_copy_text(text)) return rpc_generic_error(resp, "copy needs a source and a destination path");
    // A copy into a datastore changes the configuration behind the request's reads.
    read_memo_clear();
    std::string output;
    // This string must outlive the library call, because the block holds only a pointer to its
    // characters. The length counts the NUL: "a b" is sent as 4 bytes.
    std::string argument = text;  // sent with its NUL
    auto block = new_block(get_sock_wrapper().sock(), FM_OP_COPY, kCopyTimeoutMs, false);
    block->head.arg = argument.c_str();
    block->head.arg_len = static_cast<uint32_t>(argument.size() + 1);
    block->keep_alive_cb = fm_keep_alive_callback;
    block->finished_cb = file_mgr_callback_finished;
    block->finished_arg = &output;
    block->wait_flag = 1;
    // The return code decides between success and failure; output only supplies the wording. It is
    // read right after the call, once file_mgr_callback_finished has had its chance to fill it.
    if (closing_on_loss(fm_api_send_fm_op_req_and_poll_result(block.get()), get_sock_wrapper()) == 0) {
        if (!output.empty()) return rpc_success(resp, json{{"message", output}});
        return rpc_generic_success(resp);
    }
    // A copy the file manager refused to start has no result text: its reason
    // is the library's error text.
    if (output.empty()) output = record_text(block->head.ctx.error, sizeof block->head.ctx.error);
    json lines = copy_output_lines(output);
    return rpc_errors_array(resp, lines);
}

bool unmount_storage_device(std::string const& device, int sid) {
    std::string output;
    std::string argument = device;
    auto block = new_block(get_sock_wrapper().sock(), FM_OP_UNMOUNT, 0, true);
    block->head.unmount_flag = 1;
    block->head.arg = argument.c_str();
    block->head.arg_len = static_cast<uint32_t>(argument.size() + 1);
    block->head.sid = static_cast<uint32_t>(sid);
    block->finished_cb = file_mgr_callback_finished;
    // The finished callback refuses a null argument, so it is given a string even though the
    // return code alone decides the result here.
    block->finished_arg = &output;
    if (closing_on_loss(fm_api_send_fm_op_req_and_poll_result(block.get()), get_sock_wrapper()) == 0) return true;
    WEB_LOG_ERROR("unmount device %s failed", device.c_str());
    return false;
}

// Only the first colon counts: "Error: disk full: sda" gives "disk full: sda". A text ending in
// its colon gives "", since substr accepts a start equal to the size.
std::string techsupport_error_reason(std::string const& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return text;
    size_t start = colon + 1;
    if (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

void file_mgr_show_tech_support(int const& sid) {
    // Each callback gets its own copy of the session id, because the finished callback overwrites
    // its string with the archive path. A shared string would then no longer name the session for
    // a progress push, and the error push below formats the id afresh for the same reason.
    std::string progress_sid = std::to_string(sid);
    std::string finished_sid = std::to_string(sid);
    auto block = new_block(get_sock_wrapper_show_techsupport().sock(), FM_OP_TECH_SUPPORT, 0, true);
    block->progress_cb = qiv_techsupport_progress_print_callback;
    block->progress_arg = &progress_sid;
    block->finished_cb = file_mgr_callback_finished;
    block->finished_arg = &finished_sid;
    block->wait_flag = 1;
    auto& socket = get_sock_wrapper_show_techsupport();
    if (closing_on_loss(fm_api_send_fm_op_req_and_poll_result(block.get()), socket) == 0) return;
    send_qiv_techsupport_error_to_ws(techsupport_error_reason(error_text(block->head.ctx)), std::to_string(sid));
}

bool cancel_file_mgr_operation(int const& sid, fm_op_t const& op) {
    auto block = new_block(get_sock_wrapper().sock(), FM_OP_HISTORY, 0, true);
    block->head.sid = static_cast<uint32_t>(sid);
    fm_history_entry_t* raw = nullptr;
    int count = 0;
    if (closing_on_loss(fm_api_history_get(&block->head, &raw, &count), get_sock_wrapper()) != 0) return false;
    // The library hands over a block that must be released with free, not delete, hence the custom
    // deleter.
    std::unique_ptr<fm_history_entry_t, free_deleter> entries(raw);
    uint32_t id = 0;
    bool found = false;
    // Walks from the end so that the last matching entry wins. With a running copy of id 4, a
    // finished copy and a running dump, a copy cancel skips the last two and picks 4.
    for (int i = count - 1; i >= 0 && !found; --i) {
        if (entries.get()[i].op == op && entries.get()[i].state == FM_STATE_RUNNING) {
            id = entries.get()[i].id;
            found = true;
        }
    }
    entries.reset();
    if (!found || id == 0) return false;
    // The block that fetched the history is reused for the cancel, so connection and session id
    // carry over and only the operation id is added. Id 0 was turned away above as no operation.
    block->head.op_id = id;
    uint32_t const request = FM_REQ_CANCEL;
    return closing_on_loss(fm_api_send_fm_op_req(&block->head, &request), get_sock_wrapper()) == 0;
}

// The meaning of arg depends on the operation. For copy, unmount and boot image it is an output
// string that receives the result or error text. For tech support it holds the decimal session id
// on entry and the archive path after a success.
int file_mgr_callback_finished(fm_history_entry_t const* entry, void* arg, char const* text) {
    if (entry == nullptr) {
        WEB_LOG_ERROR("history_entry_data is NULL");
        return -1;
    }
    if (arg == nullptr) {
        WEB_LOG_ERROR("arg is NULL");
        return -1;
    }
    auto& output = *static_cast<std::string*>(arg);
    switch (entry->op) {
        case FM_OP_COPY:
        case FM_OP_UNMOUNT:
        case FM_OP_SET_BOOT_IMAGE:
            // A given text is taken whatever the state says; the state matters only without one.
            // The entry's own text is then copied with a bound, as it may fill its array without a
            // NUL.
            if (text != nullptr) {
                output = text;
                return 0;
            }
            if (entry->state == FM_STATE_ERROR) {
                output.assign(entry->text, strnlen(entry->text, sizeof entry->text));
                return -1;
            }
            return 0;
        case FM_OP_TECH_SUPPORT:
            if (text == nullptr) {
                send_qiv_techsupport_error_to_ws("Internal Error", output);
            } else {
                // The push must come before the assignment, which replaces the session id that the
                // push reads.
                push_techsupport(output, json{{"type", "result"}, {"message", {{"archive_path", text}}}});
                output = text;
            }
            return 0;
        default:
            return 0;
    }
}

int qiv_techsupport_progress_print_callback(fm_progress_record_t const* record, void* arg) {
    if (record == nullptr || arg == nullptr) return -1;
    std::string desc(record->desc, strnlen(record->desc, sizeof record->desc));
    unsigned percent = record->percent;
    push_techsupport(*static_cast<std::string*>(arg),
                     json{{"type", "progress"}, {"message", {{"progress_percent", percent}, {"state_desc", desc}}}});
    return 0;
}

// Both records live at file scope so that their contents carry over from one call to the next;
// local ones would start afresh each time.
int fm_keep_alive_callback(void* /*arg*/) {
    send_and_shift_timeout(&g_keepalive_previous, &g_keepalive_current, 1);
    return 0;
}

// Takes the id as text so that the finished callback can pass on its argument string directly.
void send_qiv_techsupport_error_to_ws(std::string const& text, std::string const& sid) {
    push_techsupport(sid, json{{"type", "error"}, {"message", {{"error", text}}}});
}
