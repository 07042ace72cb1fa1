// The built-in RADIUS server: its global object "radius" (the on/off switch,
// the certificates and LDAP profile in use) and its lists of NAS clients
// ("radius|nases") and upstream servers ("radius|upstream-servers"), served
// by the family engine.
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

// JSON forms of the records; keys as stored, with "key_input_mode"
// "ascii-text encrypted".
json object2json(QIVconfig_radius_nas_s const& record);
json userver2json(QIVconfig_radius_upstream_server_s const& record);
