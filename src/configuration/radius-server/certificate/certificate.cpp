// The RADIUS server's certificates and private keys: uploads copied from the
// user's upload area into the crypto storage, the listing of the stored files
// with the ones in use marked, and the choice of the files in use (the
// attributes crypto-ca, crypto-cert and crypto-private-key of "radius").
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "administration/file-management.h"
#include "administration/file-manager.h"
#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "device_root.h"
#include "qivconfig_radius.h"
#include "utils/file-manager.h"
#include "web-log/web-log.h"

namespace {

constexpr char kCertDir[] = "/mnt/config/etc/crypto/cert";
constexpr char kKeyDir[] = "/mnt/config/etc/crypto/private-key";
constexpr char kUploads[] = "flash:data/";

// A name that stands alone in the copy request and in a configuration
// command: no directory part, no blank or control character, no "|".
bool is_crypto_file_name(std::string const& name) {
    return is_plain_file_name(name, false) && name.find('|') == std::string::npos;
}

bool refuse_name(json& resp, std::string const& name) {
    return rpc_generic_error(resp, "invalid file name " + json(name).dump());
}

// Appends the names of the regular files of dir (symbolic links followed,
// listed under their own names) in the order the directory gives them.
// False when dir is missing, is not a directory or cannot be read.
bool get_all_files_in_directory(std::vector<std::string>& files, std::string const& dir) {
    try {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) return false;
        for (auto const& entry : std::filesystem::directory_iterator(dir)) {
            std::error_code type_ec;
            if (entry.is_regular_file(type_ec)) files.push_back(entry.path().filename().string());
        }
        return true;
    } catch (std::exception const& e) {
        WEB_LOG_ERROR("error while getting list of certificates: %s", e.what());
        return false;
    }
}

// The names in use in datastore mode: {"active_ca", "active_cert", "active_pk"}.
bool get_active_crypto(json& out, std::string const& mode) {
    attr_params p{mode, "radius"};
    return get_record_single<QIVconfig_radius_s>(p.perform_operation(OBJ_GET), out, [](QIVconfig_radius_s const& r) {
        return json{{"active_pk", record_text(r.crypto_private_key)},
                    {"active_ca", record_text(r.crypto_ca)},
                    {"active_cert", record_text(r.crypto_cert)}};
    });
}

// Whether name is in use, in the running or in the candidate configuration,
// under one of the keys; false with the reply written when it cannot be told.
bool in_use(json& resp, std::string const& name, std::vector<char const*> const& keys, bool& used) {
    used = false;
    for (char const* mode : {"RU", "CA"}) {
        json active;
        if (!get_active_crypto(active, mode)) return rpc_generic_error(resp, "failed to get active crypto");
        for (char const* key : keys) used = used || active[key] == name;
    }
    return true;
}

enum class upload { certificate, private_key };

bool copy_upload(json const& req, json& resp, upload kind) {
    if (!check_contains(req, resp, {{"args.fileName", ""}})) return false;
    std::string const name = req["args"]["fileName"].get<std::string>();
    if (!is_crypto_file_name(name)) return refuse_name(resp, name);

    bool const is_key = kind == upload::private_key;
    // A file in use is replaced only through a change of the configuration.
    bool used = false;
    std::vector<char const*> keys =
        is_key ? std::vector<char const*>{"active_pk"} : std::vector<char const*>{"active_cert", "active_ca"};
    if (!in_use(resp, name, keys, used)) return false;
    if (used)
        return rpc_generic_error(
            resp, (is_key ? "private key " : "certificate ") + name + " is in use and cannot be overwritten");

    std::string const source = kUploads + name;
    std::string const target = (is_key ? "crypto:private-key/" : "crypto:cert/") + name;
    json copied;
    if (!cfg_mgr_copy_file(source + " " + target, copied) || copied.contains("error")) {
        resp = std::move(copied);
        return false;
    }
    if (is_key) {
        // The key does not stay in the upload area, which users list and download.
        std::string const path = checked_linux_path(source);
        std::error_code ec;
        bool removed = !path.empty() && std::filesystem::remove(path, ec) && !ec;
        if (!removed) {
            WEB_LOG_ERROR("removing %s failed: %s", source.c_str(),
                          path.empty() ? "invalid path" : (ec ? ec.message() : "no such file").c_str());
            // The crypto storage did change: its audit line is written here,
            // since the reply is an error.
            log_uploaded_radius_private_key(req);
            return rpc_internal_error(resp,
                                      "private key " + name + " was copied, but " + source + " could not be removed");
        }
    }
    return rpc_success(resp, json{{"fileName", name}});
}

json listing(std::vector<std::string> const& files, std::string const& active) {
    json out = json::array();
    for (auto const& f : files) out.push_back({{"name", f}, {"active", f == active}});
    return out;
}

}  // namespace

bool rpc_configuration_radius_server_certificate_copy(json const& req, json& resp) {
    return copy_upload(req, resp, upload::certificate);
}

bool rpc_configuration_radius_server_private_key_copy(json const& req, json& resp) {
    return copy_upload(req, resp, upload::private_key);
}

bool rpc_configuration_certificate_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    std::string const mode = req["args"]["user"]["edit_mode"].get<std::string>();
    if (!check_mode_sendable(resp, mode)) return false;
    json active;
    if (!get_active_crypto(active, mode)) return rpc_generic_error(resp, "failed to get active crypto");
    std::vector<std::string> keys;
    if (!get_all_files_in_directory(keys, device::device_path(kKeyDir)))
        return rpc_generic_error(resp, "failed to get all private keys");
    std::vector<std::string> certs;
    if (!get_all_files_in_directory(certs, device::device_path(kCertDir)))
        return rpc_generic_error(resp, "failed to get all crypto-cert");
    return rpc_success(resp, json{{"cert", listing(certs, active["active_cert"].get<std::string>())},
                                  {"ca", listing(certs, active["active_ca"].get<std::string>())},
                                  {"private_keys", listing(keys, active["active_pk"].get<std::string>())}});
}

bool rpc_configuration_certificate_set(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    if (!check_edit_mode(resp, req["args"]["user"]["edit_mode"].get<std::string>())) return false;
    json const& args = req["args"];
    struct slot {
        char const* member;
        char const* attribute;
    };
    slot const slots[] = {{"ca", "crypto-ca"}, {"cert", "crypto-cert"}, {"private_key", "crypto-private-key"}};
    for (slot const& s : slots) {
        if (!args.contains(s.member) || !args[s.member].is_string()) continue;
        std::string const name = args[s.member].get<std::string>();
        if (!name.empty() && !is_crypto_file_name(name)) return refuse_name(resp, name);
    }
    std::vector<std::string> commands;
    for (slot const& s : slots) {
        attr_params p{"", "radius"};
        p.name = s.member;
        p.attribute = s.attribute;
        if (args.contains(s.member) && args[s.member].is_string()) p.value2 = args[s.member].get<std::string>();
        set_string_params(commands, args, p);
    }
    if (apply_command(stringize_transaction(commands), resp)) return true;
    if (!resp.is_object() || !resp.contains("error"))
        return rpc_internal_error(resp, "no reply from the configuration manager");
    return false;
}
