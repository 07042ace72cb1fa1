// The AP profiles of the configuration manager: list "wlc|approfiles", at
// most 100, the settings an access point takes from the profile of its
// location. A profile holds its own attributes (common settings, syslog,
// autolog) and four objects: "trace" (the daemons' traces), "services",
// "captive-portal" and "wlc-connections" (keepalive and time sync; the list
// of controller addresses goes below it). Every default is a value the
// profile's change accepts back as read: no community is built in.
//
// Profile record, 11464 bytes (text fields NUL-terminated within their
// width, numbers little-endian, unaligned where they fall; an address is the
// 36-byte address record, a MAC its 6 bytes, a secret its encrypted form):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   char[256]  description (decoded text)
//   574   char[517]  password
//   1094  u8         neighbour-scan
//   1095  u8         syslog-disable
//   1096  u32        syslog-mode, by its position in the word list below
//   1100  u16        syslog-size
//   1102  u16        syslog-port
//   1104  char[236]  syslog-server
//   1340  u8         autolog-enable
//   1341  u32        autolog-period
//   1345  u16        autolog-logfile-limit
//   1347  address    autolog-server
//   1383  u8         autolog-retry
//   trace blocks at the offsets of kDaemons: u8 enable, char[236] logfile,
//   u16 logfile-limit, and for a daemon with a level u32 loglevel (by its
//   position in the level list below)
//   5256  u8[6]      trace bandsteer-sta-mac
//   5506  u8         trace captive-portal-redirector-debug
//   6232  u8 x3      trace acsd-debug-chanim, -dfsr, -5g
//   6248  u8         services telnet-enable      6249  u32  telnet-port
//   6253  u8         services ssh-enable         6254  u32  ssh-port
//   6258  u8         services web-configurator-enable
//   6259  u32        web-configurator-http-port  6263  u32  web-configurator-https-port
//   6267  u8         services snmp-enable
//   6268, 6304, 6340 address  snmp-traps1, snmp-traps2c, snmp-informs
//   6376, 6612 char[236]      snmp-rocommunity, snmp-rwcommunity
//   7131  u8         services das-server-enable  7132  u32  das-server-port
//   7140  char[517]  services das-server-key
//   7673  char[254]  captive-portal ap-ip-alias
//   7927  u8         captive-portal captive-adaptive
//   7928, 8184, 8440, 8696 char[256]  web-redirector-original-url, -error-url,
//                    -username, -password (decoded text)
//   8952  char[32]   captive-portal crypto-cert
//   8988  char[517]  captive-portal crypto-private-key-password
//   9508  u8         captive-portal proxy-https
//   11415 u16        wlc-connections keepalive
//   11418 u8         wlc-connections require-time-sync
#include <cstdint>
#include <string>
#include <vector>

#include "cfg/address_fields.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 11464;
constexpr size_t kNameLength = 235;

std::vector<std::string> const kSyslogModes = {"File", "Server", "ServerAndFile"};
std::vector<std::string> const kLogLevels = {"error", "warning", "notice", "info", "debug"};

// The daemons whose traces a profile sets, with their blocks in the record.
struct daemon_trace {
    char const* name;  // the attributes' prefix
    size_t offset;
    bool level;
};
daemon_trace const kDaemons[] = {
    {"networkd", 1400, true},
    {"monitord", 1643, true},
    {"skyloom", 1886, true},
    {"hostapd", 2129, true},
    {"neighbour-scan", 2858, true},
    {"configd", 3101, false},
    {"dmesg", 3340, false},
    {"ftd", 3579, false},
    {"snmp", 3818, false},
    {"netconf", 4296, false},
    {"wlc-activator", 4535, false},
    {"wlc-activator-server", 4774, false},
    {"bandsteer", 5013, true},
    {"captive-portal", 5263, true},
    {"captive-portal-apbd", 5507, true},
    {"captive-portal-tinyproxy", 5750, false},
    {"acsd", 5989, true},
};

