// The per-board questions of the board-type library: a table of the three
// board types (which bands have a radio comes from
// wlcbt_is_radio_band_supported_by_board_type), the newest standard each
// radio runs, its countries and its transmit power grades.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "wlcbt_board.h"
#include "wlcbt_calls.h"
#include "wlcbt_vocabulary.h"

namespace {

// Standards, as bits of a work mode; a radio runs those of its generation
// and older.
enum standard : unsigned {
    // Each standard has its own bit, so sets combine with | and what a radio lacks shows as mode &
    // ~runs.
    std_a = 1u << 0,
    std_b = 1u << 1,
    std_g = 1u << 2,
    std_n = 1u << 3,
    std_ac = 1u << 4,
    std_ax = 1u << 5,
    std_be = 1u << 6,
};
// Generations: 0 legacy, 1 n, 2 ac, 3 ax, 4 be.
unsigned standards_up_to(int generation) {
    // Each entry holds only what its generation adds. Generation 1 therefore gives a, b, g and n,
    // which is 1 + 2 + 4 + 8 = 15.
    unsigned const by_generation[] = {std_a | std_b | std_g, std_n, std_ac, std_ax, std_be};
    unsigned out = 0;
    // A negative generation skips the loop and gives 0, so standards_up_to(generation - 1) also
    // works for generation 0. Numbers above 4 stop at the end of the table.
    for (int g = 0; g <= generation && g < 5; ++g) out |= by_generation[g];
    return out;
}

// Ties a mode's enum value to its text and its set of standards. Searches by value and by text
// both stop at the first match, so a value or text entered twice would hide the later row.
struct mode_row {
    ApProfileRadioWorkMode mode;
    const char* text;
    unsigned standards;
};
// Each mode named in kBandModes needs a row here, because wlcbt_get_applicable_radio_work_mode
// uses the result of row_of for those modes without a null test.
const mode_row kModes[] = {
    {AP_PROFILE_RADIO_WORK_MODE_N, "n", std_n},
    {AP_PROFILE_RADIO_WORK_MODE_BG, "bg", std_b | std_g},
    {AP_PROFILE_RADIO_WORK_MODE_BGN, "bgn", std_b | std_g | std_n},
    {AP_PROFILE_RADIO_WORK_MODE_NAX, "nax", std_n | std_ax},
    {AP_PROFILE_RADIO_WORK_MODE_BGNAX, "bgnax", std_b | std_g | std_n | std_ax},
    {AP_PROFILE_RADIO_WORK_MODE_AX, "ax", std_ax},
    {AP_PROFILE_RADIO_WORK_MODE_BGNAXBE, "bgnaxbe", std_b | std_g | std_n | std_ax | std_be},
    {AP_PROFILE_RADIO_WORK_MODE_A, "a", std_a},
    {AP_PROFILE_RADIO_WORK_MODE_AN, "an", std_a | std_n},
    {AP_PROFILE_RADIO_WORK_MODE_NAC, "nac", std_n | std_ac},
    {AP_PROFILE_RADIO_WORK_MODE_ANAC, "anac", std_a | std_n | std_ac},
    {AP_PROFILE_RADIO_WORK_MODE_ANACAX, "anacax", std_a | std_n | std_ac | std_ax},
    {AP_PROFILE_RADIO_WORK_MODE_ANACAXBE, "anacaxbe", std_a | std_n | std_ac | std_ax | std_be},
    {AP_PROFILE_RADIO_WORK_MODE_AXBE, "axbe", std_ax | std_be},
};
// The modes of each band, in the order the settings page offers them.
const std::vector<ApProfileRadioWorkMode> kBandModes[] = {
    {AP_PROFILE_RADIO_WORK_MODE_N, AP_PROFILE_RADIO_WORK_MODE_BG, AP_PROFILE_RADIO_WORK_MODE_BGN,
     AP_PROFILE_RADIO_WORK_MODE_NAX, AP_PROFILE_RADIO_WORK_MODE_BGNAX, AP_PROFILE_RADIO_WORK_MODE_AX,
     AP_PROFILE_RADIO_WORK_MODE_BGNAXBE},
    {AP_PROFILE_RADIO_WORK_MODE_A, AP_PROFILE_RADIO_WORK_MODE_AN, AP_PROFILE_RADIO_WORK_MODE_NAC,
     AP_PROFILE_RADIO_WORK_MODE_ANAC, AP_PROFILE_RADIO_WORK_MODE_AX, AP_PROFILE_RADIO_WORK_MODE_ANACAX,
     AP_PROFILE_RADIO_WORK_MODE_ANACAXBE},
    {AP_PROFILE_RADIO_WORK_MODE_AX, AP_PROFILE_RADIO_WORK_MODE_AXBE},
};

// Gives null for a value without a row. AP_PROFILE_RADIO_WORK_MODE_UNKNOWN has none, so a text
// that could not be converted is refused by the callers' null test.
const mode_row* row_of(ApProfileRadioWorkMode mode) {
    for (auto const& r : kModes)
        if (r.mode == mode) return &r;
    return nullptr;
}

bool band_has_mode(int band, ApProfileRadioWorkMode mode) {
    // The band is an index into kBandModes, so it is checked first. The per-band search is needed
    // because a mode's standards do not tell its band: ax is listed for all three, axbe for band 2
    // alone.
    if (band < 0 || band > 2) return false;
    for (auto m : kBandModes[band])
        if (m == mode) return true;
    return false;
}

// Indexed by band, like the radios of a board_row, so the order of the names must follow the band
// numbers.
const char* const kRadioNames[] = {"wlan0", "wlan1", "wlan2"};

// Read in both directions: country_code_from_str goes from text to code, country_text from code to
// text.
struct country_row {
    CountryCode code;
    const char* text;
};
// A row here makes a country convertible, not permitted. DE converts, but no radio's country list
// holds it, so allows_country refuses it.
const country_row kCountries[] = {
    {COUNTRY_CODE_RU, "RU"}, {COUNTRY_CODE_CN, "CN"}, {COUNTRY_CODE_US, "US"}, {COUNTRY_CODE_DE, "DE"}};

// The nodes are built from the tail, as each one points to a node defined before it. Starting at
// kCountryRu gives RU, CN, US; starting at kCountryUs gives US alone.
const wlcbt_list_t kCountryUs = {"US", nullptr};
const wlcbt_list_t kCountryCn = {"CN", &kCountryUs};
const wlcbt_list_t kCountryRu = {"RU", &kCountryCn};

// One radio of a board: its newest standard, its countries and its power grades.
struct radio_row {
    // Argument for standards_up_to, so 3 means ax and everything older.
    int generation;
    const wlcbt_list_t* countries;
    // Indexed by the gradation, 0 to 4, from the weakest to the strongest. Negative numbers are
    // ordinary grades and not error marks.
    int tx_power[5];
};
struct board_row {
    const char* name;
    radio_row radios[3];  // by band; only the bands the board has a radio on count
};
// An empty {} radio has generation 0 and a null country list. The rows must agree with
// wlcbt_is_radio_band_supported_by_board_type: a band it reports as supported but left empty here
// would have no country and so accept no mode.
const board_row kBoards[] = {
    {wlcbt_words::board_type[0].text, {{1, &kCountryRu, {-4, 1, 6, 11, 16}}, {}, {}}},
    {wlcbt_words::board_type[1].text, {{3, &kCountryRu, {-2, 3, 8, 13, 18}}, {3, &kCountryRu, {1, 6, 11, 16, 21}}, {}}},
    {wlcbt_words::board_type[2].text,
     {{4, &kCountryRu, {0, 5, 10, 15, 20}},
      {4, &kCountryRu, {2, 7, 12, 17, 22}},
      {4, &kCountryUs, {-1, 4, 9, 14, 19}}}},
};
// A board type added to the vocabulary without a row here stops the build. Only the number of rows
// is compared, not what they contain.
static_assert(sizeof(kBoards) / sizeof(kBoards[0]) == sizeof(wlcbt_words::board_type) / sizeof(wlcbt_word),
              "one row per board type of the vocabulary");

// Matches the whole name, case included. The result points into the constant table, so it can be
// kept for as long as the program runs, as BoardDesc does.
const board_row* board_of(const char* name) {
    if (name == nullptr) return nullptr;
    for (auto const& b : kBoards)
        if (std::strcmp(b.name, name) == 0) return &b;
    return nullptr;
}

// The board's radio on the band, or null.
const radio_row* radio_of(const board_row* board, int band) {
    // Accepting a null board lets callers pass the result of board_of straight in. The range test
    // protects the index into radios below.
    if (board == nullptr || band < 0 || band > 2) return nullptr;
    // Any answer other than 1 counts as no radio, whatever the row itself holds for the band.
    if (wlcbt_is_radio_band_supported_by_board_type(board->name, band) != 1) return nullptr;
    return &board->radios[band];
}

// A null radio or country is refused here, so callers can pass on the results of radio_of,
// named_radio and country_text without testing them.
bool allows_country(const radio_row* radio, const char* country) {
    if (radio == nullptr || country == nullptr) return false;
    for (const wlcbt_list_t* c = radio->countries; c != nullptr; c = c->next)
        if (std::strcmp(c->text, country) == 0) return true;
    return false;
}

// The mode's row when the radio runs it in the country, else null.
const mode_row* allowed_mode(const char* board_type, int band, const char* country, const char* work_mode) {
    const radio_row* radio = radio_of(board_of(board_type), band);
    // This also ends the call for an unknown board or a band without a radio, so radio is not null
    // when its generation is read below.
    if (!allows_country(radio, country)) return nullptr;
    ApProfileRadioWorkMode mode = ApProfileRadioWorkModeFromStrX(work_mode);
    const mode_row* row = row_of(mode);
    if (row == nullptr || !band_has_mode(band, mode)) return nullptr;
    // The mode passes when none of its standards is missing from the radio. On a generation 1
    // radio bgn leaves 0 and passes, while nax leaves the ax bit and is refused.
    return (row->standards & ~standards_up_to(radio->generation)) == 0 ? row : nullptr;
}

// Channel widths, each band's a prefix of the next.
const wlcbt_list_t kWidth320U = {"320U", nullptr};
const wlcbt_list_t kWidth320L = {"320L", &kWidth320U};
const wlcbt_list_t kWidth160 = {"160", &kWidth320L};
const wlcbt_list_t kWidth80 = {"80", &kWidth160};
const wlcbt_list_t kWidth40U = {"40U", &kWidth80};
const wlcbt_list_t kWidth40L = {"40L", &kWidth40U};
// Head of the list. Counted from here, 20 is 1, 40L and 40U are 2 and 3, 80 is 4, 160 is 5, and
// 320L and 320U are 6 and 7; width_count returns these positions, so the order must not change.
const wlcbt_list_t kWidth20 = {"20", &kWidth40L};

// The widths a mode allows: 20 MHz for the legacy standards, 40 from n on,
// 80 and 160 from ac on (5 and 6 GHz; 160 only with DFS on 5 GHz), 320 with
// be on 6 GHz. Kept as the count of the prefix of the width list.
size_t width_count(int band, unsigned standards, int dfs) {
    // The step is from 1 to 3 because 40 MHz is two entries, 40L and 40U.
    size_t n = (standards & ~(std_a | std_b | std_g)) == 0 ? 1 : 3;
    // Band 0 ends here, so even bgnaxbe gets 3 widths there.
    if (band == 0) return n;
    if (standards & (std_ac | std_ax | std_be)) n = 5;
    // Takes 160 off the end again: anacax on band 1 has 4 widths with dfs 0 and 5 otherwise.
    if (band == 1 && dfs == 0 && n == 5) n = 4;
    // On band 2, axbe reaches 7, both 320 entries included, while ax stays at 5.
    if (band == 2 && (standards & std_be)) n = 7;
    return n;
}

// The first `count` widths as a list of their own, built once per count.
const wlcbt_list_t* widths_list(size_t count) {
    // A node has a single next pointer, so a shorter list cannot share the nodes of the full one
    // and needs its own. The static initialiser runs once, even when several threads make the
    // first call together.
    static std::vector<wlcbt_list_t> const* const lists = [] {
        // Slot 0 stays empty so that the count itself is the index.
        static std::vector<wlcbt_list_t> built[8];
        for (size_t n = 1; n <= 7; ++n) {
            // Sized in full before the links are set: next points into this vector's storage, and
            // growing it later would leave those pointers dangling.
            built[n].resize(n);
            const wlcbt_list_t* w = &kWidth20;
            for (size_t i = 0; i < n; ++i, w = w->next) built[n][i].text = w->text;
            for (size_t i = 0; i < n; ++i) built[n][i].next = i + 1 < n ? &built[n][i + 1] : nullptr;
        }
        return built;
    }();
    // There is no node to point to for 0, and the table ends at 7.
    if (count < 1 || count > 7) return nullptr;
    return &lists[count][0];
}

// Walks the same prefix that widths_list copies, so a width is accepted here exactly when
// wlcbt_get_valid_radio_bandwidths would list it for the same mode, band and dfs.
bool width_allowed(int band, unsigned standards, int dfs, const char* bandwidth) {
    if (bandwidth == nullptr) return false;
    size_t n = width_count(band, standards, dfs);
    const wlcbt_list_t* w = &kWidth20;
    for (size_t i = 0; i < n; ++i, w = w->next)
        if (std::strcmp(w->text, bandwidth) == 0) return true;
    return false;
}

// ------------------------------------------------------------------ call record

std::mutex g_calls_mutex;
// Both maps are keyed by function name and are read and written under g_calls_mutex.
std::map<std::string, int> g_call_counts;
std::map<std::string, std::string> g_call_arguments;

// Building a std::string from a null pointer is undefined, so null is given a visible text. It
// serves for arguments and for map keys.
std::string text_arg(const char* text) { return text == nullptr ? "(null)" : text; }

// Puts a bar between the parts, in the order given: joined("x", "1", "US") gives x|1|US. A single
// part comes back without a bar.
template <typename... Rest>
std::string joined(std::string first, Rest const&... rest) {
    std::string out = std::move(first);
    ((out += "|", out += rest), ...);
    return out;
}

}  // namespace

