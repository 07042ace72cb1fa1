// Bridge requests: the filter value of a paged, filtered and sorted read of
// the operational-information service.
#pragma once

#include <string>

#include "core/json.h"

// "req-to-bridge <#" + the compact JSON of the request object built from
// args (pagination, update-cache, filter, sorting) + "#>".
std::string json2bridgereq(json args);

// The request object itself, for a list that changes it before it is sent.
json bridge_request(json const& args);

// "req-to-bridge <#" + the compact JSON of request + "#>".
std::string bridge_request_text(json const& request);
