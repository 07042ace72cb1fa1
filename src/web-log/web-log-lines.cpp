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

#define AUDIT(cls, id, text, action) emit((cls), __func__, __LINE__, (id), (text), (action))

json const& args_of(json const& req) { return member(req, "args"); }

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
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' started downloading file '%s'", id.user.c_str(),
                 id.address.c_str(), id.page.c_str(), file.c_str()),
          "started downloading file " + file + " on page " + id.page);
}

void log_file_mgr_download_finished(json const& req) {
    identity id = identity_of(req);
    std::string file = file_name_of(member_text(args_of(req), "path"));
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' successfully downloaded file '%s'", id.user.c_str(),
                 id.address.c_str(), id.page.c_str(), file.c_str()),
          "successfully downloaded file " + file + " on page " + id.page);
}

void log_file_mgr_get_directory(json const& req) {
    identity id = identity_of(req);
    std::string path = member_text(args_of(req), "path");
    char const* what = names_storage(path) ? "storage" : "directory";
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page %s opened %s %s", id.user.c_str(), id.address.c_str(), id.page.c_str(),
                 what, path.c_str()),
          std::string("opened ") + what + " " + path + " on page " + id.page);
}

void log_file_mgr_delete_file(json const& req) {
    identity id = identity_of(req);
    for (auto const& element : member_list(args_of(req), "paths")) {
        std::string path = json_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page %s deleted file %s", id.user.c_str(), id.address.c_str(),
                     id.page.c_str(), path.c_str()),
              "deleted file " + path + " on page " + id.page);
    }
}

void log_file_mgr_unmount(json const& req) {
    identity id = identity_of(req);
    std::string device = json_text(member(args_of(req), "deviceName"));
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page %s unmount storage %s", id.user.c_str(), id.address.c_str(),
                 id.page.c_str(), device.c_str()),
          "unmount storage " + device + " on page " + id.page);
}

void log_file_mgr_copy_cancel(json const& req) {
    identity id = identity_of(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page %s canceled file copying", id.user.c_str(), id.address.c_str(),
                 id.page.c_str()),
          "canceled file copying on page " + id.page);
}

void log_file_mgr_copy_file(json const& req) {
    identity id = identity_of(req);
    json const& args = args_of(req);
    std::string from = json_text(member(args, "from"));
    std::string to = json_text(member(args, "to"));
    std::string action =
        "copied " + member_text(args, "from") + " to " + member_text(args, "to") + " on page " + id.page;
    // Runs on the file-copy thread: the record travels on the main socket,
    // which is only used under its mutex.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page %s copied %s to %s", id.user.c_str(), id.address.c_str(),
                 id.page.c_str(), from.c_str(), to.c_str()),
          action);
}

// ------------------------------------------------ configuration files, firmware

void log_uploaded_config(json const& req) {
    identity id = identity_of(req);
    std::string file = upload_name(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP %s on page '%s' uploaded config %s", id.user.c_str(), id.address.c_str(),
                 id.page.c_str(), file.c_str()),
          "uploaded config " + file + " on page " + id.page);
}

void log_uploaded_firmware(json const& req) {
    identity id = identity_of(req);
    std::string file = upload_name(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP %s on page '%s' uploaded firmware %s", id.user.c_str(), id.address.c_str(),
                 id.page.c_str(), file.c_str()),
          "uploaded firmware  " + file + " on page " + id.page);
}

void log_uploaded_ap_firmware(json const& req) {
    identity id = identity_of(req);
    std::string file = member_text(req, "filename");
    AUDIT(kCommand, id,
          format("user '%s' with IP %s on page '%s' uploaded ap firmware %s", id.user.c_str(), id.address.c_str(),
                 id.page.c_str(), file.c_str()),
          "uploaded ap firmware " + file + " on page " + id.page);
}

void log_reset_to_factory(json const& req) {
    identity id = identity_of(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' copied config \"factory-config\" to \"candidate\"",
                 id.user.c_str(), id.address.c_str(), id.page.c_str()),
          "copied config \"factory-config\" to \"candidate\" on page " + id.page);
}

