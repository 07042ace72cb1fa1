// The members of the operational-information model, as the scenario gives
// them ({"oi": {...}}). Every list element may carry "valid": false (its
// record is sent with the valid flag clear). Enumerated fields are the board
// type library's texts (wlcbt_vocabulary.h); the service writes their values.
//
//   counters        {"aps": {"ap_count", "registering", ...}, "clients": {"total",
//                   "2g", "5g", "6g"}, "SSIDs": {...}}: stated counters; every
//                   other counter is counted from the lists below
//   warnings        [{"number", "message"}]
//   aps             [{"mac", "ip", "board-type", "state", "binding", "bound-to",
//                   "netconf-state", "sw-version", "serial-number", "hw-revision",
//                   "power-supply", "state-description", "first-activity",
//                   "connected-at", "last-activity", "config-description",
//                   "location", "hostname", "uptime", "active-uptime",
//                   "last-reboot-reason", "client-count" and "client-count-2g",
//                   "-5g", "-6g" (else counted from the clients),
//                   "radios": [{"radio", "band", "mac", "enabled", "channel",
//                   "bandwidth", "tx-power", "frequency", "noise-level" and the
//                   utilisation and interference figures}], "interfaces":
//                   [{"name", "mac", "operstate", "speed", "duplex", rates and
//                   counters}], "vaps": [...], "neighbours": [...]}]
//   clients         [{"mac", "ap-mac" (one of the aps), "ip", "hostname",
//                   "username", "ssid", "band", "rssi", "location" and
//                   "ap-hostname" (else the AP's), "uptime", "wireless-mode",
//                   "eap-method", "wlan-auth-method", the other members named
//                   by the client sort keys, "authorized"}]
//   activator_aps   [{"mac", "ip", "state", "board-type", "sw-version",
//                   "hw-revision", "serial-number"}]
//   rrm             {"locations": [{"name", "ap-skyloom", "ap-count"}],
//                   "statistics", "roaming_vaps", "report", "sessions",
//                   "ap_views": [...]}
//   downloads, spectrum, mac_suggestions: [...]
// Fields that no read uses yet are not declared: they pass unchecked until
// the read that encodes them declares their types here.
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

using wlcbt_words::of;

// Describes a field whose text must come from a fixed vocabulary. Of the three helpers this is the
// one that fills in the words. The tables below hold such descriptors, and the check functions
// pass them to check_list or check_fields.
field_desc word(char const* name, wlcbt_vocabulary words) { return field_desc{name, field_type::word, words}; }
// Describes a field by its name and type alone; the vocabulary and the nested fields keep their
// defaults. An enumerated field declared this way loses the check against its words.
field_desc plain(char const* name, field_type type) { return field_desc{name, type}; }
// Describes a member that holds further elements with fields of their own. The descriptor keeps
// the address of the table, not a copy, so the argument must be an object that lives as long as
// the descriptor, such as the namespace-scope tables below. A braced list written in the call
// would compile but leave a dangling pointer.
field_desc nested(char const* name, field_type type, std::vector<field_desc> const& fields) {
    // The empty vocabulary is there only because the members are initialised by position and the
    // table's address comes fourth.
    return field_desc{name, type, {nullptr, 0}, &fields};
}

// One table serves all three groups, so the check accepts any of these names in any group: "2g"
// passes under "aps" just as under "clients". check_counters also uses the table as the full list
// of allowed names, so a new counter has to be added here before a scenario may state it.
std::vector<field_desc> const kCounterGroup = {
    plain("ap_count", field_type::u32),     plain("registering", field_type::u32),
    plain("upgrading_fw", field_type::u32), plain("ready", field_type::u32),
    plain("applying_cfg", field_type::u32), plain("sandboxed", field_type::u32),
    plain("active", field_type::u32),       plain("failed", field_type::u32),
    plain("cfg_failed", field_type::u32),   plain("updating_creds", field_type::u32),
    plain("rebooting", field_type::u32),    plain("reconnecting", field_type::u32),
    plain("total", field_type::u32),        plain("2g", field_type::u32),
    plain("5g", field_type::u32),           plain("6g", field_type::u32)};

