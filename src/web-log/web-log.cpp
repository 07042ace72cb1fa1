// The audit log: identity, the three sinks, the generic object lines of the
// configuration families and the comparison of a set_one's before and after.
#include "web-log/web-log.h"

#include <cstdio>
#include <exception>

#include "core/core.h"
#include "core/log-escape.h"
#include "core/log.h"
#include "web-log/web-log-text.h"

namespace weblog_audit {

// Turns requests and replies of configuration methods into audit lines. log_web runs the writer
// that a method's facts name; the object writers here take the identity with identity_of, pick
// names out of args or the reply's data, and pass them to write_log, which words the line and
// hands it to emit. log_object_changes instead walks two JSON trees and writes a line per
// difference, and audited_set_one feeds it by reading the old value before the change runs.
// Lookups go through member and member_list, which answer null or an empty array for an unexpected
// shape, so such a request gives empty texts rather than an exception.
std::string escape_controls(std::string const& text) { return weblog::escape_controls(text); }

std::string json_text(json const& value) {
    // The replace handler matters: with the library's default one, dump throws on invalid UTF-8
    // and the whole audit line would be lost.
    return escape_controls(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::string plain_text(json const& value) {
    // Strings skip the JSON dump so that they appear without quotes: the name guest is written as
    // guest here, but as "guest" by json_text.
    if (value.is_string()) return escape_controls(value.get_ref<std::string const&>());
    if (value.is_null()) return std::string();
    return json_text(value);
}

// Returns a reference, either into value or to a shared static null, so value must outlive the
// result; do not pass a temporary and keep the reference.
json const& member(json const& value, char const* name) {
    static json const null_value;
    if (!value.is_object()) return null_value;
    auto it = value.find(name);
    return it == value.end() ? null_value : *it;
}

std::string member_text(json const& value, char const* name) { return plain_text(member(value, name)); }

json const& member_list(json const& value, char const* name) {
    static json const empty = json::array();
    json const& list = member(value, name);
    return list.is_array() ? list : empty;
}

identity identity_of(json const& req) {
    identity id;
    // The texts come back escaped because get_log_identity reads them through member_text.
    get_log_identity(member(req, "args"), id.user, id.address, id.page);
    return id;
}

// Only the user and address of id are used here; a caller that wants the page recorded must put it
// in text and action itself. Both classes end in the same accounting call.
void emit(line_class cls, char const* writer, int line, identity const& id, std::string const& text,
          std::string const& action) {
    weblog::where w{"web-log", line, writer};
    if (cls == line_class::critical)
        weblog::critical_text(w, text);
    else
        weblog::audit_text(w, text);
    // The daemon's result is not examined: write_tacacs_log logs a refusal itself.
    write_tacacs_log(id.user, id.address, action);
}

}  // namespace weblog_audit

using namespace weblog_audit;

namespace {

std::string mask_of(json const& value) {
    // Only the empty string gives NONE; null, numbers and everything else get the asterisks.
    // Setting a first secret thus reads "from NONE to ********", while replacing one shows
    // asterisks on both sides.
    return value.is_string() && value.get_ref<std::string const&>().empty() ? "NONE" : "********";
}

// A copy of a value whose nested secret members (inside arrays, which the
// comparison shows whole) are masked, so a changed list never shows a secret.
json masked_copy(json const& value) {
    if (value.is_array()) {
        json out = json::array();
        for (auto const& element : value) out.push_back(masked_copy(element));
        return out;
    }
    if (!value.is_object()) return value;
    json out = json::object();
    // A secret-named member is masked as a whole, whatever its type; other members are copied
    // recursively. For example, [{"name":"a","wpa_key":"x"}] becomes
    // [{"name":"a","wpa_key":"********"}].
    for (auto it = value.begin(); it != value.end(); ++it)
        out[it.key()] = is_secret_member(it.key()) ? json(mask_of(it.value())) : masked_copy(it.value());
    return out;
}

// A changed value as the attribute line shows it: the empty text as "NONE".
json shown_value(json const& value) {
    if (value.is_string() && value.get_ref<std::string const&>().empty()) return "NONE";
    return masked_copy(value);
}

}  // namespace

void get_log_identity(json const& args, std::string& user, std::string& address, std::string& page) {
    // Cleared first, because the early return below would otherwise leave the caller's old texts
    // in place.
    user.clear();
    address.clear();
    page.clear();
    if (!args.is_object() || !args.contains("user")) return;
    // Indexing a const object with a missing key is undefined in the JSON library, so the contains
    // test above must stay ahead of this line.
    json const& who = args["user"];
    user = member_text(who, "name");
    address = member_text(who, "hostname");
    page = member_text(args, "breadcrumbs");
}

bool is_secret_member(std::string const& name) {
    // A case-sensitive substring test: "wpa_key" and "old_password" both match, and so does any
    // longer name that happens to contain "key".
    if (name.find("password") == std::string::npos && name.find("key") == std::string::npos) return false;
    // Exceptions whose values are shown although their names contain "password"; they too match as
    // substrings.
    for (char const* open : {"web_redirector_password", "session_password_mac_format"})
        if (name.find(open) != std::string::npos) return false;
    return true;
}

// Builds two texts from one value. For LOG_CREATED with "guest", the line reads "user U with IP A
// from page P created object guest" and the action "created object guest from page P". The action
// leaves out user and address because emit passes those to accounting separately.
void write_log(int kind, std::string const& user, std::string const& address, std::string const& page,
               json const& value) {
    identity id{escape_controls(user), escape_controls(address), escape_controls(page)};
    std::string line = "user " + id.user + " with IP " + id.address + " from page " + id.page;
    std::string action;
    switch (kind) {
        case LOG_CREATED:
            line += " created object " + plain_text(value);
            action = "created object " + plain_text(value);
            break;
        case LOG_COPIED: {
            std::string pair = member_text(value, "old_value") + " to " + member_text(value, "new_value");
            line += " copied object " + pair;
            action = "copied object " + pair;
            break;
        }
        case LOG_ATTR_CHANGED: {
            // Old and new values are written as JSON, so types stay visible: a number gives "set
            // attr vlan from 10 to 20", a string keeps its quotes, and null reads null.
            std::string change = member_text(value, "key") + " from " + json_text(member(value, "old_value")) + " to " +
                                 json_text(member(value, "new_value"));
            line += " set attr " + change;
            action = "set attr " + change;
            break;
        }
        case LOG_DELETED:
            line += " deleted object " + plain_text(value);
            action = "deleted object " + plain_text(value);
            break;
        case LOG_SECRET_CHANGED: {
            // Masks only: the secret's values never reach a sink.
            std::string change = member_text(value, "key");
            std::string mode = member_text(value, "input_mode");
            // The mode is optional: key "wpa_key" with mode "hex" gives "set attr wpa_key hex from
            // NONE to ********", and an empty mode leaves no extra space.
            if (!mode.empty()) change += " " + mode;
            change += " from " + member_text(value, "old_value") + " to " + member_text(value, "new_value");
            line += " set attr " + change;
            action = "set attr " + change;
            break;
        }
        default:
            // An unknown kind returns before emit, so none of the sinks gets a line.
            return;
    }
    action += " from page " + id.page;
    emit(line_class::command, "write_log", __LINE__, id, line, action);
}

void log_object_changes(json const& before, json const& after, std::string const& user, std::string const& address,
                        std::string const& page) {
    if (!before.is_object() || !after.is_object()) return;
    for (auto it = before.begin(); it != before.end(); ++it) {
        std::string const& key = it.key();
        auto other = after.find(key);
        // Only members present on both sides are compared; one that was added or removed writes no
        // line.
        if (other == after.end()) continue;
        json const& old_value = it.value();
        json const& new_value = *other;
        if (old_value.is_object() && new_value.is_object()) {
            // Nested members are logged under their own name without a path: {"radio":{"ch":1}}
            // against {"radio":{"ch":6}} gives "set attr ch from 1 to 6". Arrays are not entered;
            // they are compared and shown whole.
            log_object_changes(old_value, new_value, user, address, page);
            continue;
        }
        if (old_value == new_value) continue;
        if (is_secret_member(key)) {
            // The mode is taken from the sibling member of the old object, "wpa_key_input_mode"
            // for "wpa_key"; anything but a string counts as no mode.
            json mode = member(before, (key + "_input_mode").c_str());
            write_log(LOG_SECRET_CHANGED, user, address, page,
                      json{{"key", key},
                           {"old_value", mask_of(old_value)},
                           {"new_value", mask_of(new_value)},
                           {"input_mode", mode.is_string() ? mode : json("")}});
            continue;
        }
        write_log(LOG_ATTR_CHANGED, user, address, page,
                  json{{"key", key}, {"old_value", shown_value(old_value)}, {"new_value", shown_value(new_value)}});
    }
}

void log_deleted_radio_profiles(json const& req, json const& resp) {
    identity id = identity_of(req);
    // Names come from the reply, not the request, so a partly successful deletion logs what the
    // reply lists. An absent band adds no lines.
    json const& data = member(resp, "data");
    for (char const* band : {"radio-2g-profiles", "radio-5g-profiles", "radio-6g-profiles"})
        for (auto const& name : member_list(data, band)) write_log(LOG_DELETED, id.user, id.address, id.page, name);
}

void log_deleted_locations(json const& req, json const& resp) {
    identity id = identity_of(req);
    json const& data = member(resp, "data");
    for (auto const& name : member_list(data, "locations")) write_log(LOG_DELETED, id.user, id.address, id.page, name);
    json const& pools = member(data, "ippools");
    if (!pools.is_array() && !pools.is_object()) return;
    // Iterating an object visits its values, so both shapes work:
    // {"a":[{"id":"p1"}],"b":[{"id":"p2"}]} logs p1 and p2, and the outer keys are not logged.
    for (auto const& entry : pools) {
        if (!entry.is_array()) continue;
        for (auto const& pool : entry) write_log(LOG_DELETED, id.user, id.address, id.page, member(pool, "id"));
    }
}

void log_created_object(json const& req) {
    identity id = identity_of(req);
    json const& args = member(req, "args");
    // With neither id nor mac the line is still written, with an empty name.
    json name = "";
    if (args.is_object() && args.contains("id")) name = args["id"];
    if (args.is_object() && args.contains("mac")) name = args["mac"];
    write_log(LOG_CREATED, id.user, id.address, id.page, name);
}

void log_created_inner_object(json const& req, char const* outer, char const* inner) {
    identity id = identity_of(req);
    json const& args = member(req, "args");
    write_log(LOG_CREATED, id.user, id.address, id.page, member_text(args, outer) + " " + member_text(args, inner));
}

void log_created_vlans(json const& req) {
    identity id = identity_of(req);
    // Unlike log_created_object, a missing or non-array ids writes nothing at all.
    for (auto const& name : member_list(member(req, "args"), "ids"))
        write_log(LOG_CREATED, id.user, id.address, id.page, name);
}

void log_copied_object(json const& req) {
    identity id = identity_of(req);
    json const& args = member(req, "args");
    json names = {{"old_value", ""}, {"new_value", ""}};
    if (args.contains("id") && args.contains("new_id"))
        names = {{"old_value", args["id"]}, {"new_value", args["new_id"]}};
    // Tested second so that mac wins over id when both are present; without new_id both names stay
    // empty and the line is still written.
    if (args.contains("mac") && args.contains("new_id"))
        names = {{"old_value", args["mac"]}, {"new_value", args["new_id"]}};
    write_log(LOG_COPIED, id.user, id.address, id.page, names);
}

rpc_handler audited_set_one(json const& outer_req, rpc_handler set_one, rpc_handler get_one) {
    // Copied, not referenced, because the returned handler may run after outer_req is gone.
    json page = member(member(outer_req, "args"), "breadcrumbs");
    return [page, set_one, get_one](json const& req, json& resp) {
        // The old value, read from the candidate as the dispatcher reads it
        // before a set_one request.
        json before;
        // Works on a copy so that the edit_mode set below does not reach set_one, which gets the
        // original request.
        json pre = req;
        // Indexing a null creates an object, but indexing a string, number or array by name
        // throws, hence the type test at each level. If the read is skipped, before stays null and
        // no attribute lines follow.
        if (get_one && (pre.is_null() || pre.is_object())) {
            json& args = pre["args"];
            if (args.is_null() || args.is_object()) {
                json& user = args["user"];
                if (user.is_null() || user.is_object()) {
                    user["edit_mode"] = "CA";
                    get_one(pre, before);
                }
            }
        }
        bool ok = set_one(req, resp);
        if (!ok || (resp.is_object() && resp.contains("error"))) return ok;
        // The change has already been made here, so a failure while writing its audit must not
        // replace the handler's result.
        try {
            identity id = identity_of(req);
            log_object_changes(member(before, "data"), member(resp, "data"), id.user, id.address, plain_text(page));
        } catch (std::exception const& e) {
            WEB_LOG_ERROR("audit log of a related change failed: %s", e.what());
        }
        return ok;
    };
}

void log_web(json const& req, json const& resp, std::string const& method, method_facts const& facts,
             json const& before) {
    try {
        if (facts.audit == nullptr) return;
        bool failed = resp.is_object() && resp.contains("error");
        // With an "error" in the reply, a writer runs only if audit_partial is set; the handler's
        // own return value is not seen here.
        if (failed && !facts.audit_partial) return;
        facts.audit(req, resp, before);
    } catch (std::exception const& e) {
        WEB_LOG_ERROR("audit log of %s failed: %s", escape_controls(method).c_str(), e.what());
    } catch (...) {
        WEB_LOG_ERROR("audit log of %s failed", escape_controls(method).c_str());
    }
}
