/*
 * Converts IP addresses, prefixes, address ranges, address-port pairs, port ranges and MAC
 * addresses between text and fixed records. The parsers return 0 or -1 and clear the caller's
 * record before reading the text, so a rejected text leaves a blank record, not stale or
 * half-filled data. IP text goes through parse_ip and comes back through address_text, so the
 * composite formats share one idea of a valid address. The stringize functions check the record
 * again before writing, since a caller may have filled it by hand, and hand the finished text to
 * put_text or report through fail.
 */
#include "network_ip.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "text_out.h"

namespace {

using platform_text::fail;
using platform_text::put_text;

// A decimal number of digits only (no sign, no blanks), at most max.
bool parse_decimal(std::string const& text, unsigned long max, unsigned long* out) {
    // Ten characters are enough for any 32-bit value and keep the sum small where unsigned long
    // has 64 bits. Leading zeros count towards the limit but are accepted, so "0080" gives 80.
    if (text.empty() || text.size() > 10) return false;
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > max) return false;
    *out = value;
    return true;
}

// A host name: labels of letters, digits and "-" (not at either end), 1 to 63
// characters each, 253 in all; the last label is not all digits, so that a
// malformed dotted quad is never taken for a name.
bool is_host_name(std::string const& text) {
    if (text.empty() || text.size() > 253) return false;
    size_t start = 0;
    std::string last;
    while (true) {
        size_t dot = text.find('.', start);
        std::string label = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // An empty label covers a leading dot, a trailing dot and two dots in a row, so "host." is
        // refused.
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            // The cast matters: passing a negative char to isalnum is undefined behaviour.
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        }
        last = label;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    for (char c : last) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

// IPv4 or IPv6 only (no host names).
bool parse_ip(std::string const& text, network_ip_address_s* address) {
    // Clearing first matters for IPv4, where inet_pton fills only four bytes and the rest of the
    // array has to stay zero.
    network_ip_address_init(address);
    if (inet_pton(AF_INET, text.c_str(), address->bytes) == 1) {
        address->version = NETWORK_IP_VERSION_4;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), address->bytes) == 1) {
        address->version = NETWORK_IP_VERSION_6;
        return true;
    }
    network_ip_address_init(address);
    return false;
}

// Succeeds only for versions 4 and 6, so a record marked as a host name has no text form. On
// failure, out is left untouched.
bool address_text(network_ip_address_s const* address, std::string* out) {
    if (address == nullptr || !network_ip_address_is_valid(address)) return false;
    char text[INET6_ADDRSTRLEN] = {};
    int family = address->version == NETWORK_IP_VERSION_4 ? AF_INET : AF_INET6;
    if (inet_ntop(family, address->bytes, text, sizeof text) == nullptr) return false;
    *out = text;
    return true;
}

// Any version other than 4 counts as 128 bits, so callers must have established a valid address
// first.
int address_bits(network_ip_address_s const* address) { return address->version == NETWORK_IP_VERSION_4 ? 32 : 128; }

int address_compare(network_ip_address_s const& a, network_ip_address_s const& b) {
    size_t n = a.version == NETWORK_IP_VERSION_4 ? 4 : 16;
    return std::memcmp(a.bytes, b.bytes, n);
}

// A contiguous dotted IPv4 mask as a prefix length; -1 when not a mask.
int mask_length(std::string const& text) {
    in_addr mask{};
    if (inet_pton(AF_INET, text.c_str(), &mask) != 1) return -1;
    // Host order puts the first octet in the top bits, which lets the loop count leading ones from
    // the left.
    uint32_t m = ntohl(mask.s_addr);
    int length = 0;
    while (length < 32 && (m & (0x80000000u >> length)) != 0) ++length;
    uint32_t expected = length == 0 ? 0 : 0xFFFFFFFFu << (32 - length);
    return m == expected ? length : -1;
}

