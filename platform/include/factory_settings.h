// The device's factory settings: serial number, base MAC address, hardware
// version and board type, written at manufacture.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct factory_settings_s {
    uint32_t mac_set;  // non-zero when base_mac holds the base MAC address
    uint8_t reserved0[72];
    char serial[32];  // NUL-terminated within the field
    uint8_t base_mac[6];
    char hw_version[18];  // NUL-terminated within the field
};
#pragma pack(pop)

static_assert(sizeof(factory_settings_s) == 132, "factory settings are 132 bytes");
static_assert(offsetof(factory_settings_s, serial) == 76, "serial at 76");
static_assert(offsetof(factory_settings_s, base_mac) == 108, "base MAC at 108");
static_assert(offsetof(factory_settings_s, hw_version) == 114, "hardware version at 114");

// Loads the factory settings; 0 on success.
int factory_settings_init();
// Copies the loaded settings into *settings; 0 on success, non-zero when they
// could not be loaded.
int factory_settings_get(factory_settings_s* settings);
// The board type, short ("WLC-30") and full ("WLC-30 wireless LAN controller");
// "" when the settings cannot be loaded. The texts stay valid until the next
// call of any factory-settings function.
char const* factory_settings_get_board_type_str();
char const* factory_settings_get_board_type_full_str();
