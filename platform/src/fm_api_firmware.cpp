// Client library of the device's file manager (stand-in): the firmware reads.
// The file manager answers FM_CODE_FIRMWARE frames with JSON text.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fm_api.h"
#include "fm_api_exchange.h"

using json = nlohmann::json;

using fm_api_detail::set_error;

namespace {

// Zero-fills the field and cuts the text to size - 1 bytes, so the result is NUL-terminated; size
// must not be 0.
void put_text(char* field, size_t size, std::string const& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// One FM_CODE_FIRMWARE exchange; false with ctx.error set when the daemon
// cannot be reached, refuses, or answers something that is not an object.
bool ask(fm_api_ctx_t* ctx, json const& request, json& answer) {
    // Checked here because exchange() reads the context at once, and without a context there is
    // nowhere to write an error.
    if (ctx == nullptr) return false;
    auto reply = fm_api_detail::exchange(ctx, FM_CODE_FIRMWARE, request.dump());
    if (!reply) return false;
    auto const* text = reinterpret_cast<char const*>(reply->payload());
    // strnlen keeps the read inside the frame when the payload has no NUL. Malformed JSON does not
    // throw; it gives a discarded value that fails the object test.
    answer = json::parse(std::string(text, strnlen(text, reply->length)), nullptr, false);
    if (!answer.is_object()) {
        set_error(ctx, "fm_api: bad answer of the file manager");
        return false;
    }
    return true;
}

// Shared by both index getters, which differ only in the word sent as "get". Every failure is -1,
// a lost connection included; the caller's index is written only on success.
int read_index(fm_api_ctx_t* ctx, char const* which, uint32_t* index) {
    if (index == nullptr) return -1;
    json answer;
    if (!ask(ctx, json{{"get", which}}, answer)) return -1;
    auto it = answer.find("index");
    // A negative or fractional index is refused here, before the conversion to uint32_t could
    // change it.
    if (it == answer.end() || !it->is_number_unsigned()) {
        set_error(ctx, "fm_api: bad answer of the file manager");
        return -1;
    }
    *index = it->get<uint32_t>();
    return 0;
}

}  // namespace

int fm_api_firmware_bootable_image_idx_get(fm_api_ctx_t* ctx, uint32_t* index) {
    return read_index(ctx, "bootable", index);
}

int fm_api_firmware_booted_image_idx_get(fm_api_ctx_t* ctx, uint32_t* index) {
    return read_index(ctx, "booted", index);
}

// The image number is passed by pointer and must not be null. A lost connection gives -1 here as
// well, with the reason in ctx.error.
int fm_api_firmware_version_get(fm_api_ctx_t* ctx, uint32_t const* image, fm_firmware_version_t* record) {
    if (image == nullptr || record == nullptr) return -1;
    json answer;
    if (!ask(ctx, json{{"get", "version"}, {"image", *image}}, answer)) return -1;
    auto version = answer.find("version");
    auto date = answer.find("date_time");
    // Both texts are checked before either is stored, so a failed call leaves the caller's record
    // as it was.
    if (version == answer.end() || !version->is_string() || date == answer.end() || !date->is_string()) {
        set_error(ctx, "fm_api: bad answer of the file manager");
        return -1;
    }
    put_text(record->version, sizeof record->version, version->get<std::string>());
    put_text(record->date_time, sizeof record->date_time, date->get<std::string>());
    return 0;
}
