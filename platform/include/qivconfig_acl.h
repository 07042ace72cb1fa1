// Records of the configuration manager's access lists: the rule table
// "access-list-entries" is read as one fixed reply, a head followed by one
// slot per possible rule; a slot whose valid flag (bit 0 of byte 4) is clear
// is free. Only the bytes the management front-end reads are named; the rest
// of each slot is the configuration library's. Integers are little-endian,
// IPv4 addresses and wildcard masks are four bytes in network order.
#pragma once

#include <cstddef>
#include <cstdint>

// The action of a rule.
enum QIVconfig_acl_rule_action_t : uint32_t {
    QIVCONFIG_ACL_RULE_ACTION_PERMIT = 0,
    QIVCONFIG_ACL_RULE_ACTION_DENY = 1,
    QIVCONFIG_ACL_RULE_ACTION_NONE = 2,
};

// Values of a match condition that say "no condition".
constexpr uint32_t QIVCONFIG_ACL_DSCP_UNSET = 64;
constexpr uint32_t QIVCONFIG_ACL_IPP_UNSET = 8;
constexpr uint32_t QIVCONFIG_ACL_COS_UNSET = 8;
constexpr uint32_t QIVCONFIG_ACL_VID_UNSET = 4095;
// A port range bound that stands for "any port".
constexpr uint32_t QIVCONFIG_ACL_PORT_ANY = 0x7FFFFFFF;

#pragma pack(push, 1)
struct acl_entry_record {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the slot holds a rule
    uint8_t reserved5[8];
    char acl_name[32];  // the access list the rule belongs to
    int32_t index;
    uint8_t enable;   // non-zero: the rule is on
    uint32_t action;  // QIVconfig_acl_rule_action_t
    uint8_t reserved54[13];
    int32_t protocol;
    uint32_t source_ip;
    uint32_t source_wildcard;
    uint8_t reserved79[4];
    uint32_t destination_ip;
    uint32_t destination_wildcard;
    uint8_t reserved91[4];
    uint8_t source_mac[6];
    uint8_t reserved101;
    uint8_t source_mac_wildcard[6];
    uint8_t reserved108[2];
    uint8_t destination_mac[6];
    uint8_t reserved116;
    uint8_t destination_mac_wildcard[6];
    uint8_t reserved123[2];
    uint32_t source_port_range[2];       // low, high
    uint32_t destination_port_range[2];  // low, high
    uint32_t dscp;
    uint32_t ipp;
    uint32_t cos;
    uint32_t vid;
};
#pragma pack(pop)

static_assert(sizeof(acl_entry_record) == 157, "access-list entry is 157 bytes");
static_assert(offsetof(acl_entry_record, flags) == 4, "entry flags at 4");
static_assert(offsetof(acl_entry_record, acl_name) == 13, "list name at 13");
static_assert(offsetof(acl_entry_record, index) == 45, "rule index at 45");
static_assert(offsetof(acl_entry_record, enable) == 49, "enable at 49");
static_assert(offsetof(acl_entry_record, action) == 50, "action at 50");
static_assert(offsetof(acl_entry_record, protocol) == 67, "protocol at 67");
static_assert(offsetof(acl_entry_record, source_ip) == 71, "source address at 71");
static_assert(offsetof(acl_entry_record, source_wildcard) == 75, "source wildcard at 75");
static_assert(offsetof(acl_entry_record, destination_ip) == 83, "destination address at 83");
static_assert(offsetof(acl_entry_record, destination_wildcard) == 87, "destination wildcard at 87");
static_assert(offsetof(acl_entry_record, source_mac) == 95, "source MAC at 95");
static_assert(offsetof(acl_entry_record, source_mac_wildcard) == 102, "source MAC wildcard at 102");
static_assert(offsetof(acl_entry_record, destination_mac) == 110, "destination MAC at 110");
static_assert(offsetof(acl_entry_record, destination_mac_wildcard) == 117, "destination MAC wildcard at 117");
static_assert(offsetof(acl_entry_record, source_port_range) == 125, "source ports at 125");
static_assert(offsetof(acl_entry_record, destination_port_range) == 133, "destination ports at 133");
static_assert(offsetof(acl_entry_record, dscp) == 141, "DSCP at 141");
static_assert(offsetof(acl_entry_record, ipp) == 145, "IP precedence at 145");
static_assert(offsetof(acl_entry_record, cos) == 149, "CoS at 149");
static_assert(offsetof(acl_entry_record, vid) == 153, "VLAN id at 153");

// The rule table reply: a head of 13 bytes, then one slot per rule.
constexpr size_t QIVCONFIG_ACL_ENTRIES_HEAD = 13;
constexpr size_t QIVCONFIG_ACL_ENTRIES_MAX = 1533;
constexpr size_t QIVCONFIG_ACL_ENTRIES_REPLY =
    QIVCONFIG_ACL_ENTRIES_HEAD + QIVCONFIG_ACL_ENTRIES_MAX * sizeof(acl_entry_record);
static_assert(QIVCONFIG_ACL_ENTRIES_REPLY == 240694, "rule table reply is 240694 bytes");

// The dotted-decimal text of an IPv4 address or mask held as four bytes in
// network order (as in the record: the first byte in memory is the first
// octet). 0 on success; -1 for a missing or too small buffer (it then holds
// the empty text). 16 bytes always suffice.
int QIVconfig_dot_decimal_stringize(uint32_t address, char* buf, size_t len);
