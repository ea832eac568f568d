/*
 * Checks the table that keeps a window, a name, a show state and message numbers for each module
 * key, together with the file section it is stored in. The tests fill a PSModuleTable, let it
 * write to or read from a SectionFile, and compare raw bytes or the table's own answers. Saves and
 * copies are incremental: an entry counts how many of its numbers went to each, so the order of
 * adding, saving, loading and clearing decides what the next write holds. Key -1 stands apart,
 * since its rows are the record numbers themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "PsModuleTable.h"
#include "TempDir.h"

namespace {

// A stdio file in a private folder, for the section's reader and writer.
class SectionFile {
public:
    SectionFile() : f_(std::fopen(dir_.File("log.lmg").c_str(), "wb+")) {}
    ~SectionFile() {
        if (f_)
            std::fclose(f_);
    }
    FILE* Get() const { return f_; }
    // Adds at the end and leaves the position there, so a test that loads afterwards has to rewind
    // first.
    void Put(const std::vector<uint8_t>& bytes) {
        std::fseek(f_, 0, SEEK_END);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f_);
        std::fflush(f_);
    }
    std::vector<uint8_t> Bytes() const {
        std::fflush(f_);
        const std::string s = ReadWholeFile(dir_.File("log.lmg"));
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    void Rewind() { std::fseek(f_, 0, SEEK_SET); }

private:
    // Declared before f_, because the constructor opens the file inside this folder. On
    // destruction the file is closed before the folder object goes.
    TempDir dir_;
    FILE* f_;
};

struct RecordingView : PsModuleView {
    std::vector<std::pair<int32_t, std::string>> names;
    void SetModuleName(int32_t key, const std::string& name) override { names.emplace_back(key, name); }
};

// Global because the callback is a plain function with nowhere to keep a count; tests that check
// it set it to 0 first.
int g_progressCalls = 0;
void CountProgress() {
    ++g_progressCalls;
}

std::vector<int32_t> Indexes(const PSModuleTable& t, int32_t key) {
    std::vector<int32_t> out;
    for (int32_t row = 0; row < t.GetMessageCount(key); ++row)
        out.push_back(t.GetMessageIndex(key, row));
    return out;
}

TEST(PsModuleTableTest, MessagesRowsAndCounts) {
    PSModuleTable t;
    t.AddModule(-1, nullptr, 5, "All");
    t.AddModule(4, nullptr, 5, "MOD_A");
    t.AddModule(-50, nullptr, 0, "Air");
    for (int32_t i : {3, 8, 20}) {
        t.AddMessage(-1, i);
        t.AddMessage(4, i);
    }
    t.AddMessage(9, 1); // absent: nothing
    EXPECT_FALSE(t.Contains(9));

    struct Case {
        int32_t key;
        int32_t row;
        int32_t index;
    };
    // Key -1 returns the row itself, even row 7 with three messages counted; the other keys give
    // -1 outside their list.
    const Case indexes[] = {{4, 0, 3},  {4, 2, 20},   {4, 3, -1}, {4, -1, -1},
                            {-1, 7, 7}, {-50, 0, -1}, {9, 0, -1}};
    for (const Case& c : indexes)
        EXPECT_EQ(t.GetMessageIndex(c.key, c.row), c.index) << c.key << "/" << c.row;
    // The same struct read the other way round: index is the input and row the expected answer, as
    // 8 is in row 1 of module 4.
    const Case rows[] = {{4, 1, 8}, {4, -1, 9}, {-1, 123, 123}, {9, -1, 3}};
    for (const Case& c : rows)
        EXPECT_EQ(t.GetMessageRow(c.key, c.index), c.row) << c.key << "/" << c.index;

    EXPECT_EQ(t.GetMessageCount(-1), 3);
    EXPECT_EQ(t.Find(-1)->messageIndexes.Count(), 0); // the integrated list stays empty
    EXPECT_EQ(t.GetMessageCount(4), 3);
    EXPECT_EQ(t.GetMessageCount(9), 0);
    // The third argument stores the number in the list as well, which a plain add to -1 does not.
    t.AddMessage(-1, 30, true);
    EXPECT_EQ(t.Find(-1)->messageIndexes.Count(), 1);
    EXPECT_EQ(t.GetMemorySize(), 4 * 4);

    // An empty table still maps the integrated view's rows.
    PSModuleTable empty;
    EXPECT_EQ(empty.GetMessageIndex(-1, 7), 7);
    EXPECT_EQ(empty.GetMessageIndex(3, 0), -1);
}

TEST(PsModuleTableTest, WindowsShowStatesAndNames) {
    PSModuleTable t;
    RecordingView view, other;
    t.AddModule(2, &view, 5, "MOD_X");
    EXPECT_EQ(t.GetAutoScroll(2), 1);
    EXPECT_EQ(t.FindWindow(2), &view);
    EXPECT_EQ(t.SetWindow(2, &other), 1);
    EXPECT_EQ(t.SetWindow(3, &other), 0);
    EXPECT_EQ(t.FindWindow(3), nullptr);
    t.SetName(2, "MOD_Y");
    t.SetName(3, "none");
    EXPECT_EQ(other.names, (std::vector<std::pair<int32_t, std::string>>{{2, "MOD_Y"}}));
    EXPECT_EQ(t.Find(2)->name, "MOD_Y");

    EXPECT_TRUE(t.IsShown(2));
    EXPECT_EQ(t.ToggleShown(2), 0);
    EXPECT_EQ(t.ToggleShown(2), 5);
    t.SetShown(2, false);
    EXPECT_FALSE(t.IsShown(2));
    t.SetShowState(2, 5);
    EXPECT_TRUE(t.IsShown(2));
    EXPECT_EQ(t.ToggleShown(3), 0);
    EXPECT_FALSE(t.IsShown(3));
    EXPECT_EQ(t.ToggleAutoScroll(2), 0);
    EXPECT_EQ(t.ToggleAutoScroll(2), 1);
    EXPECT_EQ(t.ToggleAutoScroll(3), 0);

    // Replacing a present module keeps its messages and auto-scroll.
    t.AddMessage(2, 11);
    // Turns auto-scroll off, away from the 1 that a new entry starts with, so that a reset by the
    // next AddModule would show.
    t.ToggleAutoScroll(2);
    t.AddModule(2, &view, 0, "MOD_Z");
    EXPECT_EQ(t.GetMessageCount(2), 1);
    EXPECT_EQ(t.GetAutoScroll(2), 0);
    EXPECT_EQ(t.FindWindow(2), &view);

    // Closing: module keys forget the window; -50 and -21..-1 keep it.
    RecordingView air, filter, all;
    t.AddModule(-50, &air, 5, "Air");
    t.AddModule(-2, &filter, 5, "Filter (a)");
    t.AddModule(-1, &all, 5, "All");
    t.AddModule(-22, &filter, 5, "odd");
    for (int32_t key : {2, -50, -2, -1, -22})
        t.OnViewClosed(key);
    // -22 lies just outside the -21..-1 range and loses its window like module 2. Closing hides
    // all five.
    const std::pair<int32_t, PsModuleView*> windows[] = {
        {2, nullptr}, {-50, &air}, {-2, &filter}, {-1, &all}, {-22, nullptr}};
    for (const auto& [key, window] : windows) {
        EXPECT_EQ(t.FindWindow(key), window) << key;
        EXPECT_FALSE(t.IsShown(key)) << key;
    }
    t.Remove(-22);
    EXPECT_FALSE(t.Contains(-22));
}

TEST(PsModuleTableTest, ClearingAndAssigningKeys) {
    PSModuleTable t;
    RecordingView view;
    for (int32_t key : {-51, -50, -3, -1, 0, 6})
        t.AddModule(key, &view, 5, "m");
    for (int32_t key : {-51, -50, -3, 0, 6})
        t.AddMessage(key, 1);
    SectionFile file;
    // Saving sets the saved count of module 6 to 1, so the check for 0 after clearing proves a
    // reset.
    ASSERT_TRUE(t.Save(file.Get()));

    PSModuleTable copy;
    copy.AddModule(99, nullptr, 5, "gone");
    copy.AssignKeys(t);
    EXPECT_FALSE(copy.Contains(99));
    for (const auto& [key, e] : copy.Entries()) {
        EXPECT_EQ(e.window, nullptr);
        EXPECT_EQ(e.messageCount, 0);
        EXPECT_TRUE(t.Contains(key));
    }
    EXPECT_EQ(copy.Entries().size(), t.Entries().size());

    t.ClearModuleMessages();
    EXPECT_EQ(t.GetMessageCount(-51), 1); // below -50: untouched
    EXPECT_EQ(t.GetMessageCount(-50), 0);
    EXPECT_EQ(t.GetMessageCount(-3), 0);
    // The saved count has to fall with the list; left at 1 it would hide the next message added
    // from the following save.
    EXPECT_EQ(t.Find(6)->savedCount, 0);
    t.ClearMessages();
    EXPECT_EQ(t.GetMessageCount(-51), 0);
    EXPECT_EQ(t.Entries().size(), 6u);
    EXPECT_EQ(t.FindWindow(6), &view);
}

TEST(PsModuleTableTest, SaveWritesTheSectionByteForByte) {
    PSModuleTable t;
    g_progressCalls = 0;
    EXPECT_FALSE(t.SetProgressCallback(nullptr));
    ASSERT_TRUE(t.SetProgressCallback(CountProgress));
    t.AddModule(-50, nullptr, 5, "Air");
    t.AddModule(-5, nullptr, 5, "Filter"); // named filter: never written
    t.AddModule(-1, nullptr, 5, "All");
    t.AddModule(3, nullptr, 5, "MOD_C");
    t.AddModule(0x01020304, nullptr, 5, "MOD_BIG");
    for (int32_t i : {1, 2, 0x0A0B0C0D})
        t.AddMessage(3, i);
    t.AddMessage(-50, 2);
    t.AddMessage(-5, 2);
    t.AddMessage(-1, 2);
    EXPECT_EQ(t.CountSavedEntries(), 4);
    // The count, four entries of key and n, and four numbers, three of module 3 and one of -50.
    // The message of -1 is counted but has no number to store: 4 + 32 + 16 = 52.
    EXPECT_EQ(t.GetSaveSize(), 4 + 4 * 8 + 4 * 4);

    SectionFile file;
    file.Put(HexBytes("EEEEEEEE")); // the section goes to the end
    // From the start of the file, a Save that did not seek would overwrite the EE bytes.
    file.Rewind();
    ASSERT_TRUE(t.Save(file.Get()));
    EXPECT_EQ(file.Bytes(), HexBytes("EEEEEEEE"
                                     "04000000"                                     // count
                                     "ceffffff 01000000 02000000"                   // -50
                                     "ffffffff 00000000"                            // -1
                                     "03000000 03000000 01000000 02000000 0d0c0b0a" // 3
                                     "04030201 00000000"));                         // no messages
    EXPECT_EQ(g_progressCalls, 5); // the skipped entry counts too
    EXPECT_EQ(t.GetSaveSize(), 4 + 4 * 8);

    // A second save without new messages: every saved entry again with n 0;
    // then only what was added since.
    ASSERT_TRUE(t.Save(file.Get()));
    t.AddMessage(3, 0x30);
    ASSERT_TRUE(t.Save(file.Get()));
    const std::vector<uint8_t> bytes = file.Bytes();
    // 36 bytes for the second save, 4 + 4 * 8, and 40 for the third, which has one number more.
    const std::vector<uint8_t> tail(bytes.end() - 76, bytes.end());
    EXPECT_EQ(tail,
              HexBytes("04000000 ceffffff 00000000 ffffffff 00000000 03000000 00000000 04030201 00000000"
                       "04000000 ceffffff 00000000 ffffffff 00000000 03000000 01000000 30000000"
                       "04030201 00000000"));
    EXPECT_FALSE(t.Save(nullptr));
}

TEST(PsModuleTableTest, EmptyAndIntegratedOnlyTables) {
    SectionFile file;
    PSModuleTable empty;
    ASSERT_TRUE(empty.Save(file.Get()));
    EXPECT_EQ(file.Bytes(), HexBytes("00000000"));

    PSModuleTable onlyAll;
    onlyAll.AddModule(-1, nullptr, 5, "All");
    for (int i = 0; i < 4; ++i)
        onlyAll.AddMessage(-1, i);
    SectionFile file2;
    ASSERT_TRUE(onlyAll.Save(file2.Get()));
    // Four messages were added to -1, yet n is 0: its rows equal the record numbers, so storing
    // them would add nothing.
    EXPECT_EQ(file2.Bytes(), HexBytes("01000000 ffffffff 00000000"));

    PSModuleTable loaded;
    file2.Rewind();
    // The message count for -1 comes from this argument, since the section holds none. An entry
    // made by loading starts hidden with auto-scroll on.
    ASSERT_TRUE(loaded.Load(file2.Get(), 1234));
    EXPECT_EQ(loaded.GetMessageCount(-1), 1234);
    EXPECT_FALSE(loaded.IsShown(-1));
    EXPECT_EQ(loaded.GetAutoScroll(-1), 1);
}

TEST(PsModuleTableTest, LoadReadsAHandMadeSectionAndAppendsSegments) {
    SectionFile file;
    file.Put(HexBytes("03000000"
                      "ffffffff 00000000"
                      "07000000 02000000 05000000 09000000"
                      "ceffffff 01000000 09000000"
                      // second segment
                      "02000000"
                      "07000000 01000000 0c000000"
                      "08000000 00000000"
                      // a section with count 0 and one with a negative count read as empty
                      "00000000 ffffffff"));
    file.Rewind();
    PSModuleTable t;
    RecordingView view;
    t.AddModule(7, &view, 5, "MOD_7");
    g_progressCalls = 0;
    t.SetProgressCallback(CountProgress);
    // Each load goes on from where the last one stopped. Segments of 3, 2, 0 and 0 entries make
    // five progress calls.
    ASSERT_TRUE(t.Load(file.Get(), 50));
    ASSERT_TRUE(t.Load(file.Get(), 60));
    ASSERT_TRUE(t.Load(file.Get(), 70));
    ASSERT_TRUE(t.Load(file.Get(), 70));
    EXPECT_EQ(g_progressCalls, 5);

    EXPECT_EQ(Indexes(t, 7), (std::vector<int32_t>{5, 9, 12}));
    EXPECT_EQ(t.FindWindow(7), &view); // a present entry keeps its window
    EXPECT_TRUE(t.IsShown(7));
    EXPECT_EQ(Indexes(t, -50), (std::vector<int32_t>{9}));
    EXPECT_FALSE(t.IsShown(-50));
    // The 50 of the first load stays, as the later segments do not name -1.
    EXPECT_EQ(t.GetMessageCount(-1), 50);
    EXPECT_TRUE(t.Contains(8));
    EXPECT_EQ(t.GetMessageCount(8), 0);

    // Loaded numbers count as saved: the next save writes only new ones.
    EXPECT_EQ(t.Find(7)->savedCount, 3);
    t.AddMessage(7, 13);
    SectionFile out;
    ASSERT_TRUE(t.Save(out.Get()));
    EXPECT_EQ(out.Bytes(), HexBytes("04000000 ceffffff 00000000 ffffffff 00000000"
                                    "07000000 01000000 0d000000 08000000 00000000"));
    EXPECT_FALSE(t.Load(nullptr, 0));
}

TEST(PsModuleTableTest, DamagedSectionsAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> good =
        HexBytes("02000000 03000000 02000000 05000000 06000000 ceffffff 00000000");
    // Every truncation of a good section fails (except the cut before anything).
    for (size_t cut = 1; cut < good.size(); ++cut) {
        SectionFile file;
        // Cuts of 1 to 27 bytes out of 28. Some leave module 3's numbers whole and break off in
        // the next entry, and even then nothing may be added: the section is taken in whole or not
        // at all.
        file.Put(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        file.Rewind();
        PSModuleTable t;
        t.AddModule(3, nullptr, 5, "MOD");
        t.AddMessage(3, 1);
        EXPECT_FALSE(t.Load(file.Get(), 9)) << cut;
        EXPECT_EQ(Indexes(t, 3), std::vector<int32_t>{1}) << cut;
        EXPECT_EQ(t.Entries().size(), 1u) << cut;
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A missing count fails, while a count of 0 is an empty section. The key fbffffff is -5, a
    // named filter, which Save leaves out. The two huge counts announce more than the file holds
    // and must be refused.
    const Case cases[] = {
        {"empty file", {}},
        {"named-filter key", HexBytes("01000000 fbffffff 00000000")},
        {"key twice", HexBytes("02000000 03000000 00000000 03000000 00000000")},
        {"index above 2^31 - 1", HexBytes("01000000 03000000 01000000 00000080")},
        {"count far beyond the bytes", HexBytes("ffffff7f 03000000 00000000")},
        {"n far beyond the bytes", HexBytes("01000000 03000000 ffffffff 01000000")},
    };
    for (const Case& c : cases) {
        SectionFile file;
        file.Put(c.bytes);
        file.Rewind();
        PSModuleTable t;
        t.AddModule(3, nullptr, 5, "MOD");
        EXPECT_FALSE(t.Load(file.Get(), 9)) << c.name;
        EXPECT_EQ(t.Entries().size(), 1u) << c.name;
        EXPECT_EQ(t.GetMessageCount(3), 0) << c.name;
    }
}

TEST(PsModuleTableTest, CopySectionReducesIndexesByTheOffset) {
    PSModuleTable t;
    t.AddModule(-1, nullptr, 5, "All");
    t.AddModule(2, nullptr, 5, "MOD");
    t.AddModule(-3, nullptr, 5, "Filter");
    for (int32_t i : {100, 105})
        t.AddMessage(2, i);
    t.AddMessage(-1, 7, true);
    SectionFile file;
    ASSERT_TRUE(t.WriteCopy(file.Get(), 100));
    t.AddMessage(2, 110);
    // Copies go on from the previous one: 100 and 105 became 0 and 5, and the second holds just
    // 110 - 100 = 10.
    ASSERT_TRUE(t.WriteCopy(file.Get(), 100));
    EXPECT_EQ(file.Bytes(), HexBytes("02000000 ffffffff 00000000 02000000 02000000 00000000 05000000"
                                     "02000000 ffffffff 00000000 02000000 01000000 0a000000"));
    // The copy does not disturb the document's own saves.
    EXPECT_EQ(t.Find(2)->savedCount, 0);
}

// A list filled again after it was cleared names records from before the
// copy: they are left out (the copy does not hold them), never wrapped to
// numbers no log can hold.
TEST(PsModuleTableTest, CopySectionLeavesOutRecordsBeforeTheOffset) {
    PSModuleTable t;
    t.AddModule(2, nullptr, 5, "MOD");
    for (int32_t i : {3, 99, 100, 104})
        t.AddMessage(2, i);
    SectionFile file;
    ASSERT_TRUE(t.WriteCopy(file.Get(), 100));
    // 100 becomes 0 and 104 becomes 4; n is 2, the numbers written, not the 4 looked at.
    EXPECT_EQ(file.Bytes(), HexBytes("01000000 02000000 02000000 00000000 04000000"));
    // The two left out count as copied too, so a later copy does not come back to them.
    EXPECT_EQ(t.Find(2)->copiedCount, 4);
}

// A failed save or copy puts the counts back; a count is never moved
// forward, and entries made since keep theirs.
TEST(PsModuleTableTest, WriteMarksRewind) {
    PSModuleTable t;
    t.AddModule(2, nullptr, 5, "MOD");
    t.AddMessage(2, 1);
    // Both counts of module 2 are 0 at this point. Module 4 does not exist yet, so rewinding
    // leaves its saved count at 1.
    const PSModuleTable::WriteMarks marks = t.GetWriteMarks();
    t.AddMessage(2, 2);
    SectionFile file;
    ASSERT_TRUE(t.Save(file.Get()));
    ASSERT_TRUE(t.WriteCopy(file.Get(), 0));
    t.AddModule(4, nullptr, 5, "NEW");
    t.AddMessage(4, 3);
    ASSERT_TRUE(t.Save(file.Get()));
    t.RewindWriteMarks(marks);
    EXPECT_EQ(t.Find(2)->savedCount, 0);
    EXPECT_EQ(t.Find(2)->copiedCount, 0);
    EXPECT_EQ(t.Find(4)->savedCount, 1);
    // Marks of 5 are ahead of the present 0 and are ignored: moved forward, the count would go
    // past the two numbers in the list.
    t.RewindWriteMarks({{2, {5, 5}}});
    EXPECT_EQ(t.Find(2)->savedCount, 0);
}

} // namespace
