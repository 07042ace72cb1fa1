// Reading the shell's comparison output: escape sequences are removed only
// to find the end of the header; the names a configuration is known by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "administration/file-management.h"

namespace {

// A sequence opened by ESC and [ runs through its parameters to a final character in 0x40..0x7e,
// which goes with it. In "\x1b[?25lx" the l is that final, so only x is left.
TEST(cfgfiles_escape, sequences_removed_from_left_to_right) {
    struct row {
        char const* name;
        std::string line;
        std::string cleaned;
    };
    // The literals with "1b" after the escape are split because a hex escape takes in every hex
    // digit that follows it.
    std::vector<row> const rows = {
        {"plain text stays", "copy a b", "copy a b"},
        {"colour with its final letter", "\x1b[1;31mred\x1b[0m", "red"},
        {"parameters with = and ?", "\x1b[?25lx\x1b[=7hy", "xy"},
        {"a final outside 0x40..0x7e ends the sequence and stays", "\x1b[12\x01z", "\x01z"},
        {"an ESC ending the parameters starts a new sequence", "\x1b[3\x1b[0mok", "ok"},
        {"two-character escape",
         "a\x1b"
         "Mb\x1b_c",
         "abc"},
        {"ESC before a character below 0x40 goes alone",
         "a\x1b"
         "1b",
         "a1b"},
        {"ESC at the end of the line", "abc\x1b", "abc"},
        {"CSI cut short at the end", "abc\x1b[12;", "abc"},
    };
    for (auto const& r : rows) EXPECT_EQ(strip_escape_sequences(r.line), r.cleaned) << r.name;
}

// The third line holds the second source only once its escapes are gone: "+++ flash:backup/b.cfg".
// What follows is returned with its colours kept, and the last line counts even without a newline.
TEST(cfgfiles_escape, header_ends_at_the_line_naming_the_second_source) {
    std::string const b = "flash:backup/b.cfg";
    std::string const output =
        "\x1b[1mConfiguration changes\x1b[0m\n"
        "--- system:\x1b[4mrunning-config\x1b[24m\n"
        "+++ flash:\x1b[4mbackup/b.cfg\x1b[24m\n"
        "\x1b[32m+line one\x1b[0m\n"
        "-line two";
    EXPECT_EQ(comparison_lines(output, b), (std::vector<std::string>{"\x1b[32m+line one\x1b[0m", "-line two"}));
    // If no line names the source, the header never ends and nothing is returned.
    EXPECT_TRUE(comparison_lines(output, "flash:backup/other.cfg").empty());
    EXPECT_TRUE(comparison_lines("", b).empty());
}

TEST(cfgfiles_names, plain_file_names) {
    struct row {
        std::string name;
        bool with_blanks;
        bool without_blanks;
    };
    // A newline counts as a blank here. The NUL row needs the length of 3, or the string would
    // stop after "a" and be a plain name.
    std::vector<row> const rows = {
        {"a.cfg", true, true}, {"", false, false},
        {".", false, false},   {"..", false, false},
        {"a/b", false, false}, {"../a", false, false},
        {"a b", true, false},  {"a\nb", true, false},
        {"..a", true, true},   {std::string("a\0b", 3), false, false},
    };
    for (auto const& r : rows) {
        EXPECT_EQ(is_plain_file_name(r.name, true), r.with_blanks) << r.name;
        EXPECT_EQ(is_plain_file_name(r.name, false), r.without_blanks) << r.name;
    }
}

}  // namespace
