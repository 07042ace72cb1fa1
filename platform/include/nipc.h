// The device's messaging library: the handle through which the manager clients
// (session, syslog, system managers) reach their daemons.
#pragma once

struct nipc_data;

struct nipc_opts {
    int version;
    void (*log)(int level, const char* text);
};

void nipc_opts_init(nipc_opts* options, int version);
// Opens the library; returns true and stores the handle on success.
bool nipc_init(int client_kind, int flags, const nipc_opts* options, nipc_data** handle);
void nipc_deinit(nipc_data* handle);
// Logging hook that forwards the library's messages to syslog.
void nipc_log_syslog(int level, const char* text);

// Stand-in: the path of the simulated device's manager socket that the handle talks to.
const char* nipc_socket_path(const nipc_data* handle);
