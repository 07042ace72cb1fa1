// The configuration-family engine: one implementation of the operations that
// every list of named configuration objects shares (get_all, get_one, create,
// set_one, copy, delete_by_ids_list, max_count and the relationship methods).
// A family is a `family_desc` (where its list is, how a record becomes JSON,
// its member table and texts) plus the rows of its methods (methods.inc in
// its directory), which name the engine's operations on it. Keys of several parts (`key_of`) and lists read in part
// (`args_read`) are described in family_desc, families over several lists
// by family_group, and objects that are no list element, keyed or not, by
// singleton_desc. src/configuration/radius-profiles/radius-profiles.cpp is the
// model of a family file.
//
// What the engine guarantees for every family:
//   - Reads. One filtered query for the whole list ("<mode>|<area>|<list>|#|
//     OBJ_GET_BY_FILTER|all"), the length rule and the valid flag of
//     records.h, then `nested_read` and `view` per object shown. A reply of
//     the wrong length is 500 "invalid response from qiv ref mgr: invalid
//     header len"; no reply at all is 500 "no reply from the configuration
//     manager"; a failed nested read fails the whole read. get_one reads the
//     list once and completes only the object it answers with; an existence
//     test reads the list alone (no nested reads). An edit mode that is
//     empty or cannot stand in a command is refused (400 on user.edit_mode)
//     before anything is sent, by every read, relationship reads included.
//   - Changes. check_contains on the key and args.user.edit_mode, the
//     edit-mode refusal ("RU": "Edit Mode not enabled"; an empty edit mode or
//     one that cannot stand in a command is refused too), then the
//     existence test on one read of the list; a read that fails ends the
//     request with that read's error. Nothing is sent before every check
//     passed; all validation errors of one request come back together.
//     A create whose id fails its type (or names nothing once unquoted,
//     `""`) answers that error and builds no follow-up.
//   - set_one turns the scalars of args into text in the request itself (the
//     dispatcher hands every handler its own copy, and the audit log reads
//     the converted values), refuses a table member still given as an
//     array or an object ("must be a text", TYPE_STRING; members the table
//     does not know stay ignored), runs the member checks in `check_order`, builds
//     the member commands in table order, sends them as one transaction and
//     answers with get_one. When the transaction was accepted but the read
//     back fails, the reply is the read's error with a message saying that
//     the change was applied, and the change is audited here (the
//     dispatcher audits only successful replies).
//   - create sends the create command and the family's follow-up commands
//     in one transaction: a refusal creates nothing.
//   - Every text of a command passes the command guard (command-guard.h).
//
// A handler that needs another family's objects reads them through that
// family's reader (family_read, family_look_up, or the reader the family
// gives beside its descriptor), never through its handler. The set_one
// handlers that relationships.edit calls run inside the caller's request:
// no lock, no audit line of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/change.h"
#include "core/json-reflection.h"
#include "core/json.h"
#include "core/method-table.h"
#include "core/object-family.h"
#include "core/refusal-rewrite.h"
#include "utils/relationships.h"

// ------------------------------------------------------------------ members

// Appends the validation errors of member `name` of obj (args, or a nested
// object of args). Run when the member is absent or a string; a member that
// is an object or an array where a text is expected is refused before it
// (family_check_member) and never sent. Checks that depend on another member (a secret on its input mode)
// read it from obj.
using member_check = std::function<void(json& errors, json const& obj, std::string const& name)>;

// Appends the commands of member `name` of obj (called whether or not obj
// holds it); `path` addresses the object (area, list, id; no datastore: the
// commands go into a transaction) and has name set to the member's JSON name
// and attribute to the member's device attribute ("" when it is the name).
using member_commands = std::function<void(std::vector<std::string>& commands, json const& obj, attr_params path)>;

