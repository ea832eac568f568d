// The standard SIM and USIM file tree: its entries, their paths, and the
// records that a later build hands back to the same entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SimFileTree.h"

namespace {

// A tree control in memory: every entry with its parent, in insertion order.
class RecordingTreeSink : public SimTreeSink {
public:
    // Entries refer to one another by index in the vector, not by pointer, so growing the vector
    // can't break a parent link.
    struct Entry {
        std::string text;
        int parent; // -1: the root
        bool folder;
        SimFileItem* item;
    };
    // A handle is the entry's index plus one, which leaves the null Node free to mean "no parent".
    // The first entry gets handle 1, and a child appended under handle 1 is stored with parent 0.
    Node Append(Node parent, const std::string& text, bool isFolder, SimFileItem* item) override {
        entries.push_back({text, parent ? static_cast<int>(reinterpret_cast<intptr_t>(parent)) - 1 : -1, isFolder,
                           item});
        return reinterpret_cast<Node>(static_cast<intptr_t>(entries.size()));
    }
    // Undoes the plus one of Append: handle 1 selects entry 0, and a null node gives -1.
    void Select(Node node) override { selected = static_cast<int>(reinterpret_cast<intptr_t>(node)) - 1; }

    // "SIM/[DF]GSM/IMSI" -> the entry.
    std::string TextPath(int i) const {
        const Entry& e = entries[static_cast<size_t>(i)];
        // Climbs through the parents until one is negative, so the top-level text comes first.
        return e.parent < 0 ? e.text : TextPath(e.parent) + "/" + e.text;
    }
    // Returns the first match in insertion order. The pointer goes into the vector, so it holds
    // only until the next Append.
    const Entry* Find(const std::string& textPath) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (TextPath(static_cast<int>(i)) == textPath)
                return &entries[i];
        return nullptr;
    }

    std::vector<Entry> entries;
    // Differs from both an index and the -1 of a null node, so a tree that never called Select can
    // be told apart.
    int selected = -2;
};

TEST(SimFileTreeTest, HoldsEveryStandardFileOnceWithOneRecordEach) {
    SimFileTree tree;
    RecordingTreeSink sink;
    tree.InitTree(sink);
    size_t files = 0, folders = 0;
    std::map<std::string, size_t> filesUnder;
    for (size_t i = 0; i < sink.entries.size(); ++i) {
        const auto& e = sink.entries[i];
        // A folder carries no record and a file must have one. The two are tied together in both
        // directions here.
        EXPECT_EQ(e.folder, e.item == nullptr) << sink.TextPath(static_cast<int>(i));
        (e.folder ? folders : files)++;
        // The key is the text before the first slash. "Custom EF" has no slash, so find gives npos
        // and the whole text becomes its key.
        if (!e.folder)
            ++filesUnder[sink.TextPath(static_cast<int>(i)).substr(0, sink.TextPath(static_cast<int>(i)).find('/'))];
    }
    // 79 files under SIM, 152 under USIM and the single "Custom EF" add up to 232.
    EXPECT_EQ(files, 232u);
    EXPECT_EQ(folders, 23u);
    EXPECT_EQ(tree.Records().size(), 232u);
    EXPECT_EQ(filesUnder["SIM"], 79u);
    EXPECT_EQ(filesUnder["USIM"], 152u);
    // "Custom EF" comes first, selected, with an empty editable path.
    ASSERT_EQ(sink.selected, 0);
    EXPECT_EQ(sink.entries[0].text, "Custom EF");
    EXPECT_EQ(sink.entries[0].item->path, "");
    EXPECT_FALSE(sink.entries[0].item->pathFixed);
    EXPECT_FALSE(tree.FirstOpening());
}

