// The device's board-type library: per access-point board type, which radio
// channels and rates are valid. Every query takes the context handle from
// wlcbt_alloc_context(); results stay owned by the library (never freed by callers).
#pragma once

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
