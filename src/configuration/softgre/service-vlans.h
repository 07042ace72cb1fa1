// The service VLANs of the SoftGRE controller: the set-valued attribute
// "service-vlan" of the configuration object "softgre-controller", which
// these methods add VLANs to and show as text. Nothing removes VLANs here.
#pragma once

#include <string>

#include "core/json.h"
#include "qivconfig_softgre.h"

// Reads the object of datastore `mode` into out: {"service_vlans": text},
// the text as the configuration library prints the bit field ("10,20-30";
// "" when it cannot print it). False: out is the error object of the read
// (a reply of another length than one record: "invalid header len"), left
// null when no reply came.
bool get_service_vlans(json& out, std::string const& mode);

// The object of one record, as get_service_vlans answers it.
json service_vlans2json(QIVconfig_softgre_controller_s const& record);

bool rpc_softgre_controller_service_vlan_add(json const& req, json& resp);
bool rpc_softgre_controller_service_vlan_get_all(json const& req, json& resp);