// The names must match those encode_radio reads. Its number() quietly turns anything but an
// integer into the fallback, so a channel given as the text "36" would go out as 0 if it were not
// declared u32 here. "frequency" may be left out: for band value 1 and channel 36 the encoder
// computes 5000 + 5 * 36 = 5180. The record has two bytes for the noise level and one for each
// figure from "utilization" on, so values have to fit those, not merely an i32.
std::vector<field_desc> const kRadio = {word("radio", of(wlcbt_words::radio)),
                                        word("band", of(wlcbt_words::band)),
                                        plain("mac", field_type::mac),
                                        plain("enabled", field_type::boolean),
                                        plain("channel", field_type::u32),
                                        word("bandwidth", of(wlcbt_words::monitoring_bandwidth)),
                                        plain("tx-power", field_type::text),
                                        plain("frequency", field_type::u32),
                                        plain("noise-level", field_type::i32),
                                        plain("utilization", field_type::i32),
                                        plain("average-utilization", field_type::i32),
                                        plain("max-utilization", field_type::i32),
                                        plain("rx-utilization", field_type::i32),
                                        plain("tx-utilization", field_type::i32),
                                        plain("non-wifi-interference", field_type::i32),
                                        plain("ap-interference-ratio", field_type::i32),
                                        plain("co-channel-interference", field_type::i32),
                                        plain("packet-error-rate", field_type::i32)};
// The speed, rates and counters are u64 because encode_interface writes each into eight bytes.
// Their order here does not matter to the record; the encoder has its own array of names that
// fixes the offsets.
std::vector<field_desc> const kApInterface = {plain("name", field_type::text),
                                              plain("mac", field_type::mac),
                                              word("operstate", of(wlcbt_words::operstate)),
                                              plain("speed", field_type::u64),
                                              word("duplex", of(wlcbt_words::duplex_mode)),
                                              plain("actual-tx-rate", field_type::u64),
                                              plain("actual-rx-rate", field_type::u64),
                                              plain("tx-bytes", field_type::u64),
                                              plain("rx-bytes", field_type::u64),
                                              plain("tx-packets", field_type::u64),
                                              plain("rx-packets", field_type::u64),
                                              plain("tx-errors", field_type::u64),
                                              plain("rx-errors", field_type::u64),
                                              plain("tx-drops", field_type::u64),
                                              plain("rx-drops", field_type::u64)};
// Only "band" and "radio" are tied to a vocabulary; "auth-type" is plain text, so its spelling is
// not compared with any list.
std::vector<field_desc> const kVap = {plain("mac", field_type::mac),          plain("ssid", field_type::text),
                                      word("band", of(wlcbt_words::band)),    word("radio", of(wlcbt_words::radio)),
                                      plain("client-count", field_type::u32), plain("vlan-id", field_type::u32),
                                      plain("interface", field_type::text),   plain("auth-type", field_type::text)};
// "bandwidth" is checked as a word, but prepared_neighbours then replaces it with the number its
// text starts with: a text beginning with 80 becomes 80, one that begins with no digit becomes 0.
// "neighbour-type" may be left out and is then derived from "controlled-by-wlc". "last-seen-time"
// is in seconds, which encode_neighbour converts to local time.
std::vector<field_desc> const kNeighbour = {
    plain("vap-mac", field_type::mac),        plain("ssid", field_type::text),
    plain("channel", field_type::u32),        word("bandwidth", of(wlcbt_words::monitoring_bandwidth)),
    plain("rssi", field_type::i32),           plain("last-seen-time", field_type::u32),
    plain("encrypted", field_type::boolean),  plain("controlled-by-wlc", field_type::boolean),
    plain("neighbour-type", field_type::text)};

// The four client counts are independent of each other: prepared_aps fills in just those that are
// absent. An AP that states "client-count": 10 and has three valid clients in the first band
// reports 10 in total and 3 for that band. "configured-as" is not declared because prepared_aps
// overwrites it from "binding" and "bound-to". The nested elements do not need an "ap-mac" either;
// parts_of_aps adds it from the AP that holds them.
std::vector<field_desc> const kAp = {
    plain("mac", field_type::mac),
    plain("ip", field_type::text),
    word("board-type", of(wlcbt_words::board_type)),
    word("state", of(wlcbt_words::ap_state)),
    word("binding", of(wlcbt_words::cfd_binding_type)),
    plain("bound-to", field_type::text),
    word("netconf-state", of(wlcbt_words::netconf_connection_state)),
    plain("sw-version", field_type::text),
    plain("serial-number", field_type::text),
    plain("hw-revision", field_type::text),
    word("power-supply", of(wlcbt_words::power_supply)),
    plain("state-description", field_type::text),
    plain("first-activity", field_type::u32),
    plain("connected-at", field_type::u32),
    plain("last-activity", field_type::u32),
    plain("config-description", field_type::text),
    plain("location", field_type::text),
    plain("hostname", field_type::text),
    plain("uptime", field_type::u32),
    plain("active-uptime", field_type::u32),
    plain("last-reboot-reason", field_type::text),
    plain("updates", field_type::u32),
    plain("client-count", field_type::u32),
    plain("client-count-2g", field_type::u32),
    plain("client-count-5g", field_type::u32),
    plain("client-count-6g", field_type::u32),
    nested("radios", field_type::list, kRadio),
    nested("interfaces", field_type::list, kApInterface),
    nested("vaps", field_type::list, kVap),
    nested("neighbours", field_type::list, kNeighbour),
};