bool parse_port(std::string const& text, network_ip_port_e* port) {
    unsigned long value = 0;
    // Port 0 is refused here, so parsed ports lie between 1 and 65535.
    if (!parse_decimal(text, 65535, &value) || value == 0) return false;
    *port = static_cast<network_ip_port_e>(value);
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool network_ip_version_is_valid(uint32_t version) {
    return version == NETWORK_IP_VERSION_4 || version == NETWORK_IP_VERSION_6;
}

bool network_ip_address_is_valid(network_ip_address_s const* address) {
    return address != nullptr && network_ip_version_is_valid(address->version);
}

void network_ip_address_init(network_ip_address_s* address) {
    if (address != nullptr) std::memset(address, 0, sizeof *address);
}

// Numeric forms are tried before host names. For a host name only the version is recorded; the
// name itself is not stored and the bytes stay zero, so the caller must keep the text.
int network_ip_parse_address(char const* text, network_ip_address_s* address) {
    if (text == nullptr || address == nullptr) return -1;
    if (parse_ip(text, address)) return 0;
    if (is_host_name(text)) {
        network_ip_address_init(address);
        address->version = NETWORK_IP_VERSION_HOSTNAME;
        return 0;
    }
    return -1;
}

int network_ip_stringize_address(network_ip_address_s const* address, char* buf, size_t len) {
    std::string text;
    if (!address_text(address, &text)) return fail(buf, len);
    return put_text(text, buf, len);
}

void network_ip_prefix_init(network_ip_prefix_s* prefix) {
    if (prefix == nullptr) return;
    std::memset(prefix, 0, sizeof *prefix);
    // Zero is a real prefix length (/0), so -1 marks the unset state; both the subnet check and
    // the stringizer refuse it.
    prefix->length = -1;
}

int network_ip_parse_prefix(char const* text, network_ip_prefix_s* prefix) {
    if (text == nullptr || prefix == nullptr) return -1;
    network_ip_prefix_init(prefix);
    std::string s(text);
    size_t slash = s.find('/');
    if (slash == std::string::npos) return -1;
    network_ip_address_s address{};
    if (!parse_ip(s.substr(0, slash), &address)) return -1;
    std::string length_text = s.substr(slash + 1);
    unsigned long length = 0;
    if (!parse_decimal(length_text, static_cast<unsigned long>(address_bits(&address)), &length)) {
        int mask = address.version == NETWORK_IP_VERSION_4 ? mask_length(length_text) : -1;
        if (mask < 0) return -1;
        length = static_cast<unsigned long>(mask);
    }
    prefix->address = address;
    prefix->length = static_cast<int32_t>(length);
    return 0;
}

bool network_ip_prefix_is_subnet(network_ip_prefix_s const* prefix) {
    if (prefix == nullptr || !network_ip_address_is_valid(&prefix->address)) return false;
    int bits = address_bits(&prefix->address);
    if (prefix->length < 0 || prefix->length > bits) return false;
    for (int bit = prefix->length; bit < bits; ++bit) {
        if ((prefix->address.bytes[bit / 8] & (0x80 >> (bit % 8))) != 0) return false;
    }
    return true;
}

int network_ip_stringize_prefix_route(network_ip_prefix_s const* prefix, char* buf, size_t len) {
    std::string text;
    if (prefix == nullptr || !address_text(&prefix->address, &text)) return fail(buf, len);
    if (prefix->length < 0 || prefix->length > address_bits(&prefix->address)) return fail(buf, len);
    return put_text(text + "/" + std::to_string(prefix->length), buf, len);
}

void network_ip_address_range_init(network_ip_address_range_s* range) {
    if (range != nullptr) std::memset(range, 0, sizeof *range);
}

int network_ip_address_range_parse(char const* text, network_ip_address_range_s* range) {
    if (text == nullptr || range == nullptr) return -1;
    network_ip_address_range_init(range);
    std::string s(text);
    size_t dash = s.find('-');
    // Exactly one dash is required; neither address form contains one, so the split is
    // unambiguous.
    if (dash == std::string::npos || s.find('-', dash + 1) != std::string::npos) return -1;
    network_ip_address_range_s parsed{};
    if (!parse_ip(s.substr(0, dash), &parsed.first) || !parse_ip(s.substr(dash + 1), &parsed.last)) return -1;
    if (parsed.first.version != parsed.last.version) return -1;
    // Versions are already known to match, as address_compare needs. Equal ends are allowed and
    // make a range of one address.
    if (address_compare(parsed.first, parsed.last) > 0) return -1;
    *range = parsed;
    return 0;
}

int network_ip_address_range_stringize(network_ip_address_range_s const* range, char* buf, size_t len) {
    std::string first, last;
    if (range == nullptr || !address_text(&range->first, &first) || !address_text(&range->last, &last)) {
        return fail(buf, len);
    }
    return put_text(first + "-" + last, buf, len);
}

void network_ip_address_port_init(network_ip_address_port_s* record) {
    if (record != nullptr) std::memset(record, 0, sizeof *record);
}

int network_ip_parse_address_port(char const* text, network_ip_address_port_s* record) {
    if (text == nullptr || record == nullptr) return -1;
    network_ip_address_port_init(record);
    std::string s(text);
    std::string address_part, port_part;
    if (!s.empty() && s.front() == '[') {
        // For "[::1]:80" the match is at index 4, giving "::1" and "80".
        size_t close = s.find("]:");
        if (close == std::string::npos) return -1;
        address_part = s.substr(1, close - 1);
        port_part = s.substr(close + 2);
    } else {
        size_t colon = s.find(':');
        // A second colon means an unbracketed IPv6 address, where the port could not be told from
        // the last group.
        if (colon == std::string::npos || s.find(':', colon + 1) != std::string::npos) return -1;
        address_part = s.substr(0, colon);
        port_part = s.substr(colon + 1);
    }
    network_ip_address_port_s parsed{};
    network_ip_port_e port = 0;  // the record is packed: no pointer to its port
    if (!parse_ip(address_part, &parsed.address) || !parse_port(port_part, &port)) return -1;
    parsed.port = port;
    // IPv6 needs its brackets, IPv4 must not have them.
    bool bracketed = s.front() == '[';
    if (bracketed != (parsed.address.version == NETWORK_IP_VERSION_6)) return -1;
    *record = parsed;
    return 0;
}

int network_ip_stringize_address_port(char* buf, size_t len, network_ip_address_port_s const* record) {
    std::string address;
    if (record == nullptr || !address_text(&record->address, &address)) return fail(buf, len);
    if (record->port == 0 || record->port > 65535) return fail(buf, len);
    std::string port = std::to_string(record->port);
    if (record->address.version == NETWORK_IP_VERSION_6) return put_text("[" + address + "]:" + port, buf, len);
    return put_text(address + ":" + port, buf, len);
}

// Accepts a single port or "first-last"; "80" is stored as 80 to 80, and a descending pair is
// refused.
int network_ip_port_range_parse(char const* text, network_ip_port_range_s* range) {
    if (text == nullptr || range == nullptr) return -1;
    std::memset(range, 0, sizeof *range);
    std::string s(text);
    size_t dash = s.find('-');
    network_ip_port_e first = 0, last = 0;
    if (dash == std::string::npos) {
        if (!parse_port(s, &first)) return -1;
        last = first;
    } else if (!parse_port(s.substr(0, dash), &first) || !parse_port(s.substr(dash + 1), &last) || first > last) {
        return -1;
    }
    range->first = first;
    range->last = last;
    return 0;
}

int network_ip_port_range_stringize(network_ip_port_range_s const* range, char* buf, size_t len) {
    // A zero last port needs no test of its own, since first is at least 1 and must not exceed it.
    if (range == nullptr || range->first == 0 || range->first > 65535 || range->last > 65535 ||
        range->first > range->last) {
        return fail(buf, len);
    }
    // Equal ends are written as one number, which the parser reads back to the same range.
    if (range->first == range->last) return put_text(std::to_string(range->first), buf, len);
    return put_text(std::to_string(range->first) + "-" + std::to_string(range->last), buf, len);
}

bool network_mac_address_is_null(network_mac_address_s const* mac) {
    if (mac == nullptr) return true;
    for (uint8_t b : mac->bytes) {
        if (b != 0) return false;
    }
    return true;
}

// The lowest bit of the first byte marks a group address, so 01:00:00:00:00:00 is refused. The
// all-zero address passes, so callers that care must also ask network_mac_address_is_null.
bool network_mac_address_is_valid(network_mac_address_s const* mac) {
    return mac != nullptr && (mac->bytes[0] & 0x01) == 0;
}

int network_mac_address_parse(char const* text, network_mac_address_s* mac) {
    if (text == nullptr || mac == nullptr) return -1;
    std::memset(mac, 0, sizeof *mac);
    // Six digit pairs and five separators make 17 characters; this check also makes the fixed
    // indexes below stay inside the text.
    if (std::strlen(text) != 17) return -1;
    // The first separator sets the rule for the rest, so mixing ":" and "-" is refused.
    char separator = text[2];
    if (separator != ':' && separator != '-') return -1;
    network_mac_address_s parsed{};
    for (int i = 0; i < 6; ++i) {
        char const* p = text + i * 3;
        int hi = hex_digit(p[0]);
        int lo = hex_digit(p[1]);
        if (hi < 0 || lo < 0) return -1;
        // The last pair is followed by the terminator, not a separator, so it is exempt.
        if (i < 5 && p[2] != separator) return -1;
        parsed.bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    *mac = parsed;
    return 0;
}

// Output is lowercase with colons, whatever case or separator was parsed.
int network_mac_address_stringize(network_mac_address_s const* mac, char* buf, size_t len) {
    if (mac == nullptr) return fail(buf, len);
    char text[NETWORK_MAC_ADDRESS_STR_LEN];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac->bytes[0], mac->bytes[1], mac->bytes[2],
                  mac->bytes[3], mac->bytes[4], mac->bytes[5]);
    return put_text(text, buf, len);
}
