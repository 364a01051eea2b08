// Named parameters become "?" placeholders; nothing else in the statement changes.
#include <gtest/gtest.h>

#include "db/query.hpp"

using varnok::db::translateNamedParameters;

// Each placeholder gets one entry in the names list, in order, so a name used twice appears twice
// and is bound at both places; ":X1" and ":x1" both come out as "x1".
TEST(NamedParameters, NamesAreCaseFoldedAndMayRepeat) {
    const auto [sql, names] = translateNamedParameters("select * from t where a= :X1 and b=:x2 or c=:x1");
    EXPECT_EQ(sql, "select * from t where a= ? and b=? or c=?");
    EXPECT_EQ(names, (std::vector<std::string>{"x1", "x2", "x1"}));
}

TEST(NamedParameters, QuotesCommentsAndUserVariablesAreLeftAlone) {
    struct Case {
        const char* in;
        const char* out;
        std::size_t count;
    };
    // A colon inside quotes, backticks or comments, after a doubled or backslash-escaped quote, in
    // "@pusn", "::" or ":=" makes no placeholder; count is the number of "?" the output should
    // hold.
    for (const Case& c :
         {Case{"select ':x1', \":x2\", `:x3` from t where a=:a", "select ':x1', \":x2\", `:x3` from t where a=?", 1},
          Case{"select 'it''s :x' , :b", "select 'it''s :x' , ?", 1},
          Case{"select 'a\\':x' , :b", "select 'a\\':x' , ?", 1},
          Case{"CALL spGetGenUSN(:p1,@pusn)", "CALL spGetGenUSN(?,@pusn)", 1},
          Case{"select 1 -- :x\n, :y", "select 1 -- :x\n, ?", 1}, Case{"select /* :x */ :y", "select /* :x */ ?", 1},
          Case{"select '10:30:00', a::b, @v:=1", "select '10:30:00', a::b, @v:=1", 0}}) {
        // The statement must match exactly, so any change beyond swapping a name for "?" fails the
        // case.
        const auto [sql, names] = translateNamedParameters(c.in);
        EXPECT_EQ(sql, c.out) << c.in;
        EXPECT_EQ(names.size(), c.count) << c.in;
    }
}
