// The board-type library: a small table of board types and the channel and
// rate lists of each band.
#include "wlcbt.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "wlcbt_calls.h"
#include "wlcbt_vocabulary.h"

// Answers queries about board types, channels, rates and radio options from constant tables. A
// context from wlcbt_alloc_context holds array views of those tables and a linked list of board
// names, and the getters return pointers into it, so they end with wlcbt_free_context. The enum
// functions look words up in the shared vocabulary without a context. The radio-profile queries
// narrow their answer by band, country and width, and record their last arguments in globals.
// Further globals hold replacement board names and counters that make calls fail on request.
struct wlcbt_context {
    wlcbt_array_t channels_2g, channels_5g, channels_6g;
    wlcbt_array_t rates_2g, rates_5g, rates_6g;
    std::vector<wlcbt_list_t> board_names;
};

namespace {

const int32_t kChannels2g[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const int32_t kChannels5g[] = {36,  40,  44,  48,  52,  56,  60,  64,  100, 104, 108, 112, 116,
                               120, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 165};
// Every fourth number from 1 to 233, which makes 59 channels.
const int32_t kChannels6g[] = {1,   5,   9,   13,  17,  21,  25,  29,  33,  37,  41,  45,  49,  53,  57,
                               61,  65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117,
                               121, 125, 129, 133, 137, 141, 145, 149, 153, 157, 161, 165, 169, 173, 177,
                               181, 185, 189, 193, 197, 201, 205, 209, 213, 217, 221, 225, 229, 233};
// 802.11b/g rates and the OFDM rates of 5 and 6 GHz, in 100 kbit/s.
const int32_t kRates2g[] = {10, 20, 55, 60, 90, 110, 120, 180, 240, 360, 480, 540};
const int32_t kRatesOfdm[] = {60, 90, 120, 180, 240, 360, 480, 540};

// Board types: single-band, dual-band and tri-band access points (the names
// of the vocabulary's board types, in id order), and how many bands each has
// (2.4 GHz first, then 5 and 6 GHz).
const char* const kBoardNames[] = {"wap-single-2g", "wap-dual", "wap-tri"};
// Parallel to kBoardNames, so both arrays must change together.
const int kBoardBands[] = {1, 2, 3};
static_assert(sizeof(kBoardNames) / sizeof(kBoardNames[0]) == sizeof(wlcbt_words::board_type) / sizeof(wlcbt_word),
              "one name per board type of the vocabulary");

// The names set by wlcbt_set_board_type_names, when set.
bool g_names_set = false;
// Owns the characters that the text pointers of g_name_nodes refer to, so the two are rebuilt
// together.
std::vector<std::string> g_names;
std::vector<wlcbt_list_t> g_name_nodes;

// Zero lets date casts work, a positive number makes that many calls fail, and a negative one
// makes them fail until it is reset.
std::atomic<int> g_date_failures{0};

std::atomic<int> g_failures{0};
// Counts every wlcbt_alloc_context call, including those made to fail.
std::atomic<int> g_calls{0};

// Keeps a pointer to the values and copies nothing, so it suits only arrays that outlive the
// result.
template <size_t N>
wlcbt_array_t array_of(const int32_t (&values)[N]) {
    return wlcbt_array_t{values, N};
}

}  // namespace

wlcbt_context_t* wlcbt_alloc_context() {
    ++g_calls;
    int f = g_failures.load();
    if (f < 0) return nullptr;
    // With a count of 2, this call and the next return nullptr and the third succeeds.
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
    // The vector gets its final size before any node is linked, because next holds addresses of
    // its elements and a later reallocation would leave them dangling.
    ctx->board_names.resize(n);
    for (size_t i = 0; i < n; ++i) {
        ctx->board_names[i].text = kBoardNames[i];
        ctx->board_names[i].next = (i + 1 < n) ? &ctx->board_names[i + 1] : nullptr;
    }
    return ctx;
}

void wlcbt_free_context(wlcbt_context_t* ctx) { delete ctx; }

// The array lies inside the context, so the result is valid only until the context is freed. The
// five getters below work alike.
const wlcbt_array_t* wlcbt_get_all_2g_channels(wlcbt_context_t* ctx) { return ctx ? &ctx->channels_2g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_5g_channels(wlcbt_context_t* ctx) { return ctx ? &ctx->channels_5g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_6g_channels(wlcbt_context_t* ctx) { return ctx ? &ctx->channels_6g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_2g_rates(wlcbt_context_t* ctx) { return ctx ? &ctx->rates_2g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_5g_rates(wlcbt_context_t* ctx) { return ctx ? &ctx->rates_5g : nullptr; }
const wlcbt_array_t* wlcbt_get_all_6g_rates(wlcbt_context_t* ctx) { return ctx ? &ctx->rates_6g : nullptr; }

const wlcbt_list_t* wlcbt_get_board_type_names(wlcbt_context_t* ctx) {
    // Noted before the null check, so a query without a context is recorded as well.
    wlcbt_note_board_query(__func__, ctx == nullptr ? "(null)" : "context");
    if (ctx == nullptr) return nullptr;
    // Replacement names win over those of the context, even when there are none: a set but empty
    // list gives nullptr, not the built-in names.
    if (g_names_set) return g_name_nodes.empty() ? nullptr : &g_name_nodes[0];
    return ctx->board_names.empty() ? nullptr : &ctx->board_names[0];
}

// Null names bring the built-in list back, whereas non-null names with count 0 set an empty list.
// The strings are copied, so the caller may release its own. Nodes handed out from an earlier
// replacement must not be used after this call.
void wlcbt_set_board_type_names(const char* const* names, size_t count) {
    g_names_set = names != nullptr;
    g_names.assign(names, names == nullptr ? names : names + count);
    // Strings and nodes both have their final size before the loop takes pointers into them.
    g_name_nodes.resize(g_names.size());
    for (size_t i = 0; i < g_names.size(); ++i) {
        g_name_nodes[i].text = g_names[i].c_str();
        g_name_nodes[i].next = i + 1 < g_names.size() ? &g_name_nodes[i + 1] : nullptr;
    }
}

// Takes the count as wlcbt_alloc_context reads it: 0 for normal work, n for n failures, negative
// for failure until reset.
void wlcbt_fail_allocations(int count) { g_failures = count; }
int wlcbt_allocation_calls() { return g_calls.load(); }

namespace {
// The 64-bit parameter takes uint32_t values and the sort enums alike, so a large unsigned value
// does not turn negative.
const char* text_of(wlcbt_vocabulary v, int64_t value) { return wlcbt_word_text(v, value); }
}  // namespace

const char* wlcbt_get_board_type_name_by_id(uint32_t id) {
    return text_of(wlcbt_words::of(wlcbt_words::board_type), id);
}
const char* wlcbt_ap_state_enum_to_str(uint32_t v) { return text_of(wlcbt_words::of(wlcbt_words::ap_state), v); }
const char* wlcbt_cfd_binding_type_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::cfd_binding_type), v);
}
const char* wlcbt_netconf_connection_state_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::netconf_connection_state), v);
}
const char* wlcbt_power_supply_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::power_supply), v);
}
const char* wlcbt_radio_enum_to_str(uint32_t v) { return text_of(wlcbt_words::of(wlcbt_words::radio), v); }
const char* wlcbt_band_enum_to_str(uint32_t v) { return text_of(wlcbt_words::of(wlcbt_words::band), v); }
const char* wlcbt_monitoring_bandwidth_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::monitoring_bandwidth), v);
}
const char* wlcbt_operstate_enum_to_str(uint32_t v) { return text_of(wlcbt_words::of(wlcbt_words::operstate), v); }
const char* wlcbt_duplex_mode_enum_to_str(uint32_t v) { return text_of(wlcbt_words::of(wlcbt_words::duplex_mode), v); }
const char* wlcbt_sa_status_enum_to_str(uint32_t v) { return text_of(wlcbt_words::of(wlcbt_words::sa_status), v); }
const char* wlcbt_wireless_mode_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::wireless_mode), v);
}
const char* wlcbt_eap_method_enum_to_str(uint32_t v) { return text_of(wlcbt_words::of(wlcbt_words::eap_method), v); }
// MAC, portal and WLAN authentication status share the auth_status words, so a change to that list
// shows in all three functions.
const char* wlcbt_mac_auth_status_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::auth_status), v);
}
const char* wlcbt_portal_auth_status_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::auth_status), v);
}
const char* wlcbt_wlan_auth_method_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::wlan_auth_method), v);
}
const char* wlcbt_wlan_auth_status_enum_to_str(uint32_t v) {
    return text_of(wlcbt_words::of(wlcbt_words::auth_status), v);
}

