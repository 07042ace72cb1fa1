// The method table binds each registered method string to the handler that
// the list of the plug-in's methods names for it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/method-table.h"
#include "web-log/audit-writers.h"

namespace {

std::map<std::string, std::string> known_methods() {
    std::map<std::string, std::string> methods;
    std::ifstream in(WLC_TEST_DATA_DIR "/methods.txt");
    std::string method, handler;
    while (in >> method >> handler) methods.emplace(method, handler);
    return methods;
}

TEST(MethodTable, EveryEntryIsAKnownMethodWithItsHandler) {
    auto const known = known_methods();
    ASSERT_EQ(known.size(), 342u);
    std::set<std::string> seen;
    for (auto const& entry : method_entries()) {
        EXPECT_TRUE(seen.insert(entry.method).second) << "duplicate " << entry.method;
        auto it = known.find(entry.method);
        ASSERT_NE(it, known.end()) << "unknown method " << entry.method;
        EXPECT_EQ(it->second, entry.handler_name) << entry.method;
        EXPECT_NE(entry.handler, nullptr);
    }
    EXPECT_EQ(get_method_table().size(), method_entries().size());
}

// The table serves every method of the list, not only known ones.
TEST(MethodTable, EveryKnownMethodIsServed) {
    auto const known = known_methods();
    auto const& table = get_method_table();
    for (auto const& [method, handler] : known) EXPECT_EQ(table.count(method), 1u) << "not served: " << method;
    EXPECT_EQ(method_entries().size(), known.size());
}

TEST(MethodTable, LookupIsExact) {
    auto const& table = get_method_table();
    EXPECT_EQ(table.count("core.generate_name_with_prefix"), 1u);
    EXPECT_EQ(table.count("Core.generate_name_with_prefix"), 0u);
    EXPECT_EQ(table.count("core.generate_name_with_prefix "), 0u);
}

// Every change whose audit compares before and after names the get_one the
// dispatcher reads before it, and that get_one is a read of the table. Only
// changes read anything before.
TEST(MethodTable, EverySetOneHasItsGetOne) {
    auto const& table = get_method_table();
    for (auto const& entry : method_entries()) {
        method_facts const& facts = entry.facts;
        if (facts.audit == audit_changed_attributes) {
            EXPECT_EQ(facts.kind, method_kind::change) << entry.method;
            ASSERT_NE(facts.before, nullptr) << entry.method;
        }
        if (facts.before == nullptr) continue;
        EXPECT_EQ(facts.kind, method_kind::change) << entry.method;
        method_entry const* get_one = find_method_entry(facts.before);
        ASSERT_NE(get_one, nullptr) << entry.method << " names " << facts.before;
        EXPECT_EQ(get_one->facts.kind, method_kind::read) << facts.before;
        EXPECT_EQ(table.count(facts.before), 1u) << facts.before;
    }
}

// A method's row is found by its string alone.
TEST(MethodTable, EveryEntryIsFoundByItsMethod) {
    for (auto const& entry : method_entries()) EXPECT_EQ(find_method_entry(entry.method), &entry) << entry.method;
    EXPECT_EQ(find_method_entry("configuration.wlc.ssid_profiles.set_on"), nullptr);
}

}  // namespace
