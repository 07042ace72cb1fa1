/*
 * Passes requests to the plug-in's entry point in this process and reads back what the scripted
 * hub recorded meanwhile. The queries look at all requests since the hub began recording, not just
 * those of the last serve().
 */
#include "support/hub_test.h"

#include <algorithm>

#include "core/hub-rpc2.h"

namespace testing_support {

nlohmann::json hub_test::serve(nlohmann::json const& request) {
    nlohmann::json resp = nlohmann::json::object();
    // Each call overwrites `result`, so a test checks it before serving again.
    result = hubrpc2_rpc_query(&request, &resp);
    return resp;
}

std::vector<std::string> hub_test::texts_to(std::initializer_list<uint8_t> targets) const {
    std::vector<std::string> out;
    for (auto const& r : hub_.requests())
        if (targets.size() == 0 || std::find(targets.begin(), targets.end(), r.header.target) != targets.end())
            out.push_back(r.text());
    return out;
}

size_t hub_test::received(std::string const& text) const {
    size_t n = 0;
    // A match adds 1; the whole text must be equal, not just a part.
    for (auto const& r : hub_.requests()) n += r.text() == text;
    return n;
}

std::string hub_test::last_text() const {
    auto const all = hub_.requests();
    return all.empty() ? std::string() : all.back().text();
}

}  // namespace testing_support
