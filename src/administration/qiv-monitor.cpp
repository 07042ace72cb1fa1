/*
 * Starts packet captures in a daemon reached over the IPC hub and turns their text output into
 * websocket notifications. A start request is checked, copied with its values as strings,
 * validated, and packed into one fixed-size qiv_monitor_cmd_s, which is sent to the daemon. Only
 * after the daemon accepts it is an operation registered, carrying the raw bytes of the same
 * record. The output handler later reads the file name and the packet limit back from those bytes.
 * A separate method lists the names of interfaces and tunnels from two hub queries.
 */
#include "administration/qiv-monitor.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
// The sanitizer builds of g++ 12 see a false maybe-uninitialized inside the
// regex automaton's std::function members.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <stdexcept>
#include <utility>
#include <vector>

#include "classes/hub-rpc-ws.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "device_root.h"
#include "ipchub.h"
#include "qivconfig_iface.h"
#include "qivinfo_interfaces.h"
#include "utils/utils.h"

namespace {

constexpr size_t kIfaceTextSize = 48;
constexpr size_t kIfnameSize = 16;
// Taken from the record itself, so the length checks below follow any change of its layout.
constexpr size_t kFilterSize = sizeof(qiv_monitor_cmd_s::filter);
constexpr size_t kFileSize = sizeof(qiv_monitor_cmd_s::file);
// Attach to the execution and hand its output on (bit 2 has no effect in the client).
constexpr uint8_t kMonitorRexdFlags = 5;

// The storages a capture may be written to.
char const* const kCaptureRoots[] = {"/mnt/data/data", "/media/usb", "/media/mmc", "/media/hdd"};

// Filter terms in their fixed order: argument, keyword put before its value.
struct filter_term {
    char const* key;
    char const* keyword;
};
// The table drives both the token check and the building of the filter, so a new row is covered by
// both. Each keyword ends in a space because the value is appended directly: "port " and "80" give
// "port 80".
filter_term const kFilterTerms[] = {
    {"host_mac", "ether host "}, {"destination_mac", "ether dst "},    {"source_mac", "ether src "},
    {"address", "host "},        {"destination_address", "dst host "}, {"source_address", "src host "},
    {"port", "port "},           {"destination_port", "dst port "},    {"source_port", "src port "},
    {"protocol", "proto "},
};

// The descriptor holds this pattern before the parser gets it. The assertion stops the build when
// the struct's size changes and the pattern would no longer fit it.
void prefill_desc(QIVconfig_iface_desc_s& desc) {
    static unsigned char const empty[9] = {0xff, 0x00, 0x00, 0xff, 0x0f, 0xff, 0x0f, 0x00, 0x00};
    static_assert(sizeof(QIVconfig_iface_desc_s) == sizeof empty, "interface descriptor is 9 bytes");
    std::memcpy(&desc, empty, sizeof empty);
}

// Decides in fill_rexd_cmd whether the filter is sent as it is or widened to VLAN-tagged frames.
bool is_tunnel_kind(QIVconfig_iface_desc_s const& desc) {
    return QIVconfig_iface_desc_is_gre(&desc) == 1 || QIVconfig_iface_desc_is_vti(&desc) == 1 ||
           QIVconfig_iface_desc_is_ip4ip4(&desc) == 1 || QIVconfig_iface_desc_is_openvpn(&desc) == 1 ||
           QIVconfig_iface_desc_is_ppp_interface(&desc) == 1;
}

// An absent argument reads as "". A value that is not a string makes get throw, so args must be
// the copy that went through stringify_nodes.
std::string text_of(json const& args, char const* key) {
    return safe_contains(args, key) ? args[key].get<std::string>() : std::string();
}

// Appends the names of one list reply's records; false on a bad length.
template <typename Record>
bool read_iface_names(message_s const* reply, size_t max_count, json& names) {
    // Checked before the payload is viewed as an array, since the record count below comes from
    // this length.
    if (!record_list_length_ok(reply->length, sizeof(Record), max_count)) return false;
    EntryArrayWrapper<Record> records(reply->payload(), reply->length / sizeof(Record));
    for (auto const& record : records) {
        if ((record.flags & 0x01) == 0 || record.desc_set != 1 || record.present == 0) continue;
        QIVconfig_iface_desc_s desc;
        // Copied into a real descriptor because the calls below take a pointer to that type, not
        // to the record's field.
        std::memcpy(&desc, record.desc, sizeof desc);
        char text[kIfaceTextSize] = {};
        // A descriptor that cannot be turned into text is left out; it does not fail the list.
        if (QIVconfig_iface_stringize_desc(&desc, 1, text, sizeof text) == 0)
            names.push_back(std::string(text, strnlen(text, sizeof text)));
    }
    return true;
}

// The area and Record must belong together: the reply's length is checked and divided by the size
// of Record. Names are appended, so several queries can fill one array.
template <typename Record>
bool query_iface_names(char const* area, size_t max_count, json& names) {
    attr_params p;
    p.area = area;
    p.value2 = "all";
    std::string query = p.perform_operation(OBJ_GET_BY_FILTER);
    return hubrpc2_query_oi(query.c_str(),
                            [&](message_s* reply) { return read_iface_names<Record>(reply, max_count, names); });
}

bool has_error_for(json const& errors, std::string const& name) {
    for (auto const& e : errors)
        if (e.is_object() && e.value("name", std::string()) == name) return true;
    return false;
}

// A filter value is one token of the filter language: anything that could
// add or regroup terms is refused.
bool is_filter_token(std::string const& value) {
    for (unsigned char c : value)
        if (!std::isalnum(c) && c != '.' && c != ':' && c != '-' && c != '_' && c != '%') return false;
    return true;
}

// Collects the errors of all arguments instead of stopping at the first. It expects the
// stringified args, with "file" present.
void validate_monitor_args(json& errors, json const& args) {
    qiv_monitor_validate_file(errors, args["file"].get<std::string>());
    web_validate_bool(errors, args, "detailed");
    web_validate_ip_addr_nullable(errors, args, "destination_address");
    web_validate_ip_addr_nullable(errors, args, "source_address");
    web_validate_ip_addr_nullable(errors, args, "address");
    web_validate_string_nullable(errors, args, "destination_mac", "TYPE_MAC_ADDR");
    web_validate_string_nullable(errors, args, "source_mac", "TYPE_MAC_ADDR");
    web_validate_string_nullable(errors, args, "destination_port", "TYPE_INT_1_65535");
    web_validate_string_nullable(errors, args, "source_port", "TYPE_INT_1_65535");
    web_validate_string_nullable(errors, args, "host_mac", "TYPE_MAC_ADDR");
    web_validate_string_nullable(errors, args, "port", "TYPE_INT_1_65535");
    std::string protocol = text_of(args, "protocol");
    if (!protocol.empty()) {
        bool alnum = true;
        // isalnum depends on the locale, so bytes above 0x7f are refused explicitly, and with them
        // every non-ASCII letter in UTF-8.
        for (unsigned char c : protocol)
            if (c > 0x7f || !std::isalnum(c)) alnum = false;
        if (!alnum)
            errors.push_back(
                validation_error("protocol", json{{"msg", "protocol must consist of latin letters and digits"},
                                                  {"type", "WEB_TYPE_MONITOR_PROTOCOL"},
                                                  {"value", protocol}}));
    }
    // Runs after the typed checks so that has_error_for can see their results: an argument already
    // refused there gets no second error here.
    for (auto const& term : kFilterTerms) {
        std::string value = text_of(args, term.key);
        if (!value.empty() && !is_filter_token(value) && !has_error_for(errors, term.key))
            errors.push_back(validation_error(
                term.key,
                json{{"msg", "invalid filter value"}, {"type", "WEB_TYPE_MONITOR_FILTER"}, {"value", value}}));
    }
    if (safe_contains(args, "packets")) {
        // A count below 1 would reach the daemon as a huge unsigned number. A
        // text that is no number at all is left to fill_rexd_cmd, which throws.
        std::string packets = args["packets"].get<std::string>();
        // Stays true when stoi throws, so no error is added here in that case. "0" and "-5" are
        // refused, "100" passes.
        bool positive = true;
        try {
            positive = std::stoi(packets, nullptr, 10) >= 1;
        } catch (std::exception const&) {
        }
        if (!positive)
            errors.push_back(validation_error(
                "packets",
                json{{"msg", "packet count must be positive"}, {"type", "TYPE_UINT32"}, {"value", packets}}));
    }
}

json notification(char const* type, json message) { return json{{"type", type}, {"message", std::move(message)}}; }

// Reads at a fixed offset without checking the size of op.data; monitor_output_handler does that
// before the parser runs.
std::string record_file(rexd_operation const& op) {
    char const* p = reinterpret_cast<char const*>(op.data.data()) + offsetof(qiv_monitor_cmd_s, file);
    return std::string(p, strnlen(p, kFileSize));
}

uint32_t record_packets(rexd_operation const& op) {
    uint32_t packets = 0;
    // The bytes are copied because op.data is a plain byte buffer with no promise of alignment for
    // a uint32_t.
    std::memcpy(&packets, op.data.data() + offsetof(qiv_monitor_cmd_s, packets), sizeof packets);
    return packets;
}

// The deepest existing directory at or above dir, resolved; "" when none.
std::string resolve_existing(std::string dir) {
    // Cuts one component per round: with only /media/usb existing, /media/usb/a/b becomes
    // /media/usb/a and then /media/usb, which resolves. An absolute path of which nothing exists
    // shrinks to "" and ends the loop.
    while (!dir.empty()) {
        char resolved[PATH_MAX];
        if (::realpath(dir.c_str(), resolved) != nullptr) return resolved;
        auto slash = dir.rfind('/');
        if (slash == std::string::npos) return {};
        dir.resize(slash);
    }
    return {};
}

// The character after the root must be a slash, so /media/usb2 is not under /media/usb. Both paths
// must come without a trailing slash.
bool under(std::string const& path, std::string const& root) {
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// The path must not be empty, since back() is undefined on an empty string; the caller has checked
// that.
bool capture_path_allowed(std::string const& file) {
    if (file.back() == '/') return false;  // a directory, not a file
    for (char const* root : kCaptureRoots) {
        // At least one character must follow the root and its slash, so the root alone names no
        // file.
        if (!under(file, root) || file.size() <= std::strlen(root) + 1) continue;
        // Resolved, the directories that exist on the way must stay on the
        // storage (or, for a storage not mounted, where it would be mounted).
        std::string storage = resolve_existing(device::device_path(root));
        // Only the parent is resolved, as the file itself need not exist yet. For
        // /media/usb/logs/a.pcap without a logs directory, the parent resolves to the storage
        // itself and is allowed.
        std::string parent = resolve_existing(device::device_path(file.substr(0, file.rfind('/'))));
        // The first matching root decides, because none of the roots lies inside another.
        return !storage.empty() && under(parent, storage);
    }
    return false;
}

}  // namespace

// Adds one error for "file" when any check fails. A bare name without a slash is held only to the
// length, character and component rules; the storage and file type checks apply to paths.
void qiv_monitor_validate_file(json& errors, std::string const& file) {
    // Strictly shorter than the field, so the terminating zero fits and fill_rexd_cmd never cuts
    // the name.
    bool ok = !file.empty() && file.size() < kFileSize;
    for (unsigned char c : file)
        if (c < 0x20 || c == 0x7f) ok = false;
    // No "." or ".." component anywhere.
    if (ok) {
        size_t start = 0;
        // The bound includes size() so that the empty part after a trailing slash is handled too;
        // substr accepts that position. "a/../b" is split into "a", ".." and "b" and refused,
        // while "..a" passes.
        while (start <= file.size()) {
            size_t slash = file.find('/', start);
            std::string part = file.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (part == ".." || part == ".") ok = false;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }
    // Comes after the component check because the roots are compared as text, which ".." would
    // defeat.
    if (ok && file.find('/') != std::string::npos) ok = capture_path_allowed(file);
    if (ok && file.find('/') != std::string::npos) {
        struct stat st;
        // lstat does not follow links, so an existing symbolic link is refused like a directory or
        // a device. A path that does not exist yet passes.
        if (::lstat(device::device_path(file).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) ok = false;
    }
    if (!ok)
        errors.push_back(validation_error(
            "file",
            json{{"msg", "invalid capture file path"}, {"type", "WEB_TYPE_INVALID_FILE_PATH"}, {"value", file}}));
}

std::string qiv_monitor_filter_terms(json const& args) {
    std::vector<std::string> terms;
    for (auto const& term : kFilterTerms) {
        std::string value = text_of(args, term.key);
        if (value.empty()) continue;  // an empty value adds no term
        // arp stands as a term of its own in the filter language, whereas tcp becomes "proto tcp".
        if (std::strcmp(term.key, "protocol") == 0 && value == "arp")
            terms.push_back("arp");
        else
            terms.push_back(term.keyword + value);
    }
    return join_strings(terms, " && ");
}

// Returns false for an interface that does not parse or convert and for a filter that does not
// fit. A packet count that is no number makes stoi throw instead.
bool fill_rexd_cmd(json const& args, qiv_monitor_cmd_s& cmd) {
    // The whole record is sent and stored as bytes, so it starts at zero. This also ends the file
    // and filter texts, which are copied below without a terminator of their own.
    std::memset(&cmd, 0, sizeof cmd);
    QIVconfig_iface_desc_s desc;
    prefill_desc(desc);
    std::string iface = args["interface"].get<std::string>();
    if (QIVconfig_iface_parse_desc(iface.c_str(), &desc) != 0) {
        WEB_LOG_ERROR("failed to parse iface desc");
        return false;
    }
    char ifname[kIfnameSize] = {};
    if (QIVconfig_iface_desc_to_ifname(&desc, ifname) != 0) {
        WEB_LOG_ERROR("QIVconfig_iface_desc_to_ifname failed");
        return false;
    }
    std::memcpy(cmd.ifname, ifname, sizeof ifname);
    cmd.ifname_set = 1;
    // detail starts at 1 and is raised to 2 further down when "detailed" is the text "true".
    cmd.set32 = cmd.set33 = cmd.detail = cmd.set35 = 1;

    std::string file = args["file"].get<std::string>();
    std::strncpy(cmd.file, file.c_str(), kFileSize - 1);
    cmd.file_set = 1;

    cmd.packets = safe_contains(args, "packets")
                      ? static_cast<uint32_t>(std::stoi(args["packets"].get<std::string>(), nullptr, 10))
                      : kQivMonitorDefaultPackets;
    cmd.packets_set = 1;

    if (text_of(args, "detailed") == "true") cmd.detail = 2;

    std::string filter = qiv_monitor_filter_terms(args);
    // Without terms, filter_set stays 0 and the filter field stays zeroed.
    if (filter.empty()) return true;
    // Tunnel interfaces get the bare filter, the others the VLAN form, which repeats it three
    // times and adds 36 characters: "port 80" takes 7 characters bare and 57 widened. The longest
    // usable filter is therefore much shorter there.
    if (is_tunnel_kind(desc)) {
        // A filter cut to the record's width would capture something else.
        if (filter.size() >= kFilterSize) {
            WEB_LOG_ERROR("failed to fill monitor filter");
            return false;
        }
        std::memcpy(cmd.filter, filter.data(), filter.size());
    } else {
        // Untagged, VLAN-tagged and double-tagged frames.
        char buffer[kFilterSize] = {};
        char const* f = filter.c_str();
        // The tagged cases are nested and come last because, in the pcap filter language, vlan
        // shifts the offsets for the rest of the expression.
        int n =
            QIVconfig_snprintf(buffer, sizeof buffer, buffer, "(%s) || (vlan && ((%s) || (vlan && (%s))))", f, f, f);
        // 0: the filter did not fit the record, and a cut filter would capture something else.
        if (n == 0) {
            WEB_LOG_ERROR("failed to fill monitor filter");
            return false;
        }
        std::memcpy(cmd.filter, buffer, sizeof buffer);
    }
    // Set only once the complete filter is in the record.
    cmd.filter_set = 1;
    return true;
}

// Tries the final summary first, then a progress count, and reports any other text as an error. A
// chunk holding both a count and the summary thus yields the result.
json parse_monitor_output(std::string const& chunk, rexd_operation const& op) {
    static std::regex const result_re(
        "(\\d+)\\s+packets?\\s+captured\\s*\\n\\s*(\\d+)\\s+packets received by filter\\s*\\n\\s*(\\d+)\\s+packets "
        "dropped by kernel");
    static std::regex const progress_re("Got\\s+(\\d+)");
    std::smatch m;
    try {
        // "12 packets captured", "15 packets received by filter" and "0 packets dropped by kernel"
        // on successive lines give 12, 15 and 0. The singular "packet" is accepted in the first
        // line only.
        if (std::regex_search(chunk, m, result_re)) {
            return notification("result", {{"captured_packets", std::stoi(m[1].str())},
                                           {"filtered_packets", std::stoi(m[2].str())},
                                           {"dropped_packets", std::stoi(m[3].str())},
                                           {"filepath", record_file(op)},
                                           {"id", op.id},
                                           {"name", op.name}});
        }
        // "Got 57" reports 57 packets; the total is the limit stored in the command record.
        if (std::regex_search(chunk, m, progress_re)) {
            return notification("progress", {{"packets", std::stoi(m[1].str())},
                                             {"total_packets", record_packets(op)},
                                             {"id", op.id},
                                             {"name", op.name}});
        }
    } catch (std::out_of_range const&) {
        // a count beyond 32 bits is not the tool's output as we know it
        return notification("error", {{"error", "InternalError"}, {"id", op.id}, {"name", op.name}});
    }
    char const* error =
        chunk.find("Is a directory") != std::string::npos ? "DestinationPathIsDirectory" : "InternalError";
    return notification("error", {{"error", error}, {"id", op.id}, {"name", op.name}});
}

void monitor_output_handler(std::string const& chunk, rexd_operation const& op) {
    // The parser reads the record by offset, so data of another size is dropped without a
    // notification.
    if (op.data.size() != sizeof(qiv_monitor_cmd_s)) return;
    hub_rpc_ws_ctx ctx;
    ctx.sid = -1;
    ctx.key = op.type;
    ctx.data = parse_monitor_output(chunk, op);
    send_message_to_ws(ctx);
}

// Interfaces come first, then tunnels, in one array. If either query fails, the client gets an
// error and no partial list.
bool rpc_qiv_monitor_interfaces_get_all(json const& /*req*/, json& resp) {
    json names = json::array();
    if (!query_iface_names<QIVinfo_interface_s>("interfaces", QIVINFO_INTERFACES_MAX, names))
        return rpc_generic_error(resp, "failed to get ifaces");
    if (!query_iface_names<QIVinfo_tunnel_s>("tunnels", QIVINFO_TUNNELS_MAX, names))
        return rpc_generic_error(resp, "failed to get tunnels");
    return rpc_success(resp, names);
}

bool rpc_start_qiv_monitor(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.interface", ""}, {"args.file", ""}})) return false;
    int sid = 0;
    if (!read_session_id(req, resp, "args.user.sid", sid)) return false;
    json const& original = req["args"];
    // Asked with the text as the client sent it, before validation, so a busy file is reported
    // ahead of any other argument error.
    if (is_file_busy(original["file"].get<std::string>())) {
        resp = web_generate_validation_error_message("file is already in use by another proccess",
                                                     "WEB_TYPE_FILE_IN_USE", "file");
        return false;
    }
    // Validation and packing work on the stringified copy; the original still supplies the
    // operation's name and file.
    json args = original;
    stringify_nodes(args);

    json errors = json::array();
    validate_monitor_args(errors, args);
    if (!errors.empty()) return rpc_errors_array(resp, errors);

    qiv_monitor_cmd_s cmd;
    if (!fill_rexd_cmd(args, cmd)) return rpc_generic_error(resp, "failed to start monitor");

    // Without the daemon holding the command there is nothing to attach to:
    // no worker is started.
    bool sent = hubrpc2_query_rexd_monitor(&cmd, [](message_s* reply) {
        // Any other status makes the callback return false, which marks the command as not
        // accepted.
        if (reply->status != IPCHUB_STATUS_OK) return false;
        WEB_LOG_DEBUG("rexd operation created");
        return true;
    });
    if (!sent) {
        WEB_LOG_ERROR("failed to send monitor command");
        return false;
    }

    rexd_operation op;
    op.sid = sid;
    op.type = kQivMonitorType;
    op.name = original["interface"].get<std::string>();
    op.file = original["file"].get<std::string>();
    auto const* bytes = reinterpret_cast<uint8_t const*>(&cmd);
    // The operation gets its own copy because cmd is a local, while the output handler needs the
    // record after this method has returned. Its size is exactly what that handler checks.
    op.data.assign(bytes, bytes + sizeof cmd);
    op.handler = monitor_output_handler;
    unsigned long id = start_and_add_rexd_operation(rexd_ctx{kMonitorRexdFlags, nullptr}, op);

    return rpc_success(resp, {{"id", id}, {"name", op.name}, {"type", kQivMonitorType}});
}