void log_archive_config_copy(json const& req, json const& resp) {
    identity id = identity_of(req);
    std::string file = member_text(member(resp, "data"), "fileName");
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' copied config %s to \"candidate\"", id.user.c_str(),
                 id.address.c_str(), id.page.c_str(), file.c_str()),
          "copied config " + file + " to \"candidate\" on page " + id.page);
}

void log_archive_config_delete(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : member_list(member(resp, "data"), "configs")) {
        std::string config = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' deleted config %s", id.user.c_str(), id.address.c_str(),
                     id.page.c_str(), config.c_str()),
              "deleted config " + config + " on page " + id.page);
    }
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
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' selected firmware with id %lld and version %s as active",
                 id.user.c_str(), id.address.c_str(), id.page.c_str(), image, version.c_str()),
          "selected firmware with id  " + std::to_string(image) + " and version " + version + " as active");
    // The file manager's own text, when it gave one, as a line of its own.
    std::string message = member_text(data, "message");
    if (message.empty()) return;
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' %s", id.user.c_str(), id.address.c_str(), id.page.c_str(),
                 message.c_str()),
          message);
}

void log_ap_firmware_delete(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : member_list(member(resp, "data"), "ap-firmwares")) {
        std::string firmware = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' deleted firmware %s", id.user.c_str(), id.address.c_str(),
                     id.page.c_str(), firmware.c_str()),
              "deleted firmware " + firmware + " on page " + id.page);
    }
}

// ------------------------------------------- access points, clients, networks

void log_update_aps(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : member_list(member(resp, "data"), "macs")) {
        std::string mac = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP %s on page '%s' updated firmware on AP with MAC '%s'", id.user.c_str(),
                     id.address.c_str(), id.page.c_str(), mac.c_str()),
              "updated firmware on AP with MAC " + mac + " on page " + id.page);
    }
}

void log_deauthenticated_client(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : member_list(member(resp, "data"), "macs")) {
        std::string mac = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' deauthenticated client %s", id.user.c_str(),
                     id.address.c_str(), id.page.c_str(), mac.c_str()),
              "deauthenticated client " + mac + " on page " + id.page);
    }
}

void log_unregistered_ap(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : member_list(member(resp, "data"), "macs")) {
        std::string mac = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' unregistered access point %s", id.user.c_str(),
                     id.address.c_str(), id.page.c_str(), mac.c_str()),
              "unregistered access point " + mac + " on page " + id.page);
    }
}

void log_registered_ap(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : member_list(member(resp, "data"), "macs")) {
        std::string mac = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' registered access point %s", id.user.c_str(),
                     id.address.c_str(), id.page.c_str(), mac.c_str()),
              "registered access point " + mac + " on page " + id.page);
    }
}

void log_start_optimization(json const& req) {
    identity id = identity_of(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' started rrm optimization", id.user.c_str(), id.address.c_str(),
                 id.page.c_str()),
          "started rrm optimization on page " + id.page);
}

// The sessions that were ended: every MAC asked for, or after a refusal the
// ones the reply's data lists.
void log_terminate_session(json const& req, json const& resp) {
    identity id = identity_of(req);
    bool refused = resp.is_object() && resp.contains("error");
    json const& macs = refused ? member_list(member(resp, "data"), "macs") : member_list(args_of(req), "session_macs");
    for (auto const& element : macs) {
        std::string mac = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' terminated session %s", id.user.c_str(), id.address.c_str(),
                     id.page.c_str(), mac.c_str()),
              "terminated session " + mac + " on page " + id.page);
    }
}

void log_journal_clear(json const& req) {
    identity id = identity_of(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' cleared journal", id.user.c_str(), id.address.c_str(),
                 id.page.c_str()),
          "cleared journal on page " + id.page);
}

void log_uploaded_cert(json const& req) {
    identity id = identity_of(req);
    std::string file = upload_name(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP %s on page '%s' uploaded certificate %s", id.user.c_str(), id.address.c_str(),
                 id.page.c_str(), file.c_str()),
          "uploaded certificate " + file + " on page " + id.page);
}

