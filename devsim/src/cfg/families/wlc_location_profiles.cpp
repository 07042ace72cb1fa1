// The profile lists that AP locations refer to, in the least form that lets
// profiles be created, copied and deleted: "wlc|skyloom-profiles", elements
// by name with no attributes of their own ("wlc|ssids" is described in
// wlc_ssids.cpp, "wlc|approfiles" in wlc_approfiles.cpp). A
// family that describes one of these lists fully replaces this form, whatever
// the order of module inits: a list already described is left as it is.
#include <string>

#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

bool described(std::string const& area, std::string const& list) {
    auto const& root = schema();
    auto a = root.children.find(area);
    return a != root.children.end() && a->second.children.count(list) != 0;
}

void register_location_profiles() {
    for (char const* list : {"skyloom-profiles"})
        if (!described("wlc", list)) register_family(std::string("wlc|") + list, list_desc(400, 235));
}

devsim::module const location_profiles_module("profiles of AP locations", register_location_profiles);

}  // namespace

}  // namespace devsim::cfg
