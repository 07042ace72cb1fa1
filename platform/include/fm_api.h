// Client library of the device's file manager (stand-in). The file manager is
// a daemon behind the IPC hub; every call takes a request block that the
// caller zeroes first and whose leading 192 bytes are the context.
//
// The library speaks to the daemon over the hub connection named in the
// context, with frames for target FM_HUB_TARGET:
//   FM_CODE_DIR      meta path text          -> directory records (binary)
//   FM_CODE_START    JSON {"op","sid","arg"} -> JSON {"id"}
//   FM_CODE_POLL     JSON {"id","seen"}      -> JSON {"state","progress","text","result"}
//   FM_CODE_HISTORY  JSON {"sid"}            -> history entries (binary)
//   FM_CODE_REQUEST  JSON {"req","id","sid"} -> status only
//   FM_CODE_FIRMWARE JSON {"get": "bootable" | "booted"} -> JSON {"index"}
//                    JSON {"get": "version", "image"}    -> JSON {"version","date_time"}
// "arg" is the argument bytes in lower-case hexadecimal. A refused frame
// answers a non-zero status with the reason as its text payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ipchub.h"

// The file manager's place behind the hub.
constexpr uint8_t FM_HUB_TARGET = 22;
enum fm_hub_code : uint16_t {
    FM_CODE_DIR = 0x2201,
    FM_CODE_START = 0x2202,
    FM_CODE_POLL = 0x2203,
    FM_CODE_HISTORY = 0x2204,
    FM_CODE_REQUEST = 0x2205,
    FM_CODE_FIRMWARE = 0x2206,
};

// Constants every block carries; a block without them is refused unsent.
constexpr uint32_t FM_API_CTX_MAGIC = 36;
constexpr uint32_t FM_API_REQ_MAGIC = 8;

// What a call returns when the hub connection of the context failed (the
// caller opens a new one for the next call); other failures return -1.
constexpr int FM_API_ERR_CONNECTION = -2;

// The request kind of a cancel, for fm_api_send_fm_op_req.
constexpr uint32_t FM_REQ_CANCEL = 17;

enum fm_op_t : uint32_t {
    FM_OP_COPY = 0,
    FM_OP_TECH_SUPPORT = 5,
    FM_OP_HISTORY = 6,
    FM_OP_UNMOUNT = 10,
    FM_OP_SET_BOOT_IMAGE = 11,
};

// States of a history entry.
enum fm_op_state_t : uint32_t {
    FM_STATE_RUNNING = 1,
    FM_STATE_DONE = 2,
    FM_STATE_ERROR = 3,
};

using fm_send_fn = int (*)(int fd, const message_s* header, const void* payload, message_s** answer, int timeout_ms);

#pragma pack(push, 1)

struct fm_api_ctx_t {
    int32_t fd;  // the hub connection
    uint8_t reserved0[36];
    fm_send_fn send;      // the hub's send function; send_message_to_server when zero
    uint32_t magic;       // FM_API_CTX_MAGIC
    uint32_t timeout_ms;  // time-out of one exchange; 0 = the library's default
    uint32_t timeout2_ms;
    char error[132];  // why the last call failed, NUL-terminated
};

// One operation of the history.
struct fm_history_entry_t {
    uint32_t id;
    uint32_t op;  // fm_op_t
    uint8_t reserved0[4];
    uint32_t state;  // fm_op_state_t
    uint8_t reserved1[4];
    char text[1051];  // result or error, NUL-terminated
};

// One step of a running operation, handed to the progress callback.
struct fm_progress_record_t {
    uint8_t reserved0[8];
    char desc[256];
    uint8_t percent;
    uint8_t reserved1[7];
};

using fm_progress_cb_t = int (*)(fm_progress_record_t const* record, void* arg);
using fm_keep_alive_cb_t = int (*)(void* arg);
using fm_finished_cb_t = int (*)(fm_history_entry_t const* entry, void* arg, char const* text);

// The part of a request that history reads and cancels use (280 bytes).
struct fm_api_req_head_t {
    fm_api_ctx_t ctx;
    uint32_t op_id;  // the operation a request acts on (cancel)
    uint32_t op;     // fm_op_t
    uint32_t magic;  // FM_API_REQ_MAGIC
    uint8_t unmount_flag;
    uint8_t reserved0[48];
    uint32_t sid;  // session of the caller, unaligned
    uint8_t reserved1[7];
    void const* arg;
    uint32_t arg_len;
    uint8_t reserved2[4];
};

// A whole operation request (448 bytes).
struct fm_api_req_t {
    fm_api_req_head_t head;
    uint8_t reserved0[8];
    fm_progress_cb_t progress_cb;
    void* progress_arg;
    fm_keep_alive_cb_t keep_alive_cb;
    uint8_t reserved1[96];
    fm_finished_cb_t finished_cb;
    void* finished_arg;
    uint8_t reserved2[16];
    uint8_t wait_flag;
    uint8_t reserved3[7];
};

// One entry of a directory listing.
struct fm_dir_record_t {
    char name[256];
    uint32_t type;  // 0 directory, anything else a file
    char size_unit[3];
    char fs_type[16];  // partitions of a meta root
    double size;       // file size; total size of a partition
    double free_size;  // free space of a partition
    int64_t mtime;
};

#pragma pack(pop)