const char* wlcbt_sort_order_enum_to_str(WLCBT_SORT_ORDER v) {
    return text_of(wlcbt_words::of(wlcbt_words::sort_order), v);
}
const char* wlcbt_sort_key_ap_enum_to_str(WLCBT_SORT_KEY_AP v) {
    return text_of(wlcbt_words::of(wlcbt_words::sort_key_ap), v);
}
const char* wlcbt_sort_key_sa_ap_enum_to_str(WLCBT_SORT_KEY_SA_AP v) {
    return text_of(wlcbt_words::of(wlcbt_words::sort_key_sa_ap), v);
}
const char* wlcbt_sort_key_ap_neighbour_enum_to_str(WLCBT_SORT_KEY_AP_NEIGHBOUR v) {
    return text_of(wlcbt_words::of(wlcbt_words::sort_key_ap_neighbour), v);
}
const char* wlcbt_sort_key_client_enum_to_str(WLCBT_SORT_KEY_CLIENT v) {
    return text_of(wlcbt_words::of(wlcbt_words::sort_key_client), v);
}

// Bands count from 0, so a board with n bands supports 0 to n-1: "wap-dual" has 2, so band 1 gives
// 1 and band 2 gives 0. An unknown name gives 0. Only the built-in names are compared, not those
// set by wlcbt_set_board_type_names.
int wlcbt_is_radio_band_supported_by_board_type(const char* board_type, int band) {
    if (board_type == nullptr || band < 0) return 0;
    for (size_t i = 0; i < sizeof(kBoardNames) / sizeof(kBoardNames[0]); ++i)
        if (std::strcmp(kBoardNames[i], board_type) == 0) return band < kBoardBands[i] ? 1 : 0;
    return 0;
}

