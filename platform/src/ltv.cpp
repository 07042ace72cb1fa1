// The type catalogue: one table entry per type name, checked by the rule of its kind.
#include "ltv.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// valid() and describe_kind() both switch over these values. A new kind needs a case in each:
// without one, valid() refuses all non-empty values of the kind and its description is empty.
enum class kind {
    integer,   // decimal integer within [lo, hi]
    words,     // exactly one of the words (case-sensitive)
    text,      // length within [lo, hi] bytes, characters by charset
    name,      // restricted object name: letters, digits, "-", "_", "."; first a letter or digit
    dns_name,  // host name of dot-separated labels, or an IPv4/IPv6 address; at most hi bytes
    hostname,  // one host-name label
    ipv4,
    ipv6,
    ipv4_prefix,    // IPv4 address "/" length within [lo, hi]
    ipv6_prefix,    // IPv6 address "/" length within [lo, hi]
    ipv4_mask_opt,  // IPv4 address with an optional "/" length from 1 to 32
    ipv4_range,     // IPv4 address, or two joined by "-", the first not above the second
    ipv6_range,
    ipv4_port,  // IPv4 address ":" port
    ipv6_port,  // "[" IPv6 address "]:" port
    mac,        // six hex pairs joined by ":" (or all by "-")
    time_hhmm,
    time_hhmmss,
    day_time,    // lease time: days (1-3 digits) ":" hours ":" minutes
    timezone,    // whole hours from lo to hi, optional sign, at most 3 characters
    hex_id,      // 1 to 4 hex digits, with or without "0x", value within [lo, hi]
    port_range,  // port, or two ports joined by "-", the first not above the second
    url,         // no blanks; at most hi bytes
    http_url,    // "http://" or "https://" and a host; at most hi bytes
    http_url_no_param,
    wpa_key,  // 8 to 63 printable characters, or 64 hex digits
};

// Which bytes a text type takes.
enum class charset {
    printable,  // 0x20..0x7E (plain secrets, sent in hexadecimal)
    free_text,  // any byte from 0x20 except 0x7F (free text sent in hexadecimal)
    raw,        // 0x20..0x7E except "|" (values sent as they are)
    token,      // 0x21..0x7E except "|" and "#" (no blanks: names, encrypted secrets)
};

// What lo and hi bound depends on the kind: the value of an integer or hex number, the bytes of a
// text or name, the length of a prefix, the hours of a time zone. Kinds with a fixed form, such as
// mac, do not read them.
struct rule {
    kind k;
    long long lo = 0;
    long long hi = 0;
    charset cs = charset::raw;
    // For kind::words this is the whole set of valid values; for kind::integer these are extra
    // values beside the range.
    std::vector<std::string> words;
    std::string except;     // a name refused whatever its case ("any", "all")
    bool empty_ok = false;  // the empty text is valid too (it resets the value)
    // Filled at the end of build_catalogue(); lvt_type_get_range() hands out a pointer into it.
    std::string desc;
};