TEST(SimFileTreeTest, PathsAreTheIdsFromTheTopLevelEntryDown) {
    SimFileTree tree;
    RecordingTreeSink sink;
    tree.InitTree(sink);
    // The top-level name adds nothing to the path. Below it, four characters are joined per level:
    // 7F20, 5F3C and 4F40 give "7F205F3C4F40". A path ending in XX is still a placeholder and so
    // is not fixed.
    const struct {
        const char* entry;
        const char* path;
        bool fixed;
    } cases[] = {
        {"SIM/[DF]GSM/IMSI", "7F206F07", true},
        {"SIM/[DF]GSM/[DF]MExE/MExE-ST", "7F205F3C4F40", true},
        {"SIM/[DF]TELECOM/[DF]GRAPHICS/IMG", "7F105F504F20", true},
        {"USIM/[DF]USIM/[DF]PHONEBOOK/ADN", "7FFF5F3A4FXX", false},
        {"USIM/[DF]TELECOM/[DF]GRAPHICS/IIDFn", "7F105F504FXX", false},
        {"USIM/[DF]USIM/[DF]WLAN/0PLMNWLAN", "7FFF5F404F43", true},
        {"USIM/[DF]USIM/GBANL", "7FFF6FDA", true},
        {"SIM/ICCID", "2FE2", true},
        {"USIM/ICCID", "2FE2", true},
    };
    for (const auto& c : cases) {
        const RecordingTreeSink::Entry* e = sink.Find(c.entry);
        // Stops the test at a missing entry, since the lines below dereference it.
        ASSERT_NE(e, nullptr) << c.entry;
        ASSERT_NE(e->item, nullptr) << c.entry;
        EXPECT_EQ(e->item->path, c.path) << c.entry;
        EXPECT_EQ(e->item->pathFixed, c.fixed) << c.entry;
    }
    // This one is a folder although its text lacks the "[DF]" mark, so the flag can't be derived
    // from the name.
    const RecordingTreeSink::Entry* eta = sink.Find("SIM/[DF]GSM/[DF]ETA/TAT-553");
    ASSERT_NE(eta, nullptr);
    EXPECT_TRUE(eta->folder);
    // Every placeholder entry is editable, every other one fixed.
    for (const auto& record : tree.Records())
        EXPECT_EQ(record->pathFixed, record->path.find("4FXX") == std::string::npos && !record->path.empty())
            << record->path;
}

TEST(SimFileTreeTest, ALaterBuildHandsTheSameRecordsBackInOrder) {
    SimFileTree tree;
    RecordingTreeSink first;
    tree.InitTree(first);
    SimFileItem* adn = first.Find("USIM/[DF]USIM/[DF]PHONEBOOK/ADN")->item;
    // Fills in the placeholder 4FXX through the pointer from the first build. A second build that
    // reset its records would bring the XX back.
    adn->path = "7FFF5F3A4F3A";
    SimFileItem* imsi = first.Find("SIM/[DF]GSM/IMSI")->item;
    imsi->length = 9;
    imsi->data = {0x08, 0x49};

    RecordingTreeSink second;
    tree.InitTree(second);
    // The loop indexes both sinks by the size of the first, so unequal sizes have to stop the test
    // here.
    ASSERT_EQ(second.entries.size(), first.entries.size());
    for (size_t i = 0; i < first.entries.size(); ++i) {
        EXPECT_EQ(second.entries[i].text, first.entries[i].text);
        // Compares addresses, not contents: an equal copy would fail. For folders it is null
        // against null.
        EXPECT_EQ(second.entries[i].item, first.entries[i].item) << first.TextPath(static_cast<int>(i));
    }
    // Still the count of a single build, so the second one added no records.
    EXPECT_EQ(tree.Records().size(), 232u);
    EXPECT_EQ(second.Find("USIM/[DF]USIM/[DF]PHONEBOOK/ADN")->item->path, "7FFF5F3A4F3A");
    EXPECT_EQ(second.Find("SIM/[DF]GSM/IMSI")->item->data, (std::vector<uint8_t>{0x08, 0x49}));
}

} // namespace
