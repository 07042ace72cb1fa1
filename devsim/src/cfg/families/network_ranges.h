// The address ranges of a networks object group ("object-group|networks|
// <group>|ipranges"), whose element ids are "<unit word> <range>": the unit
// word "u<n>" or "<n>" (0: every unit of a cluster), the range "<first>-<last>"
// or a single address (a range of one).
#pragma once

#include <string>
#include <vector>

#include "cfg/datastore.h"
#include "network_ip.h"

namespace devsim::cfg {

struct unit_range {
    bool unit_known = false;  // the unit word is a number
    int unit = 0;
    bool parsed = false;  // the range parses
    network_ip_address_s first{};
    network_ip_address_s last{};
    std::string text;  // the range part of the id
};

unit_range parse_unit_range(std::string const& id);

// The range ids of networks group `group` of the tree; false when there is
// no such group.
bool network_group_ranges(node const& root, std::string const& group, std::vector<std::string>& ranges);

}  // namespace devsim::cfg
