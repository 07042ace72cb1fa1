/*
 * Serves configuration object groups to RPC callers: reads them by type, turns their elements into
 * JSON, and lists the names some types can hold. The table in object_group_types drives it: its
 * rows supply the accepted types, the limits, the parser's list fields and one engine family per
 * type. A typed request passes family_of, which checks the arguments and picks the family; the
 * engine's reads then come back through get_object_groups, and content filters gain two more reads
 * and a merge there. The name lists are separate: they live in function-local statics and are
 * filled on demand by the handlers that return them.
 */
#include "configuration/object-groups/object-groups.h"

#include <dlfcn.h>

#include <cctype>
#include <map>
#include <sstream>

#include "classes/wlcbt-context-wrapper.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/family-engine.h"
#include "core/log.h"
#include "core/method-table.h"
#include "core/reply.h"
#include "core/validation.h"
#include "wlcbt.h"

namespace {

// Shared by the read parameters and the families, so both address the same configuration area.
char const kArea[] = "object-group";

// Derived from the table once, so the values offered in an error stay in step with the types
// accepted.
std::vector<std::string> const& type_names() {
    static std::vector<std::string> const names = [] {
        std::vector<std::string> out;
        for (auto const& t : object_group_types()) out.push_back(t.type);
        return out;
    }();
    return names;
}

// The request's group type, refused (status 400, nothing sent) unless it is
// one of the table's.
bool check_group_type(json const& req, json& resp, std::string& type) {
    // Indexes the const request without testing for the keys, so their presence must be checked
    // first, as family_of does.
    type = req["args"]["group_type"].get<std::string>();
    if (find_object_group_type(type) != nullptr) return true;
    resp["error"] = rpc_error_invalid_parameter_value("group_type", type, type_names());
    return false;
}

// The cast matters: isspace is undefined for a negative char, which a byte above 127 can be where
// char is signed.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The whitespace-separated words of a text.
std::vector<std::string> words_of(std::string const& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The text split at the first `separator` into two members; without it
// both are empty.
void split_into(json& out, std::string const& text, std::string::size_type at, size_t skip, char const* first,
                char const* second) {
    // `at` is the caller's find result and may be npos. When found, at + skip is at most the
    // text's length, so a separator at the very end gives an empty second member.
    bool found = at != std::string::npos;
    out[first] = found ? text.substr(0, at) : "";
    out[second] = found ? text.substr(at + skip) : "";
}

// Brackets mark IPv6, because its address holds colons itself. "[::1]:80" has its bracket at 4, so
// the address is the 3 characters from 1, "::1", and the port starts at 6, "80". "[::1]" keeps the
// address with an empty port; with no closing bracket both are empty. Other text is split at its
// first colon as IPv4.
json address_port_to_json(std::string const& element) {
    json out = json::object();
    if (!element.empty() && element[0] == '[') {
        out["ip_version"] = "v6";
        auto close = element.find(']');
        bool found = close != std::string::npos;
        out["ip_addr"] = found ? element.substr(1, close - 1) : "";
        out["port"] = found && element.compare(close, 2, "]:") == 0 ? element.substr(close + 2) : "";
        return out;
    }
    out["ip_version"] = "v4";
    split_into(out, element, element.find(':'), 1, "ip_addr", "port");
    return out;
}

// The part after the first blank is the wildcard, taken whole; an element with no blank is a bare
// address with an empty wildcard.
json mac_to_json(std::string const& element) {
    auto blank = element.find(' ');
    if (blank == std::string::npos) return json{{"mac", element}, {"wildcard", ""}};
    return json{{"mac", element.substr(0, blank)}, {"wildcard", element.substr(blank + 1)}};
}

}  // namespace

// The single source of types. A row added here is at once accepted by the type check, given a
// family and reported by the limits call. The second column names the lists handed to the parser,
// and object_group_element_to_json selects its format by those names, so renaming one means
// changing both. content-filters has no list there because its vendors and categories are read
// separately.
std::vector<object_group_type> const& object_group_types() {
    static std::vector<object_group_type> const types = {
        {"address-ports", {"pairs"}, 500, {{"address_port_max_count", 64}}, address_port_change()},
        {"applications", {"apps"}, 50, {{"apps_max_count", 128}}, application_change()},
        {"ap-board-types", {"ap-board-types"}, 64, {{"board_types_max_count", 30}}, ap_model_change()},
        {"macs", {"addresses"}, 500, {{"macs_max_count", 64}}, mac_change()},
        {"networks",
         {"ipranges", "prefixes"},
         500,
         {{"ipranges_max_count", 1024}, {"prefixes_max_count", 1024}},
         network_change()},
        {"domain-names", {"entries"}, 32, {{"domains_max_count", 32}}, domain_name_change()},
        {"services", {"portranges"}, 500, {{"portranges_max_count", 64}}, service_change()},
        {"urls", {"urls", "regexps"}, 31, {{"urls_max_count", 128}, {"regexps_max_count", 128}}, url_change()},
        {"content-filters",
         {},
         64,
         {{"vendors_max_count", 64}, {"categories_max_count", 500}},
         content_filter_change()},
    };
    return types;
}

// Exact match; null when the type is unknown. The pointer leads into the static table, so it stays
// valid for the life of the process.
object_group_type const* find_object_group_type(std::string const& type) {
    for (auto const& t : object_group_types())
        if (type == t.type) return &t;
    return nullptr;
}

// Built for one type; an unknown type is not refused here, its list fields are just left unset.
attr_params object_group_read_params(std::string const& mode, std::string const& type) {
    attr_params p{json_reflection(mode), kArea, type};
    p.value2 = "all";
    if (object_group_type const* t = find_object_group_type(type)) p.parser.list_fields = t->lists;
    p.parser.plain_fields = {"description"};
    // The formatter receives the list's name with the element, which lets a type with two lists,
    // such as networks, format each its own way.
    p.parser.output_formatter = [](std::string const& list, std::string element) {
        return object_group_element_to_json(list, element);
    };
    return p;
}

json unit_address_to_json(std::string const& kind, std::string const& element) {
    size_t start = 0;
    while (start < element.size() && is_blank(element[start])) ++start;
    size_t end = start;
    while (end < element.size() && !is_blank(element[end])) ++end;
    size_t rest = end;
    while (rest < element.size() && is_blank(element[rest])) ++rest;
    // Both parts are required: a blank element or a lone word gives an empty object. Past this
    // point the unit has at least one character, so reading unit[0] below is valid.
    if (start == end || rest == element.size()) return json::object();

    std::string unit = element.substr(start, end - start);
    if (unit[0] == 'u' || unit[0] == 'U') unit.erase(0, 1);
    json out = json::object();
    // At most nine digits, so the largest value, 999999999, fits an int and stoi cannot throw.
    // Anything else stays a string, including the empty text left by a lone "u".
    bool number = !unit.empty() && unit.size() < 10 && unit.find_first_not_of("0123456789") == std::string::npos;
    out["unit"] = number ? json(std::stoi(unit)) : json(unit);

    std::string address = element.substr(rest);
    char separator = kind == "range" ? '-' : '/';
    auto at = address.find(separator);
    // Without a separator the whole address goes under one key, "range" or "prefix"; with one, a
    // range becomes range_start and range_end, a prefix ip_addr and prefix.
    if (kind == "range") {
        if (at == std::string::npos)
            out["range"] = address;
        else
            split_into(out, address, at, 1, "range_start", "range_end");
    } else {
        if (at == std::string::npos)
            out["prefix"] = address;
        else
            split_into(out, address, at, 1, "ip_addr", "prefix");
    }
    return out;
}

// Lists not named here, such as "urls" or "apps", hold plain text and pass through as JSON
// strings.
json object_group_element_to_json(std::string const& list, std::string const& element) {
    if (list == "ipranges") return unit_address_to_json("range", element);
    if (list == "prefixes") return unit_address_to_json("prefix", element);
    if (list == "pairs") return address_port_to_json(element);
    if (list == "addresses") return mac_to_json(element);
    return element;
}

// Joins three flat reads by the words in their ids: a vendor's id is "group vendor", a category's
// "group vendor category". Vendor "g1 v1" with category "g1 v1 c1" gives group g1 the member
// vendors: [{"v1": ["c1"]}]. Vendors come out sorted by name because they pass through a map,
// while categories keep their reading order.
json merge_vendors_to_object_groups(json const& groups, json const& vendors, json const& categories) {
    std::map<std::string, std::map<std::string, json>> by_group;
    auto ids = [](json const& list, size_t n, auto add) {
        if (!list.is_array()) return;
        for (auto const& element : list) {
            // Entries without a string id, or with fewer than n words in it, are skipped rather
            // than failing the merge.
            if (!element.is_object() || !element.contains("id") || !element["id"].is_string()) continue;
            auto words = words_of(element["id"].get<std::string>());
            if (words.size() >= n) add(words);
        }
    };
    // Registers the vendor with an empty array, so one that has no categories is still shown.
    ids(vendors, 2, [&](std::vector<std::string> const& w) {
        auto& list = by_group[w[0]][w[1]];
        if (list.is_null()) list = json::array();
    });
    ids(categories, 3, [&](std::vector<std::string> const& w) {
        // Creates the vendor too when only its categories were listed; a category listed twice
        // appears twice.
        auto& list = by_group[w[0]][w[1]];
        if (list.is_null()) list = json::array();
        list.push_back(w[2]);
    });

    json out = groups;
    if (!out.is_array()) return out;
    for (auto& group : out) {
        if (!group.is_object()) continue;
        // A group without a string id looks up "", which is never a key since words are not empty,
        // so it gets an empty vendors array like a group with no vendors.
        std::string id = group.contains("id") && group["id"].is_string() ? group["id"].get<std::string>() : "";
        json shown = json::array();
        auto found = by_group.find(id);
        if (found != by_group.end())
            for (auto const& [vendor, names] : found->second) shown.push_back(json{{vendor, names}});
        group["vendors"] = std::move(shown);
    }
    return out;
}

// On false, `error` is what the failed read reported, and `out` may already hold the groups
// without their vendors; callers should use it only on true.
bool get_object_groups(json& out, std::string const& mode, std::string const& type, json& error) {
    attr_params p = object_group_read_params(mode, type);
    if (!get_all_json(out, p, OBJ_GET, error)) return false;
    if (type != "content-filters") return true;
    json groups = out;
    json vendors = json::array();
    json categories = json::array();
    // The same parameters are reused with only the object changed, so the mode and the "all"
    // selector apply to the three reads alike.
    p.object = "cf-vendors";
    if (!get_all_json(vendors, p, OBJ_GET, error)) return false;
    p.object = "cf-categories";
    if (!get_all_json(categories, p, OBJ_GET, error)) return false;
    out = merge_vendors_to_object_groups(groups, vendors, categories);
    return true;
}

namespace {

// A type as a family of the engine: its list under "object-group", read
// whole by get_object_groups.
family_desc make_family(object_group_type const& t) {
    family_desc f;
    f.prefix = "configuration.object_groups";
    f.area = kArea;
    f.list = t.type;
    f.id_type = "TYPE_RESTRICTED_NAME_NO_ANY";
    // The type is copied into the closure, which outlives this call. The engine's reader has no
    // separate error argument, so on failure the error takes the place of the output.
    f.read = [type = std::string(t.type)](json& out, std::string const& mode) {
        json error;
        if (get_object_groups(out, mode, type, error)) return true;
        out = std::move(error);
        return false;
    };
    f.not_found = "object group not found";
    f.already_created = "object group already created";
    f.deletion = delete_with::object_list;
    return f;
}

// The family of the request's group type, refused as check_group_type
// refuses it (null); `sample`: the arguments required beside the type.
family_desc const* family_of(json const& req, json& resp, json sample) {
    // Built once and never changed afterwards, so the pointers returned into it remain valid.
    static std::vector<family_desc> const families = [] {
        std::vector<family_desc> out;
        for (auto const& t : object_group_types()) out.push_back(make_family(t));
        return out;
    }();
    sample["args.group_type"] = "";
    std::string type;
    // Order matters: the presence check comes first because check_group_type reads the type
    // without looking for it.
    if (!check_contains(req, resp, sample) || !check_group_type(req, resp, type)) return nullptr;
    for (auto const& f : families)
        if (f.list == type) return &f;
    return nullptr;
}

}  // namespace

bool rpc_object_groups_get_all_by_type(json const& req, json& resp) {
    family_desc const* f = family_of(req, resp, {{"args.user.edit_mode", ""}});
    return f != nullptr && family_get_all(*f, req, resp);
}

bool rpc_object_groups_get_one_by_type(json const& req, json& resp) {
    family_desc const* f = family_of(req, resp, {{"args.user.edit_mode", ""}, {"args.id", ""}});
    return f != nullptr && family_get_one(*f, req, resp);
}

// The type is refused before the edit mode: it names the list.
bool rpc_object_groups_create_by_type(json const& req, json& resp) {
    family_desc const* f = family_of(req, resp, {{"args.user.edit_mode", ""}, {"args.id", ""}});
    return f != nullptr && family_create(*f, req, resp);
}

// Only the group type is required here before the engine's deletion takes over.
bool rpc_object_groups_delete_by_type(json const& req, json& resp) {
    family_desc const* f = family_of(req, resp, json::object());
    return f != nullptr && family_delete_by_ids_list(*f, req, resp);
}

// Unlike the calls that go through family_of, an unknown type is not refused: it succeeds with an
// empty object. For "networks" the answer is max_count 500 with ipranges_max_count and
// prefixes_max_count at 1024 each.
bool rpc_object_groups_max_count(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.group_type", ""}})) return false;
    json limits = json::object();
    if (object_group_type const* t = find_object_group_type(req["args"]["group_type"].get<std::string>())) {
        limits["max_count"] = t->max_count;
        for (auto const& l : t->member_limits) limits[l.key] = l.value;
    }
    return rpc_success(resp, limits);
}

// ------------------------------------------------------------------ name sources
//
// Categories and applications come from two libraries opened at run time;
// their names are copied before the library is closed. A list that was
// filled stays for the life of the process; a failed load is tried again on
// the next call. Requests are served one at a time, so the lists need no
// lock beyond their thread-safe first initialisation.

namespace {

// What load_names needs for one library: the file, the function giving a name by number, the
// function giving the last number, and the debug message for a repeated load.
struct name_library {
    char const* file;
    char const* name_symbol;
    char const* last_symbol;
    char const* already;
};

// `loaded` belongs to the caller, one flag per library. It is set only after the names are copied,
// and failures return before `names` is touched, so a retry cannot duplicate entries.
bool load_names(name_library const& lib, std::vector<std::string>& names, bool& loaded) {
    if (loaded) {
        WEB_LOG_DEBUG("%s", lib.already);
        return true;
    }
    void* handle = dlopen(lib.file, RTLD_LAZY);
    if (handle == nullptr) {
        WEB_LOG_ERROR("failed to load %s", lib.file);
        return false;
    }
    // Clears any earlier error, so that the check after dlsym reports on this lookup alone.
    dlerror();
    auto name_of = reinterpret_cast<char const* (*)(int)>(dlsym(handle, lib.name_symbol));
    if (dlerror() != nullptr || name_of == nullptr) {
        WEB_LOG_ERROR("failed to load %s", lib.name_symbol);
        dlclose(handle);
        return false;
    }
    auto last = reinterpret_cast<int (*)()>(dlsym(handle, lib.last_symbol));
    if (dlerror() != nullptr || last == nullptr) {
        WEB_LOG_ERROR("failed to load %s", lib.last_symbol);
        dlclose(handle);
        return false;
    }
    // Numbers run from 1 to last() inclusive, and numbers without a name are skipped. With last()
    // at 3 and no name for 2, the list has two entries, so a position in it is not the library's
    // number. emplace_back copies the text, which is needed because dlclose may unmap it.
    for (int i = 1, n = last(); i <= n; ++i)
        if (char const* name = name_of(i)) names.emplace_back(name);
    dlclose(handle);
    loaded = true;
    return true;
}

}  // namespace

// Empty until init_categories succeeds. The reference is mutable because the loader fills the list
// through it.
std::vector<std::string>& category_names() {
    static std::vector<std::string> names;
    return names;
}

std::vector<std::string>& application_names() {
    static std::vector<std::string> names;
    return names;
}

// Cheap to call before each use: once loaded, it only logs and returns true.
bool init_categories() {
    static bool loaded = false;
    static name_library const lib = {"libcategories.so", "lcat_get_category_name", "lcat_get_last_category",
                                     "categories already inited"};
    return load_names(lib, category_names(), loaded);
}

bool init_apps() {
    static bool loaded = false;
    static name_library const lib = {"libdpi_apps.so", "ldpi_apps_get_app_name", "ldpi_apps_get_last_app",
                                     "apps already inited"};
    return load_names(lib, application_names(), loaded);
}

// Emptiness is the only sign of not being loaded, so a source that yields nothing is asked again
// on the next call.
std::vector<std::string> const& get_ap_board_type_names() {
    static std::vector<std::string> names;
    if (names.empty()) fill_vector_from_wlcbt_list(wlcbt_get_board_type_names(nweb::getWlcbtCtx()), names);
    return names;
}

// The load's result is not consulted: if it fails, the reply is a success with an empty list.
bool rpc_object_groups_content_filter_get_categories(json const& /*req*/, json& resp) {
    init_categories();
    return rpc_success(resp, category_names());
}

bool rpc_object_groups_applications_get_applications(json const& /*req*/, json& resp) {
    init_apps();
    return rpc_success(resp, application_names());
}

bool rpc_object_groups_ap_board_types_get_ap_models(json const& /*req*/, json& resp) {
    // Keeps the names as ready JSON, converted once; while the list is empty each request tries to
    // fill it again.
    static json models = json::array();
    if (models.empty()) models = get_ap_board_type_names();
    return rpc_success(resp, models);
}
