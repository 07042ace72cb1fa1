/*
 * Builds template-builder commands from request arguments and appends them to the caller's list in
 * call order. The list forms take the builder by value, fill in the name and value for each entry
 * and pass it to a single form, which tests presence and picks set or default. Secrets, booleans
 * and address lists follow their own paths because one argument alone does not decide their
 * command. A missing or non-string argument adds no command, so an attribute the request omits is
 * left alone.
 */
#include "core/setters.h"

#include "utils/utils.h"

namespace {

// A present argument is a member that is a JSON string (as safe_contains, without copying args).
bool present(json const& args, std::string const& key) {
    // Indexing a const json needs an existing key, so contains() has to come before args[key].
    return args.is_object() && args.contains(key) && args[key].is_string();
}

std::string text_of(json const& args, std::string const& key) { return get_value_from_args(args, key); }

}  // namespace

void set_default_string_params(std::vector<std::string>& commands, json const& /*args*/, attr_params const& p) {
    commands.push_back(p.perform_operation(ATTR_DEFAULT));
}

void set_default_params(std::vector<std::string>& commands, json args, std::vector<std::string> names, attr_params p) {
    for (auto const& name : names) {
        p.name = name;
        // Emptied so that a value left in the caller's builder does not end up in the default
        // command.
        p.value2.clear();
        set_default_string_params(commands, args, p);
    }
}

void set_required_string_params(std::vector<std::string>& commands, json const& args, attr_params const& p) {
    if (!present(args, p.name)) return;
    commands.push_back(p.perform_operation(ATTR_SET));
}

void set_string_params(std::vector<std::string>& commands, json const& args, attr_params const& p) {
    if (!present(args, p.name)) return;
    // The choice rests on the argument's own text, not on value2, so the hexadecimal form still
    // returns an attribute to its default for "".
    commands.push_back(p.perform_operation(text_of(args, p.name).empty() ? ATTR_DEFAULT : ATTR_SET));
}

void set_string_params(std::vector<std::string>& commands, json args, std::vector<std::string> names, attr_params p) {
    for (auto const& name : names) {
        p.name = name;
        p.value2 = text_of(args, name);
        set_string_params(commands, args, p);
    }
}

void set_hex_string_params(std::vector<std::string>& commands, json args, std::vector<std::string> names,
                           attr_params p) {
    for (auto const& name : names) {
        p.name = name;
        p.value2 = string_to_hex(text_of(args, name));
        set_string_params(commands, args, p);
    }
}

void set_password(std::vector<std::string>& commands, json const& args, attr_params p, bool const& keep_empty) {
    std::string const field = p.name;
    std::string const mode_field = field + "_input_mode";
    // Both members are needed: a secret without its mode, or a mode without its secret, changes
    // nothing.
    if (!present(args, mode_field) || !present(args, field)) return;
    std::string const secret = text_of(args, field);
    // With keep_empty an empty secret goes on to the mode handling below and is sent as a set
    // command instead of a default.
    if (secret.empty() && !keep_empty) {
        p.value2.clear();
        commands.push_back(p.perform_operation(ATTR_DEFAULT));
        return;
    }
    std::string const mode = text_of(args, mode_field);
    // The mode and an encrypted secret go into the command as they are; they are
    // checked here so that a refusal never carries the secret into a reply.
    if (!command_guard_check(mode_field, mode, command_slot::value)) return;
    if (mode == "ascii-text encrypted") {
        if (!command_guard_check(field, secret, command_slot::value, true)) return;
        p.value2 = mode + " " + secret;
    } else {
        p.value2 = mode + " " + string_to_hex(secret);
    }
    commands.push_back(p.perform_operation(ATTR_SET));
}

void set_bool_param(std::vector<std::string>& commands, json const& args, attr_params p) {
    // A JSON boolean true is not a string, so it adds no command; only the text "true" sets the
    // attribute.
    if (!present(args, p.name)) return;
    if (text_of(args, p.name) == "true") {
        p.value2 = "true";
        commands.push_back(p.perform_operation(ATTR_SET));
    } else {
        commands.push_back(p.perform_operation(ATTR_DEFAULT));
    }
}

void replace_address_list(std::vector<std::string>& commands, attr_params const& p, char const* included,
                          json const& current, json const& requested) {
    attr_params list = p;
    list.included_obj = included;
    for (auto const& entry : current) {
        std::string const addr = get_value_from_args(entry, "addr");
        if (addr.empty()) continue;
        // Removal names the address as the included object's id, creation as the attribute. With
        // current a, b and requested b, c the commands are remove a, remove b, create b, create c.
        attr_params remove = list;
        remove.included_obj_id = addr;
        commands.push_back(remove.perform_operation(OBJ_DEFAULT));
    }
    for (auto const& entry : requested) {
        attr_params create = list;
        create.attribute = get_value_from_args(entry, "addr");
        commands.push_back(create.perform_operation(OBJ_CREATE));
    }
}