// The query functions pass __func__, so the key is the function's own name. A first call creates
// the count at 0 before adding one; the arguments of an earlier call are replaced.
void wlcbt_note_board_query(const char* function, std::string const& arguments) {
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    ++g_call_counts[function];
    g_call_arguments[function] = arguments;
}

int wlcbt_board_query_calls(const char* function) {
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    // Uses find instead of [] so that asking about a function that was not called adds no entry.
    auto it = g_call_counts.find(text_arg(function));
    return it == g_call_counts.end() ? 0 : it->second;
}

const char* wlcbt_last_board_query(const char* function) {
    std::lock_guard<std::mutex> lock(g_calls_mutex);
    // For a function without a record, [] creates an empty entry, so the result is an empty text
    // and not null. The pointer refers to the stored string and holds until the next recorded call
    // of the same function.
    return g_call_arguments[text_arg(function)].c_str();
}

// ------------------------------------------------------------------ conversions

ApProfileRadioBand ApProfileRadioBandFromStrX(const char* text) {
    int32_t value = 0;
    // The null test stands first so that the vocabulary lookup is not given a null text.
    if (text != nullptr && wlcbt_word_value(wlcbt_words::of(wlcbt_words::band), text, &value))
        return static_cast<ApProfileRadioBand>(value);
    return AP_PROFILE_RADIO_BAND_UNKNOWN;
}

