/*
 * Runs one service command per MAC and reports what became of each. check_mac_list validates the
 * request, run_mac_actions sends the commands through send_mac_action and sorts the MACs into an
 * outcome, and one of the two answer functions turns that into the reply. Commands already
 * accepted are not undone after a refusal, so both replies still list the accepted MACs.
 */
#include "monitoring/wlc/mac-actions.h"

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"

// Goes through the whole list even after a bad element, so one reply names them all; the third
// element of "macs" is "macs.2". The caller's vector is replaced only on success.
bool check_mac_list(json const& req, json& resp, char const* member, std::vector<std::string>& macs) {
    std::string path = std::string("args.") + member;
    if (!check_contains(req, resp, json{{path, json::array()}})) return false;
    json const& list = req["args"][member];
    json errors = json::array();
    std::vector<std::string> texts;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string name = std::string(member) + "." + std::to_string(i);
        if (!list[i].is_string()) {
            errors.push_back(validation_error(
                name, json{{"msg", "must be a MAC address text"}, {"type", "TYPE_MAC_ADDR"}, {"value", list[i]}}));
            continue;
        }
        std::string const& mac = list[i].get_ref<std::string const&>();
        // The text becomes part of a command, where a "|" or a line break would be read as more
        // than the MAC.
        if (!value_text_plain(mac)) {
            errors.push_back(
                validation_error(name, json{{"msg", "must not contain '|', a line break, a control character or NUL"},
                                            {"type", "TYPE_MAC_ADDR"},
                                            {"value", mac}}));
            continue;
        }
        texts.push_back(mac);
    }
    if (!errors.empty()) return rpc_errors_array(resp, errors);
    macs = std::move(texts);
    return true;
}

// The flags are set only inside the callback, so answered stays false when no reply came. That
// keeps silence apart from a refusal, and the query's own result is not needed.
mac_action_answer send_mac_action(std::string const& command) {
    mac_action_answer answer;
    hubrpc2_query_oi(command.c_str(), [&](message_s* reply) {
        answer.answered = true;
        answer.accepted = reply->status == 0;
        if (!answer.accepted) answer.text = reply_payload_text(reply);
        return answer.accepted;
    });
    return answer;
}

mac_action_outcome run_mac_actions(std::vector<std::string> const& macs,
                                   std::function<std::string(std::string const&)> const& command, after_refusal after) {
    mac_action_outcome outcome;
    bool stopped = false;
    for (auto const& mac : macs) {
        if (stopped) {
            outcome.unsent.push_back(mac);
            continue;
        }
        mac_action_answer answer = send_mac_action(command(mac));
        if (answer.accepted) {
            outcome.accepted.push_back(mac);
            continue;
        }
        // answered is tested first because the text is empty in that case too.
        std::string text = !answer.answered      ? "executing failed"
                           : answer.text.empty() ? "unknown payload"
                                                 : answer.text;
        outcome.refused.emplace_back(mac, text);
        if (!answer.answered) outcome.unanswered.push_back(mac);
        // With A, B, C and B refused, stop leaves C in unsent, while go_on still sends C.
        stopped = after == after_refusal::stop;
    }
    return outcome;
}

bool answer_mac_actions(json& resp, mac_action_outcome const& outcome, char const* member) {
    rpc_success(resp, json{{member, outcome.accepted}});
    if (outcome.refused.empty()) return true;
    auto const& first = outcome.refused.front();
    resp["error"] = json{{"status", 500}, {"message", first.second}, {"mac", first.first}};
    return false;
}

bool answer_each_mac_action(json& resp, mac_action_outcome const& outcome, char const* member) {
    rpc_success(resp, json{{member, outcome.accepted}});
    if (outcome.refused.empty()) return true;
    json refused = json::array();
    for (auto const& r : outcome.refused) refused.push_back(json{{"mac", r.first}, {"message", r.second}});
    // One unanswered command is enough for 500, even if the other refusals had an answer.
    resp["error"] = json{{"status", outcome.unanswered.empty() ? 400 : 500},
                         {"message", outcome.refused.front().second},
                         {"refused", std::move(refused)}};
    return false;
}
