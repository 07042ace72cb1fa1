// Inside the file-manager client library: one request frame to the
// file-manager daemon and its answer, shared by the library's sources.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fm_api.h"

namespace fm_api_detail {

struct frame_free {
    void operator()(message_s* m) const { std::free(m); }
};
using frame_ptr = std::unique_ptr<message_s, frame_free>;

// Writes why the last call failed into ctx.error.
void set_error(fm_api_ctx_t* ctx, std::string const& text);

// One exchange with the daemon (code `code`, payload text with its NUL). A
// refusal (non-zero status), a lost connection or an offline daemon is
// written to ctx.error and gives a null frame.
frame_ptr exchange(fm_api_ctx_t* ctx, uint16_t code, std::string const& payload);

}  // namespace fm_api_detail