enum class send_as {
    plain,              // "" gives ATTR_DEFAULT, any other text ATTR_SET with it (set_string_params)
    hex,                // as plain, the text sent hexadecimal (free texts; set_hex_string_params)
    required,           // ATTR_SET with the text, "" too (set_required_string_params)
    secret,             // with "<name>_input_mode" (set_password): "" gives ATTR_DEFAULT
    secret_keep_empty,  // as secret, but "" is set: the input mode and one blank
    custom,             // `commands` builds them (one member, several attributes; cross-member values)
    object,             // a nested settings object: `inner` on the path with one more slot, `slot`
    none,               // checked only, never sent by itself
};

// One member of the family's JSON object as a change request gives it.
struct family_member {
    std::string name;    // the JSON name (args member)
    member_check check;  // null: not checked
    send_as send = send_as::plain;
    std::string attribute;             // the device attribute; "": the name with "_" as "-"
    member_commands commands;          // send_as::custom
    std::vector<family_member> inner;  // send_as::object: its members
    std::string slot;                  // send_as::object: the path component of the nested object
    // send_as::object: the order its members are checked in (member names;
    // empty: table order). `check`, when set, is the check of a value given
    // for the member that is no object (an object's members are checked by
    // their own checks).
    std::vector<std::string> check_order;
};

// The checks of one member (not a nested object) of obj, as set_one runs
// them: a member given as an array or an object where the table has a text
// (a secret's "<name>_input_mode" too) is one error "must be a text"
// (web_validate_text) and is not checked further; an absent or string
// member goes to m.check.
void family_check_member(family_member const& m, json const& obj, json& errors);

// Table builders, so that a family's table reads as one line per member.
family_member plain(std::string name, member_check check, std::string attribute = "");
family_member hex(std::string name, member_check check, std::string attribute = "");
family_member required(std::string name, member_check check, std::string attribute = "");
family_member secret(std::string name, member_check check, bool keep_empty, std::string attribute = "");
family_member custom(std::string name, member_check check, member_commands commands);
family_member nested(std::string name, std::string slot, std::vector<family_member> inner,
                     std::vector<std::string> check_order = {}, member_check not_object = nullptr);
family_member check_only(std::string name, member_check check);

// Common checks, over the shared validators (web-validators.h, validation.h).
member_check check_type(std::string type);               // a string member of the device type
member_check check_type_nullable(std::string type);      // the same, "" accepted
member_check check_bool();                               // "true" or "false"
member_check check_in(std::vector<std::string> values);  // one of values (when present)
member_check check_description();                        // validate_description
// A secret and its "<name>_input_mode": when the mode is present it must be
// one of the input modes, and the secret must then be present and valid for
// `clear_type` ("ascii-text none") or `stored_type` (otherwise; a valid
// value is also checked as a stored form). Without its mode the secret is
// neither checked nor sent. A refused secret's error never holds its value.
member_check check_secret(std::string clear_type, std::string stored_type);

// ------------------------------------------------------------------ the family

enum class reply_with {
    command,  // the command's own reply (generic success)
    get_one,  // the family's get_one on the same request
    get_all,  // the family's get_all on the same request
    set_one,  // create only: the family's set_one on the same request (the new object's members)
};

enum class delete_with {
    wlc_list,     // delete_profiles_by_ids_or_macs_list: "wlc" area, AP-location clean-up
    radius_list,  // radius_delete_profiles_by_ids_list
    object_list,  // delete_object_by_ids_list on <area>|<list> (a list of its own; each element keyed by key_of)
    parent_list,  // a family under a parent: delete_inner_objects_by_ids_list on the list below it
};

// Commands that follow a create, on the new object's path (as the member
// table builds them: no datastore); validation errors go into errors.
using create_follow_up =
    std::function<void(json const& args, attr_params const& path, std::vector<std::string>& commands, json& errors)>;
// A rule that a table cannot say (several members together).
using family_check = std::function<void(json& errors, json const& args)>;
// Commands after the table's (an inner list rewritten: OBJ_DEFAULT, then its elements).
using family_commands =
    std::function<void(std::vector<std::string>& commands, json const& args, attr_params const& path)>;
