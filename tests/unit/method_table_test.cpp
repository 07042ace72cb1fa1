// The method table binds each registered method string to the handler that
// the list of the plug-in's methods names for it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/method-table.h"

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

// Every set_one method has its get_one variant, so the dispatcher's pre-read finds it.
TEST(MethodTable, EverySetOneHasItsGetOne) {
    auto const& table = get_method_table();
    for (auto const& [method, handler] : table) {
        auto pos = method.find("set_one");
        if (pos == std::string::npos) continue;
        std::string get_one = method.rfind("configuration.object_groups.", 0) == 0
                                  ? std::string("configuration.object_groups.get_one")
                                  : std::string(method).replace(pos, 7, "get_one");
        EXPECT_EQ(table.count(get_one), 1u) << method;
    }
}

}  // namespace
