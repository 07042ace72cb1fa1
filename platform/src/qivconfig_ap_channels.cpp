/*
 * Lists the set bits of a bit field as comma-separated numbers counted from 1: bits 0 and 5 give
 * "1,6".
 */
#include "qivconfig_ap_channels.h"

#include <string>

#include "text_out.h"

int QIVconfig_bf_ap_channels_stringize(void const* bf, char* buf, size_t len) {
    if (bf == nullptr) return platform_text::fail(buf, len);
    auto const* field = static_cast<QIVconfig_bf_ap_channels_t const*>(bf);
    std::string text;
    for (unsigned n = 0; n < 8 * sizeof field->bits; ++n) {
        if ((field->bits[n / 8] & (1u << (n % 8))) == 0) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(n + 1);
    }
    return platform_text::put_text(text, buf, len);
}