// The comparison is exact, so bgn is found and BGN is not.
ApProfileRadioWorkMode ApProfileRadioWorkModeFromStrX(const char* text) {
    if (text == nullptr) return AP_PROFILE_RADIO_WORK_MODE_UNKNOWN;
    for (auto const& r : kModes)
        if (std::strcmp(r.text, text) == 0) return r.mode;
    return AP_PROFILE_RADIO_WORK_MODE_UNKNOWN;
}

// Does not return null. The text UNKNOWN has no row in kModes, so converting it back gives the
// unknown mode again.
const char* ApProfileRadioWorkModeToStrX(ApProfileRadioWorkMode mode) {
    const mode_row* row = row_of(mode);
    return row == nullptr ? "UNKNOWN" : row->text;
}

CountryCode country_code_from_str(const char* text) {
    if (text == nullptr) return COUNTRY_CODE_UNKNOWN;
    for (auto const& c : kCountries)
        if (std::strcmp(c.text, text) == 0) return c.code;
    return COUNTRY_CODE_UNKNOWN;
}

// ------------------------------------------------------------------ valid values

const wlcbt_list_t* wlcbt_get_valid_radio_countries(wlcbt_context_t* ctx, const char* board_type, int band) {
    // Recorded before any check, so refused calls are counted too; the other query functions do
    // the same.
    wlcbt_note_board_query(__func__, joined(text_arg(board_type), std::to_string(band)));
    const radio_row* radio = radio_of(board_of(board_type), band);
    // The context is only tested for null; the list comes from the constant tables and must not be
    // freed by the caller.
    return ctx == nullptr || radio == nullptr ? nullptr : radio->countries;
}

