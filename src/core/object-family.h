// The delete and copy operations shared by the configuration families.
//
// A list deletion deletes each element by itself, in request order, with one
// OBJ_DEFAULT command; there is no transaction, so elements deleted before a
// refusal stay deleted. Every element is checked before the first command is
// sent: a request holding an element that is not a string, is empty, or holds
// "|", "#", a control character or NUL deletes nothing and is answered with a
// status-400 validation error.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/json-reflection.h"
#include "core/json.h"

// What follows the deletion of object `id` of a list: the removal of the
// references that other objects hold to it (the AP locations' clean-up, which
// that family gives the lists its locations name). Its outcome does not
// change the deletion's result. Null: nothing follows.
using deletion_follow_up = std::function<void(json const& user, std::string const& id, std::string const& breadcrumbs)>;

// Single-element deletions. Each sends one OBJ_DEFAULT command and returns
// whether the device accepted it; `out` becomes the device's message ("ok")
// or its refusal text. A name that is empty or holds "|", "#" or a control
// character is not sent: false with `out` "invalid value".
bool delete_included_object_by_id(attr_params const& p, json& out);
// Sends a deletion (one command or a transaction) with the same outcome as
// the deletions above.
bool apply_deletion(std::string const& command, json& out);
// mode user.edit_mode, area "wlc", object `list`, id `id`; after a successful
// deletion `then` runs.
bool delete_entry_by_id(std::string const& list, json const& user, std::string const& id, json& out,
                        std::string const& breadcrumbs, deletion_follow_up const& then);
// mode user.edit_mode, area "radius" and the given path parts (empty ones
// leave no slot).
bool radius_delete_included_object_by_id(std::string const& object, std::string const& object_id,
                                         std::string const& included_obj, std::string const& included_obj_id,
                                         json const& user, json& out);

// Complete handlers of a family's list deletion. `list` is the family's own
// list; the request names it in args.qiv_profiles_name, and a request naming
// any other list is refused. The reply's "data" is {list: [deleted]}; when an
// element failed, "error" also holds the failures' texts and the result is
// false.
// Area "wlc", elements in args.macs when present, else args.ids; each through
// delete_entry_by_id with `then`.
bool delete_profiles_by_ids_or_macs_list(json const& req, json& resp, std::string const& list,
                                         deletion_follow_up const& then);
// Area "radius", elements in args.ids; no location clean-up.
bool radius_delete_profiles_by_ids_list(json const& req, json& resp, std::string const& list);
// For families that fix the list in `p` themselves (object, and area where the
// list has one): p.mode becomes the edit mode and p.object_id each element.
// The reply's list member is named after p.object and, as above, stays
// beside the "error" when an element failed.
bool delete_object_by_ids_list(json const& req, json& resp, attr_params& p);
// The same where an element names the object only in part: p.object_id is
// key(element) (such as a VRRP id within its bridge's key); the reply and the
// log still name the elements.
bool delete_object_by_ids_list(json const& req, json& resp, attr_params& p,
                               std::function<std::string(std::string const& element)> const& key);

// Copies element args.id (or args.mac) of `list` to a new element args.new_id
// of the user's datastore after checking both names and that the source
// exists and the new name does not; `get_all` is the family's reader. Area
// "wlc" when `with_wlc`. The reply is the copy command's (a generic success or
// the device's refusal).
bool copy_profiles(json const& req, json& resp, std::string const& list,
                   std::function<bool(json&, char const*)> const& get_all, bool with_wlc);
// The same for the AP locations, whose reader takes the relationships flag.
bool copy_profiles(json const& req, json& resp, std::string const& list,
                   std::function<bool(json&, char const*, bool)> const& get_all, bool with_wlc);

// The existence test of a copy: true when `name` could be looked up, with
// `found` telling whether it is in the list; false with `error` (the failed
// read's error object) when it could not.
using copy_lookup = std::function<bool(std::string const& name, bool& found, json& error)>;
struct copy_texts {
    std::string already_created;
    std::string missing_source;
};
// The copy of the other forms on a list under `area` ("" for none), whose
// failed existence read ends the copy with that read's error.
bool copy_profiles(json const& req, json& resp, std::string const& list, std::string const& area,
                   copy_lookup const& lookup, copy_texts const& texts);

// A family under a parent object (family-engine.h): the elements of
// args.ids below the parent named by args[parent_arg], each deleted by
// itself from `list` (the list's path without datastore; the edit mode's
// datastore goes first and the element last). args.qiv_profiles_name is
// required and names the reply's member and the failure lines, whatever
// it says; the parent's key is refused as check_slot_text refuses it.
bool delete_inner_objects_by_ids_list(json const& req, json& resp, attr_params const& list,
                                      std::string const& parent_arg);
// The same for a list whose request names none: the reply's member and the
// failure lines are `name` (args.qiv_profiles_name is not asked), and every
// deletion goes to `datastore` whatever the edit mode (which is still
// refused as above).
bool delete_inner_objects_by_ids_list(json const& req, json& resp, attr_params const& list,
                                      std::string const& parent_arg, std::string const& name,
                                      std::string const& datastore);