void log_edited_vlans(json const& req) {
    identity id = identity_of(req);
    for (auto const& element : member_list(args_of(req), "ids")) {
        std::string vlan = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP %s on page '%s' edited VLAN %s", id.user.c_str(), id.address.c_str(),
                     id.page.c_str(), vlan.c_str()),
              "edited vlan " + vlan + " on page " + id.page);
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
        AUDIT(kCommand, id,
              format("user '%s' with IP %s on page '%s' edited Domain %s", id.user.c_str(), id.address.c_str(),
                     id.page.c_str(), domain.c_str()),
              "edited domain " + domain + " on page " + id.page);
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

void log_cancel_reload(json const& req) {
    identity id = identity_of(req);
    AUDIT(kCritical, id,
          format("user '%s' with IP '%s' on page '%s' canceled device reload", id.user.c_str(), id.address.c_str(),
                 id.page.c_str()),
          "canceled device reload on page " + id.page);
}

void log_reload_schedule(json const& req, json const& resp) {
    identity id = identity_of(req);
    json const& data = member(resp, "data");
    auto part = [&](char const* name) { return json_text(member(data, name)); };
    std::string when = format_reload_time(part("year"), part("month"), part("day"), part("hours"), part("minutes"));
    AUDIT(kCritical, id,
          format("user '%s' with IP '%s' on page '%s' scheduled device reload at %s", id.user.c_str(),
                 id.address.c_str(), id.page.c_str(), when.c_str()),
          "scheduled device reload at " + when + " on page " + id.page);
}

void log_change_password(json const& req) {
    identity id = identity_of(req);
    // Fixed asterisks: the passwords themselves are never read.
    AUDIT(kCritical, id,
          format("user '%s' with IP '%s' on page '%s' changed password from ******** to ********", id.user.c_str(),
                 id.address.c_str(), id.page.c_str()),
          "changed password from ******** to ******** on page " + id.page);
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
    AUDIT(cls, id,
          format("user '%s' with IP '%s' on page '%s' %s", id.user.c_str(), id.address.c_str(), id.page.c_str(), what),
          std::string(what) + " from page " + id.page);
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
    identity id = identity_of(req);
    std::string file = upload_name(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP %s on page '%s' uploaded radius server certificate %s", id.user.c_str(),
                 id.address.c_str(), id.page.c_str(), file.c_str()),
          "uploaded radius server certificate " + file + " on page " + id.page);
}

void log_uploaded_radius_private_key(json const& req) {
    identity id = identity_of(req);
    std::string file = upload_name(req);
    AUDIT(kCommand, id,
          format("user '%s' with IP %s on page '%s' uploaded radius server private key %s", id.user.c_str(),
                 id.address.c_str(), id.page.c_str(), file.c_str()),
          "uploaded radius server private key " + file + " on page " + id.page);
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
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' set radius server %s %s", id.user.c_str(), id.address.c_str(),
                     id.page.c_str(), s.label, file.c_str()),
              std::string("set radius server ") + s.label + " " + file + " on page " + id.page);
    }
}

void log_rebooted_aps(json const& req, json const& resp) {
    identity id = identity_of(req);
    for (auto const& element : member_list(member(resp, "data"), "macs")) {
        std::string mac = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' rebooted access point %s", id.user.c_str(),
                     id.address.c_str(), id.page.c_str(), mac.c_str()),
              "rebooted access point " + mac + " on page " + id.page);
    }
}

void log_relocated_aps(json const& req, json const& resp) {
    identity id = identity_of(req);
    json const& data = member(resp, "data");
    std::string location = member_text(data, "location");
    for (auto const& element : member_list(data, "macs")) {
        std::string mac = plain_text(element);
        AUDIT(kCommand, id,
              format("user '%s' with IP '%s' on page '%s' moved access point %s to location %s", id.user.c_str(),
                     id.address.c_str(), id.page.c_str(), mac.c_str(), location.c_str()),
              "moved access point " + mac + " to location " + location + " on page " + id.page);
    }
}

void log_added_service_vlan(json const& req) {
    identity id = identity_of(req);
    std::string vlan = member_text(args_of(req), "vlan");
    AUDIT(kCommand, id,
          format("user '%s' with IP '%s' on page '%s' added service VLAN %s", id.user.c_str(), id.address.c_str(),
                 id.page.c_str(), vlan.c_str()),
          "added service vlan " + vlan + " on page " + id.page);
}
