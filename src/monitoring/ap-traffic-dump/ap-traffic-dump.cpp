// Diagnostic files of access points, collected in the background by the
// operational-information service: tech-support bundles of an AP or a
// location, and packet captures of one AP interface (traffic dumps), started,
// stopped and listed through the service's background-download records.
#include <cstring>
#include <string>
#include <vector>

#include "administration/file-manager.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "fm_api.h"
#include "monitoring/wlc/mac-actions.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "qivinfo_wlc_backgrounds.h"
#include "utils/value-tables.h"

namespace {

using nweb::utils::text_of_value;
using nweb::utils::value_text;

constexpr size_t kRecordSize = sizeof(QIVinfo_wlc_backgrounds_download_s);
// Bounds only the list of running tech-support operations; the traffic dump status reads its
// records without this limit.
constexpr size_t kRunningOperationsMax = 40;
// The usable length of a converted path; linux_path_of adds one byte for the terminator.
constexpr size_t kLinuxPathSize = 255;
// The trailing slash matters: dump_storage_allowed compares the whole text, and a file name is
// appended to the storage as it stands.
constexpr char kFlashData[] = "flash:data/";

// Row order counts, as in object_type_text: the first row also serves a value that is not in the
// table, so an unknown status reads "failed".
std::string status_text(uint32_t value) {
    static value_text<uint32_t> const table[] = {{WLCBT_BACKGROUND_DOWNLOAD_STATUS_FAILED, "failed"},
                                                 {WLCBT_BACKGROUND_DOWNLOAD_STATUS_PARTIAL, "partial"},
                                                 {WLCBT_BACKGROUND_DOWNLOAD_STATUS_FINISHED, "finished"},
                                                 {WLCBT_BACKGROUND_DOWNLOAD_STATUS_RUNNING, "running"},
                                                 {WLCBT_BACKGROUND_DOWNLOAD_STATUS_SCHEDULED, "scheduled"}};
    return text_of_value(table, value);
}

// An unknown type reads "dump", the first row.
std::string download_type_text(uint32_t value) {
    static value_text<uint32_t> const table[] = {{WLCBT_BACKGROUND_DOWNLOAD_TYPE_DUMP, "dump"},
                                                 {WLCBT_BACKGROUND_DOWNLOAD_TYPE_TECHSUPPORT, "techsupport"}};
    return text_of_value(table, value);
}

// The location row comes first: it is the text of an unknown value.
std::string object_type_text(uint32_t value) {
    static value_text<uint32_t> const table[] = {{WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE_AP_LOCATION, "ap_location"},
                                                 {WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE_AP_MAC, "ap_mac"}};
    return text_of_value(table, value);
}

// Converts one record without looking at its valid bit, so the caller has to test the flags first.
// Nonzero done and must_be_done values become true.
json download2json(QIVinfo_wlc_backgrounds_download_s const& r) {
    return json{{"done", r.done != 0},
                {"download_type", download_type_text(r.type)},
                {"must_be_done", r.must_be_done != 0},
                {"name", record_text(r.name)},
                {"object", record_text(r.object)},
                {"object_type", object_type_text(r.object_type)},
                {"status", status_text(r.status)},
                {"storage", record_text(r.storage)},
                {"time", record_text(r.time)}};
}

// "wlc|<object>[|<id>]|#|<op>|<value>" of the service (no datastore).
std::string service_command(char const* object, char const* id, Operation op, std::string const& value) {
    attr_params p{"", "wlc", object, id};
    p.value2 = value;
    return p.perform_operation(op);
}

// Puts the request between the bridge markers. The JSON is dumped without indentation, so the
// command stays on one line, and quotes and control characters within values are escaped.
std::string bridge(json const& object) { return "req-to-bridge <#" + object.dump() + "#>"; }

// The filter picks the records the service sends: "all" for the running tech-support operations,
// "active" for the traffic dump status.
std::string downloads_query(char const* filter) {
    return service_command("backgrounds", "downloads", OBJ_GET_BY_FILTER, bridge(json{{"filter", filter}}));
}

// The value is a verb and its argument: a bridge request for download-techsupport and
// collect-traffic-dump, the bare MAC for stop-traffic-dump.
std::string ap_command(std::string const& value) { return service_command("wlc-connected-aps", "", OBJ_DO, value); }

// The Linux path of a meta path, as the file manager writes it into a 255-byte buffer.
bool linux_path_of(std::string const& meta_path, std::string& out) {
    // Zeroed and one byte longer than the size passed on, so the text stays terminated even when
    // all 255 bytes are written.
    char buffer[kLinuxPathSize + 1] = {};
    // A nonzero result is a failure, and out then keeps its former value.
    if (path_meta_to_linux(meta_path.c_str(), buffer, kLinuxPathSize) != 0) return false;
    out = record_text(buffer, sizeof buffer);
    return true;
}

bool has_control_character(std::string const& text) {
    // Read as unsigned char, because with a signed char the bytes from 0x80 up would be negative,
    // fall below 0x20 and make every UTF-8 letter outside ASCII count as a control character.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// A name that stands for itself in a directory: no "/", not "." or "..", no control character.
bool plain_name(std::string const& name) {
    // The dots are compared with the whole name only: ".." is refused, "a..b" passes.
    return name.find('/') == std::string::npos && name != "." && name != ".." && !has_control_character(name);
}

// The storages a dump may be written to: the flash's data directory, or one
// medium of a removable storage ("usb://<medium>/", "mmc://...", "hdd://...").
bool dump_storage_allowed(std::string const& storage) {
    // An exact match, so a directory below it, such as "flash:data/sub/", is not accepted.
    if (storage == kFlashData) return true;
    for (char const* prefix : {"usb://", "mmc://", "hdd://"}) {
        size_t n = std::strlen(prefix);
        if (storage.compare(0, n, prefix) != 0) continue;
        std::string medium = storage.substr(n);
        if (medium.size() < 2 || medium.back() != '/') return false;
        medium.pop_back();
        // "|" separates the parts of a service command, so a medium's name may not contain it.
        return plain_name(medium) && medium.find('|') == std::string::npos;
    }
    return false;
}

// Copies only the keys that are present and writes their names with dashes: "source_mac" becomes
// "source-mac". The values are taken over unchanged, so they must have been checked before.
void add_attrs_if_required(json const& args, json& request, std::vector<std::string> const& keys) {
    for (auto const& key : keys) {
        if (!safe_contains(args, key)) continue;
        std::string name = key;
        for (auto& c : name)
            if (c == '_') c = '-';
        request[name] = args[key];
    }
}

// The checks of a dump start after the MAC; the errors in the order they are found.
json dump_start_errors(json const& args) {
    // No check returns early, so one answer can name several wrong fields. The get<std::string>()
    // calls below need text nodes, which is why the caller runs stringify_nodes on the arguments
    // first.
    json errors = json::array();
    web_validate_string(errors, args, "interface", "TYPE_RADIO_NAME");
    web_validate_bool(errors, args, "detailed");
    // "address" excludes both directed forms, while source_address and destination_address may be
    // given together.
    if (safe_contains(args, "address") &&
        (safe_contains(args, "destination_address") || safe_contains(args, "source_address")))
        errors.push_back(
            validation_error("address", json{{"msg", "can't use address with destionation-address or source-address"},
                                             {"type", "WEB_ADDRESS_WITH_DEST_ADDRESS_OR_SRC_ADDRESS"}}));
    web_validate_string_nullable(errors, args, {"address", "destination_address", "source_address"}, "TYPE_IP_ADDR");
    web_validate_string_nullable(errors, args, {"destination_mac", "host_mac", "source_mac"}, "TYPE_MAC_ADDR");
    web_validate_string_nullable(errors, args, "packets", "TYPE_MONITOR_COUNT_PACKETS");
    web_validate_string_nullable(errors, args, "file_size", "TYPE_WLC_TRAFFIC_DUMP_FILESIZE");
    web_validate_string_nullable(errors, args, "timeout", "TYPE_WLC_TRAFFIC_DUMP_TIMEOUT");
    web_validate_string_nullable(errors, args, "protocol", "TYPE_INT_0_255");
    web_validate_string_nullable(errors, args, "port", "TYPE_INT_1_65535");
    // These two tests concern the pair and are independent of each other: protocol "1" with port
    // "830" gives two errors, protocol "6" with port "80" gives none. The numbers are compared as
    // text.
    if (safe_contains(args, "protocol") && safe_contains(args, "port")) {
        std::string const protocol = args["protocol"].get<std::string>();
        if (args["port"] == "830")
            errors.push_back(
                validation_error("port", json{{"msg", "port 830 is forbidden"}, {"type", "WEB_TYPE_PORT_830"}}));
        if (protocol != "6" && protocol != "17")
            errors.push_back(validation_error("port", json{{"msg", "port is only allowed with protocol=tcp,udp"},
                                                           {"type", "WEB_PORT_TCP_UDP_ONLY"}}));
    }
    // Read without a presence test, since the caller has already required storage_device.
    std::string const storage = args["storage_device"].get<std::string>();
    if (!dump_storage_allowed(storage))
        errors.push_back(validation_error(
            "storage_device",
            json{{"msg", "must be \"flash:data/\" or a medium of usb, mmc or hdd (such as \"usb://<medium>/\")"},
                 {"type", "WEB_TRAFFIC_DUMP_STORAGE"},
                 {"value", storage}}));
    // The name is checked apart from the storage because the two are later joined into one path; a
    // slash or ".." here could lead out of the storage.
    if (safe_contains(args, "file") && !plain_name(args["file"].get<std::string>()))
        errors.push_back(validation_error(
            "file", json{{"msg", "must be a plain file name: no \"/\", not \".\" or \"..\", no control character"},
                         {"type", "WEB_TRAFFIC_DUMP_FILE_NAME"},
                         {"value", args["file"]}}));
    return errors;
}

// Builds the capture's filter from arguments that dump_start_errors has passed. With no filter
// argument the object stays empty, and the caller then leaves it out of the request.
json dump_filter(json const& args) {
    json filter = json::object();
    if (safe_contains(args, "protocol")) {
        std::string const protocol = args["protocol"].get<std::string>();
        // The two protocols that may carry a port are sent by name, "6" as "tcp" and "17" as
        // "udp"; another number goes on as its text.
        filter["protocol"] = protocol == "6" ? "tcp" : protocol == "17" ? "udp" : protocol;
    }
    add_attrs_if_required(args, filter,
                          {"address", "destination_address", "source_address", "host_mac", "destination_mac",
                           "source_mac", "packets", "port"});
    // The argument is text by now, so it is turned back into a JSON boolean: "true" gives true,
    // other text gives false.
    if (safe_contains(args, "detailed")) filter["detailed"] = args["detailed"] == "true";
    return filter;
}

}  // namespace

// Asks the service to collect a tech-support bundle in the background. Success means that the
// request was accepted, not that the bundle is ready;
// rpc_administration_ap_troubleshoot_get_running_operations shows what is still running.
bool rpc_administration_ap_troubleshoot_start(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.source_type", ""}, {"args.source", ""}})) return false;
    std::string storage;
    // Resolved before the command is sent, so a failure here starts nothing. The request carries
    // both forms of the storage, the meta path and the Linux path.
    if (!linux_path_of(kFlashData, storage)) return rpc_generic_error(resp, "failed to get linux path");
    json const& args = req["args"];
    json const request{{"source-type", args["source_type"]},
                       {"source", args["source"]},
                       {"meta-storage", kFlashData},
                       {"storage", storage}};
    std::string const command = ap_command("download-techsupport " + bridge(request));
    return hubrpc2_query_oi(command.c_str(), [&resp](message_s* reply) {
        if (reply->status == 0) return rpc_generic_success(resp);
        std::string text = reply_payload_text(reply);
        return rpc_internal_error(resp, text.empty() ? "unknown payload" : text);
    });
}

// Returns only the objects, not the whole records, of the tech-support collections now running for
// the wanted kind of source.
bool rpc_administration_ap_troubleshoot_get_running_operations(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.source_type", ""}})) return false;
    // A source_type other than "ap_location" selects the access points by MAC; it is not reported
    // as an error.
    uint32_t const wanted = req["args"]["source_type"] == "ap_location"
                                ? WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE_AP_LOCATION
                                : WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE_AP_MAC;
    std::string const query = downloads_query("all");
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        if (answer_refusal(reply, resp)) return false;
        // The list must fit whole records and the limit before the wrapper is laid over the reply.
        if (!record_list_length_ok(reply->length, kRecordSize, kRunningOperationsMax)) {
            resp["error"] = rpc_error_invalid_header_len();
            return false;
        }
        EntryArrayWrapper<QIVinfo_wlc_backgrounds_download_s> records(reply);
        return rpc_success(resp,
                           records.reduce([&](json& out, QIVinfo_wlc_backgrounds_download_s const* r, unsigned long) {
                               // All four conditions must hold: valid bit set, running,
                               // tech-support type and the wanted object type. A running traffic
                               // dump or a scheduled bundle is therefore left out.
                               if ((r->flags & 0x01) == 0 || r->status != WLCBT_BACKGROUND_DOWNLOAD_STATUS_RUNNING ||
                                   r->type != WLCBT_BACKGROUND_DOWNLOAD_TYPE_TECHSUPPORT || r->object_type != wanted)
                                   return;
                               out.push_back(record_text(r->object));
                           }));
    });
}

