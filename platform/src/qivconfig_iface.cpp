/*
 * Converts interface names to descriptors and back, and answers questions about a descriptor's
 * type. The kKinds table drives it all: each row gives a type's words, its number layout and its
 * limits. Parsing fills a local descriptor and hands it out only after well_formed accepts it; the
 * text and type functions run the same check first, so a descriptor out of bounds has no name and
 * no type. QIVconfig_snprintf stands apart as a helper for appending formatted text to a buffer.
 */
#include "qivconfig_iface.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "text_out.h"

namespace {

using platform_text::put_text;

// A port is written as unit/slot/number, such as "1/0/2"; a numbered interface has the number
// alone, such as "7".
enum class shape { port, numbered };

struct iface_kind {
    uint8_t type;
    char const* name;   // long form
    char const* alias;  // short form
    char const* linux_prefix;
    shape form;
    unsigned max;  // highest number (port or interface number)
    bool subs;     // may carry sub-interfaces
};

// Parsing accepts both the long and the short form, while linux_prefix is used only for output, so
// "tun1" is not parsed although openvpn 1 gets that name.
const iface_kind kKinds[] = {
    {QIVCONFIG_IFACE_TYPE_GIGABITETHERNET, "gigabitethernet", "gi", "gi", shape::port, 64, true},
    {QIVCONFIG_IFACE_TYPE_TENGIGABITETHERNET, "tengigabitethernet", "te", "te", shape::port, 64, true},
    {QIVCONFIG_IFACE_TYPE_PORT_CHANNEL, "port-channel", "po", "po", shape::numbered, 32, true},
    {QIVCONFIG_IFACE_TYPE_LOOPBACK, "loopback", "lo", "lo", shape::numbered, 8, false},
    {QIVCONFIG_IFACE_TYPE_BRIDGE, "bridge", "br", "br", shape::numbered, 250, false},
    {QIVCONFIG_IFACE_TYPE_GRE, "gre", "gre", "gre", shape::numbered, 250, false},
    {QIVCONFIG_IFACE_TYPE_VTI, "vti", "vti", "vti", shape::numbered, 250, false},
    {QIVCONFIG_IFACE_TYPE_IP4IP4, "ip4ip4", "ip4ip4", "ipip", shape::numbered, 250, false},
    {QIVCONFIG_IFACE_TYPE_OPENVPN, "openvpn", "openvpn", "tun", shape::numbered, 250, false},
    {QIVCONFIG_IFACE_TYPE_PPPOE, "pppoe", "pppoe", "pppoe", shape::numbered, 250, false},
    {QIVCONFIG_IFACE_TYPE_L2TP, "l2tp", "l2tp", "l2tp", shape::numbered, 250, false},
    {QIVCONFIG_IFACE_TYPE_PPTP, "pptp", "pptp", "pptp", shape::numbered, 250, false},
};

constexpr unsigned kMaxUnit = 8;
constexpr unsigned kMaxSlot = 8;
constexpr unsigned kMaxSub = 4094;

// A null result means the type has no row, which includes types added elsewhere but not to the
// table.
iface_kind const* kind_of(uint8_t type) {
    for (auto const& k : kKinds) {
        if (k.type == type) return &k;
    }
    return nullptr;
}

// Reads a decimal number of 1 to 5 digits at text[pos]; advances pos.
bool read_number(std::string const& text, size_t& pos, unsigned& value) {
    size_t start = pos;
    value = 0;
    // Stopping after five digits keeps value at 99999 or less, so it cannot overflow.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < 5) {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    // A further digit means the number was too long: "123456" stops after 5 and fails here instead
    // of being read as 12345.
    return pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]));
}