// Completes one decoded object with what its own queries read (an inner
// list); `mode` is the datastore of the read. Runs after the list's reply,
// on the objects a reply shows (never for an existence test). False: the
// read fails; `error` is its error object (left null when no reply came).
using family_nested_read = std::function<bool(json& object, std::string const& mode, json& error)>;
// The form of one object that the request (its args) asks for; runs after
// nested_read on every object a reply shows.
using family_view = std::function<void(json& object, json const& args)>;

struct family_desc {
    // Where the list is.
    std::string prefix;        // the methods' prefix, "configuration.wlc.radius_profiles" (for log lines)
    std::string area = "wlc";  // "" for a list without an area
    std::string list;          // "radius-profiles"
    // A family under a parent object: an inner list of another list's
    // elements (the SSID overrides of one AP, "wlc|aps|<mac>|ssid-profiles-
    // override"), optionally inside a container object of the element
    // (`parent_object`: <area>|<parent_list>|<key>|<parent_object>|<list>).
    // The parent's key is args[parent_arg], which every handler requires
    // (check_contains) and refuses, when empty or holding "|", "#" or a
    // control character, with a 400 named after parent_arg before anything
    // is read or sent; create refuses such a key of its own the same way.
    // Reads, commands and deletions go to the path below the parent; paths
    // deeper than attr_params' slots continue in attr_params::deeper.
    // Empty parent_list: none.
    std::string parent_list;
    std::string parent_arg;
    std::string parent_object;

    // Identity: the args member that names an object ("id", or "mac") and
    // its type on create ("": not validated; the command guard still refuses
    // what cannot stand in a command).
    std::string key = "id";
    std::string id_type = "TYPE_STRING_COMMUNITY";
    // The member of a shown object that holds its key ("": `key`; a VRRP
    // instance named by args.vrrp_id shows it as "id").
    std::string shown_key;
    // A key of several parts (a VRRP instance "ipv4 <vrrp id> bridge <N>",
    // an access-list rule "<list> <index>"): the device's key of object `id`
    // (args[key], or an element of a deletion list) from the request's args;
    // it is the object's slot of family_path. Null: `id` itself.
    std::function<std::string(json const& args, std::string const& id)> key_of;
    // The members of args key_of builds on: a deletion requires them beside
    // args.ids and the edit mode, refuses "RU", and answers one that cannot
    // stand in a command with the command guard's refusal before anything is
    // sent.
    std::vector<std::string> key_args;
    // Whether the elements of a deletion list name objects as args[key]
    // does (key_of makes their keys), or by their whole key.
    bool elements_by_key = true;
    // Checks of key_args that get_all and get_one run before anything is
    // read (a bridge id without its number); the errors are the reply.
    family_check key_check;

    // The records.
    size_t record_size = 0;
    size_t reader_limit = 0;  // most records a reply may hold
    size_t max_count = 0;     // what max_count answers
    std::function<json(unsigned char const* record)> decode;
    family_nested_read nested_read;  // optional
    // As nested_read, for a family under a parent: its objects' own reads
    // are given the parent's key (args[parent_arg]) as well.
    std::function<bool(json& object, std::string const& mode, std::string const& parent, json& error)>
        parent_nested_read;
    // The nested read runs only for the object a get_one answers; a list
    // shows its objects without it (lists whose objects' own reads are many).
    bool nested_read_get_one_only = false;
    family_view view;  // optional
    // A family whose objects are assembled from several list-wide reads
    // gives its whole reader instead of decode and nested_read: true with
    // the array of objects, false with the error object of the read that
    // failed (left null when no reply came).
    std::function<bool(json& out, std::string const& mode)> read;
    // The same for a family under a parent: given the parent's key
    // (args[parent_arg]); it serves the existence tests as well.
    std::function<bool(json& out, std::string const& mode, std::string const& parent)> parent_read;
    // The same for a list that a request reads in part, by its key_args
    // (the VRRP instances of one bridge): given the request's args.
    std::function<bool(json& out, std::string const& mode, json const& args)> args_read;

