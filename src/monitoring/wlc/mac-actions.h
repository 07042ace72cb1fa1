// Actions of the operational-information service on a list of MAC
// addresses (clearing clients, AP operations, registration, ...): one
// command per MAC, in the order given, each answer judged by its status byte.
//
//     std::vector<std::string> macs;
//     if (!check_mac_list(req, resp, "macs", macs)) return false;   // nothing sent
//     mac_action_outcome done = run_mac_actions(macs, clear_command, after_refusal::stop);
//     return answer_mac_actions(resp, done, "macs");
//
// Every element is checked before the first command is sent, so a bad
// element leaves nothing half done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"

// args.<member> is an array (check_contains' error otherwise) whose every
// element is a sendable text; each element that is not is a status-400
// validation error named "<member>.<index>". On success `macs` holds the texts.
bool check_mac_list(json const& req, json& resp, char const* member, std::vector<std::string>& macs);

// The answer to one action: whether it came, whether the service accepted
// it (status byte 0) and the service's text of a refusal.
struct mac_action_answer {
    bool answered = false;
    bool accepted = false;
    std::string text;
};
mac_action_answer send_mac_action(std::string const& command);

struct mac_action_outcome {
    std::vector<std::string> accepted;
    // The refused MACs with the service's text ("executing failed" when no
    // answer came, "unknown payload" when the refusal had no text).
    std::vector<std::pair<std::string, std::string>> refused;
    std::vector<std::string> unsent;      // after a stop
    std::vector<std::string> unanswered;  // the refused MACs whose command got no answer
};

enum class after_refusal { stop, go_on };

// Sends command(mac) for every MAC in order.
mac_action_outcome run_mac_actions(std::vector<std::string> const& macs,
                                   std::function<std::string(std::string const&)> const& command, after_refusal after);

// The reply of a loop: {member: [accepted]} under "data"; when a MAC was
// refused, also {"status": 500, "message": the service's text, "mac"} of the
// first refusal under "error" (and false).
bool answer_mac_actions(json& resp, mac_action_outcome const& outcome, char const* member);

// The reply of a loop that went on after refusals: {member: [accepted]}
// under "data"; when a MAC was refused, also {"status", "message": the
// first refusal's text, "refused": [{"mac", "message"}] of every refusal}
// under "error" (and false). The status is 400, or 500 when a command got
// no answer.
bool answer_each_mac_action(json& resp, mac_action_outcome const& outcome, char const* member);