// Empty text is refused, so callers can pass a cut-out piece without testing its length first.
// Signs and blanks are refused too, which strtoll and atoi would let through.
bool digits_only(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A decimal integer: an optional "-" then 1 to 18 digits, nothing else.
bool parse_integer(const std::string& s, long long& out) {
    std::string body = (!s.empty() && s[0] == '-') ? s.substr(1) : s;
    // Eighteen digits reach at most 999999999999999999, which fits a long long, so strtoll cannot
    // overflow. The sign is left out of the count. "+5", "--5" and "5 " fail on the digit test.
    if (!digits_only(body) || body.size() > 18) return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

// Both bounds are inclusive. Text that is no integer fails before v is compared, so the initial 0
// never passes for a parsed value.
bool in_range(const std::string& s, long long lo, long long hi) {
    long long v = 0;
    return parse_integer(s, v) && v >= lo && v <= hi;
}

// The byte must come in unsigned: as a signed char, the UTF-8 bytes from 0x80 up would be negative
// and free_text would refuse them. The three other sets stop at 0x7E.
bool char_ok(unsigned char c, charset cs) {
    switch (cs) {
        case charset::printable:
            return c >= 0x20 && c <= 0x7E;
        case charset::free_text:
            return c >= 0x20 && c != 0x7F;
        case charset::raw:
            return c >= 0x20 && c <= 0x7E && c != '|';
        case charset::token:
            return c >= 0x21 && c <= 0x7E && c != '|' && c != '#';
    }
    return false;
}

// Bounds count bytes, not characters: a Cyrillic letter in UTF-8 takes two, so a limit of 32 holds
// 16 of them. With lo at 0 the empty text passes without needing empty_ok.
bool text_ok(const std::string& s, long long lo, long long hi, charset cs) {
    if (static_cast<long long>(s.size()) < lo || static_cast<long long>(s.size()) > hi) return false;
    for (char c : s)
        if (!char_ok(static_cast<unsigned char>(c), cs)) return false;
    return true;
}

// inet_pton wants all four decimal parts, so short forms such as "10.1" are refused.
bool is_ipv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

bool is_ipv6(const std::string& s) {
    in6_addr a{};
    return s.find(':') != std::string::npos && inet_pton(AF_INET6, s.c_str(), &a) == 1;
}

// Checks one label between dots. Underscores are allowed for the parts of a DNS name and refused
// for kind::hostname. The empty test has to come first because front() and back() need at least
// one character.
bool label_ok(const std::string& l, bool underscore) {
    if (l.empty() || l.size() > 63) return false;
    if (l.front() == '-' || l.back() == '-') return false;
    for (char c : l) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  (underscore && c == '_');
        if (!ok) return false;
    }
    return true;
}

bool dns_name_ok(const std::string& s, long long max) {
    if (s.empty() || static_cast<long long>(s.size()) > max) return false;
    // Addresses are tried before labels because the colons of an IPv6 address would fail the label
    // test.
    if (is_ipv4(s) || is_ipv6(s)) return true;
    size_t start = 0;
    while (true) {
        size_t dot = s.find('.', start);
        // Cuts out the text up to the next dot, or to the end. "ap..lan" gives "ap" and then an
        // empty label, which is refused; a dot at the start or the end fails the same way.
        std::string l = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!label_ok(l, true)) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

bool restricted_name_ok(const std::string& s, long long lo, long long hi) {
    // The separate empty test protects s[0] below even for a rule whose lower bound is 0.
    if (static_cast<long long>(s.size()) < lo || static_cast<long long>(s.size()) > hi || s.empty()) return false;
    char f = s[0];
    if (!((f >= 'a' && f <= 'z') || (f >= 'A' && f <= 'Z') || (f >= '0' && f <= '9'))) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (!ok) return false;
    }
    return true;
}

// Folds only the ASCII letters, whatever the locale. valid() uses it for the reserved name, so
// "Any" and "ANY" are refused along with "any".
bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool prefix_ok(const std::string& s, bool v6, long long lo, long long hi) {
    size_t slash = s.find('/');
    if (slash == std::string::npos) return false;
    std::string addr = s.substr(0, slash), len = s.substr(slash + 1);
    // Without the digit test in_range() would take a sign, and "/-0" would pass as 0.
    if (!digits_only(len) || len.size() > 3) return false;
    if (!(v6 ? is_ipv6(addr) : is_ipv4(addr))) return false;
    return in_range(len, lo, hi);
}

int compare_addr(const std::string& a, const std::string& b, bool v6) {
    unsigned char x[16] = {}, y[16] = {};
    inet_pton(v6 ? AF_INET6 : AF_INET, a.c_str(), x);
    inet_pton(v6 ? AF_INET6 : AF_INET, b.c_str(), y);
    return std::memcmp(x, y, v6 ? 16 : 4);
}

bool range_ok(const std::string& s, bool v6) {
    auto one = [v6](const std::string& t) { return v6 ? is_ipv6(t) : is_ipv4(t); };
    // No address contains a dash, so the first one is the separator, and a second one makes the
    // right-hand address invalid.
    size_t dash = s.find('-');
    if (dash == std::string::npos) return one(s);
    std::string a = s.substr(0, dash), b = s.substr(dash + 1);
    // The order matters: compare_addr() may run only after both ends are known to be addresses.
    // Equal ends are a valid range.
    return one(a) && one(b) && compare_addr(a, b, v6) <= 0;
}

// The digit test refuses a sign, and the five-digit cap limits leading zeros: "00080" passes as
// 80, "000080" does not.
bool port_ok(const std::string& s) { return digits_only(s) && s.size() <= 5 && in_range(s, 1, 65535); }

// An IPv6 address has colons of its own, so its port is found by the brackets. In
// "[2001:db8::1]:443" the "]:" is at position 12: the 11 characters after the bracket are the
// address and the text from position 14 is the port.
bool address_port_ok(const std::string& s, bool v6) {
    if (v6) {
        if (s.empty() || s[0] != '[') return false;
        size_t close = s.find("]:");
        if (close == std::string::npos) return false;
        return is_ipv6(s.substr(1, close - 1)) && port_ok(s.substr(close + 2));
    }
    size_t colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    return is_ipv4(s.substr(0, colon)) && port_ok(s.substr(colon + 1));
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool mac_ok(const std::string& s) {
    // Six pairs and five separators make 17 characters. This test must come first, since s[2] and
    // the loop index without further checks.
    if (s.size() != 17) return false;
    char sep = s[2];
    if (sep != ':' && sep != '-') return false;
    for (size_t i = 0; i < 17; ++i) {
        // Positions 2, 5, 8, 11 and 14 hold separators. Each is compared with the first, so a mix
        // of ":" and "-" is refused.
        if (i % 3 == 2) {
            if (s[i] != sep) return false;
        } else if (!hex_digit(s[i])) {
            return false;
        }
    }
    return true;
}

// Two-digit fields joined by ":", each below its limit.
bool clock_ok(const std::string& s, std::vector<int> const& limits) {
    // Each field takes two digits and all but the last a colon: two fields need 5 characters,
    // three need 8. The fixed length makes the indexing below valid and refuses "7:05".
    if (s.size() != limits.size() * 3 - 1) return false;
    for (size_t i = 0; i < limits.size(); ++i) {
        std::string f = s.substr(i * 3, 2);
        // Limits are exclusive, so with 24 and 60 the last valid time is "23:59" and "24:00" is
        // refused.
        if (!digits_only(f) || std::atoi(f.c_str()) >= limits[i]) return false;
        if (i + 1 < limits.size() && s[i * 3 + 2] != ':') return false;
    }
    return true;
}

// The days may have one to three digits, while hours and minutes keep two each: "7:12:30" splits
// into "7" and "12:30". Days have no other limit, so "0:00:00" and "999:23:59" both pass.
bool day_time_ok(const std::string& s) {
    size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 3) return false;
    return digits_only(s.substr(0, colon)) && clock_ok(s.substr(colon + 1), {24, 60});
}

bool hex_id_ok(const std::string& s, long long lo, long long hi) {
    // The prefix is cut only when something follows it. A bare "0x" stays whole and fails on the
    // "x".
    std::string digits = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? s.substr(2) : s;
    // The four digits are counted after the prefix is gone, so both "0x00FF" and "00FF" reach the
    // range check as 255. Four digits end at 0xFFFF, far from overflow.
    if (digits.empty() || digits.size() > 4) return false;
    for (char c : digits)
        if (!hex_digit(c)) return false;
    long long v = std::strtoll(digits.c_str(), nullptr, 16);
    return v >= lo && v <= hi;
}

bool port_range_ok(const std::string& s) {
    size_t dash = s.find('-');
    if (dash == std::string::npos) return port_ok(s);
    std::string a = s.substr(0, dash), b = s.substr(dash + 1);
    // atoi runs only on parts that port_ok() has passed. "80-80" is valid, "90-80" is not.
    return port_ok(a) && port_ok(b) && std::atoi(a.c_str()) <= std::atoi(b.c_str());
}

bool http_url_ok(const std::string& s, long long max, bool params) {
    // The token set already keeps out blanks, "|" and "#", so a fragment cannot occur in an
    // accepted URL. The maximum covers the scheme as well.
    if (!text_ok(s, 1, max, charset::token)) return false;
    size_t start;
    if (s.compare(0, 7, "http://") == 0)
        start = 7;
    else if (s.compare(0, 8, "https://") == 0)
        start = 8;
    else
        return false;
    if (start >= s.size() || s[start] == '/') return false;
    // Without parameters allowed, neither "?" nor "&" may appear anywhere after the scheme.
    if (!params && s.find_first_of("?&", start) != std::string::npos) return false;
    return true;
}

bool wpa_key_ok(const std::string& s) {
    // Length decides the form. 64 characters can only be a key in hexadecimal, so one wrong digit
    // refuses the value; it is not tried as a passphrase, which ends at 63.
    if (s.size() == 64) {
        for (char c : s)
            if (!hex_digit(c)) return false;
        return true;
    }
    return text_ok(s, 8, 63, charset::printable);
}

// The single place where a rule meets a value. It only picks the check and its bounds; the
// functions above do the work and keep no state.
bool valid(rule const& r, const std::string& v) {
    // Handled before the switch so that the checks of the kinds need not know about it.
    if (v.empty() && r.empty_ok) return true;
    switch (r.k) {
        case kind::integer:
            // Covers rules made by with_words(): for TYPE_VLAN_PRIORITY both "7" and "auto" pass
            // and "8" does not. Words are compared with case.
            return in_range(v, r.lo, r.hi) || std::find(r.words.begin(), r.words.end(), v) != r.words.end();
        case kind::words:
            for (auto const& w : r.words)
                if (v == w) return true;
            return false;
        case kind::text:
            return text_ok(v, r.lo, r.hi, r.cs);
        case kind::name:
            return restricted_name_ok(v, r.lo, r.hi) && (r.except.empty() || !iequals(v, r.except));
        case kind::dns_name:
            return dns_name_ok(v, r.hi);
        case kind::hostname:
            // The limit of 63 comes from label_ok(), not from the rule.
            return label_ok(v, false);
        case kind::ipv4:
            return is_ipv4(v);
        case kind::ipv6:
            return is_ipv6(v);
        case kind::ipv4_prefix:
            return prefix_ok(v, false, r.lo, r.hi);
        case kind::ipv6_prefix:
            return prefix_ok(v, true, r.lo, r.hi);
        case kind::ipv4_mask_opt:
            // The bounds are fixed here and the rule's are not read, so changing lo or hi in the
            // catalogue has no effect on this kind. Length 0 is refused, unlike in
            // TYPE_IP4_PREFIX.
            return is_ipv4(v) || prefix_ok(v, false, 1, 32);
        case kind::ipv4_range:
            return range_ok(v, false);
        case kind::ipv6_range:
            return range_ok(v, true);
        case kind::ipv4_port:
            return address_port_ok(v, false);
        case kind::ipv6_port:
            return address_port_ok(v, true);
        case kind::mac:
            return mac_ok(v);
        case kind::time_hhmm:
            return clock_ok(v, {24, 60});
        case kind::time_hhmmss:
            return clock_ok(v, {24, 60, 60});
        case kind::day_time:
            return day_time_ok(v);
        case kind::timezone: {
            if (v.empty() || v.size() > 3) return false;
            // Values without a plus go straight to in_range(), which knows the minus sign. For a
            // catalogue range of -12 to 14, "-12" and "3" pass here.
            if (v[0] != '+') return in_range(v, r.lo, r.hi);
            // The plus is cut off because parse_integer() does not take it. The digit test then
            // stops "+-0", and the lower bound becomes 0: "+14" passes, "+15" does not.
            return digits_only(v.substr(1)) && in_range(v.substr(1), 0, r.hi);
        }
        case kind::hex_id:
            return hex_id_ok(v, r.lo, r.hi);
        case kind::port_range:
            return port_range_ok(v);
        case kind::url:
            return text_ok(v, 1, r.hi, charset::token);
        case kind::http_url:
            return http_url_ok(v, r.hi, true);
        case kind::http_url_no_param:
            return http_url_ok(v, r.hi, false);
        case kind::wpa_key:
            return wpa_key_ok(v);
    }
    return false;
}

// Supplies the tail of a text description. The wording has to follow char_ok(), or users are told
// a different set from the one that is checked.
std::string charset_text(charset cs) {
    switch (cs) {
        case charset::printable:
            return "printable ASCII characters";
        case charset::free_text:
            return "characters without control characters";
        case charset::raw:
            return "printable ASCII characters except '|'";
        case charset::token:
            return "printable ASCII characters except blank, '|' and '#'";
    }
    return "";
}

std::string describe_kind(rule const& r);

// Puts "empty or " in front when the rule has empty_ok, as in "empty or integer from 1 to 86400".
// A text rule with a lower bound of 0 shows its empty case through the bound instead.
std::string describe(rule const& r) { return (r.empty_ok ? "empty or " : "") + describe_kind(r); }

// States in words what valid() checks for the same kind. The two are linked by nothing but care:
// limits written out here, such as port 65535 or mask 1 to 32, must change together with the
// check.
std::string describe_kind(rule const& r) {
    auto num = [](long long v) { return std::to_string(v); };
    switch (r.k) {
        case kind::integer: {
            std::string t = "integer from " + num(r.lo) + " to " + num(r.hi);
            // Extra words follow the range: "integer from 0 to 7 or auto".
            for (auto const& w : r.words) t += " or " + w;
            return t;
        }
        case kind::words: {
            std::string t = "one of:";
            // The first word gets a blank and the later ones a comma: "one of: none, rogue, all".
            for (size_t i = 0; i < r.words.size(); ++i) t += (i ? ", " : " ") + r.words[i];
            return t;
        }
        case kind::text:
            return "string of " + num(r.lo) + " to " + num(r.hi) + " " + charset_text(r.cs);
        case kind::name: {
            std::string t = "name of " + num(r.lo) + " to " + num(r.hi) +
                            " characters: latin letters, digits, '-', '_', '.', starting with a letter or digit";
            if (!r.except.empty()) t += ", not '" + r.except + "'";
            return t;
        }
        case kind::dns_name:
            return "host name of up to " + num(r.hi) +
                   " characters (labels of latin letters, digits, '-', '_' joined by '.') or IP address";
        case kind::hostname:
            return "host name of 1 to 63 latin letters, digits and '-', not starting or ending with '-'";
        case kind::ipv4:
            return "IPv4 address A.B.C.D";
        case kind::ipv6:
            return "IPv6 address";
        case kind::ipv4_prefix:
            return "IPv4 prefix A.B.C.D/N, N from " + num(r.lo) + " to " + num(r.hi);
        case kind::ipv6_prefix:
            return "IPv6 prefix X:X::X/N, N from " + num(r.lo) + " to " + num(r.hi);
        case kind::ipv4_mask_opt:
            return "IPv4 address A.B.C.D with optional mask length /N, N from 1 to 32";
        case kind::ipv4_range:
            return "IPv4 address or range A.B.C.D-A.B.C.D";
        case kind::ipv6_range:
            return "IPv6 address or range X:X::X-X:X::X";
        case kind::ipv4_port:
            return "IPv4 address and port A.B.C.D:P, P from 1 to 65535";
        case kind::ipv6_port:
            return "IPv6 address and port [X:X::X]:P, P from 1 to 65535";
        case kind::mac:
            return "MAC address XX:XX:XX:XX:XX:XX";
        case kind::time_hhmm:
            return "time of day HH:MM";
        case kind::time_hhmmss:
            return "time of day HH:MM:SS";
        case kind::day_time:
            return "lease time DDD:HH:MM";
        case kind::timezone:
            return "time zone offset in hours from " + num(r.lo) + " to +" + num(r.hi);
        case kind::hex_id: {
            // Enough for the bounds in use: "hexadecimal number 0x0 to 0xff" has 30 characters and
            // a NUL. snprintf would cut the text for wider bounds, so a rule up to 0xFFFF needs a
            // larger buffer.
            char b[32];
            std::snprintf(b, sizeof b, "hexadecimal number 0x%llx to 0x%llx", r.lo, r.hi);
            return b;
        }
        case kind::port_range:
            return "port or port range P-P, P from 1 to 65535";
        case kind::url:
            return "URL of up to " + num(r.hi) + " characters without blanks, '|' and '#'";
        case kind::http_url:
            return "http:// or https:// URL of up to " + num(r.hi) + " characters";
        case kind::http_url_no_param:
            return "http:// or https:// URL of up to " + num(r.hi) + " characters without parameters";
        case kind::wpa_key:
            return "WPA key: 8 to 63 printable ASCII characters or 64 hexadecimal digits";
    }
    return "";
}

// All rule builders below go through here; words, the reserved name and empty_ok start out unset
// and are added to the returned copy.
rule make(kind k, long long lo, long long hi, charset cs = charset::raw) {
    rule r;
    r.k = k;
    r.lo = lo;
    r.hi = hi;
    r.cs = cs;
    return r;
}
rule integer(long long lo, long long hi) { return make(kind::integer, lo, hi); }
rule words(std::vector<std::string> w) {
    rule r = make(kind::words, 0, 0);
    r.words = std::move(w);
    return r;
}
rule text(long long lo, long long hi, charset cs) { return make(kind::text, lo, hi, cs); }
// The minimum length is fixed at 1. The second argument is one name to refuse, and leaving it out
// refuses none.
rule name(long long hi, std::string except = {}) {
    rule r = make(kind::name, 1, hi, charset::token);
    r.except = std::move(except);
    return r;
}
// For kinds without a builder of their own. The zero bounds suit only kinds that do not read them;
// a prefix, URL or time zone needs real ones.
rule of(kind k, long long lo = 0, long long hi = 0) { return make(k, lo, hi); }
// An integer rule that also takes the given words ("auto").
rule with_words(rule r, std::vector<std::string> w) {
    r.words = std::move(w);
    return r;
}
// Needed where the empty text lies outside the bounds. or_empty(text(8, 63, ...)) takes 0 or 8 to
// 63 bytes and still refuses 1 to 7, which lowering the minimum to 0 would let in.
rule or_empty(rule r) {
    r.empty_ok = true;
    return r;
}

// The encrypted form of a stored secret travels as it is: no blanks, "|" or "#".
// The empty text is the stored form of a secret that was never set.
rule secret() { return text(0, 512, charset::token); }

// Works in three steps: the hand-written entries, then the plain integer ranges from a table, then
// a description for every entry. Type names are the keys and must be unique.
std::map<std::string, rule> build_catalogue() {
    std::map<std::string, rule> c = {
        // Names and free texts.
        {"TYPE_STRING_COMMUNITY", text(1, 64, charset::token)},
        {"TYPE_STRING_31", text(1, 31, charset::token)},
        {"TYPE_STRING_235", text(1, 235, charset::raw)},
        {"TYPE_STRING_255", text(1, 255, charset::raw)},
        {"TYPE_SNMP_COMMUNITY_NAME", text(0, 32, charset::token)},  // "": no community
        {"TYPE_RESTRICTED_NAME", name(31)},
        {"TYPE_RESTRICTED_NAME_NO_ANY", name(31, "any")},
        {"TYPE_ZONE_NAME_NO_ALL", name(31, "all")},
        {"TYPE_OBJECT_GROUP_CF_VENDOR", name(63)},
        {"TYPE_RADIO_NAME", name(15)},
        {"TYPE_DESCRIPTION_STR", text(0, 255, charset::free_text)},
        // The empty text is a network name not set yet (a new SSID profile's).
        {"TYPE_SSID", or_empty(text(1, 32, charset::free_text))},
        {"TYPE_ROUTING_DESC", text(1, 235, charset::free_text)},
        {"TYPE_INFO_OPTION_FORMAT_TYPE", text(1, 63, charset::raw)},
        // Host names and URLs.
        {"TYPE_DNS_NAME_SHORT", of(kind::dns_name, 1, 63)},
        {"TYPE_DNS_NAME", of(kind::dns_name, 1, 127)},
        {"TYPE_DNS_NAME_LONG", of(kind::dns_name, 1, 235)},
        {"TYPE_HOSTNAME", of(kind::hostname)},
        {"TYPE_HOSTNAME_LONG", of(kind::dns_name, 1, 253)},
        {"TYPE_URL_STRING", of(kind::url, 1, 255)},
        {"TYPE_URL_NO_PARAM_STRING", of(kind::http_url_no_param, 1, 255)},
        {"TYPE_REDIRECT_URL_STRING", of(kind::http_url, 1, 255)},
        {"TYPE_REGEXP", text(1, 255, charset::printable)},
        // Addresses.
        {"TYPE_IP_ADDR", of(kind::ipv4)},
        {"TYPE_IPV6_ADDRESS", of(kind::ipv6)},
        {"TYPE_IP4_PREFIX", of(kind::ipv4_prefix, 0, 32)},
        {"TYPE_IP4_PREFIX_ROUTE", of(kind::ipv4_prefix, 0, 32)},
        {"TYPE_IP_MASK_RANGE_8", of(kind::ipv4_prefix, 8, 32)},
        {"TYPE_IPV6_ADDRESS_MASK", of(kind::ipv6_prefix, 0, 128)},
        {"TYPE_IPV6_ADDRESS_MASK_8", of(kind::ipv6_prefix, 8, 128)},
        {"TYPE_IP_MASK_OPT", of(kind::ipv4_mask_opt)},
        {"TYPE_IP_RANGE_REDUCE", of(kind::ipv4_range)},
        {"TYPE_IP_RANGE_PAIRS", of(kind::ipv4_range)},
        {"TYPE_IPV6_ADDRESS_RANGE_PAIR", of(kind::ipv6_range)},
        {"TYPE_IPV6_RANGE_PAIRS", of(kind::ipv6_range)},
        {"TYPE_IP_PORT", of(kind::ipv4_port)},
        {"TYPE_IPV6_ADDRESS_PORT", of(kind::ipv6_port)},
        {"TYPE_MAC_ADDR", of(kind::mac)},
        // Ports.
        {"TYPE_TCP_UDP_PORT", integer(0, 65535)},
        {"TYPE_TCP_UDP_PORT_1_65535", integer(1, 65535)},
        {"TYPE_AP_SERVICE_PORT", integer(1, 65535)},
        {"TYPE_AP_SERVICE_HTTP_PORT", integer(1, 65535)},
        {"TYPE_AP_SERVICE_HTTPS_PORT", integer(1, 65535)},
        {"TYPE_PORT_RANGE_REDUCE", of(kind::port_range)},
        // Times.
        {"TYPE_DATE_TIME", of(kind::time_hhmmss)},
        {"TYPE_DATE_TIME_HHMM", of(kind::time_hhmm)},
        {"TYPE_DAY_TIME", of(kind::day_time)},
        {"TYPE_TIMEZONE_OFFSET", of(kind::timezone, -12, 14)},
        {"TYPE_TIME_SEC_DHCP_CLIENT", or_empty(integer(1, 86400))},
        {"TYPE_SEL_TIMEOUT_DHCP_CLIENT", integer(0, 60)},
        // Numbers whose bounds are not in their names.
        {"TYPE_VLAN_ID", integer(1, 4094)},
        {"TYPE_VLAN_PRIORITY", with_words(integer(0, 7), {"auto"})},
        {"TYPE_QOS_COS", integer(0, 7)},
        {"TYPE_QOS_IPP", integer(0, 7)},
        {"TYPE_QOS_DSCP", integer(0, 63)},
        {"TYPE_PROTOCOL_ID_HEX", of(kind::hex_id, 0, 0xFF)},
        {"TYPE_MTU_JUMBO", integer(552, 9000)},
        {"TYPE_HA_CLUSTER_UNIT_ID", integer(1, 4)},  // the units a bridge change clears
        {"TYPE_VRRP_GROUP_ID", integer(1, 32)},
        {"TYPE_VRRP_ROUTER_PRIORITY", integer(1, 254)},
        {"TYPE_VRRP_PREEMPT_DELAY", integer(0, 1000)},
        {"TYPE_VRRP_TIMER_ADVERTISE", integer(1, 255)},
        {"TYPE_AP_WLC_CONNECTIONS_ADDRESS_PRIORITY", integer(0, 255)},
        {"TYPE_AP_WLC_CONNECTIONS_KEEPALIVE_TIME", integer(1, 3600)},
        {"TYPE_MONITOR_COUNT_PACKETS", integer(1, 1000000)},
        {"TYPE_WLC_TRAFFIC_DUMP_FILESIZE", integer(1, 100)},
        {"TYPE_WLC_TRAFFIC_DUMP_TIMEOUT", integer(1, 3600)},
        {"TYPE_WLC_POLICY_AP_RATE", or_empty(integer(1, 10000000))},
        {"TYPE_SKYLOOM_RSSI_THRESHOLD", integer(-100, 0)},
        {"TYPE_SKYLOOM_HYSTERESIS", integer(0, 20)},
        {"TYPE_SKYLOOM_LOAD_BALANCE_STA", integer(0, 255)},
        {"TYPE_SKYLOOM_REPORT_DAYS_TO_LIVE", integer(1, 365)},
        {"TYPE_SKYLOOM_REASSOC_DEADLINE", integer(1, 10000)},
        {"TYPE_WIDS_ATTACK_STATS_TRAP_SEND_PERIOD", integer(10, 3600)},
        {"TYPE_WIDS_PASSIVE_INTERVAL", integer(1, 3600)},
        {"TYPE_WIDS_PASSIVE_TIME", integer(10, 1000)},
        {"TYPE_WIDS_SENTRY_TIME", integer(1, 3600)},
        {"TYPE_WIDS_THRESHOLD", integer(1, 1000)},
        {"TYPE_WIDS_BRUTEFORCE_INTERVAL", integer(1, 3600)},
        {"TYPE_WIDS_MAC_BAN_TIMEOUT", integer(1, 86400)},
        {"TYPE_WIDS_DOS_INTERVAL", integer(1, 3600)},
        {"TYPE_WIDS_DOS_TRAP_SEND_PERIOD", integer(10, 3600)},
        {"TYPE_WIDS_DOS_THRESHOLD", integer(1, 100000)},
        // Word lists.
        {"TYPE_WIDS_PREVENTION_MODE", words({"none", "rogue", "all"})},
        {"TYPE_WIDS_SCAN_MODE", words({"none", "passive", "sentry"})},
        {"TYPE_WIDS_SCAN_INTERFACE", words({"all", "2", "5"})},
        {"TYPE_OPTIMIZATION_MODE", words({"event", "time", "full", "none"})},
        {"TYPE_OPTIMIZATION_CANDIDATE", words({"neighbors", "all"})},
        {"TYPE_RADIO_DFS", words({"auto", "forced"})},
        {"TYPE_RELAY_ACTION", words({"replace", "keep", "drop"})},
        {"TYPE_WLC_CIRCUIT_ID", words({"default", "custom"})},
        {"TYPE_WLC_REMOTE_ID", words({"default", "custom"})},
        {"TYPE_WLC_AP_SYSLOG_MODE", words({"File", "Server", "ServerAndFile"})},
        {"TYPE_WLC_AP_TRACE_LOGLEVEL", words({"error", "warning", "notice", "info", "debug"})},
        {"TYPE_WLC_POLICY_AP_MODE", words({"police", "shape"})},
        {"TYPE_RADIUS_TLS_MODE", words({"true", "false"})},
        {"TYPE_VRRP_VERSION", words({"2", "3"})},
        {"RADIUS_SERVER_TYPE", words({"auth", "acct", "all"})},
        {"RADIUS_SERVER_MODE", words({"local", "proxy"})},
        // Secrets: plain ones travel in hexadecimal, encrypted ones as they are.
        {"TYPE_KEY_WPA", or_empty(of(kind::wpa_key))},
        {"TYPE_KEY_WPA_SECRET", secret()},
        {"TYPE_WLC_COMMON_PASSWORD", text(0, 64, charset::printable)},
        {"TYPE_WLC_COMMON_PASSWORD_SECRET", secret()},
        {"TYPE_RADIUS_COMMON_PASSWORD", text(0, 64, charset::printable)},
        {"TYPE_RADIUS_COMMON_PASSWORD_SECRET", secret()},
        {"TYPE_WIDS_SHARED_KEY", or_empty(text(8, 63, charset::printable))},
        {"TYPE_WIDS_SHARED_KEY_SECRET", secret()},
        {"TYPE_PASS_1_8", text(1, 8, charset::printable)},
        {"TYPE_VRRP_PASS_SECRET", secret()},
    };
    // Types whose names carry their bounds.
    struct bounded {
        const char* name;
        long long lo, hi;
    };
    // Plain inclusive integer ranges only. A type that needs words, an empty value or another kind
    // belongs in the map above.
    const bounded ranges[] = {
        {"TYPE_INT_0_99", 0, 99},
        {"TYPE_INT_0_255", 0, 255},
        {"TYPE_INT_0_604800", 0, 604800},
        {"TYPE_INT_1_10", 1, 10},
        {"TYPE_INT_1_60", 1, 60},
        {"TYPE_INT_1_255", 1, 255},
        {"TYPE_INT_1_300", 1, 300},
        {"TYPE_INT_1_65535", 1, 65535},
        {"TYPE_UINT_0_5", 0, 5},
        {"TYPE_UINT_0_64", 0, 64},
        {"TYPE_UINT_0_100", 0, 100},
        {"TYPE_UINT_0_20000", 0, 20000},
        {"TYPE_UINT_0_86400", 0, 86400},
        {"TYPE_UINT_1_1000", 1, 1000},
        {"TYPE_UINT_1_30000", 1, 30000},
        {"TYPE_UINT_1_86400", 1, 86400},
        {"TYPE_VLAN_ID_0_4094", 0, 4094},
        {"TYPE_VLAN_ID_1_4094", 1, 4094},
        {"TYPE_VLAN_ID_1_4094_RANGE", 1, 4094},
        {"TYPE_MTU_552_1500", 552, 1500},
        {"TYPE_SOFTGRE_INT_100_1", -100, -1},
        {"TYPE_SKYLOOM_SECONDS_0_300", 0, 300},
        {"TYPE_SKYLOOM_SECONDS_1_300", 1, 300},
        {"TYPE_SKYLOOM_SECONDS_5_3600", 5, 3600},
        {"TYPE_SKYLOOM_SECONDS_10_3600", 10, 3600},
    };
    // emplace() does not overwrite: if a name were already in the map, its rule there would stay
    // and this range would be dropped without notice.
    for (auto const& b : ranges) c.emplace(b.name, integer(b.lo, b.hi));
    // Has to follow the last insertion, since it is the only place that sets desc. An entry added
    // later would have an empty description.
    for (auto& e : c) e.second.desc = describe(e.second);
    return c;
}

// Built on the first call, and only once even when threads race for it. It is constant afterwards,
// so pointers to its rules and descriptions stay valid and lookups need no lock.
std::map<std::string, rule> const& catalogue() {
    static const std::map<std::string, rule> c = build_catalogue();
    return c;
}

rule const* find(const char* type) {
    // Checked before the lookup, which turns the pointer into a std::string and may not do so with
    // null.
    if (type == nullptr) return nullptr;
    auto it = catalogue().find(type);
    return it == catalogue().end() ? nullptr : &it->second;
}

}  // namespace

// Returns 0 for an unknown type and a null value as well as for a bad one. ltv_type_known() tells
// an unknown type from a refused value.
int ltv_value_valid(const char* type, const char* value) {
    rule const* r = find(type);
    if (r == nullptr || value == nullptr) return 0;
    return valid(*r, value) ? 1 : 0;
}

// The text belongs to the catalogue and lasts as long as it does; callers must not free it. An
// unknown or null type gives null, so test the result before printing it.
const char* lvt_type_get_range(const char* type) {
    rule const* r = find(type);
    return r == nullptr ? nullptr : r->desc.c_str();
}

// Exact, case-sensitive match on the whole type name; null counts as unknown.
int ltv_type_known(const char* type) { return find(type) != nullptr ? 1 : 0; }