    // Texts (status 400).
    std::string not_found = "profile not found";
    std::string set_one_not_found;  // "": not_found
    std::string already_created = "profile already created";
    std::string copy_missing = "profile being copied does not exist";
    std::string copy_exists;       // copy to a name in use; "": already_created
    int get_all_error_status = 0;  // 0: the failed read's own status (a read without reply keeps 500)

    // create.
    create_follow_up follow_up;  // optional
    reply_with create_reply = reply_with::command;

    // set_one: the member table in command order; checks in check_order
    // (member names; empty: table order), then `check`; commands of the
    // table, then `commands`.
    std::vector<family_member> members;
    std::vector<std::string> check_order;
    family_check check;
    family_commands commands;
    reply_with set_one_reply = reply_with::get_one;  // get_one or get_all
    // set_one runs its checks before the existence test (a request that
    // cannot be valid is refused without reading the list).
    bool check_before_lookup = false;
    // Arguments set_one requires beside the key and the edit mode, as
    // check_contains samples ({"args.days": []}); checked with them.
    json set_one_args = json::object();
    // The device's known refusals of a create or set_one, rewritten into
    // field errors (refusal-rewrite.h); other refusals stay as they came.
    std::vector<refusal_rule> refusals;

    delete_with deletion = delete_with::wlc_list;
    // wlc_list: what follows each object's deletion (the AP locations'
    // clean-up of the lists they name; object-family.h).
    deletion_follow_up after_delete;
};

// The path of one object of the family: mode, area, list (and parent) and
// the object's key (family_key; "": the list).
attr_params family_path(family_desc const& f, std::string const& mode, json const& args, std::string const& id);
// The device's key of object `id`: f.key_of(args, id), or id.
std::string family_key(family_desc const& f, json const& args, std::string const& id);

// The object `id` in the datastore of args' edit mode, on one read of the
// list, as get_one shows it (`found` null when there is none); false with
// resp holding the read's error.
bool family_look_up(family_desc const& f, json const& args, std::string const& id, json& found, json& resp);

// The first object of `list` whose member `key` is `id` (a number: whose
// text is id); null when none is.
json const* find_object(json const& list, std::string const& key, std::string const& id);

// Reads the whole list of datastore `mode` into out (an array), every
// object completed and in the view args ask for. False: out is the error
// object (status 500).
bool family_read(family_desc const& f, std::string const& mode, json const& args, json& out);
// family_read for code that answers a failed read as the family's get_all
// does: the error object carries get_all_error_status when the family has
// one (a read without reply keeps 500).
bool family_read_as_get_all(family_desc const& f, std::string const& mode, json const& args, json& out);

// The set_one commands of args for object `id` (checks not run): the
// member table, then f.commands. Used by follow-ups that give a new object
// the values a set_one would.
void family_member_commands(family_desc const& f, json const& args, attr_params const& path,
                            std::vector<std::string>& commands);
// The set_one checks of args into errors.
void family_member_checks(family_desc const& f, json const& args, json& errors);

// The handlers. Each is the whole method; a family's handler is one line.
bool family_get_all(family_desc const& f, json const& req, json& resp);
bool family_get_one(family_desc const& f, json const& req, json& resp);
bool family_create(family_desc const& f, json const& req, json& resp);
// Rewrites req's args in place (its scalars become text).
bool family_set_one(family_desc const& f, json const& req, json& resp);
bool family_copy(family_desc const& f, json const& req, json& resp);
bool family_delete_by_ids_list(family_desc const& f, json const& req, json& resp);
bool family_max_count(family_desc const& f, json const& req, json& resp);

// ------------------------------------------------------------------ changes read back

