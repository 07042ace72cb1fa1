// The names that object groups of some types may hold, from catalogues
// outside the configuration. Each list is filled once, from its source, and
// kept for the life of the process; an empty one is fetched again.
#include "classes/wlcbt-context-wrapper.h"
#include "configuration/object-groups/object-groups.h"
#include "core/reply.h"
#include "wlcbt.h"

std::vector<std::string> const& get_ap_board_type_names() {
    static std::vector<std::string> names;
    if (names.empty()) fill_vector_from_wlcbt_list(wlcbt_get_board_type_names(nweb::getWlcbtCtx()), names);
    return names;
}

bool rpc_object_groups_ap_board_types_get_ap_models(json const& /*req*/, json& resp) {
    static json models = json::array();
    if (models.empty()) models = get_ap_board_type_names();
    return rpc_success(resp, models);
}
