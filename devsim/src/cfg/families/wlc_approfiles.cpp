// The AP profiles of the configuration manager: list "wlc|approfiles", the
// settings an access point takes from the profile of its location. This
// form holds the profile's own attributes (common settings and syslog); the
// nested objects of a profile (trace, services, captive-portal,
// wlc-connections) are not simulated yet and read back as zeroes.
//
// Profile record, 11464 bytes (text fields NUL-terminated within their
// width, numbers little-endian, unaligned where they fall):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   char[256]  description (decoded text)
//   574   char[517]  password, encrypted form
//   1094  u8         neighbour scanning (1 true)
//   1095  u8         syslog off (1 true)
//   1096  u32        syslog mode, by its position in the word list below
//   1100  u16        syslog size
//   1102  u16        syslog port
//   1104  char[236]  syslog server
#include <cstdint>
#include <string>
#include <vector>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 11464;
constexpr size_t kNameLength = 235;

std::vector<std::string> const kSyslogModes = {"File", "Server", "ServerAndFile"};

uint32_t position(std::vector<std::string> const& words, std::string const& word) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return static_cast<uint32_t>(i);
    return 0;
}

void register_approfiles() {
    node_desc d = list_desc(100, kNameLength);
    d.attrs = {
        hex_attr("description", 255),
        secret_attr("password", 64),
        bool_attr("neighbour-scan", false),
        bool_attr("syslog-disable", false),
        word_attr("syslog-mode", kSyslogModes, kSyslogModes.front()),
        int_attr("syslog-size", 1, 1000, 100),
        int_attr("syslog-port", 1, 65535, 514),
        text_attr("syslog-server", kNameLength),
    };
    d.record_size = kRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_text(r + 249, 256, e.value("description"));
        put_text(r + 574, 517, e.value("password"));
        r[1094] = e.flag("neighbour-scan") ? 1 : 0;
        r[1095] = e.flag("syslog-disable") ? 1 : 0;
        put_number(r + 1096, position(kSyslogModes, e.value("syslog-mode")));
        put_number(r + 1100, static_cast<uint16_t>(e.integer("syslog-size")));
        put_number(r + 1102, static_cast<uint16_t>(e.integer("syslog-port")));
        put_text(r + 1104, 236, e.value("syslog-server"));
    };
    register_family("wlc|approfiles", std::move(d));
}

devsim::module const approfiles_module("AP profiles", register_approfiles);

}  // namespace

}  // namespace devsim::cfg
