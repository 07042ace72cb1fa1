// The audit writers of the families' generic changes; the lines of single
// methods are written by the log_ functions of web-log.h, which rows name
// through audit_by.
#include "web-log/audit-writers.h"

#include "web-log/web-log-text.h"

using namespace weblog_audit;

namespace {

bool is_radio_list(std::string const& name) {
    return name == "radio-2g-profiles" || name == "radio-5g-profiles" || name == "radio-6g-profiles";
}

}  // namespace

// The objects a family deletion removed: its list (named by
// args.qiv_profiles_name) and the per-band radio-profile lists. A request
// that names no list (families that fix their list themselves), or names
// another list than the one the family deleted from (the per-AP settings
// replace the name), has its deleted objects in the one list the reply's
// data holds.
void audit_deleted_objects(json const& req, json const& resp, json const&) {
    identity id = identity_of(req);
    json const& args = member(req, "args");
    std::string list = member_text(args, "qiv_profiles_name");
    json const& data = member(resp, "data");
    bool named = args.is_object() && args.contains("qiv_profiles_name") && data.is_object() && data.contains(list);
    if (!named && data.is_object() && data.size() == 1 && !is_radio_list(data.begin().key())) list = data.begin().key();
    if (data.is_object() && data.contains(list))
        for (auto const& name : member_list(data, list.c_str()))
            write_log(LOG_DELETED, id.user, id.address, id.page, name);
    log_deleted_radio_profiles(req, resp);
}

void audit_changed_attributes(json const& req, json const& resp, json const& before) {
    identity id = identity_of(req);
    json const& old_data = member(before, "data");
    json const& new_data = member(resp, "data");
    if (!old_data.is_object() || !new_data.is_object()) return;
    log_object_changes(old_data, new_data, id.user, id.address, id.page);
}

void audit_created_acl_rule(json const& req, json const&, json const&) { log_created_inner_object(req, "id", "rule_id"); }

void audit_created_ap_ssid_override(json const& req, json const&, json const&) {
    log_created_inner_object(req, "mac", "id");
}
