// The operational-information service (hub target 18): a registry of query
// producers. A query text ("interfaces|#|OBJ_GET_BY_FILTER|all", ...) is
// answered by the producer registered under the longest prefix it starts
// with; modules of the device add the records they serve here.
//
// Tests override any answer with the control verb "oi_reply":
//   {"cmd": "oi_reply", "query": PREFIX, "payload_hex": HEX, "status": N, "length": N}
//   {"cmd": "oi_reply", "query": PREFIX, "clear": true}
// and read the queries received with "oi_queries".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "devsim.h"

namespace devsim::oi {

using producer = std::function<reply(frame const& f, std::string const& query)>;

// Registers the producer of the queries that start with prefix (a later
// registration of the same prefix replaces the earlier one).
void register_query(std::string const& prefix, producer p);

// A list reply: the records back to back.
reply records_reply(std::vector<std::string> const& records);

}  // namespace devsim::oi