// The audit of a set_one whose read back failed: `after` is `before` with
// the members of args that the table sends (scalars in the JSON type
// `before` shows them in). The other steps of a change are in change.h.
void audit_unread_change(std::vector<family_member> const& members, json const& args, json const& before);

// ------------------------------------------------------------------ singletons

// One configuration object that is not a list (an area's own settings, such
// as "radius"): read with "<mode>|<area>[|<object>]|#|OBJ_GET", whose reply is
// exactly one record (no valid flag), and changed by a member table as a
// family's set_one is. What the engine guarantees: get_one reads the
// datastore of the edit mode ("RU" too) and answers a failed read with 500
// `read_error`; set_one refuses "RU" before anything is read or sent, turns
// the scalars of args into text in the request, runs the checks (every error
// in one reply, nothing sent), reads the candidate's object (a failed read
// ends the request, nothing sent), sends the member commands as one transaction
// (the transaction with no command when args hold no member) and answers with
// get_one; a change applied whose read back fails is answered and audited as
// a family's set_one is. A keyed singleton (`key`) is read in the datastore
// of the edit mode by set_one too, looked up (`listed`) before its checks
// run, as a family's object is.
struct singleton_desc {
    std::string prefix;  // the methods' prefix, for log lines
    std::string area;
    std::string object;  // "": the area itself
    size_t record_size = 0;
    std::function<json(unsigned char const* record)> decode;
    std::string read_error;                // status 500
    std::vector<family_member> members;    // in command order
    std::vector<std::string> check_order;  // member names; empty: table order
    family_check check;                    // after the member checks (optional)
    // An object assembled from several reads gives its whole reader instead
    // of decode: true with the object, false with the error object of the
    // read that failed (left null when no reply came). get_one answers that
    // error (500 when no reply came) instead of read_error.
    std::function<bool(json& out, std::string const& mode)> read;
    // set_one runs its checks before the edit-mode refusal.
    bool check_before_edit_mode = false;
    // set_one's answer after the change; null: singleton_get_one.
    rpc_handler get_one;

    // A keyed singleton: one object per key that is no list element (the
    // DHCP options of each bridge interface, the VRRP switches of each
    // bridge). args[key] names it, every handler requires it, and it is the
    // last slot of the object's path (<area>|<object>|<key>). "": one object.
    std::string key;
    // keyed: the reader of the object of `key`, as `read`; get_one answers
    // a failed read with its error object as it came (rpc_read_error).
    std::function<bool(json& out, std::string const& mode, std::string const& key)> keyed_read;
    // keyed, optional: completes the object read with what its own queries
    // read (an inner list); false with `error` the read's error object
    // (left null when no reply came).
    std::function<bool(json& object, std::string const& mode, std::string const& key, json& error)> keyed_nested_read;
    // keyed: whether the key names an object at all; false with `error` the
    // failed read's error object. set_one answers an object it does not name
    // with 400 `not_found`. Asked before the object is read, or, with
    // `listed_on_failed_read` (a device that refuses the read of an object
    // it does not have), only once that read failed: a change then costs no
    // read more.
    std::function<bool(std::string const& key, std::string const& mode, bool& listed, json& error)> listed;
    bool listed_on_failed_read = false;
    std::string not_found;
    // Commands after the table's, on the object as set_one read it. A
    // singleton without a member table is audited, when its change is not
    // read back, by audit_unread_args.
    std::function<void(std::vector<std::string>& commands, json const& args, json const& before,
                       attr_params const& path)>
        commands;
};

// Reads the object of datastore `mode` into out. False: out is unchanged.
bool singleton_read(singleton_desc const& s, std::string const& mode, json& out);
// The same; false with `error` the error object get_one answers.
bool singleton_read(singleton_desc const& s, std::string const& mode, json& out, json& error);
bool singleton_get_one(singleton_desc const& s, json const& req, json& resp);
// Rewrites req's args in place (its scalars become text).
bool singleton_set_one(singleton_desc const& s, json const& req, json& resp);