int wlcbt_validate_radio_workmode(const char* board_type, int band, const char* country, const char* work_mode) {
    wlcbt_note_board_query(__func__,
                           joined(text_arg(board_type), std::to_string(band), text_arg(country), text_arg(work_mode)));
    return allowed_mode(board_type, band, country, work_mode) != nullptr ? 1 : 0;
}

const wlcbt_list_t* wlcbt_get_valid_radio_bandwidths(wlcbt_context_t* ctx, const char* board_type, int band,
                                                     const char* country, const char* work_mode, int dfs) {
    wlcbt_note_board_query(__func__, joined(text_arg(board_type), std::to_string(band), text_arg(country),
                                            text_arg(work_mode), std::to_string(dfs)));
    const mode_row* mode = allowed_mode(board_type, band, country, work_mode);
    // Null means that the board, band, country and mode do not go together, or that there is no
    // context.
    if (ctx == nullptr || mode == nullptr) return nullptr;
    return widths_list(width_count(band, mode->standards, dfs));
}

const wlcbt_array_t* wlcbt_get_valid_radio_channels(wlcbt_context_t* ctx, const char* board_type, int band,
                                                    const char* country, const char* work_mode, const char* bandwidth,
                                                    int dfs) {
    wlcbt_note_board_query(__func__, joined(text_arg(board_type), std::to_string(band), text_arg(country),
                                            text_arg(work_mode), text_arg(bandwidth), std::to_string(dfs)));
    const mode_row* mode = allowed_mode(board_type, band, country, work_mode);
    if (ctx == nullptr || mode == nullptr) return nullptr;
    // An empty array, unlike null, says that the mode is valid but the width is not one of its
    // widths.
    static const wlcbt_array_t none = {nullptr, 0};
    if (!width_allowed(band, mode->standards, dfs, bandwidth)) return &none;
    // Every context holds the same channel tables: the subsets are built once.
    if (band == 0) {
        // Channels 12 and 13 are not used in the US.
        const wlcbt_array_t* all = wlcbt_get_all_2g_channels(ctx);
        // Takes the first 11 entries, or fewer when the table is shorter. They are channels 1 to
        // 11 only as long as the table starts at 1 and ascends without gaps.
        static const wlcbt_array_t us = {all->values, all->count < 11 ? all->count : 11};
        // The country is not null here, since allowed_mode refuses a null one.
        return std::strcmp(country, "US") == 0 ? &us : all;
    }
    if (band == 2) return wlcbt_get_all_6g_channels(ctx);
    const wlcbt_array_t* all = wlcbt_get_all_5g_channels(ctx);
    if (dfs != 0) return all;
    // Without DFS only the channels outside the radar bands (52 to 144).
    static const std::vector<int32_t> outside = [all] {
        std::vector<int32_t> kept;
        // Both ends of the range are dropped: 48 and 149 stay, 52 and 144 go.
        for (uint64_t i = 0; i < all->count; ++i)
            if (all->values[i] < 52 || all->values[i] > 144) kept.push_back(all->values[i]);
        return kept;
    }();
    // Only a view of the vector above. Both are static, so the returned pointer stays valid after
    // the call.
    static const wlcbt_array_t no_dfs = {outside.data(), outside.size()};
    return &no_dfs;
}

