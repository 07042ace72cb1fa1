// The radio profiles of the configuration manager: one list per band,
// "wlc|radio-2g-profiles", "wlc|radio-5g-profiles", "wlc|radio-6g-profiles"
// (400 each), with the record layouts of qivconfig_wlc_radio_profile.h.
// Enumerations are stored by the position of their word (the texts of the
// device library's stringizers); OBSS coexistence ("on" or "off") is
// stored inverted (0: on). The custom circuit and remote ids travel
// hexadecimal, as descriptions do. The channel and rate lists are numbers separated by "," or blanks,
// the two option-82 templates words separated by blanks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "qivconfig_wlc_radio_profile.h"

namespace devsim::cfg {

namespace {

using stringizer = char const* (*)(uint32_t);

// Calls the stringizer with 0, 1, 2 and so on until it returns null, so a word's index in the
// result is the code that code_of gives for it. The stringizer must have no gaps and must return
// null after its last word: a gap would cut the list short, and without the null the loop would
// not end.
std::vector<std::string> words_of(stringizer s) {
    std::vector<std::string> words;
    for (uint32_t i = 0; char const* w = s(i); ++i) words.push_back(w);
    return words;
}

// The inverse of words_of. An unknown or empty word also gives 0, the code of the first word, so a
// caller that must tell the two apart has to compare with s(0) as well, as template_attr does.
uint32_t code_of(stringizer s, std::string const& word) {
    for (uint32_t i = 0; char const* w = s(i); ++i)
        if (word == w) return i;
    return 0;
}

// Commas become blanks and the stream skips runs of blanks, so "1,,6 11" gives "1", "6", "11",
// with no empty words. An empty text gives an empty list.
std::vector<std::string> split(std::string const& text) {
    std::string t = text;
    for (char& c : t)
        if (c == ',') c = ' ';
    std::istringstream in(t);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A text of words of one template, each one of the template's words.
attr_desc template_attr(std::string name, stringizer s) {
    attr_desc a = text_attr(std::move(name), 1000);
    // The check keeps the function pointer by value, so it stays usable after template_attr
    // returns. Code 0 means either the first word or an unknown one, and the comparison with s(0)
    // separates them. An empty text passes, as there is no word to reject.
    a.check = [s](std::string const& value, std::string& why) {
        for (auto const& w : split(value))
            if (!code_of(s, w) && w != s(0)) {
                why = "unknown word " + w;
                return false;
            }
        return true;
    };
    return a;
}

// Accepts digits only, so a sign or a decimal point is refused. The check limits neither how many
// numbers there are nor their size; put_numbers caps the count when the record is written.
attr_desc numbers_attr(std::string name) {
    attr_desc a = text_attr(std::move(name), 1000);
    a.check = [](std::string const& value, std::string& why) {
        for (auto const& w : split(value))
            if (w.find_first_not_of("0123456789") != std::string::npos) {
                why = "not a number: " + w;
                return false;
            }
        return true;
    };
    return a;
}

// Writes at most N four-byte numbers, so a longer list cannot run past its array; further values
// are dropped. With N = 60, "36,40" fills the slots at 0 and 4 and leaves the other 58 as they
// were in the record.
template <size_t N>
void put_numbers(unsigned char* at, std::string const& text) {
    auto const values = split(text);
    for (size_t i = 0; i < N && i < values.size(); ++i)
        put_number(at + 4 * i, static_cast<int32_t>(std::atoi(values[i].c_str())));
}

// Writes a 64-bit count, then one 32-bit code per word from byte 8. The cap of 64 words bounds the
// whole at 8 + 64 * 4 = 264 bytes, and the stored count is the capped one, so it matches the codes
// that follow.
void put_words(unsigned char* at, std::string const& text, stringizer s) {
    auto const words = split(text);
    uint64_t const count = words.size() > 64 ? 64 : words.size();
    put_number(at, count);
    for (size_t i = 0; i < count; ++i) put_number(at + 8 + 4 * i, code_of(s, words[i]));
}

void put_word(unsigned char* at, element_view const& e, char const* attr, stringizer s) {
    put_number(at, code_of(s, e.value(attr)));
}

// Byte offsets from the start of a band's record, so one encoder can serve differing layouts. Some
// offsets stand for a run of neighbouring fields: work_mode for three texts of 10 bytes, tx_power
// and eirp for three numbers each, replication for three flag bytes, and rates for two arrays of
// 20 numbers.
struct band_layout {
    char const* list;
    size_t size;
    size_t dfs;  // 0: none
    size_t obss, work_mode, tx_power, eirp, channels, dhcp;
    size_t replication;  // 0: none
    size_t rates;
};

// Builds one band's list: first the attributes with their checks and defaults, then the encoder
// that turns an element into the record. The two halves meet only through the attribute names, so
// a name changed in one must change in the other.
void register_band(band_layout const& l) {
    node_desc d = list_desc(QIVCONFIG_WLC_RADIO_PROFILES_MAX, 235);
    std::vector<std::string> const powers = words_of(QIVconfig_wlc_radio_Xg_profile_tx_power_stringize);
    std::vector<std::string> const delimiters = words_of(QIVconfig_wlc_radio_Xg_profile_custom_delimiter_stringize);
    d.attrs = {
        hex_attr("description", 255),
        bool_attr("disable", false),
        word_attr("obss-coexistence", {"on", "off"}, "on"),
        text_attr("work-mode", 9),
        text_attr("country-code", 9),
        text_attr("bandwidth", 9, "20"),
        word_attr("tx-power", powers, "middle"),
        word_attr("tx-power-min", powers, "middle"),
        word_attr("tx-power-max", powers, "middle"),
        int_attr("eirp", -100, 100, 0),
        int_attr("eirp-min", -100, 100, 0),
        int_attr("eirp-max", -100, 100, 0),
        numbers_attr("limit-channels"),
        word_attr("dhcp-opt-action", words_of(QIVconfig_wlc_radio_Xg_profile_dhcp_opt_action_stringize), "keep"),
        word_attr("dhcp-opt-format-cid", words_of(QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_cid_stringize),
                  "default"),
        hex_attr("dhcp-opt-custom-cid", 52),
        word_attr("dhcp-opt-custom-cid-delimiter", delimiters, "colon"),
        template_attr("dhcp-opt-custom-cid-template", QIVconfig_wlc_radio_Xg_profile_custom_cid_wildcard_stringize),
        word_attr("dhcp-opt-format-rid", words_of(QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_rid_stringize),
                  "default"),
        hex_attr("dhcp-opt-custom-rid", 63),
        word_attr("dhcp-opt-custom-rid-delimiter", delimiters, "colon"),
        template_attr("dhcp-opt-custom-rid-template", QIVconfig_wlc_radio_Xg_profile_custom_rid_wildcard_stringize),
        word_attr("dhcp-opt-format-mac", words_of(QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_mac_stringize),
                  "default"),
        numbers_attr("supported-rates"),
        numbers_attr("basic-rates"),
    };
    // Declared only for a band whose record has the field; the encoder tests the same offset
    // before it reads the attribute, so the two conditions must stay alike.
    if (l.dfs != 0) d.attrs.push_back(word_attr("dfs", words_of(QIVconfig_wlc_radio_5g_profile_dfs_stringize), "auto"));
    if (l.replication != 0) {
        d.attrs.push_back(bool_attr("dhcp-replication-mode", false));
        d.attrs.push_back(bool_attr("arp-suppression-enable", false));
        d.attrs.push_back(bool_attr("arp-suppression-drop-unknown-arp-ip-disable", false));
    }
    d.record_size = l.size;
    // The layout is captured by value because the encoder outlives this call, while l refers to a
    // temporary made by the caller.
    d.encode = [l](element_view const& e, unsigned char* r) {
        using D = QIVconfig_wlc_radio_profile_dhcp_opt_s;
        put_text(r + 13, 236, e.id);
        r[249] = e.flag("disable") ? 1 : 0;
        put_text(r + 250, 256, e.value("description"));
        if (l.dfs != 0) put_word(r + l.dfs, e, "dfs", QIVconfig_wlc_radio_5g_profile_dfs_stringize);
        // Not a word position like the other enumerations: "on" is stored as 0 and "off" as 3.
        put_number(r + l.obss, uint32_t{e.value("obss-coexistence") == "on" ? 0u : 3u});
        // Three texts in a row, each 10 bytes wide: the 9 characters the attributes allow, plus
        // the NUL.
        put_text(r + l.work_mode, 10, e.value("work-mode"));
        put_text(r + l.work_mode + 10, 10, e.value("country-code"));
        put_text(r + l.work_mode + 20, 10, e.value("bandwidth"));
        put_word(r + l.tx_power, e, "tx-power", QIVconfig_wlc_radio_Xg_profile_tx_power_stringize);
        put_word(r + l.tx_power + 4, e, "tx-power-min", QIVconfig_wlc_radio_Xg_profile_tx_power_stringize);
        put_word(r + l.tx_power + 8, e, "tx-power-max", QIVconfig_wlc_radio_Xg_profile_tx_power_stringize);
        // Signed, since the three values range from -100 to 100.
        put_number(r + l.eirp, static_cast<int32_t>(e.integer("eirp")));
        put_number(r + l.eirp + 4, static_cast<int32_t>(e.integer("eirp-min")));
        put_number(r + l.eirp + 8, static_cast<int32_t>(e.integer("eirp-max")));
        put_numbers<60>(r + l.channels, e.value("limit-channels"));
        // The DHCP option block has the same inner layout in each band, so its fields are
        // addressed from its own start with offsets in D.
        unsigned char* dh = r + l.dhcp;
        put_word(dh + offsetof(D, action), e, "dhcp-opt-action",
                 QIVconfig_wlc_radio_Xg_profile_dhcp_opt_action_stringize);
        put_word(dh + offsetof(D, format_cid), e, "dhcp-opt-format-cid",
                 QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_cid_stringize);
        put_text(dh + offsetof(D, custom_cid), 53, e.value("dhcp-opt-custom-cid"));
        put_word(dh + offsetof(D, cid_delimiter), e, "dhcp-opt-custom-cid-delimiter",
                 QIVconfig_wlc_radio_Xg_profile_custom_delimiter_stringize);
        put_words(dh + offsetof(D, cid_template), e.value("dhcp-opt-custom-cid-template"),
                  QIVconfig_wlc_radio_Xg_profile_custom_cid_wildcard_stringize);
        put_word(dh + offsetof(D, format_rid), e, "dhcp-opt-format-rid",
                 QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_rid_stringize);
        put_text(dh + offsetof(D, custom_rid), 64, e.value("dhcp-opt-custom-rid"));
        put_word(dh + offsetof(D, rid_delimiter), e, "dhcp-opt-custom-rid-delimiter",
                 QIVconfig_wlc_radio_Xg_profile_custom_delimiter_stringize);
        put_words(dh + offsetof(D, rid_template), e.value("dhcp-opt-custom-rid-template"),
                  QIVconfig_wlc_radio_Xg_profile_custom_rid_wildcard_stringize);
        put_word(dh + offsetof(D, format_mac), e, "dhcp-opt-format-mac",
                 QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_mac_stringize);
        if (l.replication != 0) {
            r[l.replication] = e.flag("dhcp-replication-mode") ? 1 : 0;
            r[l.replication + 1] = e.flag("arp-suppression-enable") ? 1 : 0;
            r[l.replication + 2] = e.flag("arp-suppression-drop-unknown-arp-ip-disable") ? 1 : 0;
        }
        put_numbers<20>(r + l.rates, e.value("supported-rates"));
        // The basic rates follow the 20 supported ones directly: 20 * 4 = 80 bytes.
        put_numbers<20>(r + l.rates + 80, e.value("basic-rates"));
    };
    register_family(std::string("wlc|") + l.list, std::move(d));
}

// Takes from R the offsets of the fields that each band's record has. The dfs and replication
// offsets come from the caller, because offsetof on a member that R lacks would not compile.
template <typename R>
band_layout layout_of(char const* list, size_t dfs, size_t replication) {
    return band_layout{list,
                       sizeof(R),
                       dfs,
                       offsetof(R, obss_coexistence),
                       offsetof(R, work_mode),
                       offsetof(R, tx_power),
                       offsetof(R, eirp),
                       offsetof(R, limit_channels),
                       offsetof(R, dhcp),
                       replication,
                       offsetof(R, supported_rates)};
}

void register_radio_profiles() {
    register_band(layout_of<QIVconfig_wlc_radio_2g_profile_s>(
        "radio-2g-profiles", 0, offsetof(QIVconfig_wlc_radio_2g_profile_s, dhcp_replication_mode)));
    register_band(layout_of<QIVconfig_wlc_radio_5g_profile_s>(
        "radio-5g-profiles", offsetof(QIVconfig_wlc_radio_5g_profile_s, dfs),
        offsetof(QIVconfig_wlc_radio_5g_profile_s, dhcp_replication_mode)));
    // Both zeros leave out the dfs attribute and the three replication and ARP flags, in the
    // attribute list and in the record alike.
    register_band(layout_of<QIVconfig_wlc_radio_6g_profile_s>("radio-6g-profiles", 0, 0));
}

devsim::module const radio_profiles_module("radio profiles", register_radio_profiles);

}  // namespace

}  // namespace devsim::cfg
