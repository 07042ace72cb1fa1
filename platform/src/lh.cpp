#include "lh.h"

#include <cstdlib>

int lh_unit_id_get() {
    // A single device is unit 1; the simulated device can pretend to be another unit.
    const char* unit = std::getenv("WLC_DEVICE_UNIT");
    if (unit == nullptr) return 1;
    return std::atoi(unit);
}
