// The service activator's access points of the model ("activator_aps"),
// laid out here byte by byte:
//   "wlc|service-activator|aps|#|OBJ_GET_BY_FILTER|<bridge>": 197-byte
//     records: valid flag 4, MAC 13, IP 20 (36-byte form), u32 board type 56,
//     hardware revision char[32] 60, software version char[64] 92, serial
//     number char[32] 156, u32 state 188; in the first record the u32 matches
//     before paging 193. Filters by any member; sorting by every key of the
//     activator's sort-key table (the member of that name).
//   "@UPRE|wlc|service-activator|@UPRE|aps|#|OBJ_DO|<mac>": the AP is being
//     registered (state "pending");
//   "@UPRE|wlc|service-activator|#|OBJ_DO|<mac>": the AP is withdrawn from
//     the activator (it leaves the list).
//   Either action on a MAC the activator does not know: status 1 with a text.
#include <cctype>
#include <stdexcept>
#include <string>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

constexpr size_t kSaApSize = 197;
constexpr size_t kSaApTotal = 193;

using wlcbt_words::of;

std::string encode_sa_ap(json const& ap) {
    std::string r = new_record(kSaApSize, ap);
    put_mac(r, 13, ap.value("mac", std::string()));
    put_ip(r, 20, ap.value("ip", std::string()));
    put_u32(r, 56, static_cast<uint32_t>(word_of(ap, "board-type", of(wlcbt_words::board_type))));
    put_text(r, 60, 32, ap.value("hw-revision", std::string()));
    put_text(r, 92, 64, ap.value("sw-version", std::string()));
    put_text(r, 156, 32, ap.value("serial-number", std::string()));
    put_u32(r, 188, static_cast<uint32_t>(word_of(ap, "state", of(wlcbt_words::sa_status))));
    return r;
}

bool same_mac(std::string a, std::string b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Applies `change` to the activator's AP of the query's MAC; a MAC it does
// not know is refused.
reply act_on(query const& q, void (*change)(json& aps, json::iterator ap)) {
    std::string mac = q.values.empty() ? std::string() : q.values.front();
    bool found = false;
    change_model([&](json& model) {
        if (!model.contains("activator_aps")) return;
        json& aps = model["activator_aps"];
        for (auto it = aps.begin(); it != aps.end(); ++it)
            if (same_mac(it->value("mac", std::string()), mac)) {
                found = true;
                change(aps, it);
                return;
            }
    });
    if (!found) return failure(1, "access point " + mac + " is not known to the service activator");
    return ok();
}

module const activator_module("service activator", [] {
    register_path("wlc|service-activator|aps|#|OBJ_GET_BY_FILTER", [](query const& q) {
        return page_reply(select(q, elements(q, "activator_aps"), of(wlcbt_words::sort_key_sa_ap)), encode_sa_ap,
                          kSaApTotal);
    });
    register_path("wlc|service-activator|aps|#|OBJ_DO", [](query const& q) {
        return act_on(q, [](json&, json::iterator ap) { (*ap)["state"] = "pending"; });
    });
    register_path("wlc|service-activator|#|OBJ_DO",
                  [](query const& q) { return act_on(q, [](json& aps, json::iterator ap) { aps.erase(ap); }); });
});

}  // namespace

}  // namespace devsim::oi