// ------------------------------------------------------------------ families over several lists

// One family whose objects live in several lists, each with a family_desc
// of its own (the radio profiles of three bands), their keys one name space
// across the lists. Reads go list by list, in order; every handler refuses
// an edit mode that is empty or cannot stand in a command before anything
// is read, and a read that fails ends the request with that read's error.
struct family_group {
    std::vector<family_desc const*> lists;  // in reading order
    std::string not_found = "profile not found";
};

// Every object of every list of datastore `mode`, list by list. False: out
// is the failed read's error object.
bool group_read(family_group const& g, std::string const& mode, json& out);
// The object named `id`, on the lists' reads in order until one holds it
// (`found` stays null when none does; `in`, when given, becomes the list's
// descriptor). False: resp holds the failed read's error.
bool group_look_up(family_group const& g, std::string const& mode, std::string const& id, json& found, json& resp,
                   family_desc const** in = nullptr);
bool group_get_all(family_group const& g, json const& req, json& resp);
bool group_get_one(family_group const& g, json const& req, json& resp);
// delete_by_ids_list across the lists: the lists are read once before the
// first deletion; each element of args.ids is deleted from the list that
// holds it (then that list's after_delete runs), one that no list holds
// fails with "object '<id>' not found", and the rest goes on. The reply's
// "data" is {list: [deleted]} for every list, and "error" the failures.
bool group_delete_by_ids_list(family_group const& g, json const& req, json& resp);

// ------------------------------------------------------------------ relationships

// The referring family's list of datastore `mode`, read as its get_all
// reads it: false with out the error object that get_all answers.
using relationship_referrers = std::function<bool(json& out, std::string const& mode)>;

// The objects of another family that refer to this family's objects.
struct family_relationship {
    relationship_referrers referrers;  // the referring family's reader
    relationship_match match;          // match(object, referrer)
    relationship_project project;      // what the map lists of a referrer
    // relationships.edit: writes into a set_one request's args what makes
    // referrer `related` refer to `to` (its key and the reference member).
    relationship_build_set set_reference;
    rpc_handler referrer_set_one;  // run through audited_set_one with referrer_get_one
    rpc_handler referrer_get_one;
    // The edit-mode refusal of relationships.edit (check_edit_mode when null).
    std::function<bool(json& resp, std::string const& mode)> edit_mode_check;
    // The two reads in the other order: relationship_X reads the object
    // before its referrers, relationship_X_all the referrers before the
    // objects (which read's failure answers when both would fail).
    bool reads_reversed = false;
};

// relationship_X: {"data": {id: [referrers]}} for args.<key>.
bool family_relationship_one(family_desc const& f, family_relationship const& r, json const& req, json& resp);
// relationship_X_all: {"data": {id: [referrers], ...}}, every object (those without referrers: []).
bool family_relationship_all(family_desc const& f, family_relationship const& r, json const& req, json& resp);
// relationships.edit: args.relationships [{"from", "to"}]; every referrer of
// "from" is re-pointed to "to" by its own set_one, audited one by one. The
// failures are gathered; the rest goes on.
bool family_relationships_edit(family_desc const& f, family_relationship const& r, json const& req, json& resp);

// ------------------------------------------------------------------ as handlers
// An engine operation on one family as a plain handler: the method table
// binds these (ENGINE_METHOD, RELATION_METHOD), and code that hands another
// family's operation on as a handler (a read back, a referrer's set_one)
// names it the same way, e.g. engine_method<&vrrp_instances, &family_get_one>.
template <auto Descriptor, auto Operation>
bool engine_method(json const& req, json& resp) {
    return Operation(Descriptor(), req, resp);
}
template <auto Descriptor, auto Relationship, auto Operation>
bool relation_method(json const& req, json& resp) {
    return Operation(Descriptor(), Relationship(), req, resp);
}
