// The certificate store that the captive-portal settings of AP profiles name
// (`crypto_cert`): the listing of its certificate files and the upload of a
// file from the user's upload area into it, through the file manager.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "administration/file-management.h"
#include "configuration/ap-profiles/ap-profiles.h"
#include "core/checks.h"
#include "core/family-engine.h"
#include "core/log.h"
#include "core/reply.h"
#include "device_root.h"
#include "utils/file-manager.h"

namespace {

constexpr char kStore[] = "/mnt/config/etc/crypto/cert/";

// Whether the store holds a regular file of that name.
bool in_store(std::string const& name) {
    struct stat st {};
    return ::lstat((device::device_path(kStore) + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The id of an AP profile of datastore mode whose certificate is name ("" for
// none); false with the read's error in error.
bool profile_using(std::string const& name, char const* mode, std::string& id, json& error) {
    json profiles;
    if (!family_read(ap_profiles_family(), mode, json::object(), profiles)) {
        error = std::move(profiles);
        return false;
    }
    for (auto const& p : profiles) {
        json const* cert = p.contains("captive_portal") ? &p["captive_portal"] : nullptr;
        if (cert != nullptr && cert->value("crypto_cert", std::string()) == name) {
            id = p.value("id", std::string());
            return true;
        }
    }
    return true;
}

}  // namespace

bool rpc_ap_profile_get_crypto_cert(json const&, json& resp) {
    std::string const dir = device::device_path(kStore);
    dirent_list list;
    if (!list_sorted(dir, list)) {
        if (errno == ENOENT) return rpc_success(resp, json::array());
        WEB_LOG_ERROR("reading the certificate store %s failed: %s", dir.c_str(), std::strerror(errno));
        return rpc_internal_error(resp, "error reading file");
    }
    json names = json::array();
    for (int i = 0; i < list.count; ++i) {
        dirent const* entry = list.entries[i];
        // Only what the listing itself reports as a regular file: no
        // directories, no symbolic links, no entries of unknown type.
        if (entry->d_type != DT_REG) continue;
        struct stat st {};
        if (::stat((dir + entry->d_name).c_str(), &st) != 0) {
            WEB_LOG_ERROR("status of certificate %s failed: %s", entry->d_name, std::strerror(errno));
            return rpc_internal_error(resp, "error reading file");
        }
        names.push_back(entry->d_name);
    }
    return rpc_success(resp, names);
}

bool rpc_ap_profile_upload_crypto_cert(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.fileName", ""}})) return false;
    std::string const name = req["args"]["fileName"].get<std::string>();
    // Nothing but a plain name reaches the copy: no directory part, no blank,
    // no control character or NUL.
    if (!is_plain_file_name(name, false)) return rpc_generic_error(resp, "invalid file name " + json(name).dump());

    // A certificate that an AP profile uses is not overwritten.
    if (in_store(name)) {
        for (char const* mode : {"CA", "RU"}) {
            std::string id;
            json error;
            if (!profile_using(name, mode, id, error)) return rpc_read_error(resp, error);
            if (!id.empty()) return rpc_generic_error(resp, "certificate " + name + " is used by AP profile " + id);
        }
    }
    return cfg_mgr_copy_file("flash:data/" + name + " crypto:cert/" + name, resp);
}
