// Requests of the manager clients (session, syslog, system managers) to their
// daemons, through the messaging handle.
//
// Protocol on the manager socket named by nipc_socket_path(handle) (under the
// device root): one connection per call; the client writes one frame, the
// daemon answers one frame and closes. A frame is a 4-byte little-endian
// length followed by that many bytes of JSON text (an object), at most
// kNipcMaxFrame bytes.
//
//   request  {"manager": "<name>", "op": "<operation>", ...operation fields}
//   reply    {"rc": <int>, ...operation fields}   rc 0: the manager accepted the call
//            {"error": "<text>"}                  the call could not be made or served
//
// The daemon routes a request by its "manager" member; an unknown manager is
// answered {"error": "unknown manager"}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "nipc.h"

constexpr size_t kNipcMaxFrame = 4 * 1024 * 1024;
constexpr int kNipcCallTimeoutMs = 10000;

// Makes one call; the daemon's reply object, or {"error": text} when there is
// no handle, no daemon, no answer or the answer is not a JSON object.
nlohmann::json nipc_call(nipc_data const* handle, nlohmann::json const& request);

// Whether a reply of nipc_call says the manager accepted the call (rc 0).
bool nipc_call_ok(nlohmann::json const& reply);

// One call to the named manager: the request with its "manager" member set;
// ok tells whether the manager accepted it.
nlohmann::json nipc_call_manager(nipc_data const* handle, char const* manager, nlohmann::json request, bool& ok);

// Frame helpers shared with the daemon side: read or write one frame on a
// connected stream socket; false on error, end of stream, an oversized frame
// or text that is not a JSON object.
bool nipc_read_frame(int fd, nlohmann::json& out, int timeout_ms);
bool nipc_write_frame(int fd, nlohmann::json const& value);
