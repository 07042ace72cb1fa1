// The configuration manager's record of the device cluster ("cluster"): one
// record in the reply to its read. Only the byte the management front-end
// reads is named.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_cluster_s {
    uint8_t reserved0[22];
    uint8_t enable;  // non-zero: the device runs as a cluster
    uint8_t reserved23[46];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_cluster_s) == 69, "cluster record is 69 bytes");
static_assert(offsetof(QIVconfig_cluster_s, enable) == 22, "cluster switch at 22");
