// The comments the trace views add, delete and find in the document's
// comment table: the key order, texts joined on one record, the group
// positions kept in step.
#include <gtest/gtest.h>

#include "CommentTable.h"

namespace {

TEST(CommentEditTest, AddKeepsTheKeyOrderAndJoinsTextsOfOneRecord) {
    CommentTable table;
    EXPECT_EQ(table.AddComment(1, 200, 5, "m5", "first", 10, ""), 0);
    EXPECT_EQ(table.AddComment(0, 100, 9, "m9", "early", 11, "G"), 0);
    EXPECT_EQ(table.AddComment(1, 200, 3, "m3", "same time, lower index", 12, ""), 1);
    EXPECT_EQ(table.AddComment(1, 200, 5, "m5 again", "second", 13, "Other"), 2);
    ASSERT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.At(2).text, "first\r\n\r\nsecond");
    EXPECT_EQ(table.At(2).message, "m5 again");
    EXPECT_EQ(table.At(2).group, "Default"); // an existing item keeps its group
    EXPECT_EQ(table.Groups().at("Default"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(table.Groups().at("G"), (std::vector<int32_t>{0}));
    EXPECT_EQ(table.Groups().count("Other"), 0u);

    int32_t position = -1;
    EXPECT_EQ(table.FindComment(1, 5, position), 1);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(table.FindComment(1, 4, position), 0);
    EXPECT_EQ(table.FindComment(2, 5, position), 0);

    EXPECT_EQ(table.DeleteComment(0), 1);
    EXPECT_EQ(table.Groups().count("G"), 0u); // emptied: removed
    EXPECT_EQ(table.Groups().at("Default"), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(table.DeleteComment(7), 1); // beyond the table: nothing
    EXPECT_EQ(table.Count(), 2u);
    table.DeleteComment(0);
    table.DeleteComment(0);
    EXPECT_TRUE(table.Groups().at("Default").empty()); // "Default" stays
}

} // namespace
