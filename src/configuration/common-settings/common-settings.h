// The wireless controller's own settings, which belong to no profile: the
// outside address (attribute of the area "wlc"), the service activator, the
// radio-resource-management service and the controller-wide intrusion
// detection (the objects "wlc|service-activator", "wlc|skyloom",
// "wlc|wids"), read as one object and changed in one transaction; the update
// manager's window ("wlc|update-mgr"); and the router's virtual addresses.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"

// The four places of datastore `mode` as one settings object (its member
// "wids" the intrusion detection). False: out is the error object of the
// read that failed (null when no reply came).
bool read_common_settings(json& out, std::string const& mode);

singleton_desc const& common_settings_object();
singleton_desc const& update_manager_object();
