/*
 * Reads the VRRP instances of a bridge and turns their records into JSON for the engine. The
 * description at the end hands the engine its callbacks: a read parses the bridge number out of
 * args.id, fetches the list of instances, keeps those of that bridge and converts them one by one.
 * Each conversion makes further reads for the priorities, the virtual addresses and the cluster
 * switch, and works out the priority in force from them. The keys that name an instance in a query
 * are built here too, and must have the same form everywhere.
 */
#include "configuration/bridges/advanced/vrrp/vrrp.h"

#include <vector>

#include "core/family-engine.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/number-text.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "lh.h"
#include "network_ip.h"
#include "qivconfig_cluster.h"
#include "utils/conversions.h"
#include "utils/value-tables.h"

namespace {

std::string bridge_key(int number) { return "bridge " + std::to_string(number); }

std::string text_of(json const& obj, char const* name) { return get_value_from_args(obj, name); }

// "{mode}|ip-interfaces|vrrps|<key>|<list>|#|OBJ_GET_BY_FILTER|all".
std::string inner_list_query(std::string const& mode, int vrrp_id, int bridge_number, char const* list) {
    attr_params p{mode, "ip-interfaces", "vrrps", vrrp_key(std::to_string(vrrp_id), bridge_number), list};
    p.value2 = "all";
    return p.perform_operation(OBJ_GET_BY_FILTER);
}

// Every instance of bridge `bridge_number` in datastore `mode`, in reply
// order: one query for the list and three per instance of the bridge. False
// when the list cannot be read: `out` then holds the read's error object
// when a reply came, and is left as it was when none came.
bool get_all_vrrps_by_bridge_number(json& out, int const& bridge_number, std::string const& mode) {
    attr_params p{mode, "ip-interfaces", "vrrps"};
    p.value2 = "ip_all vrrp_id local";
    // The bridge's records are kept and converted once the list's own reply
    // is done with: the conversion makes reads of its own.
    std::vector<QIVconfig_vrrp_s> records;
    // Starts as an array so that a failure can be told apart below: if it is no longer an array,
    // the read has put its error object there.
    json decoded = json::array();
    bool ok = get_record_list<QIVconfig_vrrp_s>(p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_VRRPS_MAX, decoded,
                                                [&](QIVconfig_vrrp_s const& r) {
                                                    // The records are gathered through the capture, so
                                                    // the null returned here is only a placeholder and
                                                    // the decoded list is not used on success.
                                                    if (r.bridge == bridge_number) records.push_back(r);
                                                    return json();
                                                });
    if (!ok) {
        if (!decoded.is_array()) out = std::move(decoded);
        return false;
    }
    json vrrps = json::array();
    // The conversion has no failure result, so an instance stays in the list even when one of its
    // inner reads fails.
    for (auto const& r : records) vrrps.push_back(vrrp2json(&r, mode));
    out = std::move(vrrps);
    return true;
}

}  // namespace

// The number is meant for use only after true; on false one validation error for "id" has been
// added.
bool check_vrrp_bridge_id(json const& args, json& errors, int& number) {
    std::string message;
    if (vrrp_bridge_number(get_value_from_args(args, "id"), number, message)) return true;
    errors.push_back(validation_error("id", json{{"msg", message}, {"type", "TYPE_BRIDGE"}}));
    return false;
}

// VRRP id 5 on bridge 2 gives "ipv4 5 bridge 2". The family's key_of builds the same form from
// args.id, so a change to one must be made in the other.
std::string vrrp_key(std::string const& vrrp_id, int bridge_number) {
    return "ipv4 " + vrrp_id + " " + bridge_key(bridge_number);
}

// Skips as many characters as "bridge " has, seven, and parses the rest: "bridge 12" gives 12. An
// id of seven characters or fewer has nothing to parse and counts as not a number. The message is
// written on success as well, so callers go by the result.
bool vrrp_bridge_number(std::string const& id, int& number, std::string& message) {
    static size_t const head = std::string("bridge ").size();
    number_text read = id.size() > head ? parse_int_text(id.substr(head), number, false) : number_text::not_a_number;
    message = number_text_message(read);
    return read == number_text::ok;
}

// Chosen by the JSON conversion for values of this enum type, which is why vrrp2json casts the
// record's number to the enum first.
void to_json(json& j, QIVconfig_vrrp_authentication_algorithm_e const& algorithm) {
    static nweb::utils::value_text<QIVconfig_vrrp_authentication_algorithm_e> const kAlgorithms[] = {
        {QIVCONFIG_VRRP_AUTHENTICATION_ALGORITHM_MD5, "md5"},
        {QIVCONFIG_VRRP_AUTHENTICATION_ALGORITHM_CLEARTEXT, "cleartext"},
    };
    j = nweb::utils::text_of_value(kAlgorithms, algorithm);
}

// After a false result the output need not be an array, so the caller has to reset it before going
// through it.
bool get_priorities(json& out, int vrrp_id, int bridge_number, std::string const& mode) {
    out = json::array();
    bool ok = get_numbered_record_list<QIVconfig_vrrp_priority_s>(
        inner_list_query(mode, vrrp_id, bridge_number, "priorities"), QIVCONFIG_VRRP_PRIORITIES_MAX, out,
        [](QIVconfig_vrrp_priority_s const& r) {
            return json{{"unit", int32_t{r.unit}}, {"priority", int32_t{r.priority}}};
        });
    if (!ok) WEB_LOG_ERROR("failed to get vrrp %d priorities", vrrp_id);
    return ok;
}

