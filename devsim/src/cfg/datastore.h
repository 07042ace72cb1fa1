// The datastores of the simulated configuration manager (target 3) and the
// command grammar it applies.
//
// Two datastores, "CA" (candidate) and "RU" (running), each a tree of nodes
// described by schema.h. Commands (one per query frame):
//
//     [@JSON|][CA|RU|]path...|#|OPERATION[|attribute][|value1][|value2]
//     @A|CA|command\ncommand\n...        a transaction on the candidate
//
// "@UPRE|" and "@NOENDGC|" in front of a path part are markers of the
// operational-information service and are skipped here. A command without a
// datastore works on the candidate; "RU" may only be read. A transaction's
// commands carry no datastore; they are applied in order to a copy of the
// candidate, which replaces the candidate only when every command passed:
// all or nothing, with one status.
//
// Operations on a list path (such as "wlc|radius-profiles"):
//   OBJ_CREATE|id[|ATTR_SET|attr|value]...  create (an existing element keeps its attributes)
//   OBJ_DEFAULT|OBJ_CREATE|id               the element anew, with its defaults
//   OBJ_COPY|from|to                         deep copy, inner lists included
//   OBJ_DEFAULT                              remove every element
//   OBJ_DEFAULT_BY_FILTER|attr value         remove the elements whose attr has the value
//   OBJ_GET_BY_FILTER|all | attr value       records (JSON behind "@JSON|")
//   OBJ_GET[|all]                            as OBJ_GET_BY_FILTER all
//   OBJ_GET_ELEM_NAMES                       "a b c " (each id followed by a blank)
// Operations on an element or object path (such as "wlc|radius-profiles|p1"):
//   ATTR_SET|attr|value, ATTR_DEFAULT|attr, ATTR_GET|attr,
//   ATTR_SET_BF|attr|member, ATTR_CLEAR_BF|attr|member,
//   OBJ_DEFAULT (an element is removed, an object returns to its defaults),
//   OBJ_DEFAULT|OBJ_CREATE (the element anew), OBJ_GET (one record or JSON)
// OBJ_DO on any known path is accepted and answered with success.
//
// Replies: status 0 with the payload (records, JSON text, names, an
// attribute's value, or nothing for changes); a refusal is status 1 with an
// error text (unknown path or attribute, missing element, a value its type
// refuses, the list's maximum, a change of "RU").
//
// Every function here expects the caller to hold devsim::state_mutex().
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cfg/schema.h"

namespace devsim::cfg {

// One node of a datastore: set attributes in stored form (an unset one has
// its default), members of set-valued attributes, child objects, and lists
// of (id, element) in creation order.
struct node {
    std::map<std::string, std::string> attrs;
    std::map<std::string, std::vector<std::string>> sets;
    std::map<std::string, node> objects;
    std::map<std::string, std::vector<std::pair<std::string, node>>> lists;

    bool operator==(node const& o) const {
        return attrs == o.attrs && sets == o.sets && objects == o.objects && lists == o.lists;
    }
    bool operator!=(node const& o) const { return !(*this == o); }
};

using tree = node;

// The two datastores of the device.
tree& candidate();
tree& running();
tree& datastore(std::string const& name);  // "CA" or "RU"

// Whether the two trees hold the same configuration.
bool same(tree const& a, tree const& b);

// The outcome of one command text.
struct outcome {
    bool ok = true;
    std::string payload;  // records, text, or the error text
    bool text = true;     // the payload is text (sent with a terminating NUL)
};

// Applies one query text (a command or a transaction) to the datastores.
// A successful change of the candidate rewrites its file; one whose file
// cannot be written is refused and changes nothing.
outcome apply(std::string const& text);

// Applies one command (no transaction marker) to the given tree, as a
// transaction's command or a seeded line: changes only, no reads.
bool apply_change(tree& t, std::string const& command, std::string& error);

// The configuration as text: "#!/usr/bin/clish", then one change command a
// line (creates first, then attributes), in the command grammar above.
std::string render(tree const& t);

// Builds a tree from render's text (the first line may be the "#!" line;
// empty lines are skipped); false with the error of the first bad line.
bool load(std::string const& text, tree& out, std::string& error);

// Writes "/mnt/data/system/running_config" from `running_tree` and
// ".../candidate_config" from `candidate_tree` (a null tree leaves its file
// alone), both or neither (write_state_files). A change is saved before it
// is made in memory: apply saves the changed candidate first and refuses the
// change with the reason when the disk refuses it, and every other change of
// a datastore does the same.
bool write_files(tree const* running_tree, tree const* candidate_tree, std::string& error);
// Writes a configuration file of the device (a device path) whole, readable
// by its owner only.
void write_file(std::string const& device_file, std::string const& text);

// Whether the candidate file was rewritten behind the manager's back since it
// last wrote or read it; then `content` is the file's text. The file is read
// only when its identity, size or times (stat) changed, so the check costs
// the same whatever the size of the configuration.
bool candidate_file_rewritten(std::string& content);

}  // namespace devsim::cfg
