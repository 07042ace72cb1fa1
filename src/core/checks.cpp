/*
 * Checks the shape of a request before a handler takes values from it. check_contains walks dotted
 * paths and compares the kind of each value with a sample; read_int_arg builds on it and then
 * narrows the number to an int. Functions that take resp write an error there when they refuse,
 * while the plain predicates answer yes or no and leave the reply to the caller. Handlers index
 * const JSON directly afterwards, which is defined only for members whose presence has been
 * checked.
 */
#include "core/checks.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/reply.h"

namespace {

// The empty value of a JSON type; the three kinds of number share one.
json empty_of(json const& value) {
    // Two values are of the same kind when their empty values are equal: 5 and 2.5 both give 0 and
    // match, while "5" gives "" and does not.
    switch (value.type()) {
        case json::value_t::object:
            return json::object();
        case json::value_t::array:
            return json::array();
        case json::value_t::string:
            return "";
        case json::value_t::boolean:
            return false;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return 0;
        default:
            return nullptr;
    }
}

// "args.user.edit_mode" gives three parts, and a text without a dot gives itself, so the result
// holds at least one part. A member whose name contains a dot cannot be addressed.
std::vector<std::string> split_path(std::string const& key) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        parts.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// The number as an int; false for a number without an int value.
bool int_value(json const& value, int& out) {
    // is_number_integer is true for unsigned numbers as well, hence the second test. Without it
    // 18446744073709551615 would be read as int64_t, turn into -1 and pass the range check.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        auto v = value.get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (!value.is_number_float()) return false;
    double d = value.get<double>();
    // 3.0 is accepted as 3; 3.5, infinity and NaN are refused. The range is tested before the cast
    // because converting a double that does not fit into an int is undefined.
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

}  // namespace

bool read_session_id(json const& req, json& resp, std::string const& path, int& sid) {
    return read_int_arg(req, resp, path, sid);
}

bool read_int_arg(json const& req, json& resp, std::string const& path, int& out) {
    // Must come first: it proves that every step of the path exists, which the unchecked walk
    // below depends on. The sample 0 lets any number through, so fractions and numbers too large
    // are left to int_value.
    if (!check_contains(req, resp, json{{path, 0}})) return false;
    json const* value = &req;
    for (auto const& part : split_path(path)) value = &(*value)[part];
    if (int_value(*value, out)) return true;
    // The error names the field without its "args." prefix: "args.sid" is reported as "sid".
    std::string field = path.compare(0, 5, "args.") == 0 ? path.substr(5) : path;
    resp["error"] = rpc_error_incorrect_type(field.c_str(), "integer");
    return false;
}

bool check_contains(json const& req, json& resp, json const& spec) {
    // A spec that is not an object demands nothing and passes.
    if (!spec.is_object()) return true;
    for (auto it = spec.begin(); it != spec.end(); ++it) {
        auto parts = split_path(it.key());
        json const* cur = &req;
        std::string prefix;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Grows with each step, so the error names the shortest path that is missing: without
            // "user", the path "args.user.edit_mode" is reported as "args.user".
            prefix = (i == 0) ? parts[0] : prefix + "." + parts[i];
            if (!cur->is_object() || !cur->contains(parts[i])) {
                resp["error"] = rpc_error_undefined_property_by_path(prefix);
                return false;
            }
            cur = &(*cur)[parts[i]];
        }
        // Only the kind of the sample counts, not its value. An empty text passes against "", so a
        // caller that needs content must test for it.
        if (empty_of(*cur) != empty_of(it.value())) {
            resp["error"] = rpc_error_different_type_expected(cur->type_name(), it.value().type_name());
            return false;
        }
    }
    return true;
}

bool check_edit_mode(json& resp, std::string const& mode) {
    // Refuses just "RU". An empty mode passes here, which is why change_allowed adds a second
    // check.
    if (mode == "RU") return rpc_generic_error(resp, "Edit Mode not enabled");
    return true;
}

// A missing mode and one that is not a text both come back as the empty text, and nothing is
// raised for any shape of args.
std::string mode_of(json const& args) {
    if (!args.is_object() || !args.contains("user")) return std::string();
    json const& user = args["user"];
    return user.is_object() && user.contains("edit_mode") && user["edit_mode"].is_string()
               ? user["edit_mode"].get<std::string>()
               : std::string();
}

bool check_args(json const& req) { return req.is_object() && req.contains("args"); }

bool check_required_arg(json const& req, char const* name) {
    if (!check_args(req)) return false;
    json const& args = req["args"];
    // Tests presence only: a member that is null or empty counts as given.
    return args.is_object() && args.contains(name);
}

bool check_args_existing_user_params(json const& req, json& resp) {
    json const* args = check_args(req) ? &req["args"] : nullptr;
    if (args == nullptr || !args->is_object() || !args->contains("user")) {
        resp["error"] = rpc_error_undefined_property_of_args("user");
        return false;
    }
    json const& user = (*args)["user"];
    // A user that is not an object is reported as a missing "user.edit_mode". The type of
    // edit_mode is not tested.
    if (!user.is_object() || !user.contains("edit_mode")) {
        resp["error"] = rpc_error_undefined_property_of_args("user.edit_mode");
        return false;
    }
    return true;
}

// True only for a text: a member that is present but holds a number or null gives false.
bool safe_contains(json obj, std::string const& key) {
    return obj.is_object() && obj.contains(key) && obj[key].is_string();
}

bool safe_contains_is_object(json obj, std::string const& key) {
    return obj.is_object() && obj.contains(key) && obj[key].is_object();
}

bool safe_contains_is_array(json obj, std::string const& key) {
    return obj.is_object() && obj.contains(key) && obj[key].is_array();
}

bool safe_contains_not_empty(json obj, std::string const& key) {
    // The order matters: get_ref raises on a value that is not a text, and safe_contains has ruled
    // that out.
    return safe_contains(obj, key) && !obj[key].get_ref<std::string const&>().empty();
}
