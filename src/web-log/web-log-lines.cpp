// Audit lines of individual methods: the file manager, configuration files and
// firmware, access points and clients, reload, password and the commit cycle.
//
// Every writer reads the audit identity from the request itself and writes,
// for each object it reports, the syslog line of its class, the local log line
// and the accounting record. Request texts enter the lines as escaped data.
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/sock-wrapper.h"
#include "web-log/web-log-text.h"
#include "web-log/web-log.h"

using namespace weblog_audit;
using weblog::format;

namespace {

constexpr line_class kCommand = line_class::command;
constexpr line_class kCritical = line_class::critical;

// How a writer's syslog text opens: who, from which address, on which page.
// The writers differ in which of the address and the page they quote.
enum class opening { quoted, bare_ip, bare_page };
constexpr opening kQuoted = opening::quoted;
constexpr opening kBareIp = opening::bare_ip;
constexpr opening kBarePage = opening::bare_page;

std::string who(identity const& id, opening how) {
    std::string address = how == opening::bare_ip ? id.address : "'" + id.address + "'";
    std::string page = how == opening::bare_page ? id.page : "'" + id.page + "'";
    return "user '" + id.user + "' with IP " + address + " on page " + page;
}

// A line whose syslog text is the opening followed by `what`, and whose
// accounting action is `what` followed by the page.
void said(line_class cls, char const* writer, int line, identity const& id, opening how, std::string const& what) {
    emit(cls, writer, line, id, who(id, how) + " " + what, what + " on page " + id.page);
}

// One such line for each element of `list`: `verb` and the element's text.
void said_each(line_class cls, char const* writer, int line, identity const& id, opening how, json const& list,
               char const* verb) {
    for (auto const& element : list) said(cls, writer, line, id, how, verb + (" " + plain_text(element)));
}

// Each writer is named in its local log line.
#define AUDIT(cls, id, text, action) emit((cls), __func__, __LINE__, (id), (text), (action))
// A line whose action is not its syslog text on a page.
#define AUDIT_BY(cls, id, how, what, action) AUDIT((cls), (id), who((id), (how)) + " " + (what), (action))
#define SAID(cls, id, how, what) said((cls), __func__, __LINE__, (id), (how), (what))
#define SAID_EACH(cls, id, how, list, verb) said_each((cls), __func__, __LINE__, (id), (how), (list), (verb))

json const& args_of(json const& req) { return member(req, "args"); }

// The list `name` of the reply's data.
json const& reply_list(json const& resp, char const* name) { return member_list(member(resp, "data"), name); }

// The file name of an upload: args.filename, or args.fileName where the
// handler takes that one.
std::string upload_name(json const& req) {
    json const& args = args_of(req);
    if (args.is_object() && args.contains("filename")) return member_text(args, "filename");
    return member_text(args, "fileName");
}

// The text after the last "/" (the whole text when it holds none).
std::string file_name_of(std::string const& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A listed path names a storage or a directory.
bool names_storage(std::string const& path) {
    auto pair = path.rfind(":/");
    if (pair != std::string::npos) return pair + 2 == path.size();
    if (path.find_first_of(":/") == std::string::npos) return true;
    return path.size() <= 1;
}

std::string pad_one(std::string const& text) { return text.size() == 1 ? "0" + text : text; }

// The image id of a firmware selection: args.id as an integer (its decimal
// text after the handler turned arguments into text), 0 when absent.
bool read_image_id(json const& value, long long& id) {
    if (value.is_number_integer()) {
        id = value.get<long long>();
        return true;
    }
    if (value.is_number_float()) {
        id = static_cast<long long>(value.get<double>());
        return true;
    }
    if (value.is_string()) {
        try {
            size_t used = 0;
            id = std::stoll(value.get_ref<std::string const&>(), &used, 10);
            return used == value.get_ref<std::string const&>().size();
        } catch (std::exception const&) {
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- file manager

void log_file_mgr_download_started(json const& req) {
    identity id = identity_of(req);
    std::string file = file_name_of(member_text(args_of(req), "path"));
    AUDIT_BY(kCommand, id, kQuoted, "started downloading file '" + file + "'",
             "started downloading file " + file + " on page " + id.page);
}

void log_file_mgr_download_finished(json const& req) {
    identity id = identity_of(req);
    std::string file = file_name_of(member_text(args_of(req), "path"));
    AUDIT_BY(kCommand, id, kQuoted, "successfully downloaded file '" + file + "'",
             "successfully downloaded file " + file + " on page " + id.page);
}

void log_file_mgr_get_directory(json const& req) {
    std::string path = member_text(args_of(req), "path");
    char const* what = names_storage(path) ? "storage" : "directory";
    SAID(kCommand, identity_of(req), kBarePage, std::string("opened ") + what + " " + path);
}

void log_file_mgr_delete_file(json const& req) {
    identity id = identity_of(req);
    for (auto const& element : member_list(args_of(req), "paths"))
        SAID(kCommand, id, kBarePage, "deleted file " + json_text(element));
}

void log_file_mgr_unmount(json const& req) {
    SAID(kCommand, identity_of(req), kBarePage, "unmount storage " + json_text(member(args_of(req), "deviceName")));
}

void log_file_mgr_copy_cancel(json const& req) { SAID(kCommand, identity_of(req), kBarePage, "canceled file copying"); }

void log_file_mgr_copy_file(json const& req) {
    identity id = identity_of(req);
    json const& args = args_of(req);
    std::string copied = "copied " + json_text(member(args, "from")) + " to " + json_text(member(args, "to"));
    std::string action =
        "copied " + member_text(args, "from") + " to " + member_text(args, "to") + " on page " + id.page;
    // Runs on the file-copy thread: the record travels on the main socket,
    // which is only used under its mutex.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    AUDIT_BY(kCommand, id, kBarePage, copied, action);
}

// ------------------------------------------------ configuration files, firmware

void log_uploaded_config(json const& req) {
    SAID(kCommand, identity_of(req), kBareIp, "uploaded config " + upload_name(req));
}

void log_uploaded_firmware(json const& req) {
    identity id = identity_of(req);
    std::string file = upload_name(req);
    AUDIT_BY(kCommand, id, kBareIp, "uploaded firmware " + file, "uploaded firmware  " + file + " on page " + id.page);
}

void log_uploaded_ap_firmware(json const& req) {
    SAID(kCommand, identity_of(req), kBareIp, "uploaded ap firmware " + member_text(req, "filename"));
}

void log_reset_to_factory(json const& req) {
    SAID(kCommand, identity_of(req), kQuoted, "copied config \"factory-config\" to \"candidate\"");
}

void log_archive_config_copy(json const& req, json const& resp) {
    std::string file = member_text(member(resp, "data"), "fileName");
    SAID(kCommand, identity_of(req), kQuoted, "copied config " + file + " to \"candidate\"");
}

void log_archive_config_delete(json const& req, json const& resp) {
    SAID_EACH(kCommand, identity_of(req), kQuoted, reply_list(resp, "configs"), "deleted config");
}

void log_active_firmware(json const& req, json const& resp) {
    if (!req.is_object() || !req.contains("args") || !resp.is_object() || !resp.contains("data")) return;
    identity id = identity_of(req);
    json const& args = args_of(req);
    json const& data = resp["data"];
    long long image = 0;
    json const& given = member(args, "id");
    if (!read_image_id(given, image)) image = 0;
    std::string version;
    for (auto const& entry : member_list(data, "images")) {
        // JSON equality: an unsigned image id matches a signed one of the same value.
        if (member(entry, "imageId") == json(image)) version = member_text(entry, "version");
    }
    AUDIT_BY(kCommand, id, kQuoted,
             "selected firmware with id " + std::to_string(image) + " and version " + version + " as active",
             "selected firmware with id  " + std::to_string(image) + " and version " + version + " as active");
    // The file manager's own text, when it gave one, as a line of its own.
    std::string message = member_text(data, "message");
    if (message.empty()) return;
    AUDIT_BY(kCommand, id, kQuoted, message, message);
}

void log_ap_firmware_delete(json const& req, json const& resp) {
    SAID_EACH(kCommand, identity_of(req), kQuoted, reply_list(resp, "ap-firmwares"), "deleted firmware");
}

// ------------------------------------------- access points, clients, networks

void log_update_aps(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : reply_list(resp, "macs")) {
        std::string mac = plain_text(element);
        AUDIT_BY(kCommand, id, kBareIp, "updated firmware on AP with MAC '" + mac + "'",
                 "updated firmware on AP with MAC " + mac + " on page " + id.page);
    }
}

void log_deauthenticated_client(json const& req, json const& resp) {
    SAID_EACH(kCommand, identity_of(req), kQuoted, reply_list(resp, "macs"), "deauthenticated client");
}

void log_unregistered_ap(json const& req, json const& resp) {
    SAID_EACH(kCommand, identity_of(req), kQuoted, reply_list(resp, "macs"), "unregistered access point");
}

void log_registered_ap(json const& req, json const& resp) {
    SAID_EACH(kCommand, identity_of(req), kQuoted, reply_list(resp, "macs"), "registered access point");
}

void log_start_optimization(json const& req) { SAID(kCommand, identity_of(req), kQuoted, "started rrm optimization"); }

// The sessions that were ended: every MAC asked for, or after a refusal the
// ones the reply's data lists.
void log_terminate_session(json const& req, json const& resp) {
    bool refused = resp.is_object() && resp.contains("error");
    json const& macs = refused ? reply_list(resp, "macs") : member_list(args_of(req), "session_macs");
    SAID_EACH(kCommand, identity_of(req), kQuoted, macs, "terminated session");
}

void log_journal_clear(json const& req) { SAID(kCommand, identity_of(req), kQuoted, "cleared journal"); }

void log_uploaded_cert(json const& req) {
    SAID(kCommand, identity_of(req), kBareIp, "uploaded certificate " + upload_name(req));
}

void log_edited_vlans(json const& req) {
    identity id = identity_of(req);
    for (auto const& element : member_list(args_of(req), "ids")) {
        std::string vlan = plain_text(element);
        AUDIT_BY(kCommand, id, kBareIp, "edited VLAN " + vlan, "edited vlan " + vlan + " on page " + id.page);
    }
}

// The edit names its domain in args.id; a request naming several in args.ids
// writes one line each.
void log_edited_domains(json const& req) {
    identity id = identity_of(req);
    json const& args = args_of(req);
    json const names = args.is_object() && args.contains("id") && args["id"].is_string() ? json::array({args["id"]})
                                                                                         : member_list(args, "ids");
    for (auto const& element : names) {
        std::string domain = plain_text(element);
        AUDIT_BY(kCommand, id, kBareIp, "edited Domain " + domain, "edited domain " + domain + " on page " + id.page);
    }
}

void log_deleted_profile_from_location(std::string const& user, std::string const& address, std::string const& page,
                                       std::string const& profile, std::string const& location) {
    identity id{escape_controls(user), escape_controls(address), escape_controls(page)};
    std::string p = escape_controls(profile);
    std::string l = escape_controls(location);
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' from page %s deleted profile %s from location %s", id.user.c_str(),
                 id.address.c_str(), id.page.c_str(), p.c_str(), l.c_str()),
          "deleted profile " + p + " from location " + l + " on page " + id.page);
}

// ------------------------------------------- reload, password, commit cycle

std::string format_reload_time(std::string const& year, std::string const& month, std::string const& day,
                               std::string const& hours, std::string const& minutes) {
    return year + "-" + pad_one(month) + "-" + pad_one(day) + " " + pad_one(hours) + ":" + pad_one(minutes);
}

void log_cancel_reload(json const& req) { SAID(kCritical, identity_of(req), kQuoted, "canceled device reload"); }

void log_reload_schedule(json const& req, json const& resp) {
    json const& data = member(resp, "data");
    auto part = [&](char const* name) { return json_text(member(data, name)); };
    std::string when = format_reload_time(part("year"), part("month"), part("day"), part("hours"), part("minutes"));
    SAID(kCritical, identity_of(req), kQuoted, "scheduled device reload at " + when);
}

void log_change_password(json const& req) {
    // Fixed asterisks: the passwords themselves are never read.
    SAID(kCritical, identity_of(req), kQuoted, "changed password from ******** to ********");
}

void log_configuration_action(json const& req, int action) {
    identity id = identity_of(req);
    line_class cls = kCritical;
    char const* what = "commited changes to configuration";
    switch (action) {
        case 1:
            what = "confirmed changes to configuration";
            break;
        case 2:
            cls = kCommand;
            what = "restored changes in configuration";
            break;
        case 3:
            cls = kCommand;
            what = "rolled back changes in configuration";
            break;
        default:
            break;
    }
    AUDIT_BY(cls, id, kQuoted, what, std::string(what) + " from page " + id.page);
}

// ------------------------------------- changes that the fixed rows do not name

void log_deleted_vlans(json const& req, json const& resp) {
    identity id = identity_of(req);
    json const& ids = member_list(args_of(req), "ids");
    // A partial deletion names each refused VLAN in its error list; any other
    // error means nothing was deleted.
    std::vector<std::string> refused;
    if (resp.is_object() && resp.contains("error")) {
        json const& errors = member(resp["error"], "errors");
        if (!errors.is_array()) return;
        for (auto const& text : errors) {
            if (!text.is_string()) return;
            std::string const& t = text.get_ref<std::string const&>();
            if (t.rfind("removing vlan ", 0) != 0) return;
            refused.push_back(t);
        }
    }
    for (auto const& element : ids) {
        std::string raw = element.is_string() ? element.get<std::string>() : element.dump();
        bool was_refused = false;
        for (auto const& t : refused) was_refused = was_refused || t == "removing vlan " + raw + " is failed";
        if (!was_refused) write_log(LOG_DELETED, id.user, id.address, id.page, element);
    }
}

void log_uploaded_radius_certificate(json const& req) {
    SAID(kCommand, identity_of(req), kBareIp, "uploaded radius server certificate " + upload_name(req));
}

void log_uploaded_radius_private_key(json const& req) {
    SAID(kCommand, identity_of(req), kBareIp, "uploaded radius server private key " + upload_name(req));
}

void log_radius_certificates_set(json const& req) {
    identity id = identity_of(req);
    json const& args = args_of(req);
    struct slot {
        char const* member;
        char const* label;
    };
    for (slot const& s :
         {slot{"ca", "ca certificate"}, slot{"cert", "certificate"}, slot{"private_key", "private key"}}) {
        json const& value = member(args, s.member);
        if (!value.is_string()) continue;
        std::string file = plain_text(value);
        if (file.empty()) file = "NONE";
        SAID(kCommand, id, kQuoted, std::string("set radius server ") + s.label + " " + file);
    }
}

void log_rebooted_aps(json const& req, json const& resp) {
    SAID_EACH(kCommand, identity_of(req), kQuoted, reply_list(resp, "macs"), "rebooted access point");
}

void log_relocated_aps(json const& req, json const& resp) {
    identity id = identity_of(req);
    std::string location = member_text(member(resp, "data"), "location");
    for (auto const& element : reply_list(resp, "macs"))
        SAID(kCommand, id, kQuoted, "moved access point " + plain_text(element) + " to location " + location);
}

void log_added_service_vlan(json const& req) {
    identity id = identity_of(req);
    std::string vlan = member_text(args_of(req), "vlan");
    AUDIT_BY(kCommand, id, kQuoted, "added service VLAN " + vlan, "added service vlan " + vlan + " on page " + id.page);
}