// A descriptor that names a known interface within its bounds.
bool well_formed(QIVconfig_iface_desc_s const* desc, iface_kind const** out) {
    if (desc == nullptr) return false;
    iface_kind const* k = kind_of(desc->type);
    // Numbers start at 1 for every kind, so a freshly initialized descriptor with number 0 is
    // refused.
    if (k == nullptr || desc->number < 1 || desc->number > k->max) return false;
    if (k->form == shape::port) {
        // Units start at 1 but slots at 0, so "gi1/0/1" is valid and "gi0/0/1" is not.
        if (desc->unit < 1 || desc->unit > kMaxUnit || desc->slot > kMaxSlot) return false;
    } else if (desc->unit != 0 || desc->slot != 0) {
        // Unit and slot have no place in the text of a numbered interface, so values there are
        // refused rather than silently lost.
        return false;
    }
    bool has_sub = desc->sub != QIVCONFIG_IFACE_NO_SUB;
    bool has_sub2 = desc->sub2 != QIVCONFIG_IFACE_NO_SUB;
    if (has_sub && (!k->subs || desc->sub < 1 || desc->sub > kMaxSub)) return false;
    // The second tag is valid only behind a first one.
    if (has_sub2 && (!has_sub || desc->sub2 < 1 || desc->sub2 > kMaxSub)) return false;
    *out = k;
    return true;
}

// The numbers of the interface with the given separators: "1/0/1.10" or "7".
std::string numbers_text(QIVconfig_iface_desc_s const* desc, iface_kind const* k, char path_sep, char sub_sep) {
    std::string text;
    if (k->form == shape::port) {
        text = std::to_string(desc->unit) + path_sep + std::to_string(desc->slot) + path_sep;
    }
    text += std::to_string(desc->number);
    // Tags are appended only when present; callers pass a descriptor that well_formed has
    // accepted.
    if (desc->sub != QIVCONFIG_IFACE_NO_SUB) text += sub_sep + std::to_string(desc->sub);
    if (desc->sub2 != QIVCONFIG_IFACE_NO_SUB) text += sub_sep + std::to_string(desc->sub2);
    return text;
}

bool starts_with_word(std::string const& text, char const* word) {
    size_t n = std::strlen(word);
    // The text must be longer than the word, so a bare "gi" without numbers does not match.
    return text.size() > n && text.compare(0, n, word) == 0;
}

// A null or malformed descriptor answers 0 for every type, even if its type field matches.
int is_type(QIVconfig_iface_desc_s const* desc, uint8_t type) {
    iface_kind const* k = nullptr;
    return well_formed(desc, &k) && k->type == type ? 1 : 0;
}

}  // namespace

void QIVconfig_iface_desc_init(QIVconfig_iface_desc_s* desc) {
    if (desc == nullptr) return;
    desc->type = QIVCONFIG_IFACE_TYPE_NONE;
    desc->unit = 0;
    desc->slot = 0;
    desc->sub = QIVCONFIG_IFACE_NO_SUB;
    desc->sub2 = QIVCONFIG_IFACE_NO_SUB;
    desc->number = 0;
}

// Returns 0 on success and -1 otherwise. The descriptor is reset first, so after a failure it
// holds the initialized state, not old or half-read values. "Gi1/0/2.10" gives unit 1, slot 0,
// number 2 and sub 10.
int QIVconfig_iface_parse_desc(char const* text, QIVconfig_iface_desc_s* desc) {
    if (desc == nullptr) return -1;
    QIVconfig_iface_desc_init(desc);
    if (text == nullptr) return -1;
    std::string s(text);
    // Lower-casing the copy makes the match with the lower-case table words ignore case.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // The longest matching word wins ("gigabitethernet" before "gi").
    iface_kind const* k = nullptr;
    size_t word = 0;
    for (auto const& candidate : kKinds) {
        for (char const* w : {candidate.name, candidate.alias}) {
            size_t n = std::strlen(w);
            if (n > word && starts_with_word(s, w)) {
                k = &candidate;
                word = n;
            }
        }
    }
    if (k == nullptr) return -1;
    size_t pos = word;
    // At most one space may follow the word; a second one makes read_number fail.
    if (pos < s.size() && s[pos] == ' ') ++pos;

    QIVconfig_iface_desc_s parsed;
    QIVconfig_iface_desc_init(&parsed);
    parsed.type = k->type;
    unsigned value = 0;
    if (k->form == shape::port) {
        // Tested before narrowing to 8 bits, where 257 would turn into a valid-looking 1.
        if (!read_number(s, pos, value) || value > 255) return -1;
        parsed.unit = static_cast<uint8_t>(value);
        if (pos >= s.size() || s[pos++] != '/') return -1;
        if (!read_number(s, pos, value) || value > 255) return -1;
        parsed.slot = static_cast<uint8_t>(value);
        if (pos >= s.size() || s[pos++] != '/') return -1;
    }
    // The 16-bit limit only guards the narrowing; the kind's own maximum is applied by well_formed
    // below.
    if (!read_number(s, pos, value) || value > 0xFFFF) return -1;
    parsed.number = static_cast<uint16_t>(value);
    // Up to two sub-interface tags; the fields are packed, so no pointers to them.
    uint16_t subs[2] = {QIVCONFIG_IFACE_NO_SUB, QIVCONFIG_IFACE_NO_SUB};
    // A missing tag ends the loop and leaves the remaining entries at the no-sub value.
    for (uint16_t& sub : subs) {
        if (pos >= s.size()) break;
        if (s[pos++] != '.') return -1;
        if (!read_number(s, pos, value) || value > kMaxSub) return -1;
        sub = static_cast<uint16_t>(value);
    }
    parsed.sub = subs[0];
    parsed.sub2 = subs[1];
    if (pos != s.size()) return -1;
    iface_kind const* checked = nullptr;
    // Catches what the syntax allows but the kind does not: "lo9" exceeds the loopback maximum of
    // 8, and "br1.5" has a tag on a kind without sub-interfaces.
    if (!well_formed(&parsed, &checked)) return -1;
    *desc = parsed;
    return 0;
}

