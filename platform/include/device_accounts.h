// The device's local account database, as getpwnam() sees it. On the device
// this is the system's own database; under a device root (WLC_DEVICE_ROOT) it
// is <root>/etc/passwd, which the simulated device writes from the accounts of
// its running configuration.
#pragma once

#include <pwd.h>

// Like getpwnam(): the account, in storage of the calling thread that the
// next call overwrites, or nullptr when there is none.
struct passwd* device_getpwnam(const char* name);
