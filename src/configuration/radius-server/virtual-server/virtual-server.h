// The RADIUS server's virtual server ("radius|virtual-servers", at most one)
// and its per-SSID overrides (its inner list "ssid-profiles", at most 100):
// the readers that resolve what the records only name (the SSID of the WLAN
// SSID profile, the server type of the upstream pool, the address of the
// NAS object group, the global object's LDAP profile) and the rewriting of
// the device's refusals of a NAS object group.
//
// Both objects show their NAS address the same way: without a NAS object
// group, "nas_ip_address" and "displayed_nas_ip_address" are the stored
// address; with one, "nas_ip_address" is "" and the displayed address is the
// group's (get_ip_addr_by_object_group). A conversion that cannot resolve a
// name logs it and leaves that text empty; the object is still shown.
#pragma once

#include <string>
#include <vector>

#include "core/family-engine.h"
#include "core/json.h"
#include "core/refusal-rewrite.h"
#include "qivconfig_object_group.h"
#include "qivconfig_radius.h"

// The virtual servers as the engine serves them (get_all, get_one, create,
// set_one, max_count).
family_desc const& radius_vservers_family();
// The SSID overrides of a virtual server as the engine serves them.
family_desc const& vserver_overrides_family();

// The virtual servers of datastore `mode`, each completed (13 members).
// False: out is the error object of the read.
bool get_all_vservers(json& out, std::string const& mode);

// The record's own members (the ten of the record, and the displayed NAS
// address when no group is set); no query.
json vserver_record2json(QIVconfig_radius_vserver_s const& record);

// The overrides of virtual server `vserver_id`; a failed read is logged and
// gives [].
json get_all_ssids(std::string const& mode, std::string const& vserver_id);
// The same into out. False: out is the error object of the read (unchanged
// when no reply came).
bool get_all_ssid_profiles(json& out, std::string const& mode, std::string const& vserver_id);

// One override (8 members): `ssid` and `server_type` as resolved by the
// caller; a NAS object group is looked up in datastore `mode`.
json ssid2json(QIVconfig_radius_vserver_ssid_profile_s const& record, std::string const& ssid,
               std::string const& server_type, std::string const& mode);

// The global object's LDAP profile ("servers-ldap-profile"). False when the
// reply is not exactly one global record or no reply came.
bool get_radius_server_ldap_profile(std::string& name, std::string const& mode);

// The address ranges of networks group `group` as [{unit, start_ip,
// end_ip}]. False: ranges is the error object (unchanged when no reply came).
bool get_ipranges_by_object_group(std::string const& mode, std::string const& group, json& ranges);
// The NAS address a group gives this unit: the start of the first range of
// this unit or of unit 0 (every unit), in reply order; address is left as it
// was when no range matches. False when the ranges cannot be read ("failed
// to get ipranges") or there are none.
bool get_ip_addr_by_object_group(std::string const& mode, std::string const& group, std::string& address);
json range2json(QIVconfig_object_group_network_iprange_s const& record);

// The device's refusals of a NAS object group, placed on "nas_object_group".
std::vector<refusal_rule> const& nas_object_group_refusals();
// Rewrites a refused change's reply by those rules; other refusals keep the
// device's text.
void check_validation_errors(json& resp);
