// The built-in RADIUS server on the family engine: the global object's
// switch, the NAS clients and the upstream servers (decoders, member tables
// and texts).
#include "configuration/radius-server/radius-server.h"

#include <string>
#include <vector>

#include "core/log.h"
#include "core/records.h"
#include "utils/conversions.h"

namespace {

// The key and its input mode go together: a mode without its key is, as a
// key without its mode, neither checked nor sent.
member_check key_check() {
    // Built once, while the member table is made, and captured by value, so the returned check
    // stays usable after this function has returned.
    member_check const pair = check_secret("TYPE_RADIUS_COMMON_PASSWORD", "TYPE_RADIUS_COMMON_PASSWORD_SECRET");
    return [pair](json& errors, json const& obj, std::string const& name) {
        if (obj.contains(name)) pair(errors, obj, name);
    };
}

// Builds the descriptor that radius_server_object() keeps. Its decoder shows just the switch,
// although the same record also holds the certificate and private key names that get_active_crypto
// reads.
singleton_desc make_server() {
    singleton_desc s;
    s.prefix = "configuration.aaa.radius_server";
    s.area = "radius";
    s.record_size = sizeof(QIVconfig_radius_s);
    s.decode = [](unsigned char const* record) {
        // The cast relies on record_size above naming the same struct; change both together. Any
        // nonzero value counts as on, so a stored 2 reads as true, unlike the TLS mode in
        // domain2json, which is on for 1 alone.
        return json{{"enable", reinterpret_cast<QIVconfig_radius_s const*>(record)->enable != 0}};
    };
    s.read_error = "error getting radius server info";
    s.members = {plain("enable", check_bool())};
    return s;
}

family_desc make_nases() {
    family_desc f;
    f.prefix = "configuration.aaa.radius_nas";
    f.area = "radius";
    f.list = "nases";
    f.id_type = "";  // any name the device takes
    f.record_size = sizeof(QIVconfig_radius_nas_s);
    // The read limit and the creation limit share one constant, so a list filled to its maximum
    // still fits the reader.
    f.reader_limit = QIVCONFIG_RADIUS_NASES_MAX;
    f.max_count = QIVCONFIG_RADIUS_NASES_MAX;
    f.decode = [](unsigned char const* record) {
        return object2json(*reinterpret_cast<QIVconfig_radius_nas_s const*>(record));
    };
    f.not_found = "nas not found";
    f.already_created = "nas already created";
    f.get_all_error_status = 400;
    f.create_reply = reply_with::get_one;
    f.members = {
        plain("network", check_type("TYPE_IP4_PREFIX_ROUTE")),
        secret("key", key_check(), true),  // an empty key is set as such
    };
    f.refusals = {{"network already in use by radius nas", "network", "TYPE_IP4_PREFIX_ROUTE_UNIQUE", "", ""}};
    f.deletion = delete_with::radius_list;
    return f;
}

family_desc make_upstream_servers() {
    family_desc f;
    f.prefix = "configuration.aaa.radius_server.upstream_server";
    f.area = "radius";
    f.list = "upstream-servers";
    f.record_size = sizeof(QIVconfig_radius_upstream_server_s);
    f.reader_limit = QIVCONFIG_RADIUS_UPSTREAM_SERVERS_MAX;
    f.max_count = QIVCONFIG_RADIUS_UPSTREAM_SERVERS_MAX;
    f.decode = [](unsigned char const* record) {
        return userver2json(*reinterpret_cast<QIVconfig_radius_upstream_server_s const*>(record));
    };
    f.not_found = "upstream server not found";
    f.set_one_not_found = "userver not found";
    f.already_created = "upstream server already created";
    f.get_all_error_status = 400;
    f.create_reply = reply_with::get_one;
    // In the order the commands are sent.
    f.members = {
        plain("port", check_type("TYPE_TCP_UDP_PORT_1_65535")),
        plain("priority", check_type("TYPE_UINT_0_100")),
        plain("server_type", check_type("RADIUS_SERVER_TYPE"), "server-type"),
        hex("host", check_type("TYPE_DNS_NAME_LONG")),
        secret("key", key_check(), true),
    };
    // The same five names as in the member table, in another order: host stands second here but
    // fourth among the commands. A renamed member has to be changed in both places.
    f.check_order = {"port", "host", "server_type", "priority", "key"};
    f.deletion = delete_with::radius_list;
    return f;
}

}  // namespace

json object2json(QIVconfig_radius_nas_s const& r) {
    char address[NETWORK_IP_ADDRESS_STR_LEN] = "";
    // A failed conversion is logged and the record is still returned, so one bad address does not
    // cost the caller the whole entry. The buffer starts as an empty string to be printable even
    // if nothing was written to it.
    if (!stringize_ip(&r.network, address, sizeof address)) WEB_LOG_ERROR("stringize ip error");
    return json{
        {"id", record_text(r.id)},
        {"network", std::string(address) + "/" + std::to_string(int32_t{r.prefix_length})},
        {"key", record_text(r.key)},
        {"key_input_mode", "ascii-text encrypted"},
    };
}

json userver2json(QIVconfig_radius_upstream_server_s const& r) {
    // Null stands for a value without a text and becomes "" below, since a string must not be
    // built from a null pointer. pool2json uses the same function, so servers and pools spell
    // their types alike.
    char const* type = QIVconfig_radius_upstream_server_server_type_stringize(r.server_type);
    return json{
        {"id", record_text(r.id)},
        {"host", record_text(r.host)},
        {"port", uint32_t{r.port}},
        {"priority", uint32_t{r.priority}},
        {"server_type", type != nullptr ? type : ""},
        {"key", record_text(r.key)},
        {"key_input_mode", "ascii-text encrypted"},
    };
}

// Built on the first call and constant from then on. Initialization of a local static is
// thread-safe, and the reference stays valid for later callers.
singleton_desc const& radius_server_object() {
    static singleton_desc const object = make_server();
    return object;
}

family_desc const& radius_nases_family() {
    static family_desc const family = make_nases();
    return family;
}

family_desc const& radius_upstream_servers_family() {
    static family_desc const family = make_upstream_servers();
    return family;
}

// Reads through the shared descriptor, so data takes the shape that the decoder in make_server
// gives it.
bool get_radius_server_info(json& data, std::string const& mode) {
    return singleton_read(radius_server_object(), mode, data);
}