uint32_t position(std::vector<std::string> const& words, std::string const& word) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return static_cast<uint32_t>(i);
    return 0;
}

attr_desc port_attr(std::string name, long long default_port) {
    return int_attr(std::move(name), 1, 65535, default_port);
}

node_desc trace_desc() {
    node_desc d = object_desc();
    for (auto const& t : kDaemons) {
        std::string const p = t.name;
        d.attrs.push_back(bool_attr(p + "-enable", false));
        d.attrs.push_back(text_attr(p + "-logfile", kNameLength));
        d.attrs.push_back(int_attr(p + "-logfile-limit", 1, 30000, 100));
        if (t.level) d.attrs.push_back(word_attr(p + "-loglevel", kLogLevels, kLogLevels.front()));
    }
    d.attrs.push_back(mac_attr("bandsteer-sta-mac"));
    for (char const* flag :
         {"captive-portal-redirector-debug", "acsd-debug-chanim", "acsd-debug-dfsr", "acsd-debug-5g"})
        d.attrs.push_back(bool_attr(flag, false));
    return d;
}

node_desc services_desc() {
    node_desc d = object_desc();
    d.attrs = {
        bool_attr("telnet-enable", false),
        port_attr("telnet-port", 23),
        bool_attr("ssh-enable", true),
        port_attr("ssh-port", 22),
        bool_attr("web-configurator-enable", true),
        port_attr("web-configurator-http-port", 80),
        port_attr("web-configurator-https-port", 443),
        bool_attr("snmp-enable", false),
        address_attr("snmp-traps1"),
        address_attr("snmp-traps2c"),
        address_attr("snmp-informs"),
        text_attr("snmp-rocommunity", 32),
        text_attr("snmp-rwcommunity", 32),
        bool_attr("das-server-enable", false),
        port_attr("das-server-port", 3799),
        secret_attr("das-server-key", 128),
    };
    return d;
}

node_desc captive_portal_desc() {
    node_desc d = object_desc();
    d.attrs = {
        secret_attr("crypto-private-key-password", 128),
        text_attr("ap-ip-alias", 253),
        text_attr("crypto-cert", 31),
        bool_attr("proxy-https", false),
        bool_attr("captive-adaptive", false),
        hex_attr("web-redirector-original-url", 255),
        hex_attr("web-redirector-error-url", 255),
        hex_attr("web-redirector-username", 255),
        hex_attr("web-redirector-password", 255),
    };
    return d;
}

node_desc wlc_connections_desc() {
    node_desc d = object_desc();
    d.attrs = {int_attr("keepalive", 1, 3600, 30), bool_attr("require-time-sync", false)};
    return d;
}

void put_flag(unsigned char* at, element_view const& e, std::string const& attr) { *at = e.flag(attr) ? 1 : 0; }

void encode_traces(element_view const& t, unsigned char* r) {
    for (auto const& d : kDaemons) {
        std::string const p = d.name;
        unsigned char* at = r + d.offset;
        put_flag(at, t, p + "-enable");
        put_text(at + 1, 236, t.value(p + "-logfile"));
        put_number(at + 237, static_cast<uint16_t>(t.integer(p + "-logfile-limit")));
        if (d.level) put_number(at + 239, position(kLogLevels, t.value(p + "-loglevel")));
    }
    put_mac(r + 5256, t.value("bandsteer-sta-mac"));
    put_flag(r + 5506, t, "captive-portal-redirector-debug");
    put_flag(r + 6232, t, "acsd-debug-chanim");
    put_flag(r + 6233, t, "acsd-debug-dfsr");
    put_flag(r + 6234, t, "acsd-debug-5g");
}

