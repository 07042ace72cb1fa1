/*
 * Writes a set of VLAN IDs as a comma-separated list with runs joined into ranges: 10, 11, 12 and
 * 20 give "10-12,20". It returns 1 for success and 0 for failure, so put_text's result of 0 is
 * turned round.
 */
#include "qivconfig_softgre.h"

#include <string>

#include "text_out.h"

namespace {

bool vlan_set(QIVconfig_bf_vlan_t const& field, unsigned v) { return (field.bits[v / 8] & (1u << (v % 8))) != 0; }

}  // namespace

int QIVconfig_bf_vlan_stringize(void const* bf, char* buf, size_t len, int flags) {
    if (bf == nullptr || flags != 0) {
        platform_text::fail(buf, len);
        return 0;
    }
    auto const& field = *static_cast<QIVconfig_bf_vlan_t const*>(bf);
    std::string text;
    for (unsigned v = QIVCONFIG_VLAN_ID_MIN; v <= QIVCONFIG_VLAN_ID_MAX; ++v) {
        if (!vlan_set(field, v)) continue;
        unsigned last = v;
        while (last < QIVCONFIG_VLAN_ID_MAX && vlan_set(field, last + 1)) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(v);
        if (last > v) text += "-" + std::to_string(last);
        // Continues from the end of the run; the loop's own step then moves past it.
        v = last;
    }
    return platform_text::put_text(text, buf, len) == 0 ? 1 : 0;
}
