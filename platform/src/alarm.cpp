// Alarm library (stand-in): an alarm becomes one request to the "alarm"
// manager of the messaging socket (nipc_call.h):
// "send" {source, kind, value, name} -> {rc}.
#include "alarm.h"

#include <cstring>
#include <string>

#include "nipc.h"
#include "nipc_call.h"

int alarm_send(alarm_s const* alarm) {
    if (alarm == nullptr || alarm->name == nullptr || alarm->name_size == 0) return -1;
    // The name is read within the size the sender gave, never past it.
    std::string name(alarm->name, strnlen(alarm->name, alarm->name_size));
    nipc_data* handle = nullptr;
    if (!nipc_init(0, 0, nullptr, &handle)) return -1;
    nlohmann::json reply = nipc_call(handle, {{"manager", "alarm"},
                                              {"op", "send"},
                                              {"source", alarm->source},
                                              {"kind", alarm->kind},
                                              {"value", alarm->value},
                                              {"name", name}});
    nipc_deinit(handle);
    return nipc_call_ok(reply) ? 0 : -1;
}
