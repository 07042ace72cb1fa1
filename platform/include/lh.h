// Device information of the local host.
#pragma once

// The device's unit number in a stack (1 on a single device).
int lh_unit_id_get();

// The bytes of `text` as lower-case hexadecimal text (two digits per byte),
// allocated with new[]; the caller releases it with delete[].
char* lh_str_to_hex(const char* text);

// The name of the running process (its command name, at most 15 characters)
// and its process id.
const char* lh_process_self_name_get();
unsigned long lh_process_self_pid_get();

// Stores the reason of the next reboot (one line, without its line end) in
// the file at the device path `path`, so that the device can tell after the
// restart who asked for it; a later reason replaces an earlier one. `flags`
// is the library's (1 from the web plug-in). Returns 0 when the reason is on
// storage.
int lh_reload_reason_write(const char* reason, const char* path, int flags);