bool wlcbt_cast_date_from_seconds_to_str(uint32_t seconds, char* buf, size_t size) {
    // The requested failures come before the argument checks, so a call with a null buffer uses
    // one up too.
    int f = g_date_failures.load();
    if (f < 0) return false;
    if (f > 0) {
        --g_date_failures;
        return false;
    }
    if (buf == nullptr || size == 0) return false;
    time_t t = static_cast<time_t>(seconds);
    struct tm local;
    // Converts to the process's local time zone, so the same seconds can give different texts on
    // different settings.
    if (localtime_r(&t, &local) == nullptr) return false;
    // The text has 19 characters, so size must be at least 20; strftime returns 0 when it does not
    // fit, and the buffer must not be read then.
    return std::strftime(buf, size, "%d.%m.%Y %H:%M:%S", &local) != 0;
}

void wlcbt_fail_date_casts(int count) { g_date_failures = count; }

// ------------------------------------------------------------------ radio-profile options

namespace {

std::atomic<int> g_option_calls{0};
// Both codes stay -1 until the first option call.
std::atomic<int> g_option_band{-1};
std::atomic<int> g_option_dfs{-1};

// Called first in each option query, so rejected arguments are counted and recorded too.
void note_option_call(int band, int dfs) {
    ++g_option_calls;
    g_option_band = band;
    g_option_dfs = dfs;
}

// Only a may be null, and it then matches nothing; b must be a real string, as the literals and
// table entries passed here are.
bool same(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// Countries per band: "RU", "US", "DE" on every band; 6 GHz only "US" and "DE".
const wlcbt_list_t kCountryDe = {"DE", nullptr};
// The lists are built from the tail because each node needs the address of the next. Starting at
// this node gives "US", "DE", which is the 6 GHz list.
const wlcbt_list_t kCountryUs = {"US", &kCountryDe};
const wlcbt_list_t kCountryRu = {"RU", &kCountryUs};

const wlcbt_list_t kModes2gN = {"n", nullptr};
const wlcbt_list_t kModes2gGn = {"g/n", &kModes2gN};
const wlcbt_list_t kModes2g = {"b/g/n", &kModes2gGn};
const wlcbt_list_t kModes5gAx = {"ax", nullptr};
const wlcbt_list_t kModes5gAc = {"ac", &kModes5gAx};
const wlcbt_list_t kModes5g = {"a/n/ac", &kModes5gAc};
const wlcbt_list_t kModes6g = {"ax", nullptr};

// Must agree with the lists of wlcbt_get_valid_radio_profile_countries: "RU" passes for bands 0
// and 1 but not 2. A null country matches nothing.
bool known_country(int band, const char* country) {
    if (same(country, "US") || same(country, "DE")) return band >= 0 && band <= 2;
    return same(country, "RU") && (band == 0 || band == 1);
}

// The 5 GHz list without channels 52 to 144, used when dfs is 0.
const int32_t kRadio5gNoDfs[] = {36, 40, 44, 48, 149, 153, 157, 161, 165};
// Every sixteenth number from 5 to 229, 15 channels in all.
const int32_t kRadio6gPsc[] = {5, 21, 37, 53, 69, 85, 101, 117, 133, 149, 165, 181, 197, 213, 229};
const wlcbt_array_t kArray2g = {kChannels2g, sizeof(kChannels2g) / sizeof(kChannels2g[0])};
// Views the first 11 entries of the shared table, channels 1 to 11, so that table must stay in
// ascending order.
const wlcbt_array_t kArray2gUs = {kChannels2g, 11};
const wlcbt_array_t kArray5gDfs = {kChannels5g, sizeof(kChannels5g) / sizeof(kChannels5g[0])};
const wlcbt_array_t kArray5gNoDfs = {kRadio5gNoDfs, sizeof(kRadio5gNoDfs) / sizeof(kRadio5gNoDfs[0])};
const wlcbt_array_t kArray6g = {kRadio6gPsc, sizeof(kRadio6gPsc) / sizeof(kRadio6gPsc[0])};
// A combination the library knows but offers no channel for.
const wlcbt_array_t kArrayNone = {nullptr, 0};

// Declared ahead because the channel query calls it before its definition.
bool width_valid(int band, const char* country, const char* work_mode, const char* bandwidth);

}  // namespace

const wlcbt_list_t* wlcbt_get_valid_radio_profile_countries(wlcbt_context_t* ctx, int band) {
    // This query has no dfs argument, so -1 is recorded and replaces the value of an earlier call.
    note_option_call(band, -1);
    if (ctx == nullptr) return nullptr;
    switch (band) {
        case 0:
        case 1:
            return &kCountryRu;
        case 2:
            return &kCountryUs;
        default:
            return nullptr;
    }
}

const wlcbt_list_t* wlcbt_get_valid_radio_profile_workmodes(wlcbt_context_t* ctx, int band, const char* country) {
    note_option_call(band, -1);
    if (ctx == nullptr || !known_country(band, country)) return nullptr;
    switch (band) {
        case 0:
            return &kModes2g;
        case 1:
            return &kModes5g;
        // Only band 2 gets here, since known_country has already refused every band outside 0 to
        // 2.
        default:
            return &kModes6g;
    }
}

const wlcbt_array_t* wlcbt_get_valid_radio_profile_channels(wlcbt_context_t* ctx, int band, const char* country,
                                                            const char* work_mode, const char* bandwidth, int dfs) {
    note_option_call(band, dfs);
    // nullptr means the question itself was not valid: a missing argument or a country unknown for
    // the band. A known country with a refused width gets the empty array instead, as "RU" with
    // "160" on band 1 does, so callers must tell the two apart.
    if (ctx == nullptr || !known_country(band, country) || work_mode == nullptr || bandwidth == nullptr) return nullptr;
    if (!width_valid(band, country, work_mode, bandwidth)) return &kArrayNone;
    switch (band) {
        case 0:
            return same(country, "US") ? &kArray2gUs : &kArray2g;
        case 1:
            // Only 0 selects the shorter list; every other value, negative ones included, gives
            // all 5 GHz channels.
            return dfs == 0 ? &kArray5gNoDfs : &kArray5gDfs;
        default:
            return &kArray6g;
    }
}

namespace {
bool width_valid(int band, const char* country, const char* work_mode, const char* bandwidth) {
    if (!known_country(band, country) || work_mode == nullptr || bandwidth == nullptr) return false;
    // The order matters twice: per_band cuts the list by position, and index 4 in the loop must
    // remain "160".
    static const char* const kWidths[] = {"20", "40L", "40U", "80", "160", "320L", "320U"};
    // The widths of each band are a prefix of kWidths.
    const size_t per_band[] = {3, 5, 7};
    // Keeps the index into per_band within its three entries.
    if (band < 0 || band > 2) return false;
    for (size_t i = 0; i < per_band[band]; ++i) {
        if (!same(bandwidth, kWidths[i])) continue;
        // 160 MHz channels are not allowed on 5 GHz in "RU".
        return !(band == 1 && same(country, "RU") && i == 4);
    }
    return false;
}
}  // namespace

// Uses the same check as the channel query, so for a known country a width refused here yields an
// empty channel array there.
int wlcbt_validate_radio_profile_bandwidth(int band, const char* country, const char* work_mode, int dfs,
                                           const char* bandwidth) {
    note_option_call(band, dfs);
    return width_valid(band, country, work_mode, bandwidth) ? 1 : 0;
}

int wlcbt_radio_option_calls() { return g_option_calls.load(); }

// Either pointer may be null when the caller wants just one code. After a country or work-mode
// query dfs reads -1.
void wlcbt_last_radio_option_codes(int* band, int* dfs) {
    if (band != nullptr) *band = g_option_band.load();
    if (dfs != nullptr) *dfs = g_option_dfs.load();
}
