// The device's environment control: its temperature sensors.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One temperature sensor: its kind and its index among the sensors of that kind.
struct env_control_sensor_s {
    int32_t kind;
    int32_t index;
    uint8_t reserved[8];
};
#pragma pack(pop)

static_assert(sizeof(env_control_sensor_s) == 16, "sensor entry is 16 bytes");

// Sensor kinds.
enum env_control_sensor_kind : int32_t {
    ENV_SENSOR_CPU = 0,
    ENV_SENSOR_BOARD = 1,
    ENV_SENSOR_SWITCH = 2,
    ENV_SENSOR_SFP = 3,
    ENV_SENSOR_CPU_ALT = 4,
    ENV_SENSOR_CPU2 = 5,
    ENV_SENSOR_PHY = 6,
    ENV_SENSOR_COPROCESSOR = 7,
};

struct env_control_sensors_map_s {
    env_control_sensor_s const* sensors;  // owned by the library, valid until the calling thread's next call
    uint64_t count;
};

// Fills the map of the device's temperature sensors; 0 on success.
int env_control_sensors_temp_map(env_control_sensors_map_s* map);
