// The board-type context: lazy retry with its error line, release at the end,
// and the copies of the library's result containers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/wlcbt-context-wrapper.h"
#include "support/temp_root.h"
#include "syslog_lib.h"
#include "wlcbt.h"

namespace {

// Counts matching lines, not occurrences: a line that holds the text twice adds one.
size_t count_containing(std::vector<std::string> const& lines, std::string const& text) {
    size_t n = 0;
    for (auto const& l : lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

class wlcbt_context : public ::testing::Test {
protected:
    void SetUp() override {
        // Both levels are needed because the never-available test counts error lines and debug
        // lines in syslog.
        for (int level : {3, 7}) syslog_flags_set(93, level, true);
    }
    // The failure setting outlives a test. Left at -1, it would also starve later tests that
    // allocate a context without this fixture.
    void TearDown() override { wlcbt_fail_allocations(0); }
    testing_support::temp_root root_;
};

TEST_F(wlcbt_context, AllocatedLaterIsKeptWithoutFurtherAllocations) {
    wlcbt_fail_allocations(1);
    // The counter is a running total, so only the difference from this value is meaningful.
    int before = wlcbt_allocation_calls();
    nweb::wlcbt_context_wrapper wrapper;  // the allocation at load fails
    wlcbt_context_t* ctx = wrapper.getInstance();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(wrapper.getInstance(), ctx);
    EXPECT_EQ(wrapper.getInstance(), ctx);
    // One failed attempt in the constructor plus one successful retry in the first getInstance()
    // makes 2; the later calls reuse the kept pointer.
    EXPECT_EQ(wlcbt_allocation_calls() - before, 2);
    EXPECT_EQ(count_containing(testing_support::local_log_lines(), "error getting wlcbt context"), 0u);
}

TEST_F(wlcbt_context, NeverAvailableLogsEveryCallAndReturnsNull) {
    wlcbt_fail_allocations(-1);
    int before = wlcbt_allocation_calls();
    {
        nweb::wlcbt_context_wrapper wrapper;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(wrapper.getInstance(), nullptr);
    }  // releasing a null handle is fine
    // One attempt in the constructor and one per getInstance() call: 1 + 3 = 4.
    EXPECT_EQ(wlcbt_allocation_calls() - before, 4);

    auto syslog = testing_support::syslog_lines();
    // Three lines for four failed attempts: the one in the constructor logs nothing.
    EXPECT_EQ(count_containing(syslog, "3 %WEB-E-ERR: error getting wlcbt context"), 3u);
    EXPECT_EQ(count_containing(syslog, "%WEB-D-DEBUG: classes/wlcbt-context-wrapper.cpp:"), 3u);
    auto local = testing_support::local_log_lines();
    size_t errors = 0;
    // rfind at position 0 is a prefix test. The text between the file name and ":getInstance]" is
    // left open, so a shifted source line does not break the match.
    for (auto const& l : local)
        if (l.rfind("4 error getting wlcbt context [classes/wlcbt-context-wrapper.cpp:", 0) == 0 &&
            l.find(":getInstance]") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 3u);
}

TEST_F(wlcbt_context, LibraryWideContextIsAvailable) {
    ASSERT_NE(nweb::getWlcbtCtx(), nullptr);
    EXPECT_EQ(nweb::getWlcbtCtx(), nweb::getWlcbtCtx());
}

TEST(WlcbtCopies, ArraysAppendInOrder) {
    const int32_t values[] = {36, 40, 44};
    std::vector<int32_t> out = {1};
    wlcbt_array_t none_count{values, 0};
    // The reverse of the case above: a count of 3 with no data behind it must not be read.
    wlcbt_array_t none_values{nullptr, 3};
    fill_vector_from_wlcbt_array(nullptr, out);
    fill_vector_from_wlcbt_array(&none_count, out);
    fill_vector_from_wlcbt_array(&none_values, out);
    EXPECT_EQ(out, std::vector<int32_t>{1});
    wlcbt_array_t three{values, 3};
    fill_vector_from_wlcbt_array(&three, out);
    EXPECT_EQ(out, (std::vector<int32_t>{1, 36, 40, 44}));
}

TEST(WlcbtCopies, ListsAppendInChainOrder) {
    // Declared tail first, so that each node can point to one that already exists.
    wlcbt_list_t c{"gamma", nullptr}, b{"beta", &c}, a{"alpha", &b};
    std::vector<std::string> out = {"first"};
    fill_vector_from_wlcbt_list(nullptr, out);
    EXPECT_EQ(out.size(), 1u);
    fill_vector_from_wlcbt_list(&a, out);
    EXPECT_EQ(out, (std::vector<std::string>{"first", "alpha", "beta", "gamma"}));

    wlcbt_context_t* ctx = wlcbt_alloc_context();
    std::vector<std::string> boards;
    fill_vector_from_wlcbt_list(wlcbt_get_board_type_names(ctx), boards);
    // A failed allocation would show up here too, since a null context yields a null list and
    // boards would stay empty.
    EXPECT_EQ(boards.size(), 3u);
    wlcbt_free_context(ctx);
    EXPECT_EQ(wlcbt_get_board_type_names(nullptr), nullptr);
    EXPECT_EQ(wlcbt_get_all_5g_channels(nullptr), nullptr);
}

}  // namespace
