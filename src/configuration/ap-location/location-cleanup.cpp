// The clean-up that keeps AP locations from naming a deleted profile: the
// deletion follow-up that the families of the lists a location names give
// the engine's deletion.
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "web-log/web-log.h"

namespace {

// Removes the entries of profile `id` from one location's SSID list: the list
// is cleared and the other entries created again, in their order and with
// their schedules, all in one transaction. Returns how many entries were
// removed (0 when none named the profile or the rewrite failed).
size_t remove_from_ssids(json const& location, std::string const& location_id, std::string const& mode,
                         std::string const& id) {
    json const& entries = location["ssids"];
    if (!entries.is_array()) return 0;
    size_t removed = 0;
    json kept = json::array();
    for (auto const& entry : entries) {
        std::string profile = entry.is_object() ? member_text(entry, "ssid_profile") : "";
        if (profile == id)
            ++removed;
        else
            kept.push_back(entry);
    }
    if (removed == 0) return 0;

    std::string const where = json(location_id).dump(-1, ' ', false, json::error_handler_t::replace);
    // A transaction applies to the candidate, the only datastore that changes.
    bool sendable = mode == "CA" && path_text_plain(location_id);
    for (auto const& entry : kept) {
        if (!sendable) break;
        std::string profile = member_text(entry, "ssid_profile");
        std::string scheduler = entry.is_object() && entry.contains("scheduler") && entry["scheduler"].is_string()
                                    ? entry["scheduler"].get<std::string>()
                                    : std::string();
        if (profile.empty() || !path_text_plain(profile) || !path_text_plain(scheduler)) {
            WEB_LOG_ERROR("failed to add profile %s to location %s", json(profile).dump().c_str(), where.c_str());
            sendable = false;
        }
    }
    std::vector<std::string> commands;
    if (sendable) location_ssids_commands(location_id, kept, commands);
    json scratch = json::object();
    if (!sendable || !apply_command(stringize_transaction(commands), scratch)) {
        WEB_LOG_ERROR("failed to delete ssids from location %s", where.c_str());
        return 0;
    }
    return removed;
}

}  // namespace

deletion_follow_up remove_from_locations(std::string member) {
    return [member](json const& user, std::string const& id, std::string const& breadcrumbs) {
        std::string mode = get_value_from_args(user, "edit_mode");
        json locations = json::array();
        if (!get_all_locations(locations, mode, false) || !locations.is_array()) return;

        std::string name = member_text(user, "name");
        std::string address = member_text(user, "hostname");
        for (auto const& location : locations) {
            // A location without the member cannot refer to the profile.
            if (!location.is_object() || !location.contains(member) || !location.contains("id") ||
                !location["id"].is_string())
                continue;
            std::string location_id = location["id"].get<std::string>();
            std::string const where = location["id"].dump(-1, ' ', false, json::error_handler_t::replace);
            if (member == "ssids") {
                size_t removed = remove_from_ssids(location, location_id, mode, id);
                for (size_t i = 0; i < removed; ++i)
                    log_deleted_profile_from_location(name, address, breadcrumbs, id, where);
                continue;
            }
            json const& value = location[member];
            if (!value.is_string() || value.get_ref<std::string const&>() != id) continue;
            json scratch = json::object();
            bool ok = path_text_plain(location_id);
            if (ok) {
                attr_params p{mode, "wlc", "locations", location_id};
                p.name = member;
                ok = apply_command(p.perform_operation(ATTR_DEFAULT), scratch);
            }
            if (!ok) {
                WEB_LOG_ERROR("failed to delete profile from location %s", where.c_str());
                continue;
            }
            log_deleted_profile_from_location(name, address, breadcrumbs, id, where);
        }
    };
}
