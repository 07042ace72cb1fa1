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
