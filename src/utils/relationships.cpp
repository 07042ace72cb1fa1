/*
 * Maps profiles to the objects that refer to them and moves those objects from one profile to
 * another. What counts as a reference, and how objects are read and written, comes from the
 * caller's callbacks. A change list must pass validate_relationships_changes_obj before it reaches
 * change_relationship_for_profile, which reads "from" and "to" without checking them.
 */
#include "utils/relationships.h"

#include "core/reply.h"

namespace {

json base_request(json const& user) { return json{{"args", {{"user", user}}}}; }

// A handler that failed without writing its error still leaves a trace.
json error_of(json const& reply) {
    if (reply.is_object() && reply.contains("error")) return reply["error"];
    return rpc_error_response(500, "executing failed");
}

// The referrers listed under `from` in a relationship map (object members or array indices).
json const* referrers_of(json const& data, std::string const& from) {
    if (data.is_object()) {
        auto it = data.find(from);
        return it != data.end() ? &*it : nullptr;
    }
    if (data.is_array()) {
        for (size_t i = 0; i < data.size(); ++i)
            if (std::to_string(i) == from) return &data[i];
    }
    return nullptr;
}

}  // namespace

// A profile without referrers still gets an entry, an empty array. Profiles with the same key
// share one entry and the last one wins; a null key is stored under "".
json get_relationships(json const& profiles, json const& others, relationship_match const& match,
                       relationship_project const& project, relationship_key const& key) {
    json map = json::object();
    for (auto const& p : profiles) {
        json referrers = json::array();
        for (auto const& o : others)
            if (match(p, o)) referrers.push_back(project(o));
        char const* name = key(p);
        map[name != nullptr ? name : ""] = std::move(referrers);
    }
    return map;
}

bool validate_relationships_changes_obj(json const& relationships, json& errors) {
    if (!relationships.is_array()) {
        errors.push_back(rpc_error_incorrect_type("relationships", "array"));
        return false;
    }
    for (size_t i = 0; i < relationships.size(); ++i) {
        json const& change = relationships[i];
        std::string at = "relationships." + std::to_string(i);
        if (!change.is_object()) {
            errors.push_back(rpc_error_incorrect_type(at.c_str(), "object"));
            continue;
        }
        bool from_ok = false;
        // The first problem ends the check of a change, so each change adds at most one error.
        // {"to": "x"} at index 1 reports only "args.relationships.1.from".
        for (char const* member : {"from", "to"}) {
            if (std::string(member) == "to" && !from_ok) break;
            std::string path = at + "." + member;
            if (!change.contains(member)) {
                errors.push_back(rpc_error_undefined_property_by_path("args." + path));
                break;
            }
            if (!change[member].is_string()) {
                errors.push_back(rpc_error_incorrect_type(path.c_str(), "string"));
                break;
            }
            from_ok = true;
        }
    }
    // Errors already present on entry also make this false, so pass in an empty value. An empty
    // change list is valid.
    return errors.empty();
}

// Changes are applied in order, and referrers are read anew for each one, after the writes of
// those before it. A failure is recorded and the work goes on; writes already made are not undone
// here.
bool change_relationship_for_profile(json const& user, json const& changes, relationship_set_id const& set_id,
                                     relationship_handler const& get_related, relationship_build_set const& build_set,
                                     relationship_handler const& set_one, json& errors) {
    errors = json::array();
    for (auto const& change : changes) {
        std::string from = change["from"].get<std::string>();
        json request = base_request(user);
        set_id(request["args"], from);
        json related;
        if (!get_related(request, related)) {
            errors.push_back(error_of(related));
            continue;
        }
        std::string to = change["to"].get<std::string>();
        json const* referrers =
            related.is_object() && related.contains("data") ? referrers_of(related["data"], from) : nullptr;
        // A profile nobody refers to is nothing to move, so it is skipped without an error.
        if (referrers == nullptr || !referrers->is_array()) continue;
        for (auto const& object : *referrers) {
            // Built afresh for each object, so that no argument set for the previous one remains.
            request = base_request(user);
            build_set(request["args"], object, from.c_str(), to.c_str());
            json reply;
            if (set_one(request, reply)) continue;
            // The conditional yields a temporary in both cases, and binding it to the const
            // reference keeps it alive to the end of the block.
            json const& error = reply.is_object() && reply.contains("error") ? reply["error"] : json();
            // A list of errors is flattened: a reply holding three adds three entries, not one
            // nested list.
            if (error.is_object() && error.contains("errors") && error["errors"].is_array()) {
                for (auto const& e : error["errors"]) errors.push_back(e);
            } else {
                errors.push_back(error_of(reply));
            }
        }
    }
    return errors.empty();
}
