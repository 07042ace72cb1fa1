#include "qiv_callbacks.h"

#include <atomic>

namespace {
std::atomic<int> g_config_inits{0};
std::atomic<int> g_info_inits{0};
}  // namespace

// The real libraries register their record codecs here; the stand-in records
// only that the registration happened, for tests.
void QIVconfig_callbacks_init() { ++g_config_inits; }
void QIVinfo_callbacks_init() { ++g_info_inits; }
int qiv_callbacks_init_count() {
    return g_config_inits.load() < g_info_inits.load() ? g_config_inits.load() : g_info_inits.load();
}