void encode_services(element_view const& s, unsigned char* r) {
    put_flag(r + 6248, s, "telnet-enable");
    put_number(r + 6249, static_cast<uint32_t>(s.integer("telnet-port")));
    put_flag(r + 6253, s, "ssh-enable");
    put_number(r + 6254, static_cast<uint32_t>(s.integer("ssh-port")));
    put_flag(r + 6258, s, "web-configurator-enable");
    put_number(r + 6259, static_cast<uint32_t>(s.integer("web-configurator-http-port")));
    put_number(r + 6263, static_cast<uint32_t>(s.integer("web-configurator-https-port")));
    put_flag(r + 6267, s, "snmp-enable");
    put_address(r + 6268, s.value("snmp-traps1"));
    put_address(r + 6304, s.value("snmp-traps2c"));
    put_address(r + 6340, s.value("snmp-informs"));
    put_text(r + 6376, 236, s.value("snmp-rocommunity"));
    put_text(r + 6612, 236, s.value("snmp-rwcommunity"));
    put_flag(r + 7131, s, "das-server-enable");
    put_number(r + 7132, static_cast<uint32_t>(s.integer("das-server-port")));
    put_text(r + 7140, 517, s.value("das-server-key"));
}

void encode_captive_portal(element_view const& c, unsigned char* r) {
    put_text(r + 7673, 254, c.value("ap-ip-alias"));
    put_flag(r + 7927, c, "captive-adaptive");
    put_text(r + 7928, 256, c.value("web-redirector-original-url"));
    put_text(r + 8184, 256, c.value("web-redirector-error-url"));
    put_text(r + 8440, 256, c.value("web-redirector-username"));
    put_text(r + 8696, 256, c.value("web-redirector-password"));
    put_text(r + 8952, 32, c.value("crypto-cert"));
    put_text(r + 8988, 517, c.value("crypto-private-key-password"));
    put_flag(r + 9508, c, "proxy-https");
}

void encode(element_view const& e, unsigned char* r) {
    put_text(r + 13, 236, e.id);
    put_text(r + 249, 256, e.value("description"));
    put_text(r + 574, 517, e.value("password"));
    put_flag(r + 1094, e, "neighbour-scan");
    put_flag(r + 1095, e, "syslog-disable");
    put_number(r + 1096, position(kSyslogModes, e.value("syslog-mode")));
    put_number(r + 1100, static_cast<uint16_t>(e.integer("syslog-size")));
    put_number(r + 1102, static_cast<uint16_t>(e.integer("syslog-port")));
    put_text(r + 1104, 236, e.value("syslog-server"));
    put_flag(r + 1340, e, "autolog-enable");
    put_number(r + 1341, static_cast<uint32_t>(e.integer("autolog-period")));
    put_number(r + 1345, static_cast<uint16_t>(e.integer("autolog-logfile-limit")));
    put_address(r + 1347, e.value("autolog-server"));
    r[1383] = static_cast<unsigned char>(e.integer("autolog-retry"));
    encode_traces(e.child("trace"), r);
    encode_services(e.child("services"), r);
    encode_captive_portal(e.child("captive-portal"), r);
    element_view const w = e.child("wlc-connections");
    put_number(r + 11415, static_cast<uint16_t>(w.integer("keepalive")));
    put_flag(r + 11418, w, "require-time-sync");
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
        bool_attr("autolog-enable", false),
        int_attr("autolog-period", 0, 86400, 3600),
        int_attr("autolog-logfile-limit", 0, 20000, 1000),
        address_attr("autolog-server"),
        int_attr("autolog-retry", 0, 5, 3),
    };
    d.children["trace"] = trace_desc();
    d.children["services"] = services_desc();
    d.children["captive-portal"] = captive_portal_desc();
    d.children["wlc-connections"] = wlc_connections_desc();
    d.record_size = kRecordSize;
    d.encode = encode;
    register_family("wlc|approfiles", std::move(d));
}

devsim::module const approfiles_module("AP profiles", register_approfiles);

}  // namespace

}  // namespace devsim::cfg
