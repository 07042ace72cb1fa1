/*
 * Lists the two firmware images, chooses the one that boots next and installs a new one, all
 * through the file manager. Listing uses an API context of its own, while choosing an image fills
 * a request block by hand and sends it on the descriptor of the socket wrapper. A change leaves
 * its text in data.message of resp, and both changing handlers then go through answer_with_images,
 * which takes that text out and pairs it with a list read afresh.
 */
#include "administration/firmware.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/checks.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "fm_api.h"
#include "utils/file-manager.h"

namespace {

constexpr uint32_t kSelectTimeoutMs = 5000;

// The width bounds the read, so a field filled to its end without a terminating zero is still read
// correctly.
std::string field_text(char const* field, size_t width) { return std::string(field, strnlen(field, width)); }

// An unreadable version leaves the texts at "unknown" but keeps the entry. The two flags differ
// between a change and the reboot: with 1 booted and 2 bootable, image 1 is only active and image
// 2 is only after_reboot.
json image_entry(fm_api_ctx_t* ctx, uint32_t image, uint32_t booted, uint32_t bootable) {
    fm_firmware_version_t record;
    std::memset(&record, 0, sizeof record);
    std::string version = "unknown", date_time = "unknown";
    if (fm_api_firmware_version_get(ctx, &image, &record) == 0) {
        version = field_text(record.version, sizeof record.version);
        date_time = field_text(record.date_time, sizeof record.date_time);
    }
    return json{{"imageId", image},
                {"version", version},
                {"date_time", date_time},
                {"active", image == booted},
                {"after_reboot", image == bootable}};
}

json index_error(char const* text) {
    WEB_LOG_ERROR("%s", text);
    return json{{"error", {{"message", text}}}};
}

// The "message" of a change's reply as the client sees it: the generic "ok"
// and an absent or empty text show as "".
std::string reply_message(json const& resp) {
    // The checks run first because resp is const here, and indexing a const json with an absent
    // key is undefined.
    if (!resp.is_object() || !resp.contains("data") || !resp["data"].is_object()) return std::string();
    json const& data = resp["data"];
    auto it = data.find("message");
    if (it == data.end() || !it->is_string()) return std::string();
    std::string message = it->get<std::string>();
    return message == "ok" ? std::string() : message;
}

bool answer_with_images(json& resp) {
    // The text is copied out before rpc_success writes to the same resp.
    std::string message = reply_message(resp);
    return rpc_success(resp, json{{"message", message}, {"images", get_firmware_images()}});
}

}  // namespace

json get_firmware_images() {
    fm_api_ctx_t ctx;
    init_fm_api(&ctx);
    uint32_t bootable = 0, booted = 0;
    if (fm_api_firmware_bootable_image_idx_get(&ctx, &bootable) != 0)
        return index_error("error getting index of the bootable image");
    if (fm_api_firmware_booted_image_idx_get(&ctx, &booted) != 0)
        return index_error("error getting index of the booted image");
    json images = json::array();
    for (uint32_t image = 1; image <= 2; ++image) images.push_back(image_entry(&ctx, image, booted, bootable));
    return images;
}

bool cfg_mgr_set_firmware(unsigned int image, json& resp) {
    uint32_t argument = image;
    std::string output;
    auto block = std::make_unique<fm_api_req_t>();
    std::memset(block.get(), 0, sizeof *block);
    block->head.ctx.fd = get_sock_wrapper().sock();
    block->head.ctx.magic = FM_API_CTX_MAGIC;
    block->head.ctx.timeout_ms = kSelectTimeoutMs;
    block->head.ctx.timeout2_ms = kSelectTimeoutMs;
    block->head.op = FM_OP_SET_BOOT_IMAGE;
    block->head.magic = FM_API_REQ_MAGIC;
    // The block holds pointers to the locals argument and output, so both must live until the
    // polling call below has returned.
    block->head.arg = &argument;
    block->head.arg_len = sizeof argument;
    block->keep_alive_cb = fm_keep_alive_callback;
    block->finished_cb = file_mgr_callback_finished;
    block->finished_arg = &output;
    if (fm_api_send_fm_op_req_and_poll_result(block.get()) != 0) {
        WEB_LOG_ERROR("fm_api_firmware_bootable_image_set failed");
        return rpc_generic_error(resp, output);
    }
    if (!output.empty()) resp["data"]["message"] = output;
    return true;
}

bool rpc_administration_firmware_get(json const&, json& resp) {
    return rpc_success(resp, json{{"images", get_firmware_images()}});
}

bool rpc_administration_firmware_put(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.id", 0}})) return false;
    json const& id = req["args"]["id"];
    uint32_t image = 0;
    // Unsigned is tested first because is_number_integer is true for unsigned numbers as well.
    if (id.is_number_unsigned()) {
        image = static_cast<uint32_t>(id.get<uint64_t>());
    } else if (id.is_number_integer()) {
        image = static_cast<uint32_t>(id.get<int64_t>());
    } else {
        // A fraction names no image; within the 32-bit range it is cut, as the
        // integer it holds.
        double value = id.get<double>();
        // The negated test also refuses NaN, which fails both comparisons. 2.7 becomes image 2,
        // and the step through int64_t keeps the conversion of a negative value defined.
        if (!(value > -4294967296.0 && value < 4294967296.0)) return rpc_generic_error(resp, "invalid image id");
        image = static_cast<uint32_t>(static_cast<int64_t>(value));
    }
    if (!cfg_mgr_set_firmware(image, resp)) return false;
    return answer_with_images(resp);
}

bool rpc_administration_firmware_copy(json const&, json& resp) {
    if (!cfg_mgr_copy_file("flash:firmware system:firmware", resp)) return false;
    return answer_with_images(resp);
}