static_assert(sizeof(fm_api_ctx_t) == 192, "context is 192 bytes");
static_assert(offsetof(fm_api_ctx_t, send) == 40, "send at 40");
static_assert(offsetof(fm_api_ctx_t, magic) == 48, "magic at 48");
static_assert(offsetof(fm_api_ctx_t, timeout_ms) == 52, "time-out at 52");
static_assert(offsetof(fm_api_ctx_t, timeout2_ms) == 56, "second time-out at 56");
static_assert(offsetof(fm_api_ctx_t, error) == 60, "error text at 60");
static_assert(sizeof(fm_api_req_head_t) == 280, "short block is 280 bytes");
static_assert(offsetof(fm_api_req_head_t, op_id) == 192, "op id at 192");
static_assert(offsetof(fm_api_req_head_t, op) == 196, "op at 196");
static_assert(offsetof(fm_api_req_head_t, magic) == 200, "magic at 200");
static_assert(offsetof(fm_api_req_head_t, unmount_flag) == 204, "flag at 204");
static_assert(offsetof(fm_api_req_head_t, sid) == 253, "sid at 253");
static_assert(offsetof(fm_api_req_head_t, arg) == 264, "argument at 264");
static_assert(offsetof(fm_api_req_head_t, arg_len) == 272, "argument length at 272");
static_assert(sizeof(fm_api_req_t) == 448, "request block is 448 bytes");
static_assert(offsetof(fm_api_req_t, progress_cb) == 288, "progress callback at 288");
static_assert(offsetof(fm_api_req_t, progress_arg) == 296, "progress argument at 296");
static_assert(offsetof(fm_api_req_t, keep_alive_cb) == 304, "keep-alive callback at 304");
static_assert(offsetof(fm_api_req_t, finished_cb) == 408, "finished callback at 408");
static_assert(offsetof(fm_api_req_t, finished_arg) == 416, "finished argument at 416");
static_assert(offsetof(fm_api_req_t, wait_flag) == 440, "flag at 440");
static_assert(sizeof(fm_history_entry_t) == 1071, "history entry is 1071 bytes");
static_assert(offsetof(fm_history_entry_t, state) == 12, "state at 12");
static_assert(offsetof(fm_history_entry_t, text) == 20, "text at 20");
static_assert(offsetof(fm_progress_record_t, desc) == 8, "description at 8");
static_assert(offsetof(fm_progress_record_t, percent) == 264, "percent at 264");
static_assert(sizeof(fm_dir_record_t) == 303, "directory record is 303 bytes");
static_assert(offsetof(fm_dir_record_t, type) == 256, "type at 256");
static_assert(offsetof(fm_dir_record_t, size_unit) == 260, "unit at 260");
static_assert(offsetof(fm_dir_record_t, fs_type) == 263, "file-system type at 263");
static_assert(offsetof(fm_dir_record_t, size) == 279, "size at 279");
static_assert(offsetof(fm_dir_record_t, free_size) == 287, "free space at 287");
static_assert(offsetof(fm_dir_record_t, mtime) == 295, "time at 295");

// The answer of fm_api_dir_get: the records' size in bytes and the records
// (malloc'ed; the caller frees them, also when there are none).
struct fm_api_dir_out_t {
    uint64_t size;
    fm_dir_record_t* records;
};

// Runs the operation of the block and returns once it has ended; 0 = success.
// Calls the progress callback for every step, the keep-alive callback while
// the operation runs, and the finished callback with the history entry and
// the result text (null when there is none) once it has ended; a failed
// tech-support dump skips the finished callback. On failure ctx.error holds
// the reason.
int fm_api_send_fm_op_req_and_poll_result(fm_api_req_t* block);

// Sends one request about the operation block->op_id without waiting; 0 = sent.
int fm_api_send_fm_op_req(fm_api_req_head_t* block, uint32_t const* request);

// Reads the operation history of session block->sid; 0 = success, then
// *entries (malloc'ed, freed by the caller) holds *count entries.
int fm_api_history_get(fm_api_req_head_t* block, fm_history_entry_t** entries, int* count);

// Lists a meta path; 0 = success.
int fm_api_dir_get(fm_api_ctx_t* ctx, char const* meta_path, fm_api_dir_out_t* out);

// The Linux path of a meta path ("usb://stick/a.cfg" -> "/media/usb/stick/a.cfg",
// under the device root) into out (at most len characters and a NUL);
// 0 = success. The rest of the path is kept as it is.
int path_meta_to_linux(char const* meta_path, char* out, size_t len);

// The version of one firmware image (160 bytes).
#pragma pack(push, 1)
struct fm_firmware_version_t {
    char version[128];   // NUL-terminated
    char date_time[32];  // build date and time, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(fm_firmware_version_t) == 160, "firmware version record is 160 bytes");
static_assert(offsetof(fm_firmware_version_t, date_time) == 128, "date and time at 128");

// The firmware images (numbered 1 and 2) of the device; each returns 0 on
// success, otherwise ctx.error holds the reason and the output is untouched.
int fm_api_firmware_bootable_image_idx_get(fm_api_ctx_t* ctx, uint32_t* index);
int fm_api_firmware_booted_image_idx_get(fm_api_ctx_t* ctx, uint32_t* index);
int fm_api_firmware_version_get(fm_api_ctx_t* ctx, uint32_t const* image, fm_firmware_version_t* record);
