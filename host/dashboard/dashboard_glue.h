// The C interface of the harness's dashboard library (libwlc-webd-dashboard.so),
// resolved with dlsym after the plug-in is loaded.
#pragma once

#include <cstdint>

extern "C" {
// The plug-in entry point the library is bound to (the same copy as the harness's).
void const* webd_dashboard_query_symbol();
// A started manager, and its end (the poll thread joined).
void* webd_dashboard_start();
void webd_dashboard_stop(void* mgr);
// Whether the name is one of the widget table's.
int webd_dashboard_known(char const* name);
void webd_dashboard_subscribe(void* mgr, char const* name, uint32_t interval_ms);
// Builds a widget that has no cache entry yet before the call returns.
void webd_dashboard_build_if_missing(void* mgr, char const* name);
void webd_dashboard_unsubscribe(void* mgr, char const* name);
void webd_dashboard_unsubscribe_all(void* mgr);
// {name: {"data", "age_ms"}} as JSON text, the age counted from the last
// successful read of the records; the caller frees it with free().
char* webd_dashboard_cache(void* mgr);
}
