// Access points waiting for the controller, as the service activator of the
// operational-information service keeps them: the paged list, handing MACs
// to the activator for registration and withdrawing them.
#pragma once

#include "core/json.h"
#include "qivinfo_wlc_registration.h"

// The line of one activator record (its seven keys).
json sa_ap2json(QIVinfo_wlc_sa_ap_s const& record);

bool rpc_wlc_registration_availible_aps_by_filter(json const& req, json& resp);
bool rpc_wlc_registration_add(json const& req, json& resp);
bool rpc_wlc_registration_remove(json const& req, json& resp);
