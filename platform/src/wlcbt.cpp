// The board-type library: a small table of board types and the channel and
// rate lists of each band.
#include "wlcbt.h"

#include <atomic>
#include <cstddef>
#include <vector>

struct wlcbt_context {
    wlcbt_array_t channels_2g, channels_5g, channels_6g;
    wlcbt_array_t rates_2g, rates_5g, rates_6g;
    std::vector<wlcbt_list_t> board_names;
};

namespace {

const int32_t kChannels2g[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const int32_t kChannels5g[] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116,
                               120, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 165};
const int32_t kChannels6g[] = {1,   5,   9,   13,  17,  21,  25,  29,  33,  37,  41,  45,  49,  53,  57,
                               61,  65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117,
                               121, 125, 129, 133, 137, 141, 145, 149, 153, 157, 161, 165, 169, 173, 177,
                               181, 185, 189, 193, 197, 201, 205, 209, 213, 217, 221, 225, 229, 233};
// 802.11b/g rates and the OFDM rates of 5 and 6 GHz, in 100 kbit/s.
const int32_t kRates2g[] = {10, 20, 55, 60, 90, 110, 120, 180, 240, 360, 480, 540};
const int32_t kRatesOfdm[] = {60, 90, 120, 180, 240, 360, 480, 540};

// Board types: single-band, dual-band and tri-band access points.
const char* const kBoardNames[] = {"wap-single-2g", "wap-dual", "wap-tri"};

std::atomic<int> g_failures{0};
std::atomic<int> g_calls{0};

template <size_t N>
wlcbt_array_t array_of(const int32_t (&values)[N]) {
    return wlcbt_array_t{values, N};
}

}  // namespace

wlcbt_context_t* wlcbt_alloc_context() {
    ++g_calls;
    int f = g_failures.load();
    if (f < 0) return nullptr;
    if (f > 0) {
        --g_failures;
        return nullptr;
    }
    auto* ctx = new wlcbt_context;
    ctx->channels_2g = array_of(kChannels2g);
    ctx->channels_5g = array_of(kChannels5g);
    ctx->channels_6g = array_of(kChannels6g);
    ctx->rates_2g = array_of(kRates2g);
    ctx->rates_5g = array_of(kRatesOfdm);
    ctx->rates_6g = array_of(kRatesOfdm);
    size_t n = sizeof(kBoardNames) / sizeof(kBoardNames[0]);
    ctx->board_names.resize(n);
    for (size_t i = 0; i < n; ++i) {
        ctx->board_names[i].text = kBoardNames[i];
        ctx->board_names[i].next = (i + 1 < n) ? &ctx->board_names[i + 1] : nullptr;
    }
    return ctx;
}

void wlcbt_free_context(wlcbt_context_t* ctx) { delete ctx; }

const wlcbt_array_t* wlcbt_get_all_2g_channels(wlcbt_context_t* ctx) { return ctx ? &ctx->channels_2g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_5g_channels(wlcbt_context_t* ctx) { return ctx ? &ctx->channels_5g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_6g_channels(wlcbt_context_t* ctx) { return ctx ? &ctx->channels_6g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_2g_rates(wlcbt_context_t* ctx) { return ctx ? &ctx->rates_2g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_5g_rates(wlcbt_context_t* ctx) { return ctx ? &ctx->rates_5g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_6g_rates(wlcbt_context_t* ctx) { return ctx ? &ctx->rates_6g : nullptr; }

const wlcbt_list_t* wlcbt_get_board_type_names(wlcbt_context_t* ctx) {
    return (ctx && !ctx->board_names.empty()) ? &ctx->board_names[0] : nullptr;
}

void wlcbt_fail_allocations(int count) { g_failures = count; }
int wlcbt_allocation_calls() { return g_calls.load(); }
