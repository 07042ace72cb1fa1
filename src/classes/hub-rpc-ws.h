// The push channel to the web front-end: background work writes notifications
// as JSON envelopes to a local stream socket that the web server reads.
#pragma once

#include <string>

#include "core/json.h"

#define HUB_RPC_WS_SOCKET_PATH "/var/sockets/hub_rpc_ws.sock"

// One notification for one web session.
struct hub_rpc_ws_ctx {
    int sid = 0;
    std::string key;
    json data;
};

// The envelope of a notification, as it travels (without its trailing NUL).
std::string hub_rpc_ws_envelope(hub_rpc_ws_ctx const& ctx);

// Sends one notification; true when the whole envelope and its NUL were
// written. A notification that cannot be delivered is lost.
bool send_message_to_ws(hub_rpc_ws_ctx const& ctx);

// The session id at /args/user/sid of a request, -127 when absent. A value
// that is neither a number nor a boolean throws the JSON library's type error.
int extract_sid_from_req(json const& req);

// For the receiving side: the envelope's "sid" (-127 when absent or on a parse
// error), with message rewritten as the envelope without it.
int extract_sid_from_message(std::string& message);

// Closes the channel's descriptor (the next notification connects anew).
void hub_rpc_ws_close();