// ------------------------------------------------------------------ board descriptions

struct BoardDesc {
    // Points into kBoards and is not owned. wlcbt_get_board_desc does not create a description
    // with a null board, which is why the functions below test only desc itself.
    const board_row* board;
};

std::shared_ptr<BoardDesc> wlcbt_get_board_desc(const char* board_type) {
    wlcbt_note_board_query(__func__, text_arg(board_type));
    const board_row* board = board_of(board_type);
    if (board == nullptr) return nullptr;
    return std::make_shared<BoardDesc>(BoardDesc{board});
}

const char* wlcbt_get_radio_name_on_band(const std::shared_ptr<BoardDesc>& desc, ApProfileRadioBand band) {
    wlcbt_note_board_query(__func__, joined(desc ? desc->board->name : "(null)", std::to_string(band)));
    // A missing radio is answered with an empty text, not null. The check also proves that band is
    // 0 to 2 before it is used as an index.
    if (!desc || radio_of(desc->board, band) == nullptr) return "";
    return kRadioNames[band];
}

namespace {
// The radio of a description by its name and band, or null.
const radio_row* named_radio(const std::shared_ptr<BoardDesc>& desc, const char* radio_name, int band) {
    if (!desc || radio_name == nullptr || band < 0 || band > 2) return nullptr;
    // Name and band must agree: wlan1 with band 0 is refused even when the board has both radios.
    if (std::strcmp(radio_name, kRadioNames[band]) != 0) return nullptr;
    return radio_of(desc->board, band);
}

// Null for a code outside kCountries, which allows_country then treats as not permitted.
const char* country_text(CountryCode country) {
    for (auto const& c : kCountries)
        if (c.code == country) return c.text;
    return nullptr;
}
}  // namespace

