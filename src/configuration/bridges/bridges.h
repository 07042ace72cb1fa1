// Bridges: the layer-2 interfaces of the router with their IP interface
// (static addresses or a DHCP client), their VRRP instances, and the lists
// the bridge page offers (security zones, application object groups).
//
// A bridge is named "bridge N", N from 1 to 250; the same text names the
// bridge in the list "bridges" and its IP interface in "ip-interfaces|ifaces".
// One bridge reads as one object of 16 members: the ten of its bridge record
// (bridges2json), then service_subscriber_control, mdns_reflector and
// static_addrs from its interface, type_of_addr ("dhcp", "static", "none"),
// dhcp_addr (the address the DHCP client holds, null when none is known, ""
// when the bridge is not "dhcp") and vrrp_enable (an enabled VRRP instance
// runs on it).
#pragma once

#include <string>
#include <vector>

#include "core/json-reflection.h"
#include "core/json.h"
#include "qivconfig_bridge.h"
#include "qivconfig_ip_iface.h"

struct family_desc;

constexpr int kBridgesMaxCount = 250;

// Every bridge of datastore `mode` ("CA" or "RU") with its interface, in the
// order of the bridge records. Costs one query for the bridges, one for the
// interfaces, one per bridge interface for its static addresses, one for the
// VRRP instances and one to the operational-information service. False when
// the bridges or the interfaces cannot be read: `out` then holds the error
// object of the failed read when a reply came and is left as it was when
// none came. The other reads never fail it: they are logged and count as
// empty.
bool get_all_bridges(json& out, std::string const& mode);

// The ten members of a bridge record.
json bridges2json(QIVconfig_bridge_s const* record);

// Interface entries of every interface of type bridge:
// {desc: {number}, static_addrs: [{unit, prefix, secondary}], service_subscriber_control,
//  mdns_reflector, dhcp_enabled}. False as get_all_bridges.
bool get_all_ifaces(json& out, std::string const& mode);
json ifaces2json(QIVconfig_ip_iface_s const* record, std::string const& mode);

// The static addresses of bridge `number` as {unit, prefix, secondary}.
bool get_static_addrs(json& out, int const& number, std::string const& mode);
json static_addrs2json(QIVconfig_ip_iface_prefix_s const* record);

// {"bridge N": "<address>[/<length>]"} of the running addresses of the
// bridges, from the operational-information service. False when no reply
// came or it held no address.
bool get_dhcp_address(json& out);

// {"bridge N": [VRRP ids of its enabled instances]}.
bool get_all_enabled_vrrps(json& out, std::string const& mode);

// The merge of bridge objects and interface entries into the full objects.
// A bridge whose interface is missing shows no address, "none", "" and false.
json add_ifaces_to_bridges(json& bridges, json& ifaces, std::string const& mode);

// Whether jumbo frames are enabled in datastore `mode` (one read of the
// "system" record). read_jumbo_frames fails when the record cannot be read,
// with the read's error object in `error` (status 500 when no reply came);
// is_jumbo_frames_enabled logs that failure and counts the switch as off.
bool read_jumbo_frames(std::string const& mode, bool& enabled, json& error);
bool is_jumbo_frames_enabled(std::string const& mode);

// Names of the security zones and of the application object groups, in the
// device's order. False as get_all_bridges.
bool get_security_zones(json& out, std::string const& mode);
bool get_aplications_object_groups(json& out, std::string const& mode);

// Changes. A set_one replaces the bridge's whole address configuration: its
// enabled VRRP instances go off, the static IPv4 addresses of cluster units
// 0 to 4 are cleared, the request's addresses are created and the instances
// go on again (static), or the DHCP client is switched on (dhcp) or reset
// (none, also when type_of_addr is absent). All of it is one transaction.

// The VRRP ids of the enabled instances of bridge `number`; false with the
// read's error object in `out` when the instances cannot be read.
bool get_enabled_vrrps_by_bridge_number(json& out, int const& number, std::string const& mode);

// Checks one entry of static_addrs.primary (secondary false) or .secondary.
void check_bridge_static_addr(json& errors, json const& entry, bool secondary);

// The family as the engine serves it.
family_desc const& bridge_family();

// Handlers.
bool rpc_bridge_create(json const& req, json& resp);
bool rpc_bridge_set_one(json const& req, json& resp);
bool rpc_bridge_get_one(json const& req, json& resp);
bool rpc_bridge_security_zones_get_all(json const& req, json& resp);
bool rpc_bridge_applications_object_group_get_all(json const& req, json& resp);
bool rpc_bridge_is_jumbo_frames_enabled(json const& req, json& resp);
