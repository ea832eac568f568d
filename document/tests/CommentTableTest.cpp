// The comment table's invariants (key order, group positions), the rows of
// the comment view with one group or every group shown, the trailer that
// carries time and group inside a text, and the comment list of the log's
// info block read and written back byte for byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "ByteStream.h"
#include "CommentTable.h"
#include "LogFileFormat.h"
#include "LogTestSupport.h"
#include "TempDir.h"

namespace {

// Every position in exactly one group (the item's), every group ascending,
// no empty group but "Default", the items in key order.
void ExpectInvariants(const CommentTable& table) {
    // Counts how many groups list each position. A position missing from all groups ends at 0 and
    // one listed twice at 2, so the single check for 1 further down catches both.
    std::vector<int> seen(table.Count(), 0);
    ASSERT_TRUE(table.Groups().count("Default"));
    for (const auto& [name, positions] : table.Groups()) {
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << name;
        EXPECT_TRUE(name == "Default" || !positions.empty()) << name;
        for (int32_t p : positions) {
            // Must stop here rather than go on, because the position is next used as an index into
            // the table and into seen. A negative position turns into a huge size_t in the cast
            // and fails here too.
            ASSERT_LT(static_cast<size_t>(p), table.Count());
            EXPECT_EQ(table.At(static_cast<size_t>(p)).group, name);
            ++seen[static_cast<size_t>(p)];
        }
    }
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 1) << "position " << i;
    for (size_t i = 1; i < table.Count(); ++i) {
        const CommentItem& a = table.At(i - 1);
        const CommentItem& b = table.At(i);
        // The comparison is strict, so two items with the same time, kind and index fail as well:
        // such a pair should have been joined into one item. A loaded list that is out of key
        // order can't be passed to this helper.
        EXPECT_LT(std::tie(a.localTime, a.kind, a.index), std::tie(b.localTime, b.kind, b.index));
    }
}

using Groups = std::map<std::string, std::vector<int32_t>>;

