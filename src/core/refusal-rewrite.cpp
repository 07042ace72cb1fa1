/*
 * Swaps a known refusal for a clearer answer by searching the serialized error message for each
 * rule's text in turn. The members a rule fills decide its kind: message is looked at first, then
 * captures, and a rule with neither is a field rule.
 */
#include "core/refusal-rewrite.h"

#include <regex>

#include "core/reply.h"
#include "core/validation.h"

bool rewrite_refusal(json& resp, std::vector<refusal_rule> const& rules) {
    if (!resp.is_object() || !resp.contains("error") || !resp["error"].is_object() ||
        !resp["error"].contains("message"))
        return false;
    // The replace handler keeps invalid UTF-8 in the message from throwing. The text is a copy, so
    // it outlives the overwriting of resp.
    std::string const text = resp["error"]["message"].dump(-1, ' ', false, json::error_handler_t::replace);
    for (auto const& rule : rules) {
        if (text.find(rule.contains) == std::string::npos) continue;
        if (!rule.message.empty()) {
            resp = json::object();
            rpc_generic_error(resp, rule.message);
        } else if (!rule.captures.empty()) {
            std::string field = rule.field;
            std::string value;
            for (auto const& capture : rule.captures) {
                std::smatch match;
                if (!std::regex_search(text, match, capture.pattern)) continue;
                if (!capture.field.empty()) field = capture.field;
                // A pattern without a group still picks the field but leaves the value empty.
                if (match.size() > 1) value = match[1].str();
                break;
            }
            resp = web_generate_validation_error_message(text, rule.type, field, value);
        } else {
            resp = web_generate_validation_error_message(rule.contains, rule.type, rule.field);
        }
        return true;
    }
    return false;
}
