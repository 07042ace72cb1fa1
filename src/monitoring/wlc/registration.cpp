/*
 * Lists the access points held by the service activator and sends it one command per MAC to add or
 * remove them. The list is only described here, by a static paged_list whose line function is
 * sa_ap_line, and rpc_paged_list does the work. Adding and removing share run_activator_actions
 * and differ only in the function that builds the command text.
 */
#include "monitoring/wlc/registration.h"

#include <string>
#include <vector>

#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "monitoring/wlc/mac-actions.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "network_ip.h"
#include "utils/conversions.h"
#include "wlcbt.h"

// sa_ap2json reads the ip_addr bytes as a network_ip_address_s; should the two sizes part, the
// build stops instead of the read running past the field.
static_assert(sizeof(network_ip_address_s) == sizeof(QIVinfo_wlc_sa_ap_s::ip_addr), "address field holds one address");

namespace {

constexpr size_t kActivatorApsMax = 1000;

// The paged list keeps a pointer to this table, so it is static and outlives every request.
sort_key_table const& sa_ap_sort_keys() {
    static sort_key_table const keys = {{"mac", 0},        {"status", 1},      {"ip_addr", 2},      {"board_type", 3},
                                        {"sw_version", 4}, {"hw_revision", 5}, {"serial_number", 6}};
    return keys;
}

json sa_ap_line(unsigned char const* raw) { return sa_ap2json(*reinterpret_cast<QIVinfo_wlc_sa_ap_s const*>(raw)); }

// Same operation and value as withdraw_command; the included "aps" element alone tells the two
// commands apart.
std::string register_command(std::string const& mac) {
    attr_params p{"", update_cache("wlc"), "service-activator", "", update_cache("aps")};
    p.value2 = mac;
    return p.perform_operation(OBJ_DO);
}

std::string withdraw_command(std::string const& mac) {
    attr_params p{"", update_cache("wlc"), "service-activator"};
    p.value2 = mac;
    return p.perform_operation(OBJ_DO);
}

// Every element is checked first; each MAC is then handed over by itself and
// a refusal does not stop the others.
bool run_activator_actions(json const& req, json& resp, std::string (*command)(std::string const&)) {
    std::vector<std::string> macs;
    // Nothing is sent unless the whole "aps_macs" list passes, so a bad element cannot leave the
    // work half done.
    if (!check_mac_list(req, resp, "aps_macs", macs)) return false;
    mac_action_outcome done = run_mac_actions(macs, command, after_refusal::go_on);
    return answer_each_mac_action(resp, done, "macs");
}

}  // namespace

json sa_ap2json(QIVinfo_wlc_sa_ap_s const& r) {
    json line;
    line["mac"] = record_mac_text(r.mac, "stringize mac error");
    line["ip_addr"] = nweb::utils::stringize_ip(*reinterpret_cast<network_ip_address_s const*>(r.ip_addr));
    // The status and board-type lookups give C strings; a null becomes "", since a JSON text must
    // not be built from a null pointer.
    line["status"] = cstr_or_empty(wlcbt_sa_status_enum_to_str(r.status));
    line["board_type"] = cstr_or_empty(wlcbt_get_board_type_name_by_id(r.board_type));
    line["sw_version"] = record_text(r.sw_version);
    line["hw_revision"] = record_text(r.hw_revision);
    line["serial_number"] = record_text(r.serial_number);
    return line;
}

bool rpc_wlc_registration_availible_aps_by_filter(json const& req, json& resp) {
    // The total's place is taken with offsetof and the record size with sizeof, so both follow a
    // change of the record's layout. The order of these values must match the fields of
    // paged_list.
    static paged_list const aps{"wlc",
                                "service-activator",
                                sizeof(QIVinfo_wlc_sa_ap_s),
                                kActivatorApsMax,
                                &sa_ap_sort_keys(),
                                wlcbt_sort_key_sa_ap_enum_to_str,
                                offsetof(QIVinfo_wlc_sa_ap_s, total_count),
                                sa_ap_line,
                                true,
                                "aps"};
    return rpc_paged_list(req, resp, aps);
}

bool rpc_wlc_registration_add(json const& req, json& resp) {
    return run_activator_actions(req, resp, register_command);
}

bool rpc_wlc_registration_remove(json const& req, json& resp) {
    return run_activator_actions(req, resp, withdraw_command);
}