TEST(CommentTableTest, EditsKeepTheInvariants) {
    struct Step {
        bool add; // else delete position `index`
        int32_t kind;
        uint64_t localTime;
        // Has two uses: the record's index when adding, the table position when deleting. The
        // position expected afterwards is compared for adds only.
        int32_t index;
        const char* group;
        int32_t expectedPosition;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Groups groups;
        std::vector<std::string> texts;
    };
    // In the second case items at times 50 and 60 hold positions 0 and 1 in Default. The add at
    // time 10 takes position 0, so Default must become {1, 2} while Early gets {0}. In the third
    // case all times are 50: kind 1 goes before kind 2, and index 2 before index 7.
    const Case cases[] = {
        {"the same record twice: one item, first group kept",
         {{true, 1, 50, 3, "A", 0}, {true, 1, 50, 3, "B", 0}},
         {{"Default", {}}, {"A", {0}}},
         {"t0\r\n\r\nt1"}},
        {"insert at 0 shifts {0, 1} to {1, 2}",
         {{true, 1, 50, 3, "", 0}, {true, 1, 60, 4, "", 1}, {true, 0, 10, 9, "Early", 0}},
         {{"Default", {1, 2}}, {"Early", {0}}},
         {"t2", "t0", "t1"}},
        {"equal local time orders by kind, then index",
         {{true, 2, 50, 1, "", 0}, {true, 1, 50, 7, "", 0}, {true, 1, 50, 2, "", 0}},
         {{"Default", {0, 1, 2}}},
         {"t2", "t1", "t0"}},
        {"the last item of a group takes the group with it",
         {{true, 1, 50, 3, "G", 0}, {true, 1, 60, 3, "", 1}, {false, 0, 0, 0, "", 0}},
         {{"Default", {0}}},
         {"t1"}},
        {"the last item of Default leaves Default empty",
         {{true, 1, 50, 3, "", 0}, {true, 1, 60, 3, "G", 1}, {false, 0, 0, 0, "", 0}},
         {{"Default", {}}, {"G", {0}}},
         {"t1"}},
        {"a position beyond the table deletes nothing",
         {{true, 1, 50, 3, "", 0}, {false, 0, 0, 5, "", 0}},
         {{"Default", {0}}},
         {"t0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentTable table;
        int n = 0;
        for (const Step& s : c.steps) {
            if (s.add) {
                EXPECT_EQ(table.AddComment(s.kind, s.localTime, s.index, "m", "t" + std::to_string(n), 0, s.group),
                          s.expectedPosition);
            } else {
                // The result is 1 even for a position beyond the table, so it doesn't show whether
                // an item went. The groups and texts compared after the last step do.
                EXPECT_EQ(table.DeleteComment(s.index), 1);
            }
            // Counts deletes too, so the number in a text is the number of its step: "t2" is the
            // text added by the third step.
            ++n;
            // Checked after every step, since a later step could hide a group list that was wrong
            // for a while.
            ExpectInvariants(table);
        }
        // Compares the whole map, so an emptied group left behind fails, and so does a missing
        // Default.
        EXPECT_EQ(table.Groups(), c.groups);
        std::vector<std::string> texts;
        for (const CommentItem& item : table.Items())
            texts.push_back(item.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(CommentTableTest, FindCommentAndTheShownRows) {
    CommentTable table;
    table.AddComment(1, 10, 4, "", "a", 0, "G");  // 0
    table.AddComment(1, 20, 8, "", "b", 0, "");   // 1
    table.AddComment(2, 30, 8, "", "c", 0, "G");  // 2
    table.AddComment(1, 40, 12, "", "d", 0, "G"); // 3
    int32_t position = -1;
    // Index 8 exists under kind 1 and under kind 2. The two lookups must give positions 1 and 2,
    // which shows that the kind takes part in the match.
    EXPECT_EQ(table.FindComment(1, 8, position), 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(table.FindComment(2, 8, position), 1);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(table.FindComment(1, 5, position), 0) << "index 8 comes first: no 5";
    EXPECT_EQ(table.FindComment(1, 13, position), 0);
    EXPECT_EQ(table.FindComment(3, 0, position), 0);

    // "(All)": rows are positions.
    EXPECT_EQ(table.ShownGroup(), "(All)");
    EXPECT_EQ(table.ShownCount(), 4);
    int32_t row = -1;
    EXPECT_TRUE(table.ShownRowToItem(3, position));
    EXPECT_EQ(position, 3);
    EXPECT_FALSE(table.ShownRowToItem(4, position));
    EXPECT_TRUE(table.ItemToShownRow(2, row));
    EXPECT_EQ(row, 2);
    EXPECT_FALSE(table.ItemToShownRow(4, row));

    // One group: rows are the group's positions.
    table.SetShownGroup("G");
    EXPECT_EQ(table.ShownCount(), 3);
    const std::pair<int32_t, int32_t> rows[] = {{0, 0}, {1, 2}, {2, 3}};
    // Checks both directions for each pair. G holds positions 0, 2 and 3, so row 1 is item 2 and
    // item 2 is row 1.
    for (auto [r, p] : rows) {
        ASSERT_TRUE(table.ShownRowToItem(r, position));
        EXPECT_EQ(position, p);
        ASSERT_TRUE(table.ItemToShownRow(p, row));
        EXPECT_EQ(row, r);
    }
    // Position 3 exists in the table, but G has only rows 0 to 2: the limit is the size of the
    // shown group, not of the table.
    EXPECT_FALSE(table.ShownRowToItem(3, position));
    EXPECT_FALSE(table.ItemToShownRow(1, row)) << "item 1 is in Default";

    // A group that is gone shows nothing.
    table.SetShownGroup("Gone");
    EXPECT_EQ(table.ShownCount(), 0);
    EXPECT_FALSE(table.ShownRowToItem(0, position));
    EXPECT_FALSE(table.ItemToShownRow(0, row));
    table.ResetShownGroup();
    EXPECT_EQ(table.ShownCount(), 4);
}

TEST(CommentTableTest, TimeDifferencesCountFromTheBase) {
    CommentTable table;
    table.AddComment(0, 1, 1, "", "", 998, "");
    table.AddComment(0, 2, 2, "", "", 1000, "");
    table.AddComment(0, 3, 3, "", "", 1003, "");
    table.SetBasePosition(1);
    // The item's time, 998, lies before the base time of 1000. The difference is the distance
    // without a sign; a plain unsigned subtraction would wrap round to a huge value.
    EXPECT_EQ(table.At(0).timeDifference, 92300u); // 2 x 46150
    EXPECT_EQ(table.At(1).timeDifference, 0u);
    EXPECT_EQ(table.At(2).timeDifference, 3u * 46150u);
    table.SetBasePosition(9); // outside: base time 0
    EXPECT_EQ(table.At(2).timeDifference, 1003u * 46150u);
}

TEST(CommentTableTest, TrailerIsTheLastOneWhoseTailReads) {
    struct Case {
        const char* text;
        bool parsed;
        const char* restText;
        uint32_t time;
        const char* group;
    };
    // In the fifth case the last marker is followed by "oops", so the search falls back to the one
    // before it, whose group then runs to the end of the text, line breaks included. An empty
    // group leaves the item's group alone. 99999999999 doesn't fit in 32 bits, and a marker
    // without the blank line before it doesn't count.
    const Case cases[] = {
        {"note\r\n\r\n(--time):12\r\n(--group):G", true, "note", 12, "G"},
        {"note  \r\n\r\n(--time):12\r\n(--group):Two words\r\n", true, "note", 12, "Two words"},
        {"see (--time):5 here\r\n\r\n(--time):7\r\n(--group):G", true, "see (--time):5 here", 7, "G"},
        {"a\r\n\r\n(--time):1\r\n(--group):X\r\n\r\n(--time):2\r\n(--group):Y", true,
         "a\r\n\r\n(--time):1\r\n(--group):X", 2, "Y"},
        {"a\r\n\r\n(--time):3\r\n(--group):G\r\n\r\n(--time):oops", true, "a", 3, "G\r\n\r\n(--time):oops"},
        {"\r\n\r\n(--time):0\r\n(--group):", true, "", 0, "keep"},
        {"a\r\n\r\n(--time):x\r\n(--group):G", false, "a\r\n\r\n(--time):x\r\n(--group):G", 99, "keep"},
        {"a (--time):3\r\n(--group):G", false, "a (--time):3\r\n(--group):G", 99, "keep"},
        {"a\r\n\r\n(--time):99999999999\r\n(--group):G", false, "a\r\n\r\n(--time):99999999999\r\n(--group):G",
         99, "keep"},
        {"plain", false, "plain", 99, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CommentItem item;
        item.text = c.text;
        // Time and group are preset to values no trailer here contains, so a failed parse can be
        // seen to leave both untouched.
        item.time = 99;
        item.group = "keep";
        EXPECT_EQ(ParseCommentTrailer(item), c.parsed);
        EXPECT_EQ(item.text, c.restText);
        EXPECT_EQ(item.time, c.time);
        EXPECT_EQ(item.group, c.group);
    }
    // What AppendCommentTrailer writes reads back, blanks and all.
    CommentItem item;
    item.text = "x (--time):1 y";
    // Above 2147483647, so the round trip fails if the time is written or read as a signed 32-bit
    // number.
    item.time = 4000000000u;
    item.group = "My group";
    AppendCommentTrailer(item);
    CommentItem back;
    back.text = item.text;
    ASSERT_TRUE(ParseCommentTrailer(back));
    EXPECT_EQ(back.text, "x (--time):1 y");
    EXPECT_EQ(back.time, 4000000000u);
    EXPECT_EQ(back.group, "My group");
    // A trailer is cut to 255 characters.
    item.text.clear();
    item.group = std::string(400, 'g');
    AppendCommentTrailer(item);
    // With the text cleared, only the trailer is counted. The markers, line breaks and ten-digit
    // time take 35 characters, which leaves 220 of the 400 letters of the group.
    EXPECT_EQ(item.text.size(), 255u);
}

TEST(CommentTableTest, TheLogsCommentListIsWrittenBackAsItWasRead) {
    struct Entry {
        uint32_t kind;
        uint64_t time; // seconds before 3.5
        uint32_t index;
        std::string text, message;
    };
    // The times rise from entry to entry, so the list is in key order, as ExpectInvariants needs.
    // The texts cover a marker inside the note, a text that is nothing but a trailer, a blank line
    // within the note and the largest 32-bit time.
    const std::vector<Entry> entries = {
        {0, 1, 3, "first\r\n\r\n(--time):17\r\n(--group):Default", "L1 msg"},
        {1, 2, 4, "holds (--time):9 inside\r\n\r\n(--time):5\r\n(--group):Group with blanks", "sys"},
        {2, 3, 5, "\r\n\r\n(--time):0\r\n(--group):Default", ""},
        {3, 4, 0, "two\r\n\r\ntexts\r\n\r\n(--time):4294967295\r\n(--group):G", "[Lost] 3"},
    };
    TempDir dir;
    for (LogVersion version : {LogVersion{3, 4}, LogVersion{3, 5}}) {
        SCOPED_TRACE(version.IsAtLeast(3, 5) ? "3.5" : "3.4");
        const bool wide = version.IsAtLeast(3, 5);
        std::vector<uint8_t> block;
        ByteWriter w(&block);
        w.U32(static_cast<uint32_t>(entries.size()));
        for (const Entry& e : entries) {
            w.U32(e.kind);
            // The width of the time field depends on the version: 64 bits from 3.5 on, 32 bits
            // before. The fields around it stay the same.
            if (wide)
                w.U64(0x01D9000000000000ull + e.time * 10000000ull);
            else
                w.U32(static_cast<uint32_t>(1700000000u + e.time * 3600u));
            w.U32(e.index);
            w.U32(static_cast<uint32_t>(e.text.size()));
            w.Bytes(e.text);
            w.U32(static_cast<uint32_t>(e.message.size()));
            w.Bytes(e.message);
        }
        const std::string in = dir.File("in.bin");
        WriteFileBytes(in, block);
        FILE* f = std::fopen(in.c_str(), "rb");
        ASSERT_TRUE(f);
        std::vector<LogCommentEntry> read;
        ASSERT_TRUE(ReadCommentList(f, version, static_cast<int64_t>(block.size()), read));
        std::fclose(f);
        CommentTable table;
        // Loading moves each trailer out of the text into the item's time and group, as the checks
        // below show. WriteToLog has to put it back for the bytes to match.
        table.AppendLoadedList(read, version);
        ASSERT_EQ(table.Count(), entries.size());
        EXPECT_EQ(table.At(1).group, "Group with blanks");
        EXPECT_EQ(table.At(1).text, "holds (--time):9 inside");
        EXPECT_EQ(table.At(3).time, 4294967295u);
        ExpectInvariants(table);

        const std::string out = dir.File("out.bin");
        // Binary mode matters: on Windows, text mode would write an extra carriage return before
        // each line feed and change the bytes.
        f = std::fopen(out.c_str(), "wb");
        ASSERT_TRUE(table.WriteToLog(f, version));
        // Closing flushes the buffered output, so it must come before the file is read back.
        std::fclose(f);
        EXPECT_EQ(FileBytes(out), block);
    }
}

TEST(CommentTableTest, AddingKeepsItsPlaceInALogsListOutOfKeyOrder) {
    // A log's list is taken as it is; a new comment goes before the first
    // item after it in the walk from the top.
    CommentTable table;
    for (auto [time, index] : {std::pair<uint64_t, int32_t>{300, 1}, {100, 2}, {500, 3}}) {
        CommentItem item;
        item.kind = 1;
        item.localTime = time;
        item.index = index;
        item.text = "loaded";
        ASSERT_TRUE(table.AppendLoaded(item));
    }
    // The loaded times are 300, 100, 500. The walk stops at 300, the first later item, so 200 goes
    // to position 0. Halving would look at 100 in the middle first and go on to the right.
    EXPECT_EQ(table.AddComment(1, 200, 9, "", "new", 0, "G"), 0);
    // The times are now 200, 300, 100, 500, and the first one after 400 is at position 3. The
    // loaded items end up at 1, 2 and 4.
    EXPECT_EQ(table.AddComment(1, 400, 7, "", "new", 0, "G"), 3);
    EXPECT_EQ(table.Groups().at("Default"), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(table.Groups().at("G"), (std::vector<int32_t>{0, 3}));
    // In key order the place is found by halving, with the same answers.
    CommentTable ordered;
    // Adding from the latest time to the earliest puts each item at position 0 and shifts all the
    // others, so in the end item i stands at position i.
    for (int32_t i = 99; i >= 0; --i)
        ordered.AddComment(i % 4, 1000 + static_cast<uint64_t>(i) * 10, i, "", "c", 0, i % 3 ? "" : "Third");
    for (size_t p = 1; p < ordered.Count(); ++p)
        EXPECT_LT(ordered.At(p - 1).localTime, ordered.At(p).localTime);
    int32_t position = -1;
    ASSERT_EQ(ordered.FindComment(2, 50, position), 1);
    EXPECT_EQ(position, 50);
    // Item 50 was added with kind 50 % 4 = 2 and time 1000 + 50 * 10 = 1500, so this is the same
    // record: the text is joined and the count stays at 100.
    EXPECT_EQ(ordered.AddComment(2, 1500, 50, "", "again", 0, ""), position);
    EXPECT_EQ(ordered.At(50).text, "c\r\n\r\nagain");
    EXPECT_EQ(ordered.Count(), 100u);
    // The multiples of 3 from 0 to 99 are 34 numbers.
    EXPECT_EQ(ordered.Groups().at("Third").size(), 34u);
    for (const auto& [name, positions] : ordered.Groups())
        for (int32_t p : positions)
            EXPECT_EQ(ordered.At(static_cast<size_t>(p)).group, name);
}

} // namespace