// Validates, resolves the path, builds the request and only then sends it, so a rejected argument
// starts no capture. The MAC is checked first and alone: when it is wrong, the other fields are
// not examined.
bool rpc_administration_ap_traffic_dump_start(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.mac", ""}, {"args.interface", ""}, {"args.storage_device", ""}}))
        return false;
    // A copy, because stringify_nodes changes the nodes in place and the request is const.
    json args = req["args"];
    stringify_nodes(args);
    json errors = json::array();
    if (!qiv_check_args_and_validate_field_value_by_xml(errors, args, "mac", "TYPE_MAC_ADDR"))
        return rpc_errors_array(resp, errors);
    errors = dump_start_errors(args);
    if (!errors.empty()) return rpc_errors_array(resp, errors);

    std::string const storage_device = args["storage_device"].get<std::string>();
    // meta-storage is sent as the caller gave it. The Linux path is added as "storage" only when a
    // file name is given, so without one the request names just the medium.
    json request{{"mac", args["mac"]}, {"iface", args["interface"]}, {"meta-storage", storage_device}};
    if (safe_contains(args, "file")) {
        // The name goes under its storage, and the path must stay there.
        std::string const path = checked_linux_path(storage_device + args["file"].get<std::string>());
        if (path.empty()) return rpc_generic_error(resp, "failed to get linux path");
        request["storage"] = path;
    }
    // These two sit at the top level of the request, as "timeout" and "file-size"; the conditions
    // on packets go into the nested filter.
    add_attrs_if_required(args, request, {"timeout", "file_size"});
    json filter = dump_filter(args);
    if (!filter.empty()) request["filter"] = filter;

    std::string const command = ap_command("collect-traffic-dump " + bridge(request));
    return hubrpc2_query_oi(command.c_str(), [&resp](message_s* reply) {
        if (reply->status == 0) return rpc_generic_success(resp);
        std::string const text = reply_payload_text(reply);
        // These two refusals are recognised by their wording and answered as a generic error with
        // the service's text; other refusals become internal errors. If the service's wording
        // changes, they fall into the second group.
        if (text.find("output file already exists") != std::string::npos ||
            text.find("task for this AP already exist") != std::string::npos)
            return rpc_generic_error(resp, text);
        return rpc_internal_error(resp, text);
    });
}

