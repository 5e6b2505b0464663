#include <gtest/gtest.h>

#include "platform/fs/FileSystem.h"
#include "platform/testing/CaseName.h"

namespace lanterra::fs {
namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class WildcardTable : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTable, MatchesLikeTheWindowsFinder) {
    const auto& c = GetParam();
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardTable,
    ::testing::Values(
        // "*.*" and "*" take every name, with or without a dot.
        WildcardCase{"*.*", "DEMO0001.JPG", true}, WildcardCase{"*.*", "README", true},
        WildcardCase{"*.*", ".hidden", true}, WildcardCase{"*", "a.b.c", true},
        // A trailing ".*" also matches a name without extension.
        WildcardCase{"~PVT*.*", "~PVT0001.bmp", true}, WildcardCase{"~PVT*.*", "~PVT0001", true},
        WildcardCase{"~pvt*.*", "~PVT0001.BMP", true},
        WildcardCase{"~PVT*.*", "PVT0001.bmp", false},
        WildcardCase{"~PVT*.*", "x~PVT0001.bmp", false},
        // Extensions: case-insensitive, and only the last dot counts.
        WildcardCase{"*.idx", "INDEX.IDX", true}, WildcardCase{"*.idx", "a.b.idx", true},
        WildcardCase{"*.idx", "index.idx.bak", false}, WildcardCase{"*.idx", "index", false},
        WildcardCase{"*.idx", "indexidx", false}, WildcardCase{"table*.jpg", "TABLE0001.JPG", true},
        WildcardCase{"table*.jpg", "table.jpg", true},
        WildcardCase{"table*.jpg", "mytable1.jpg", false},
        WildcardCase{"table*.jpg", "table1.jpeg", false},
        // "*." is the names without a dot.
        WildcardCase{"*.", "README", true}, WildcardCase{"*.", "a.txt", false},
        // '?' takes one character, never the dot, and may stop short at a dot or the end.
        WildcardCase{"DEMO????.JPG", "DEMO0001.JPG", true},
        WildcardCase{"DEMO????.JPG", "DEMO00001.JPG", false},
        WildcardCase{"file??.txt", "file1.txt", true}, WildcardCase{"a?c", "abc", true},
        WildcardCase{"a?c", "a.c", false}, WildcardCase{"ab?", "ab", true},
        // Literal names and the empty cases.
        WildcardCase{"PPT.INI", "ppt.ini", true}, WildcardCase{"PPT.INI", "ppt.ini2", false},
        WildcardCase{"", "", true}, WildcardCase{"", "a", false}, WildcardCase{"*", "", true},
        WildcardCase{"a*b*c", "aXXbYYc", true}, WildcardCase{"a*b*c", "aXXcYYb", false}),
    [](const ::testing::TestParamInfo<WildcardCase>& info) {
        return sandbox::caseName(info.index,
                                 std::string(info.param.pattern) + " " + info.param.name);
    });

TEST(Wildcard, LongNamesDoNotBlowUp) {
    // Many stars over a long name that does not match: the memo keeps this linear-ish.
    const std::string name(200, 'a');
    EXPECT_FALSE(wildcardMatch("*a*a*a*a*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(wildcardMatch("*a*a*a*a*a*a*a*a*a*a*", name));
}

}  // namespace
}  // namespace lanterra::fs
