// The RADIUS-client profiles of the configuration manager: list
// "wlc|radius-profiles", each profile with its authentication and accounting
// servers and options.
//
// Profile record, 2537 bytes (text fields NUL-terminated within their width,
// numbers little-endian, unaligned where they fall):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   char[256]  description (decoded text)
//   505   char[236]  authentication server address
//   741   u32        authentication port
//   749   char[517]  authentication password, encrypted form
//   1269  u8         send the accounting id with authentication (1 true)
//   1278  u32        session password: 0 none, 1 session-password-mac
//   1282  u32        MAC format, by its position in the word list below
//   1286  u8         TLS (1 true)
//   1287  u8         accounting on (1 true)
//   1288  char[236]  accounting server address
//   1524  u32        accounting port
//   1532  char[517]  accounting password, encrypted form
//   2052  u8         periodic accounting (1 true)
//   2053  u32        periodic interval, seconds
//   2065  char[236]  domain
//   2301  char[236]  NAS identifier (decoded text)
#include <cstdint>
#include <string>
#include <vector>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 2537;
constexpr size_t kNameLength = 235;

std::vector<std::string> const kMacFormats = {
    "uppercase-separator-dash", "uppercase-separator-colon", "uppercase-separator-no",
    "lowercase-separator-dash", "lowercase-separator-colon", "lowercase-separator-no",
};

size_t position(std::vector<std::string> const& words, std::string const& word) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return i;
    return 0;
}

void register_radius_profiles() {
    node_desc d = list_desc(400, kNameLength);
    // The server addresses and the domain hold a value from the start, so
    // that a new profile read back passes its own change request.
    d.attrs = {
        hex_attr("description", 255),
        text_attr("auth-address", kNameLength, "0.0.0.0"),
        int_attr("auth-port", 1, 65535, 1812),
        secret_attr("auth-password", 64),
        bool_attr("auth-acct-id-send", false),
        word_attr("session-password", {"none", "session-password-mac"}, "none"),
        word_attr("session-password-mac-format", kMacFormats, kMacFormats.front()),
        bool_attr("tls-enable", false),
        bool_attr("acct-enable", false),
        text_attr("acct-address", kNameLength, "0.0.0.0"),
        int_attr("acct-port", 1, 65535, 1813),
        secret_attr("acct-password", 64),
        bool_attr("acct-periodic", false),
        int_attr("acct-interval", 1, 86400, 600),
        text_attr("domain", kNameLength, "local"),
        hex_attr("nas-id", kNameLength),
    };
    d.record_size = kRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_text(r + 249, 256, e.value("description"));
        put_text(r + 505, 236, e.value("auth-address"));
        put_number(r + 741, static_cast<uint32_t>(e.integer("auth-port")));
        put_text(r + 749, 517, e.value("auth-password"));
        r[1269] = e.flag("auth-acct-id-send") ? 1 : 0;
        put_number(r + 1278, uint32_t{e.value("session-password") == "session-password-mac" ? 1u : 0u});
        put_number(r + 1282, static_cast<uint32_t>(position(kMacFormats, e.value("session-password-mac-format"))));
        r[1286] = e.flag("tls-enable") ? 1 : 0;
        r[1287] = e.flag("acct-enable") ? 1 : 0;
        put_text(r + 1288, 236, e.value("acct-address"));
        put_number(r + 1524, static_cast<uint32_t>(e.integer("acct-port")));
        put_text(r + 1532, 517, e.value("acct-password"));
        r[2052] = e.flag("acct-periodic") ? 1 : 0;
        put_number(r + 2053, static_cast<uint32_t>(e.integer("acct-interval")));
        put_text(r + 2065, 236, e.value("domain"));
        put_text(r + 2301, 236, e.value("nas-id"));
    };
    register_family("wlc|radius-profiles", std::move(d));
}

devsim::module const radius_profiles_module("RADIUS-client profiles", register_radius_profiles);

}  // namespace

}  // namespace devsim::cfg
