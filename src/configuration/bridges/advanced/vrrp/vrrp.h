// VRRP instances of the bridges (read, created, changed in one transaction,
// deleted) and the two VRRP switches of a bridge.
//
// The configuration manager keeps every instance in one list,
// "ip-interfaces|vrrps", keyed "ipv4 <vrrp id> bridge <N>"; each instance has
// the inner lists "priorities" (one per cluster unit, "u<unit>") and
// "virtual-ips" ("<address>/<length>"). An instance reads as one object of 20
// members, with its priorities, its virtual addresses and the priority that
// applies to this device; the entries of the two lists are numbered "0",
// "1", ... by their position in the reply.
//
// The switches vrrp_forward_disable and vrrp_force_forward_vlan live in the
// bridge's own record ("bridges|bridge N").
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_ip_iface.h"

constexpr int kVrrpMaxCount = 255;

// The priority of a device that no priority entry names.
constexpr int kVrrpDefaultPriority = 100;

// "ipv4 <vrrp id> bridge <N>".
std::string vrrp_key(std::string const& vrrp_id, int bridge_number);

// The bridge number of a bridge id: the decimal number that starts after its
// first seven characters ("bridge "), read as a leading integer (leading
// blanks and a sign allowed, digits up to the first other character). False
// with the reader's message when there is none or it does not fit an int.
bool vrrp_bridge_number(std::string const& id, int& number, std::string& message);

// vrrp_bridge_number of args.id; when there is none, the validation error
// on `id` is appended to errors.
bool check_vrrp_bridge_id(json const& args, json& errors, int& number);

// One instance's object; reads its priorities, its virtual addresses and the
// cluster state. A failed read of these is logged and counts as empty (no
// cluster).
json vrrp2json(QIVconfig_vrrp_s const* record, std::string const& mode);

// The instance's priorities [{id, unit, priority}] and virtual addresses
// [{id, addr}]. False, logged, when the list cannot be read: `out` is then
// the read's error object, or [] when no reply came.
bool get_priorities(json& out, int vrrp_id, int bridge_number, std::string const& mode);
bool get_addresses(json& out, int vrrp_id, int bridge_number, std::string const& mode);

// Whether the device runs as a cluster; false, logged, when the cluster
// record cannot be read.
bool get_cluster_enable(bool& enabled, std::string const& mode);

// The priority of this device among the entries: the first entry of unit 0
// while the device is not a cluster, or of this device's unit;
// kVrrpDefaultPriority when none matches.
int get_priority(json const& priorities, bool cluster);

void to_json(json& j, QIVconfig_vrrp_authentication_algorithm_e const& algorithm);

// The instances as the family engine knows them: one list read in part,
// the instances of bridge args.id, each keyed by its id within the bridge.
family_desc const& vrrp_instances();
// The VRRP switches of a bridge as the engine serves them.
singleton_desc const& vrrp_switches_object();

// Handlers.
bool rpc_vrrp_max_count(json const& req, json& resp);
bool rpc_vrrp_create(json const& req, json& resp);
bool rpc_vrrp_set_one(json const& req, json& resp);