// "ap-mac" ties a client to its AP and "band" picks the per-band count it adds to in prepared_aps.
// A client without "band" still counts towards the AP's total, so the total can exceed the sum of
// the bands.
std::vector<field_desc> const kClient = {
    plain("mac", field_type::mac),
    plain("ap-mac", field_type::mac),
    plain("ip", field_type::text),
    plain("hostname", field_type::text),
    plain("username", field_type::text),
    plain("ssid", field_type::text),
    word("band", of(wlcbt_words::band)),
    plain("rssi", field_type::i32),
    plain("location", field_type::text),
    plain("uptime", field_type::u32),
    word("wireless-mode", of(wlcbt_words::wireless_mode)),
    word("eap-method", of(wlcbt_words::eap_method)),
    word("wlan-auth-method", of(wlcbt_words::wlan_auth_method)),
    word("wlan-auth-status", of(wlcbt_words::auth_status)),
    word("radius-mac-auth-status", of(wlcbt_words::auth_status)),
    word("portal-auth-status", of(wlcbt_words::auth_status)),
    plain("ap-hostname", field_type::text),
    plain("vlan-id", field_type::u32),
    plain("interface", field_type::text),
    plain("snr", field_type::i32),
    plain("tx-modulation", field_type::text),
    plain("tx-rate-numeric", field_type::text),
    plain("rx-modulation", field_type::text),
    plain("rx-rate-numeric", field_type::text),
    word("tx-bw", of(wlcbt_words::monitoring_bandwidth)),
    word("rx-bw", of(wlcbt_words::monitoring_bandwidth)),
    plain("authorized", field_type::boolean),
    plain("domain", field_type::text),
    plain("link-quality", field_type::u32),
    plain("link-quality-common", field_type::u32),
    plain("actual-tx-rate", field_type::u64),
    plain("actual-rx-rate", field_type::u64),
    plain("tx-bytes", field_type::u64),
    plain("rx-bytes", field_type::u64),
    plain("tx-packets", field_type::u64),
    plain("rx-packets", field_type::u64),
    plain("summary-info", field_type::text),
    plain("radius-mac-auth-uptime", field_type::u32),
    plain("wlan-auth-uptime", field_type::u32),
    plain("portal-auth-uptime", field_type::u32),
};

// "state" takes its words from sa_status, not from the ap_state list that the same-named field of
// kAp uses, so the two fields are checked against different texts.
std::vector<field_desc> const kActivatorAp = {plain("mac", field_type::mac),
                                              plain("ip", field_type::text),
                                              word("state", of(wlcbt_words::sa_status)),
                                              word("board-type", of(wlcbt_words::board_type)),
                                              plain("sw-version", field_type::text),
                                              plain("hw-revision", field_type::text),
                                              plain("serial-number", field_type::text)};

// Both figures are signed, unlike the client and AP counts elsewhere in the model, which are u32.
std::vector<field_desc> const kRrmLocation = {plain("name", field_type::text), plain("ap-skyloom", field_type::i32),
                                              plain("ap-count", field_type::i32)};
// The RRM service's statistics, roaming VAPs, sessions and AP views
// (devsim/src/oi/skyloom.cpp); "channels" is a list of channel numbers.
std::vector<field_desc> const kRrmRadio = {plain("ap-mac", field_type::mac),       plain("radio-mac", field_type::mac),
                                           plain("up", field_type::boolean),       plain("locked-tpc", field_type::u32),
                                           plain("locked-dca", field_type::u32),   plain("channel", field_type::u32),
                                           plain("power", field_type::u32),        plain("bandwidth", field_type::u32),
                                           plain("assoc-clients", field_type::u32)};
// An element stands for one band at one location and carries the radios there. "band" is plain
// text here and the radio's "bandwidth" a number, whereas kRadio declares both as vocabulary
// words.
std::vector<field_desc> const kRrmBand = {plain("location", field_type::text), plain("band", field_type::text),
                                          nested("radios", field_type::list, kRrmRadio)};
