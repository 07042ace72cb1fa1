// The audit writers that methods' rows name (method_facts::audit): each
// writes the lines of one kind of request.
#pragma once

#include "core/json.h"
#include "web-log/web-log.h"

// A line writer that takes the request alone, or the request and its reply.
template <void (*F)(json const&)>
void audit_by(json const& req, json const&, json const&) {
    F(req);
}
template <void (*F)(json const&, json const&)>
void audit_by(json const& req, json const& resp, json const&) {
    F(req, resp);
}

// log_configuration_action's actions: 0 commit, 1 confirm, 2 restore, 3 rollback.
template <int Action>
void audit_configuration_action(json const& req, json const&, json const&) {
    log_configuration_action(req, Action);
}

// The objects a family deletion removed.
void audit_deleted_objects(json const& req, json const& resp, json const& before);
// The attribute lines of a set_one: its get_one form before and after.
void audit_changed_attributes(json const& req, json const& resp, json const& before);
// An access-list rule: its list and its index, as the rule's key reads.
void audit_created_acl_rule(json const& req, json const& resp, json const& before);
// A per-AP SSID override: the AP's MAC address and the override.
void audit_created_ap_ssid_override(json const& req, json const& resp, json const& before);
