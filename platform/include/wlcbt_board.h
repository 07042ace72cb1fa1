// The board-type library's per-board questions: which countries, work modes,
// channel widths and channels the radio of a board type allows on a band,
// the work mode a radio actually uses for a requested one, and its transmit
// power range. Texts are the caller's, unchanged; lists and arrays stay owned
// by the library (never freed by callers).
#pragma once

#include <cstddef>
#include <memory>

#include "wlcbt.h"

// The description of one board type (its radios); opaque to callers.
struct BoardDesc;

// Bands of the per-board questions.
enum ApProfileRadioBand : int {
    AP_PROFILE_RADIO_BAND_UNKNOWN = -1,
    AP_PROFILE_RADIO_BAND_2G = 0,
    AP_PROFILE_RADIO_BAND_5G = 1,
    AP_PROFILE_RADIO_BAND_6G = 2,
};

// Radio work modes: the combinations of standards a radio runs.
enum ApProfileRadioWorkMode : int {
    AP_PROFILE_RADIO_WORK_MODE_UNKNOWN = 0,
    AP_PROFILE_RADIO_WORK_MODE_N,
    AP_PROFILE_RADIO_WORK_MODE_BG,
    AP_PROFILE_RADIO_WORK_MODE_BGN,
    AP_PROFILE_RADIO_WORK_MODE_NAX,
    AP_PROFILE_RADIO_WORK_MODE_BGNAX,
    AP_PROFILE_RADIO_WORK_MODE_AX,
    AP_PROFILE_RADIO_WORK_MODE_BGNAXBE,
    AP_PROFILE_RADIO_WORK_MODE_A,
    AP_PROFILE_RADIO_WORK_MODE_AN,
    AP_PROFILE_RADIO_WORK_MODE_NAC,
    AP_PROFILE_RADIO_WORK_MODE_ANAC,
    AP_PROFILE_RADIO_WORK_MODE_ANACAX,
    AP_PROFILE_RADIO_WORK_MODE_ANACAXBE,
    AP_PROFILE_RADIO_WORK_MODE_AXBE,
};

enum CountryCode : int {
    COUNTRY_CODE_UNKNOWN = 0,
    COUNTRY_CODE_RU,
    COUNTRY_CODE_CN,
    COUNTRY_CODE_US,
    COUNTRY_CODE_DE,
};

// Transmit power grades, from the lowest (0) to the highest (4).
enum ApProfileRadioTxPowerGradation : int {
    AP_PROFILE_RADIO_TX_POWER_GRADATION_0 = 0,
    AP_PROFILE_RADIO_TX_POWER_GRADATION_1,
    AP_PROFILE_RADIO_TX_POWER_GRADATION_2,
    AP_PROFILE_RADIO_TX_POWER_GRADATION_3,
    AP_PROFILE_RADIO_TX_POWER_GRADATION_4,
};

// "2g", "5g", "6g"; UNKNOWN for any other text (null included).
ApProfileRadioBand ApProfileRadioBandFromStrX(const char* text);
// The work mode of its text ("bgn"); UNKNOWN for any other text.
ApProfileRadioWorkMode ApProfileRadioWorkModeFromStrX(const char* text);
// The text of a work mode; "UNKNOWN" for UNKNOWN and any value out of range.
const char* ApProfileRadioWorkModeToStrX(ApProfileRadioWorkMode mode);
// "RU", "CN", "US", "DE"; UNKNOWN for any other text.
CountryCode country_code_from_str(const char* text);

// Countries allowed on the band (0 2.4 GHz, 1 5 GHz, 2 6 GHz) of the board
// type; null for a null context, an unknown board type or a band it has no
// radio on.
const wlcbt_list_t* wlcbt_get_valid_radio_countries(wlcbt_context_t* ctx, const char* board_type, int band);
// 1 when the board type's radio on the band runs the work mode in the country, else 0.
int wlcbt_validate_radio_workmode(const char* board_type, int band, const char* country, const char* work_mode);
// The channel widths allowed for the other values (DFS codes: 0 off, 1 auto,
// 2 forced); null where the work mode is not allowed.
const wlcbt_list_t* wlcbt_get_valid_radio_bandwidths(wlcbt_context_t* ctx, const char* board_type, int band,
                                                     const char* country, const char* work_mode, int dfs);
// The channels allowed for the other values; null where the work mode is
// not allowed, an empty array where the width is not.
const wlcbt_array_t* wlcbt_get_valid_radio_channels(wlcbt_context_t* ctx, const char* board_type, int band,
                                                    const char* country, const char* work_mode, const char* bandwidth,
                                                    int dfs);

// The description of a board type; null for a board type the library does not know.
std::shared_ptr<BoardDesc> wlcbt_get_board_desc(const char* board_type);
// The name of the board's radio on the band ("wlan1"); "" where it has none
// (a null description included).
const char* wlcbt_get_radio_name_on_band(const std::shared_ptr<BoardDesc>& desc, ApProfileRadioBand band);
// The work mode the radio runs when asked for `mode` in the country: the
// mode itself when the radio has every standard of it, else the mode of the
// band without the standards the radio lacks ("ax" on a radio limited to "n"
// gives "n"); UNKNOWN when none applies (no such radio, a mode of another
// band, a country the radio may not work in).
ApProfileRadioWorkMode wlcbt_get_applicable_radio_work_mode(const std::shared_ptr<BoardDesc>& desc,
                                                            const char* radio_name, ApProfileRadioBand band,
                                                            CountryCode country, ApProfileRadioWorkMode mode);
// The radio's transmit power at a grade, in dBm (may be negative); 0 where
// the radio, band or country is not one of the board's.
int wlcbt_get_radio_tx_power_by_gradation(const std::shared_ptr<BoardDesc>& desc, const char* radio_name,
                                          ApProfileRadioBand band, CountryCode country,
                                          ApProfileRadioTxPowerGradation gradation);

// Stand-in helpers for tests: how many times the named function of this
// header ran ("wlcbt_get_valid_radio_channels"), and the arguments of its
// last call joined by "|" (texts as given, null as "(null)", numbers in
// decimal; "" before the first call). wlcbt_get_board_type_names is counted
// too.
int wlcbt_board_query_calls(const char* function);
const char* wlcbt_last_board_query(const char* function);