bool get_addresses(json& out, int vrrp_id, int bridge_number, std::string const& mode) {
    out = json::array();
    bool ok = get_numbered_record_list<QIVconfig_vrrp_virtual_ip_s>(
        inner_list_query(mode, vrrp_id, bridge_number, "virtual-ips"), QIVCONFIG_VRRP_VIRTUAL_IPS_MAX, out,
        [](QIVconfig_vrrp_virtual_ip_s const& r) {
            return json{{"addr", nweb::utils::stringize_ip(r.address, "stringize prefix error") + "/" +
                                     std::to_string(r.length)}};
        });
    if (!ok) WEB_LOG_ERROR("failed to get vrrp %d virtual ips", vrrp_id);
    return ok;
}

// The flag is written only on success; on failure it keeps the caller's value.
bool get_cluster_enable(bool& enabled, std::string const& mode) {
    attr_params p{mode, "cluster"};
    json record;
    bool ok = get_record_single<QIVconfig_cluster_s>(p.perform_operation(OBJ_GET), record,
                                                     [](QIVconfig_cluster_s const& r) { return json(r.enable != 0); });
    if (!ok) {
        WEB_LOG_ERROR("failed to get cluster status");
        return false;
    }
    enabled = record.get<bool>();
    return true;
}

// The first match in list order wins. An entry for unit 0 counts only without a cluster, unless
// this unit is itself 0; an entry for this unit counts either way. With unit 0 at 100 followed by
// unit 1 at 200, unit 1 gets 100 without a cluster and 200 in one.
int get_priority(json const& priorities, bool cluster) {
    int const unit = lh_unit_id_get();
    for (auto const& entry : priorities) {
        int entry_unit = entry["unit"].get<int>();
        if ((entry_unit == 0 && !cluster) || entry_unit == unit) return entry["priority"].get<int>();
    }
    // Also reached with an empty list, and so when the priorities could not be read.
    return kVrrpDefaultPriority;
}

json vrrp2json(QIVconfig_vrrp_s const* r, std::string const& mode) {
    int const id = r->vrrp_id;
    int const bridge = r->bridge;
    std::string primary = nweb::utils::stringize_ip(r->primary_virtual_ip, "stringize addr error");
    // The marker length means that no prefix was given, and the address is then shown without a
    // slash.
    if (r->primary_virtual_ip_length != QIVCONFIG_VRRP_NO_PREFIX_LENGTH)
        primary += "/" + std::to_string(r->primary_virtual_ip_length);

    // A list that cannot be read shows as empty, never as the read's error.
    json priorities;
    if (!get_priorities(priorities, id, bridge, mode)) priorities = json::array();
    json addresses;
    if (!get_addresses(addresses, id, bridge, mode)) addresses = json::array();
    bool cluster = false;
    // An unreadable cluster state counts as no cluster, so an entry for unit 0 then applies.
    if (!get_cluster_enable(cluster, mode)) cluster = false;
    // Worked out before the object below is built, because the list of priorities is moved into
    // it.
    int const priority = get_priority(priorities, cluster);

    using nweb::utils::decimal_unless_unset;
    // Packed fields are copied before they become JSON.
    return json{
        {"id", id},
        {"enable", r->enable != 0},
        {"version", uint32_t{r->version}},
        {"group", decimal_unless_unset(int32_t{r->group}, 0)},
        {"priority", priority},
        {"priorities", std::move(priorities)},
        {"nopreempt", r->nopreempt != 0},
        {"preempt_delay", int32_t{r->preempt_delay}},
        {"adversity", int32_t{r->adversity}},
        {"garp_delay", int32_t{r->garp_delay}},
        {"garp_repeat", int32_t{r->garp_repeat}},
        {"garp_refresh", decimal_unless_unset(int32_t{r->garp_refresh}, 0)},
        {"garp_refresh_repeat", int32_t{r->garp_refresh_repeat}},
        {"force_up", r->force_up != 0},
        {"source_ip", nweb::utils::stringize_ip(r->source_ip, "stringize addr error")},
        {"virtual_ips", std::move(addresses)},
        {"primary_virtual_ip", primary},
        {"authentication_key", record_text(r->authentication_key)},
        {"authentication_key_input_mode", "ascii-text encrypted"},
        {"authentication_algorithm",
         static_cast<QIVconfig_vrrp_authentication_algorithm_e>(uint32_t{r->authentication_algorithm})},
    };
}

family_desc const& vrrp_instances() {
    static family_desc const instances = [] {
        family_desc f;
        f.prefix = "configuration.bridges.vrrp";
        f.area = "ip-interfaces";
        f.list = "vrrps";
        f.key = "vrrp_id";
        // "id" has two meanings: in a shown instance it is the VRRP id, as vrrp2json writes it,
        // while in the request's args it names the bridge and the VRRP id comes as "vrrp_id".
        f.shown_key = "id";
        f.key_of = [](json const& args, std::string const& id) { return "ipv4 " + id + " " + text_of(args, "id"); };
        f.key_args = {"id"};
        f.key_check = [](json& errors, json const& args) {
            int number = 0;
            check_vrrp_bridge_id(args, errors, number);
        };
        f.args_read = [](json& out, std::string const& mode, json const& args) {
            int number = 0;
            std::string unused;
            // The result is not tested, since reporting a bad id is the job of key_check; an id
            // too short to hold a number leaves the number at 0.
            vrrp_bridge_number(text_of(args, "id"), number, unused);
            return get_all_vrrps_by_bridge_number(out, number, mode);
        };
        f.not_found = "vrrp not found";
        f.deletion = delete_with::object_list;
        return f;
    }();
    return instances;
}


bool rpc_vrrp_max_count(json const&, json& resp) { return rpc_success(resp, {{"max_count", kVrrpMaxCount}}); }
