/*
 * Checks LabelGlob by compiling each pattern and calling matches on a label. A pattern must cover
 * the whole label, and case counts. '*' matches any run of characters, including none. '?' matches
 * one character; the 'é' row shows it takes a whole multi-byte character. Bracket classes accept
 * sets, ranges and '!' negation, and a ']' placed first, or right after '!', is literal. Patterns
 * with an unclosed class or a reversed range fail to compile.
 */
#include "config/label_glob.hpp"

#include <string>

#include <gtest/gtest.h>

namespace norvek::config {
namespace {

struct GlobCase {
    std::string pattern;
    std::string label;
    bool matches;
};

class LabelGlobMatch : public testing::TestWithParam<GlobCase> {};

TEST_P(LabelGlobMatch, MatchesTheWholeLabelCaseSensitively)
{
    const GlobCase& c = GetParam();
    auto glob = LabelGlob::compile(c.pattern);
    // Every pattern in the table must compile. ASSERT ends the case before glob-> is read, and it
    // prints the compile error.
    ASSERT_TRUE(glob.has_value()) << glob.error();
    EXPECT_EQ(glob->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabelGlobMatch,
    testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "Main", false}, GlobCase{"main", "main2", false},
                    GlobCase{"main", "mai", false}, GlobCase{"main", " main", false}, GlobCase{"main", "", false},
                    GlobCase{"*", "", true}, GlobCase{"*", "anything", true}, GlobCase{"main*", "main", true},
                    GlobCase{"main*", "main-2", true}, GlobCase{"*-view", "side-view", true},
                    GlobCase{"*-view", "side-view2", false}, GlobCase{"a*b*c", "aXbYbZc", true},
                    GlobCase{"a*b*c", "aXbYbZ", false}, GlobCase{"**", "x", true}, GlobCase{"ma?n", "main", true},
                    GlobCase{"ma?n", "man", false}, GlobCase{"?", "é", true}, GlobCase{"[mn]ain", "nain", true},
                    GlobCase{"[mn]ain", "Main", false}, GlobCase{"win[0-9]", "win7", true},
                    GlobCase{"win[0-9]", "winx", false}, GlobCase{"win[!0-9]", "winx", true},
                    GlobCase{"win[!0-9]", "win7", false}, GlobCase{"[]]", "]", true}, GlobCase{"[!]]", "a", true},
                    GlobCase{"[*]", "*", true}, GlobCase{"[*]", "x", false}, GlobCase{"a-b", "a-b", true}));

// Each pattern here has an unclosed class or, in '[z-a]', a range whose start is above its end.
// compile must return an error, not a glob.
TEST(LabelGlobCompile, RefusesMalformedClasses)
{
    for (const char* pattern : {"[abc", "main[", "[!", "[z-a]"})
        EXPECT_FALSE(LabelGlob::compile(pattern).has_value()) << pattern;
}

} // namespace
} // namespace norvek::config