// Works in two phases: every id is validated first, then the stops are sent. One bad id among
// several therefore means that no dump is stopped.
bool rpc_administration_ap_traffic_dump_stop(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ids", json::array()}})) return false;
    json errors = json::array();
    std::vector<std::string> macs;
    for (auto const& id : req["args"]["ids"]) {
        // A non-string must be caught here, since get_ref below throws on another type. The loop
        // goes on, so that all bad ids are reported together.
        if (!id.is_string()) {
            errors.push_back(validation_error(
                "", json{{"msg", "must be a MAC address text"}, {"type", "TYPE_MAC_ADDR"}, {"value", id}}));
            continue;
        }
        std::string const& mac = id.get_ref<std::string const&>();
        if (qiv_validate_field_value_by_xml(errors, id, "", "TYPE_MAC_ADDR", mac.c_str())) macs.push_back(mac);
    }
    if (!errors.empty()) return rpc_errors_array(resp, errors);

    // With go_on a refused stop does not end the run; the remaining MACs are still tried, and the
    // outcome keeps accepted and refused ones apart.
    mac_action_outcome const outcome = run_mac_actions(
        macs, [](std::string const& mac) { return ap_command("stop-traffic-dump " + mac); }, after_refusal::go_on);
    // The accepted MACs are put into the answer before the refusals are looked at. With two MACs
    // and one refusal, "macs" is filled with the one accepted, then the other is reported through
    // rpc_errors_array, whose result is returned.
    rpc_success(resp, json{{"macs", outcome.accepted}});
    if (outcome.refused.empty()) return true;
    // A MAC whose stop got no answer is listed with the refused ones.
    json refused = json::array();
    // Only the MAC, the first part of each refused entry, is passed on.
    for (auto const& r : outcome.refused) refused.push_back(r.first);
    return rpc_errors_array(resp, refused);
}

// Takes no arguments. Unlike the list of running operations it does not select by type or status,
// so a reader has to tell the entries apart by download_type and status.
bool rpc_administration_ap_traffic_dump_status_get(json const& /*req*/, json& resp) {
    std::string const query = downloads_query("active");
    return hubrpc2_query_oi(query.c_str(), [&resp](message_s* reply) {
        if (answer_refusal(reply, resp)) return false;
        // Whole records only, however many; a remainder is not read.
        EntryArrayWrapper<QIVinfo_wlc_backgrounds_download_s> records(reply);
        return rpc_success(resp,
                           records.reduce([](json& out, QIVinfo_wlc_backgrounds_download_s const* r, unsigned long) {
                               // The valid bit is the only test made here; what counts as active
                               // is left to the service's filter.
                               if ((r->flags & 0x01) != 0) out.push_back(download2json(*r));
                           }));
    });
}
