// The device's manager socket ("/var/sockets/nipc_mgr.sock"), through which
// the manager client libraries (session, syslog, system managers) reach their
// daemons. The protocol is the one of the platform's nipc_call.h: one framed
// JSON request per connection, {"manager": name, "op": ..., ...}, one framed
// JSON reply, {"rc": n, ...} or {"error": text}.
//
// A manager registers its handler by name, from its module's init or from a
// static initialiser:
//
//     devsim::register_manager("session", [](devsim::json const& req) { ... });
//
// Handlers run under the state mutex. A handler that throws is answered
// {"error": what()}; a request for a manager nobody registered is answered
// {"error": "unknown manager"}.
//
// Control verbs:
//   {"cmd": "manager_fault", "manager": m, "op": o, "reply": {...}, "count": n}
//       the next n calls (default 1) of that manager and operation are
//       answered with `reply` (default {"rc": -1}) instead of the handler's
//       answer; "op" may be omitted to match every operation. With
//       "served": true the handler runs first (the call takes effect and
//       its answer is lost).
//   {"cmd": "manager_calls", "manager": m}   -> {"calls": [requests received]}
#pragma once

#include <functional>
#include <string>

#include "devsim.h"

namespace devsim {

using manager_handler = std::function<json(json const& request)>;

void register_manager(std::string const& name, manager_handler handler);

}  // namespace devsim
