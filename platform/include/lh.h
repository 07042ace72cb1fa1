// Device information of the local host.
#pragma once

// The device's unit number in a stack (1 on a single device).
int lh_unit_id_get();

// The bytes of `text` as lower-case hexadecimal text (two digits per byte),
// allocated with new[]; the caller releases it with delete[].
char* lh_str_to_hex(const char* text);
