// The device cluster object "cluster" of the configuration manager.
//
// Cluster record, 69 bytes:
//   22    u8   enable (1 true): the device runs as a cluster
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kClusterRecordSize = 69;

void register_cluster() {
    node_desc d = object_desc();
    d.attrs = {bool_attr("enable", false)};
    d.record_size = kClusterRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) { r[22] = e.flag("enable") ? 1 : 0; };
    register_family("cluster", std::move(d));
}

devsim::module const cluster_module("cluster object", register_cluster);

}  // namespace

}  // namespace devsim::cfg
