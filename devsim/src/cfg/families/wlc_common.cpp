// The wireless controller's own settings in the configuration manager: the
// attribute outside-address of the area "wlc" (ATTR_GET answers the 36-byte
// address record: u32 version, then its bytes in network order; unset is
// all zero), and the objects "wlc|service-activator", "wlc|skyloom",
// "wlc|wids" and "wlc|update-mgr". A time of day is 2 bytes: hours, minutes.
//
// Service activator, 607 bytes:
//   13    u8         aps-join-auto
//   14    u8         aps-auto-upgrade-disable
//   15    u32        port (unaligned)
// Skyloom service, 19 bytes:
//   13    u8         enable
//   14    u16        port
//   16    time       report-delete-time
//   18    u8         cross-location-roaming
// Intrusion detection, 838 bytes:
//   13    u8         enable
//   14    char[236]  wids-profile
//   254   char[517]  shared-key, encrypted form
//   774   char[32]   whitelist-objgroup
//   806   char[32]   blacklist-objgroup
// Update manager, 19 bytes:
//   13    u8         scheduled
//   14    time       start-time
//   16    time       end-time
//   18    u8         allow-update-with-clients
#include <cstdint>
#include <string>

#include "cfg/address_fields.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "cfg/time_of_day.h"
#include "devsim.h"
#include "network_ip.h"

namespace devsim::cfg {

namespace {

void register_wlc_common() {
    node_desc area = object_desc();
    area.attrs = {address_attr("outside-address")};
    register_family("wlc", std::move(area));

    node_desc activator = object_desc();
    activator.attrs = {bool_attr("aps-join-auto", true), bool_attr("aps-auto-upgrade-disable", false),
                       int_attr("port", 0, 65535, 8043)};
    activator.record_size = 607;
    activator.valid_flag = false;
    activator.encode = [](element_view const& e, unsigned char* r) {
        r[13] = e.flag("aps-join-auto") ? 1 : 0;
        r[14] = e.flag("aps-auto-upgrade-disable") ? 1 : 0;
        put_number(r + 15, static_cast<uint32_t>(e.integer("port")));
    };
    register_family("wlc|service-activator", std::move(activator));

    node_desc skyloom = object_desc();
    skyloom.attrs = {bool_attr("enable", true), int_attr("port", 0, 65535, 8045),
                     time_of_day_attr("report-delete-time", "03:00"), bool_attr("cross-location-roaming", false)};
    skyloom.record_size = 19;
    skyloom.valid_flag = false;
    skyloom.encode = [](element_view const& e, unsigned char* r) {
        r[13] = e.flag("enable") ? 1 : 0;
        put_number(r + 14, static_cast<uint16_t>(e.integer("port")));
        put_time_of_day(r + 16, e.value("report-delete-time"));
        r[18] = e.flag("cross-location-roaming") ? 1 : 0;
    };
    register_family("wlc|skyloom", std::move(skyloom));

    node_desc wids = object_desc();
    wids.attrs = {bool_attr("enable", false), text_attr("wids-profile", 235), secret_attr("shared-key", 63),
                  text_attr("whitelist-objgroup", 31), text_attr("blacklist-objgroup", 31)};
    wids.record_size = 838;
    wids.valid_flag = false;
    wids.encode = [](element_view const& e, unsigned char* r) {
        r[13] = e.flag("enable") ? 1 : 0;
        put_text(r + 14, 236, e.value("wids-profile"));
        put_text(r + 254, 517, e.value("shared-key"));
        put_text(r + 774, 32, e.value("whitelist-objgroup"));
        put_text(r + 806, 32, e.value("blacklist-objgroup"));
    };
    register_family("wlc|wids", std::move(wids));

    node_desc update = object_desc();
    update.attrs = {bool_attr("scheduled", false), time_of_day_attr("start-time", "02:00"),
                    time_of_day_attr("end-time", "04:00"), bool_attr("allow-update-with-clients", false)};
    update.record_size = 19;
    update.valid_flag = false;
    update.encode = [](element_view const& e, unsigned char* r) {
        r[13] = e.flag("scheduled") ? 1 : 0;
        put_time_of_day(r + 14, e.value("start-time"));
        put_time_of_day(r + 16, e.value("end-time"));
        r[18] = e.flag("allow-update-with-clients") ? 1 : 0;
    };
    register_family("wlc|update-mgr", std::move(update));
}

devsim::module const wlc_common_module("wlc common settings", register_wlc_common);

}  // namespace

}  // namespace devsim::cfg