std::vector<field_desc> const kRoamingVap = {
    plain("location", field_type::text),  plain("band", field_type::text),      plain("ap-mac", field_type::mac),
    plain("vap-mac", field_type::mac),    plain("80211k", field_type::boolean), plain("80211r", field_type::boolean),
    plain("80211v", field_type::boolean), plain("fbt-links", field_type::u32),  plain("ssid", field_type::text)};
// "board-type" is plain text here, while kAp and kActivatorAp check it against the board type
// words.
std::vector<field_desc> const kRrmSession = {plain("ap-mac", field_type::mac), plain("ip", field_type::text),
                                             plain("board-type", field_type::text),
                                             plain("session-id", field_type::u32), plain("location", field_type::text)};
std::vector<field_desc> const kApViewSsid = {plain("ssid", field_type::text), plain("vap-mac", field_type::mac),
                                             plain("80211k", field_type::boolean), plain("80211r", field_type::boolean),
                                             plain("80211v", field_type::boolean)};
// Has to stand after kApViewSsid and before kApView, since each level names the table of the level
// below it.
std::vector<field_desc> const kApViewRadio = {
    plain("band", field_type::text),      plain("radio-mac", field_type::mac),
    plain("up", field_type::boolean),     plain("locked-tpc", field_type::u32),
    plain("locked-dca", field_type::u32), plain("locked-balancer", field_type::u32),
    plain("channel", field_type::u32),    plain("power", field_type::u32),
    plain("min-power", field_type::u32),  plain("max-power", field_type::u32),
    plain("bandwidth", field_type::u32),  nested("ssids", field_type::list, kApViewSsid)};
std::vector<field_desc> const kApView = {plain("ap-mac", field_type::mac),
                                         nested("radios", field_type::list, kApViewRadio)};
// Each line pairs the power and channel before a change with those after it. "time" is u64, wider
// than the u32 times of the APs and neighbours.
std::vector<field_desc> const kReportLine = {
    plain("location", field_type::text),    plain("band", field_type::text),
    plain("ap-mac", field_type::mac),       plain("ip", field_type::text),
    plain("board-type", field_type::text),  plain("hostname", field_type::text),
    plain("time", field_type::u64),         plain("power-before", field_type::u32),
    plain("power-after", field_type::u32),  plain("channel-before", field_type::u32),
    plain("channel-after", field_type::u32)};
// Shared by "downloads" and "spectrum". Just the type of "ap-mac" is declared; several elements
// may name the same AP, as neither list goes through check_unique_macs.
std::vector<field_desc> const kWithApMac = {plain("ap-mac", field_type::mac)};
// For "mac_suggestions", which is not checked for repeated MACs, unlike "aps", "clients" and
// "activator_aps".
std::vector<field_desc> const kWithMac = {plain("mac", field_type::mac)};
// "number" is text, so a scenario has to quote it: "12", not 12.
std::vector<field_desc> const kWarning = {plain("number", field_type::text), plain("message", field_type::text)};

// Every element of a list names a MAC of its own, once.
void check_unique_macs(json const& list, std::string const& where) {
    // Holds the MACs in lower case, so two spellings of one address that differ only in letter
    // case count as the same.
    std::set<std::string> seen;
    for (auto const& e : list) {
        // The field tables give a type but do not make a field compulsory, so presence is tested
        // here. It has to come before the read below, because operator[] on a const json object
        // requires the key to exist.
        if (!e.contains("mac")) throw std::invalid_argument(where + ": every element needs a \"mac\"");
        // Converting to a string throws the json library's own type error on any other type. The
        // callers run check_list with a table that declares "mac" first, so that a wrong type is
        // reported there.
        std::string mac = lower(e["mac"].get<std::string>());
        // insert() reports false in .second when the MAC is already in the set, so one call both
        // looks it up and records it.
        if (!seen.insert(mac).second) throw std::invalid_argument(where + ": MAC " + mac + " given twice");
    }
}

// Stricter than the list checks: both the groups and the counter names are closed sets. A mistyped
// counter would otherwise be ignored and the value counted from the lists would be sent in its
// place.
void check_counters(json const& value, json const&) {
    if (!value.is_object()) throw std::invalid_argument("counters must be an object");
    static std::set<std::string> const groups = {"aps", "clients", "SSIDs"};
    for (auto const& g : value.items()) {
        if (groups.count(g.key()) == 0) throw std::invalid_argument("counters: unknown group \"" + g.key() + "\"");
        // Checks the values of the declared counters; the loop below deals with names that are not
        // in the table.
        check_fields(g.value(), kCounterGroup, "counters." + g.key());
        for (auto const& c : g.value().items()) {
            bool known = false;
            // A linear search by exact text, letter case included: "2g" is found, "2G" is not.
            // Once known is true the short circuit skips the remaining comparisons.
            for (auto const& f : kCounterGroup) known = known || c.key() == f.name;
            if (!known) throw std::invalid_argument("counters." + g.key() + ": unknown counter \"" + c.key() + "\"");
        }
    }
}

