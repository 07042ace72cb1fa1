/*
 * Runs plug-in requests in the test's process against a simulated device in a child process.
 * serve() adds the caller and breadcrumbs to the arguments and calls the entry point; the other
 * methods use control() to prepare the device or to read what it received. The device's command
 * log and frame log grow until cleared, and some readers here clear what they read, so the order
 * of calls decides what a test sees.
 */
#include "support/plugin_device.h"

#include <algorithm>

#include "core/hub-rpc2.h"

namespace testing_support {

using json = nlohmann::json;

json caller::to_json() const {
    return {{"name", name}, {"hostname", hostname}, {"edit_mode", edit_mode}, {"sid", sid}};
}

// A fatal failure here keeps the test body from running without a device.
void plugin_device::SetUp() { ASSERT_TRUE(device.ready()) << device.output(); }

json plugin_device::serve(std::optional<caller> const& who, std::string const& method, json args) {
    // Without a caller, args goes out with no "user" added.
    if (who) args["user"] = who->to_json();
    if (!breadcrumbs.empty()) args["breadcrumbs"] = breadcrumbs;
    json request = {{"method", method}, {"args", std::move(args)}};
    json reply = json::object();
    last_result = hubrpc2_rpc_query(&request, &reply);
    return reply;
}

json plugin_device::call(std::string const& method, json args) { return serve(as, method, std::move(args)); }

json plugin_device::call_as(caller const& who, std::string const& method, json args) {
    return serve(who, method, std::move(args));
}

caller plugin_device::in_mode(std::string const& edit_mode) const {
    // A copy, so `as` stays unchanged; when `as` is empty, a default caller is used.
    caller who = as.value_or(caller{});
    who.edit_mode = edit_mode;
    return who;
}

json plugin_device::control(json const& request) {
    json reply = device.control(request);
    // The test is marked failed but goes on, and the error reply is still returned.
    EXPECT_FALSE(reply.contains("error")) << request.dump() << ": " << reply.dump();
    return reply;
}

void plugin_device::seed(std::vector<std::string> const& lines, std::string const& datastore) {
    control({{"cmd", "cfg_seed"}, {"datastore", datastore}, {"lines", lines}});
    // The log is emptied so that received() and transactions() start after the seeding.
    clear_received();
}

std::string plugin_device::dump(std::string const& datastore) {
    return control({{"cmd", "cfg_dump"}, {"datastore", datastore}})["text"];
}

std::vector<std::string> plugin_device::received() {
    std::vector<std::string> out;
    // Reading leaves the log as it is, so a second call returns these commands again.
    json const commands = control({{"cmd", "cfg_commands"}})["commands"];
    for (auto const& c : commands) out.push_back(c.get<std::string>());
    return out;
}

void plugin_device::clear_received() { control({{"cmd", "cfg_log_clear"}}); }

std::vector<std::string> plugin_device::configuration_texts() {
    std::vector<std::string> texts;
    json const frames = control({{"cmd", "frames"}});  // named: the loop walks one of its members
    for (auto const& f : frames["frames"])
        if (f["target"] == 3) texts.push_back(f["text"].get<std::string>());
    // Clearing makes the next call return only later frames; frames to other targets are discarded
    // as well.
    control({{"cmd", "frames_clear"}});
    return texts;
}

size_t plugin_device::logged(std::string const& text) {
    size_t n = 0;
    // Counts lines, so a line holding the text twice adds 1.
    for (auto const& line : local_log_lines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

std::vector<std::vector<std::string>> plugin_device::transactions() {
    static std::string const head = "@A|CA|";
    std::vector<std::vector<std::string>> out;
    json const received = control({{"cmd", "cfg_commands"}})["commands"];
    for (auto const& c : received) {
        std::string const text = c.get<std::string>();
        if (text.compare(0, head.size(), head) != 0) continue;
        std::vector<std::string> commands;
        for (size_t start = head.size(); start < text.size();) {
            // Without a further newline find gives npos, and min turns that into the end of the
            // text. "@A|CA|a\nb" gives "a" and "b", a newline at the very end adds no empty
            // command, and the head alone gives an empty list.
            size_t end = std::min(text.find('\n', start), text.size());
            commands.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        out.push_back(std::move(commands));
    }
    // This empties the whole log, including commands outside transactions, so received() has to be
    // called before this method.
    control({{"cmd", "cfg_log_clear"}});
    return out;
}

}  // namespace testing_support
