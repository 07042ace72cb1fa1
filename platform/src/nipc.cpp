// Messaging library (stand-in). The handle names the simulated device's
// manager socket; the manager clients open their own connection per call.
#include "nipc.h"

#include <string>

#include "syslog_lib.h"

struct nipc_data {
    int client_kind;
    int flags;
    void (*log)(int level, const char* text);
    std::string socket_path;
};

void nipc_opts_init(nipc_opts* options, int version) {
    if (options == nullptr) return;
    options->version = version;
    options->log = nullptr;
}

bool nipc_init(int client_kind, int flags, const nipc_opts* options, nipc_data** handle) {
    if (handle == nullptr) return false;
    *handle =
        new nipc_data{client_kind, flags, options != nullptr ? options->log : nullptr, "/var/sockets/nipc_mgr.sock"};
    return true;
}

void nipc_deinit(nipc_data* handle) { delete handle; }

void nipc_log_syslog(int level, const char* text) {
    if (text != nullptr) SYSLOG_message(level, "%s", text);
}

const char* nipc_socket_path(const nipc_data* handle) {
    return handle != nullptr ? handle->socket_path.c_str() : nullptr;
}