// Types come first, then uniqueness, because check_unique_macs reads each "mac" as a string.
// Unique MACs matter since clients refer to their AP by MAC: two APs with the same one would both
// count the same clients.
void check_aps(json const& value, json const&) {
    check_list(value, kAp, "aps");
    check_unique_macs(value, "aps");
}

// The one check here that uses its second argument: it needs the model's APs to resolve each
// client's "ap-mac".
void check_clients(json const& value, json const& model) {
    check_list(value, kClient, "clients");
    check_unique_macs(value, "clients");
    // The MACs are kept as written, not in lower case, and the lookup below is exact. A client
    // must therefore spell its AP's MAC with the same letter case, which prepared_aps also relies
    // on when it counts clients.
    std::set<std::string> aps;
    // Without "aps" in the model the set stays empty, and any client that names an AP is refused.
    if (model.contains("aps"))
        for (auto const& ap : model["aps"]) aps.insert(ap.value("mac", std::string()));
    // A client without "ap-mac" passes and belongs to no AP. Reading c["mac"] for the message
    // relies on check_unique_macs having already insisted that it is present.
    for (auto const& c : value)
        if (c.contains("ap-mac") && aps.count(c["ap-mac"].get<std::string>()) == 0)
            throw std::invalid_argument("clients: " + c["mac"].get<std::string>() + " names an unknown AP " +
                                        c["ap-mac"].get<std::string>());
}

// The member names are a closed set, while the fields within an element are checked only as far as
// a table declares them.
void check_rrm(json const& value, json const&) {
    if (!value.is_object()) throw std::invalid_argument("rrm must be an object");
    // This set decides which members are accepted. A new member must be added here, and also to
    // the map below if its fields are to be checked; an entry in the map alone would still be
    // refused.
    static std::set<std::string> const parts = {"locations", "statistics", "roaming_vaps", "report",
                                                "sessions",  "ap_views",   "reloads"};
    for (auto const& p : value.items()) {
        if (parts.count(p.key()) == 0) throw std::invalid_argument("rrm: unknown member \"" + p.key() + "\"");
        // Built once, on the first pass, despite standing inside the loop. It stores pointers to
        // the namespace-scope tables, so nothing is copied.
        static std::map<std::string, std::vector<field_desc> const*> const fields = {
            {"locations", &kRrmLocation}, {"statistics", &kRrmBand}, {"roaming_vaps", &kRoamingVap},
            {"sessions", &kRrmSession},   {"ap_views", &kApView},    {"report", &kReportLine}};
        // An empty table for members that are allowed but have no entry in the map. "reloads" is
        // the one such name: it still goes through check_list, with no field types to compare.
        static std::vector<field_desc> const undeclared;
        auto it = fields.find(p.key());
        check_list(p.value(), it != fields.end() ? *it->second : undeclared, "rrm." + p.key());
    }
}

// The lambda runs during static initialisation, and the bool exists only to trigger it. Objects of
// one source file are initialised from top to bottom, so standing last means that the tables above
// are built before any check that uses them is registered. "interfaces" and "tunnels" are
// registered by interfaces.cpp, next to the code that builds their records.
bool const declared = [] {
    register_member("counters", check_counters);
    register_member("warnings", [](json const& v, json const&) { check_list(v, kWarning, "warnings"); });
    register_member("aps", check_aps);
    register_member("clients", check_clients);
    register_member("activator_aps", [](json const& v, json const&) {
        check_list(v, kActivatorAp, "activator_aps");
        check_unique_macs(v, "activator_aps");
    });
    register_member("rrm", check_rrm);
    register_member("downloads", [](json const& v, json const&) { check_list(v, kWithApMac, "downloads"); });
    register_member("spectrum", [](json const& v, json const&) { check_list(v, kWithApMac, "spectrum"); });
    register_member("mac_suggestions", [](json const& v, json const&) { check_list(v, kWithMac, "mac_suggestions"); });
    return true;
}();

}  // namespace

}  // namespace devsim::oi
