// The device's board-type library: per access-point board type, which radio
// channels and rates are valid. Every query takes the context handle from
// wlcbt_alloc_context(); results stay owned by the library (never freed by callers).
#pragma once

#include <cstddef>
#include <cstdint>

struct wlcbt_context;
typedef struct wlcbt_context wlcbt_context_t;

// An array of signed 32-bit values.
typedef struct wlcbt_array {
    const int32_t* values;
    uint64_t count;
} wlcbt_array_t;

// A singly linked list of zero-terminated texts (next is null at the end).
typedef struct wlcbt_list {
    const char* text;
    const struct wlcbt_list* next;
} wlcbt_list_t;

// A new context, or null when the library cannot provide one.
wlcbt_context_t* wlcbt_alloc_context();
// Releases a context; null is accepted and ignored.
void wlcbt_free_context(wlcbt_context_t* ctx);

// Every channel / rate that some board type allows on the band, in ascending
// order; null for a null context. Rates are in units of 100 kbit/s (55 = 5.5 Mbit/s).
const wlcbt_array_t* wlcbt_get_all_2g_channels(wlcbt_context_t* ctx);
const wlcbt_array_t* wlcbt_get_all_5g_channels(wlcbt_context_t* ctx);
const wlcbt_array_t* wlcbt_get_all_6g_channels(wlcbt_context_t* ctx);
const wlcbt_array_t* wlcbt_get_all_2g_rates(wlcbt_context_t* ctx);
const wlcbt_array_t* wlcbt_get_all_5g_rates(wlcbt_context_t* ctx);
const wlcbt_array_t* wlcbt_get_all_6g_rates(wlcbt_context_t* ctx);

// The names of the board types the library knows, in its order; null for a null context.
const wlcbt_list_t* wlcbt_get_board_type_names(wlcbt_context_t* ctx);

// Stand-in helpers for tests: the next `count` allocations fail (-1: all of them,
// 0: none), and how many times wlcbt_alloc_context ran.
void wlcbt_fail_allocations(int count);
int wlcbt_allocation_calls();
// The AP model names that wlcbt_get_board_type_names gives from now on, for
// every context (count 0: none; names null: the built-in table again).
void wlcbt_set_board_type_names(const char* const* names, size_t count);

// Enumerations of the operational-information records, as texts; null for a
// value the library does not know (texts in wlcbt_vocabulary.h).
typedef int32_t WLCBT_SORT_ORDER;
typedef int32_t WLCBT_SORT_KEY_AP;
typedef int32_t WLCBT_SORT_KEY_SA_AP;
typedef int32_t WLCBT_SORT_KEY_AP_NEIGHBOUR;
typedef int32_t WLCBT_SORT_KEY_CLIENT;

const char* wlcbt_get_board_type_name_by_id(uint32_t id);
const char* wlcbt_ap_state_enum_to_str(uint32_t value);
const char* wlcbt_cfd_binding_type_enum_to_str(uint32_t value);
const char* wlcbt_netconf_connection_state_enum_to_str(uint32_t value);
const char* wlcbt_power_supply_enum_to_str(uint32_t value);
const char* wlcbt_radio_enum_to_str(uint32_t value);
const char* wlcbt_band_enum_to_str(uint32_t value);
const char* wlcbt_monitoring_bandwidth_enum_to_str(uint32_t value);
const char* wlcbt_operstate_enum_to_str(uint32_t value);
const char* wlcbt_duplex_mode_enum_to_str(uint32_t value);
const char* wlcbt_sa_status_enum_to_str(uint32_t value);
const char* wlcbt_wireless_mode_enum_to_str(uint32_t value);
const char* wlcbt_eap_method_enum_to_str(uint32_t value);
const char* wlcbt_mac_auth_status_enum_to_str(uint32_t value);
const char* wlcbt_portal_auth_status_enum_to_str(uint32_t value);
const char* wlcbt_wlan_auth_method_enum_to_str(uint32_t value);
const char* wlcbt_wlan_auth_status_enum_to_str(uint32_t value);

// The service's texts of sort orders and sort keys; null for an unknown value.
const char* wlcbt_sort_order_enum_to_str(WLCBT_SORT_ORDER value);
const char* wlcbt_sort_key_ap_enum_to_str(WLCBT_SORT_KEY_AP value);
const char* wlcbt_sort_key_sa_ap_enum_to_str(WLCBT_SORT_KEY_SA_AP value);
const char* wlcbt_sort_key_ap_neighbour_enum_to_str(WLCBT_SORT_KEY_AP_NEIGHBOUR value);
const char* wlcbt_sort_key_client_enum_to_str(WLCBT_SORT_KEY_CLIENT value);

// 1 when the named board type has a radio on the band (0 2.4 GHz, 1 5 GHz,
// 2 6 GHz), else 0 (an unknown or null name included).
int wlcbt_is_radio_band_supported_by_board_type(const char* board_type, int band);

// Writes the local date and time of `seconds` since the epoch ("%d.%m.%Y
// %H:%M:%S") into buf; false when it does not fit or the buffer is null.
bool wlcbt_cast_date_from_seconds_to_str(uint32_t seconds, char* buf, size_t size);

// Stand-in helper for tests: the next `count` date casts fail (-1: all, 0: none).
void wlcbt_fail_date_casts(int count);

// Radio-profile options. Band codes: 0 2.4 GHz, 1 5 GHz, 2 6 GHz; DFS codes:
// 0 off, 1 auto, 2 forced. Null where the library offers nothing for the
// question (an unknown band or country); texts are the caller's, unchanged.
const wlcbt_list_t* wlcbt_get_valid_radio_profile_countries(wlcbt_context_t* ctx, int band);
const wlcbt_list_t* wlcbt_get_valid_radio_profile_workmodes(wlcbt_context_t* ctx, int band, const char* country);
const wlcbt_array_t* wlcbt_get_valid_radio_profile_channels(wlcbt_context_t* ctx, int band, const char* country,
                                                            const char* work_mode, const char* bandwidth, int dfs);
// 1 when the channel width is valid for the other values, else 0.
int wlcbt_validate_radio_profile_bandwidth(int band, const char* country, const char* work_mode, int dfs,
                                           const char* bandwidth);

// Stand-in helpers for tests: how many radio-profile option calls ran, and
// the band and DFS codes of the last one (-1 when it took none).
int wlcbt_radio_option_calls();
void wlcbt_last_radio_option_codes(int* band, int* dfs);