// A nonzero full gives "gigabitethernet 1/0/2", zero gives "gi1/0/2"; the parser accepts both
// forms.
int QIVconfig_iface_stringize_desc(QIVconfig_iface_desc_s const* desc, int full, char* buf, size_t len) {
    iface_kind const* k = nullptr;
    if (!well_formed(desc, &k)) {
        if (buf != nullptr && len > 0) buf[0] = '\0';
        return -1;
    }
    std::string numbers = numbers_text(desc, k, '/', '.');
    std::string text = full ? std::string(k->name) + " " + numbers : std::string(k->alias) + numbers;
    return put_text(text, buf, len);
}

// ifname must have room for 16 bytes, the Linux limit for an interface name with its NUL. They are
// zeroed before the check, so a bad descriptor leaves an empty name.
int QIVconfig_iface_desc_to_ifname(QIVconfig_iface_desc_s const* desc, char* ifname) {
    if (ifname == nullptr) return -1;
    std::memset(ifname, 0, 16);
    iface_kind const* k = nullptr;
    if (!well_formed(desc, &k)) return -1;
    // A Linux interface name cannot contain a slash, so underscores separate the port numbers:
    // "gi1_0_2.10".
    return put_text(std::string(k->linux_prefix) + numbers_text(desc, k, '_', '.'), ifname, 16);
}

int QIVconfig_iface_desc_is_gre(QIVconfig_iface_desc_s const* desc) { return is_type(desc, QIVCONFIG_IFACE_TYPE_GRE); }

int QIVconfig_iface_desc_is_vti(QIVconfig_iface_desc_s const* desc) { return is_type(desc, QIVCONFIG_IFACE_TYPE_VTI); }

int QIVconfig_iface_desc_is_ip4ip4(QIVconfig_iface_desc_s const* desc) {
    return is_type(desc, QIVCONFIG_IFACE_TYPE_IP4IP4);
}

int QIVconfig_iface_desc_is_openvpn(QIVconfig_iface_desc_s const* desc) {
    return is_type(desc, QIVCONFIG_IFACE_TYPE_OPENVPN);
}

int QIVconfig_iface_desc_is_ppp_interface(QIVconfig_iface_desc_s const* desc) {
    return is_type(desc, QIVCONFIG_IFACE_TYPE_PPPOE) || is_type(desc, QIVCONFIG_IFACE_TYPE_L2TP) ||
                   is_type(desc, QIVCONFIG_IFACE_TYPE_PPTP)
               ? 1
               : 0;
}

// Appends at position at inside buf and returns the number of characters added, by which the
// caller can advance at. With size 16 and at 10 bytes in, room is 6, enough for five characters
// and the NUL.
int QIVconfig_snprintf(char* buf, size_t size, char* at, char const* format, ...) {
    if (buf == nullptr || at == nullptr || format == nullptr || at < buf || at >= buf + size) return 0;
    size_t room = size - static_cast<size_t>(at - buf);
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(at, room, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, so n >= room means it was cut; the partial
    // text is then removed and the earlier contents stay as they were.
    if (n <= 0 || static_cast<size_t>(n) >= room) {
        *at = '\0';
        return 0;
    }
    return n;
}
