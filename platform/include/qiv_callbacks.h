// Registration of the device's configuration and information record libraries.
#pragma once

void QIVconfig_callbacks_init();
void QIVinfo_callbacks_init();

// Stand-in helper for tests: how many times each registration ran.
int qiv_callbacks_init_count();
