// IP address pools, list "wlc|ippools": each pool is an IPv4 network from
// which the access points of one AP location take their addresses. Served by
// the family engine, except where a pool differs from the family rule: the
// list is read per location, get_one answers "" for an unknown pool, and a
// pool is created into an AP location that must exist. Deleting a location
// lists its pools through get_all_pools_from_location.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_ippool.h"

family_desc const& ip_pools_family();

// One record as a pool object {id, description, network, location_id}. A
// network the address library cannot print is logged and shown as the text
// it left ("" when none).
json item2json(QIVconfig_wlc_ippool_s const& record);

// Readers of datastore `mode` ("CA" or "RU"): every pool, or the pools whose
// location_id is exactly `location`. True with the array in out; false with
// the failed read's error object (status 500, no reply included).
bool get_all_pools(json& out, std::string const& mode);
bool get_all_pools_from_location(json& out, std::string const& mode, std::string const& location);