ApProfileRadioWorkMode wlcbt_get_applicable_radio_work_mode(const std::shared_ptr<BoardDesc>& desc,
                                                            const char* radio_name, ApProfileRadioBand band,
                                                            CountryCode country, ApProfileRadioWorkMode mode) {
    wlcbt_note_board_query(__func__, joined(desc ? desc->board->name : "(null)", text_arg(radio_name),
                                            std::to_string(band), std::to_string(country), std::to_string(mode)));
    const radio_row* radio = named_radio(desc, radio_name, band);
    const mode_row* row = row_of(mode);
    // A wrong radio, band or country ends here with the unknown mode; only a mode that is too new
    // for the radio is replaced further down.
    if (radio == nullptr || row == nullptr || !band_has_mode(band, mode) ||
        !allows_country(radio, country_text(country)))
        return AP_PROFILE_RADIO_WORK_MODE_UNKNOWN;
    unsigned const runs = standards_up_to(radio->generation);
    // Drops the standards that the radio lacks. For bgnax on a generation 1 radio, b, g and n are
    // left, and the loop below finds bgn.
    unsigned const kept = row->standards & runs;
    if (kept == row->standards) return mode;
    for (auto m : kBandModes[band])
        if (row_of(m)->standards == kept) return m;
    // Nothing of the mode is left: the band's smallest mode of the radio's newest standard.
    unsigned const newest = standards_up_to(radio->generation) & ~standards_up_to(radio->generation - 1);
    // For ax on a generation 1 radio in band 0 nothing is kept and newest is n. The modes n and
    // bgn qualify, and n wins with one standard against three.
    const mode_row* best = nullptr;
    for (auto m : kBandModes[band]) {
        const mode_row* r = row_of(m);
        // A candidate must use the newest standard and need nothing beyond what the radio runs.
        if ((r->standards & newest) == 0 || (r->standards & ~runs) != 0) continue;
        // The strict comparison keeps the earlier mode in the band's list when two have equally
        // many standards.
        if (best == nullptr || __builtin_popcount(r->standards) < __builtin_popcount(best->standards)) best = r;
    }
    return best == nullptr ? AP_PROFILE_RADIO_WORK_MODE_UNKNOWN : best->mode;
}

int wlcbt_get_radio_tx_power_by_gradation(const std::shared_ptr<BoardDesc>& desc, const char* radio_name,
                                          ApProfileRadioBand band, CountryCode country,
                                          ApProfileRadioTxPowerGradation gradation) {
    wlcbt_note_board_query(__func__, joined(desc ? desc->board->name : "(null)", text_arg(radio_name),
                                            std::to_string(band), std::to_string(country), std::to_string(gradation)));
    const radio_row* radio = named_radio(desc, radio_name, band);
    // 0 is the answer to every refused request, and also an ordinary grade: the lowest one of the
    // third board's band 0 radio. The gradation is checked before it is used as an index.
    if (radio == nullptr || !allows_country(radio, country_text(country)) || gradation < 0 || gradation > 4) return 0;
    return radio->tx_power[gradation];
}
