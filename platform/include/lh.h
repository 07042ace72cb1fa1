// Device information of the local host.
#pragma once

// The device's unit number in a stack (1 on a single device).
int lh_unit_id_get();
