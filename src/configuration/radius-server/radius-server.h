// The built-in RADIUS server: its global object "radius" (the on/off switch,
// the certificates and LDAP profile in use) and its lists of NAS clients
// ("radius|nases"), upstream servers ("radius|upstream-servers"), pools of
// upstream servers ("radius|upstream-pools") and domains ("radius|domains"),
// served by the family engine; and the names of the device's LDAP profiles.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_radius.h"

// Reads the global object of datastore `mode`: data["enable"] (a boolean).
// False when the reply is not one whole record or no reply came.
bool get_radius_server_info(json& data, std::string const& mode);

// The global object and the two lists as the engine serves them.
singleton_desc const& radius_server_object();
family_desc const& radius_nases_family();
family_desc const& radius_upstream_servers_family();
family_desc const& radius_pools_family();
family_desc const& radius_domains_family();

// The pools of datastore `mode`, each with its members. False: out is the
// error object of the pool list's read.
bool get_all_uservers_pool(json& out, std::string const& mode);

// The LDAP profiles of datastore `mode` as [{"id": name}]. False: list is the
// error object of the read (unchanged when no reply came).
bool get_all_ldap_profiles(json& list, std::string const& mode);

// JSON forms of the records; keys as stored, with "key_input_mode"
// "ascii-text encrypted".
json object2json(QIVconfig_radius_nas_s const& record);
json userver2json(QIVconfig_radius_upstream_server_s const& record);
// A pool with its member ids: "userversIds" and "userver1" ... "userver4"
// ("" past the last member).
json pool2json(QIVconfig_radius_upstream_pool_s const& record, json const& members);
// {"id", "tls_mode"}: the mode is on only for the stored value 1.
json domain2json(QIVconfig_radius_domain_s const& record);
