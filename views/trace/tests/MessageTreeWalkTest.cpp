// The field walk of the decoded-message tree on a small type database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "FakeCodecPaths.h"
#include "FieldFormat.h"
#include "LumbrixTran.h"
#include "MessageTreeExport.h"
#include "MessageTreeWalk.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TreeCodec.h"

namespace {

// The walk keeps working on tree_ and engine_, so tree_ has to be declared before walk_, whose
// initializer takes it. The two deques hold what the walks are given: push_back on a deque does
// not move its elements, so the formats and bytes of earlier walks stay where they are while a
// test adds more.
class MessageTreeWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestTypeDb main;
        main.Enum("colour", "RED = 1, GREEN = 2")
            .Struct("counted_struct", "unsigned char numElements_x; unsigned short x[10]; unsigned char tail")
            .Struct("bytes_struct", "unsigned char b[4]")
            .Union("choice_union", "unsigned short first; unsigned int second; unsigned char third")
            .Struct("sel_struct", "unsigned char sel; choice_union u")
            .Struct("colour_struct", "enum colour c")
            .Struct("EX_DESCRIPTION_T", "unsigned int trace; unsigned char param[4]")
            .Struct("inner_struct", "unsigned short a; unsigned int far")
            .Struct("outer_struct", "inner_struct in; unsigned char after")
            .Struct("seq_struct", "unsigned char validity; unsigned char a; unsigned char b; unsigned char c")
            .Struct("big_struct", "unsigned char big[65536]")
            .Struct("bad_seq_struct", "unsigned char a; unsigned char b");
        engine_.primaryDb = main.Db();
        // These structures are laid over real C++ objects in the codec pointer tests, so this
        // database takes the host's pointer types. With target pointers the offsets would not
        // match the objects in memory.
        TestTypeDb second;
        second.SetBasicTypes(HostPointerTypes())
            .Struct("item_struct", "unsigned short id")
            .Struct("peer_result_struct", "unsigned int numElements; unsigned char* data")
            .Struct("list_result_struct", "unsigned int numElements; item_struct* items")
            .Struct("seq_struct", "unsigned char validity; unsigned char a; unsigned char b; unsigned char c");
        engine_.secondaryDb = second.Db();
        // The first entry says that sel picks the member of u; the second says that value 2 means
        // "second". Value 1 is left without an entry on purpose, for the fallback case of
        // UnionMemberBySelector.
        engine_.unionSelectorTable.insert({"sel_struct", {"sel_struct", "u", "sel"}});
        engine_.unionMemberTable.insert({"sel_struct", {"sel_struct", "sel", 2, "second"}});
        walk_.SetEngine(&engine_);
        walk_.BeginRecord();
    }

    FieldFormat Root(const char* structName) {
        FieldFormat f;
        f.flags = FieldFormat::kStruct;
        f.typeName = f.fieldName = structName;
        return f;
    }

    // The walk's size is that of the bytes passed in. Tests that need a size other than the
    // buffer's call AddStruct themselves.
    TreeNode Show(const char* structName, const std::vector<uint8_t>& bytes, bool readOnly = true) {
        roots_.push_back(Root(structName));
        bytes_.push_back(bytes);
        return walk_.AddStruct(kNoNode, roots_.back(), bytes_.back().data(), static_cast<int>(bytes_.back().size()),
                               readOnly);
    }

    std::vector<std::string> ChildTexts(TreeNode node) const {
        std::vector<std::string> texts;
        for (TreeNode c : tree_.Children(node))
            texts.push_back(tree_.Text(c));
        return texts;
    }

    // Returns the first child with this text, or kNoNode, which the tests also use to show that a
    // field got no node.
    TreeNode Child(TreeNode node, const std::string& text) const {
        for (TreeNode c : tree_.Children(node))
            if (tree_.Text(c) == text)
                return c;
        return kNoNode;
    }

    LumbrixTran engine_;
    MessageTree tree_;
    MessageTreeWalk walk_{tree_};
    std::deque<FieldFormat> roots_;
    std::deque<std::vector<uint8_t>> bytes_;
};

// The name numElements_x ties the count to x. A count of 3 shows three of the ten declared
// elements, but x still takes up its full 20 bytes at offset 2, so tail is read at offset 22.
TEST_F(MessageTreeWalkTest, CountFieldDecidesTheElementsShown) {
    std::vector<uint8_t> bytes(24, 0);
    bytes[0] = 3;
    TreeNode s = Show("counted_struct", bytes);
    TreeNode x = Child(s, "x");
    ASSERT_NE(x, kNoNode);
    EXPECT_EQ(ChildTexts(x), (std::vector<std::string>{"x[0]", "x[1]", "x[2]"}));
    EXPECT_NE(Child(s, "tail"), kNoNode);

    // With a count of 0 the array gets no node at all, not an empty one, and the walk still goes
    // on to tail.
    bytes[0] = 0;
    s = Show("counted_struct", bytes);
    EXPECT_EQ(Child(s, "x"), kNoNode);
    EXPECT_NE(Child(s, "tail"), kNoNode);
}

TEST_F(MessageTreeWalkTest, ByteArrayShowsTheDumpAndOneNodePerByte) {
    const TreeNode s = Show("bytes_struct", {0x0A, 0x0B, 0x0C, 0x0D});
    const TreeNode b = Child(s, "b");
    ASSERT_NE(b, kNoNode);
    // The dump is in the fourth column, in lower-case hex with a space after each byte, the last
    // one included.
    EXPECT_EQ(tree_.Data(b)->columns, (std::vector<std::string>{"Array [4]", "", "", "0a 0b 0c 0d "}));
    EXPECT_EQ(tree_.Data(b)->kind, kNodeArray);
    EXPECT_EQ(ChildTexts(b), (std::vector<std::string>{"b[0]", "b[1]", "b[2]", "b[3]"}));
}

TEST_F(MessageTreeWalkTest, UnionMemberBySelector) {
    struct Case {
        uint8_t selector;
        int size;
        const char* shown; // nullptr: no union node
    } cases[] = {
        {1, 8, "first"},  // a value without a member entry
        {2, 8, "second"}, // the member table's choice
        {2, 0, nullptr},  // the selector outside the structure's bytes
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(8, 0);
        bytes[0] = c.selector;
        roots_.push_back(Root("sel_struct"));
        bytes_.push_back(bytes);
        // Show would pass the vector's size; the last case needs size 0 over a buffer that really
        // holds 8 bytes.
        const TreeNode s = walk_.AddStruct(kNoNode, roots_.back(), bytes_.back().data(), c.size, true);
        const TreeNode u = Child(s, "u");
        if (!c.shown) {
            EXPECT_EQ(u, kNoNode);
            continue;
        }
        ASSERT_NE(u, kNoNode) << c.shown;
        EXPECT_EQ(tree_.Data(u)->columns[0], std::string(c.shown) + " (union)");
        EXPECT_EQ(ChildTexts(u), std::vector<std::string>{c.shown});
        // The union offers its choice although this walk is read-only. An enumeration does not, as
        // EnumWithoutNameIsInvalid checks.
        ASSERT_NE(tree_.Choice(u), nullptr);
    }
    // A structure without a selector entry shows the first member.
    FieldFormat bare;
    bare.flags = FieldFormat::kUnion;
    bare.typeName = "choice_union";
    bare.fieldName = "bare";
    bytes_.push_back(std::vector<uint8_t>(4, 0));
    // The union is added directly, with no structure around it whose name could be looked up in
    // the selector table.
    const TreeNode u = walk_.AddField(kNoNode, bare, bytes_.back().data(), 4, true);
    EXPECT_EQ(ChildTexts(u), std::vector<std::string>{"first"});
}

TEST_F(MessageTreeWalkTest, EnumWithoutNameIsInvalid) {
    // This walk is not read-only, so the node carries the list of enumerators to choose from. The
    // four bytes are a little-endian 2, which is GREEN.
    TreeNode s = Show("colour_struct", {2, 0, 0, 0}, false);
    TreeNode c = Child(s, "c");
    ASSERT_NE(c, kNoNode);
    EXPECT_EQ(tree_.Data(c)->columns[kColEnum], "GREEN");
    EXPECT_EQ(tree_.Data(c)->hasChoices, 1);
    ASSERT_NE(tree_.Choice(c), nullptr);
    // 7 has no enumerator, so the enum column gets the marker text in place of a name.
    s = Show("colour_struct", {7, 0, 0, 0});
    c = Child(s, "c");
    EXPECT_EQ(tree_.Data(c)->columns[kColEnum], kInvalidEnum);
    EXPECT_EQ(tree_.Choice(c), nullptr); // read-only: no choice
}

TEST_F(MessageTreeWalkTest, ExceptionStructureGetsItsTraceTextFirstInRed) {
    // The callback gets the decoded trace number, a pointer to the param bytes and the field's
    // length. Bytes 5, 0, 0, 0 give trace 5, and the 9 at offset 4 is param[0], hence "trace 5
    // param 9/4".
    walk_.composeTraceMessage = [](int32_t trace, const uint8_t* param, int length) {
        return "trace " + std::to_string(trace) + " param " + std::to_string(param[0]) + "/" +
               std::to_string(length);
    };
    const TreeNode s = Show("EX_DESCRIPTION_T", {5, 0, 0, 0, 9, 0, 0, 0});
    const TreeNode first = tree_.FirstChild(s);
    EXPECT_EQ(tree_.Text(first), "trace 5 param 9/4");
    EXPECT_EQ(tree_.Data(first)->note, 1);
    // The composed text is added to the two fields trace and param and replaces neither.
    EXPECT_EQ(ChildTexts(s).size(), 3u);
}

// Both walks use the same 9 bytes; only the size passed changes. With size 5, the node for "in"
// still appears although its 8 bytes do not fit, because the limit is checked field by field
// inside it.
TEST_F(MessageTreeWalkTest, FieldBeyondTheBytesEndsOnlyItsOwnStructure) {
    // inner: a (2) at 0, far (4) at 4; outer: in at 0 (8 bytes), after at 8.
    std::vector<uint8_t> bytes(9, 1);
    roots_.push_back(Root("outer_struct"));
    bytes_.push_back(bytes);
    // Give the inner structure only 3 bytes through a record cut after "a".
    const TreeNode s = walk_.AddStruct(kNoNode, roots_.back(), bytes_.back().data(), 9, true);
    EXPECT_EQ(ChildTexts(s), (std::vector<std::string>{"in", "after"}));
    EXPECT_EQ(ChildTexts(Child(s, "in")), (std::vector<std::string>{"a", "far"}));
    const TreeNode cut = walk_.AddStruct(kNoNode, roots_.back(), bytes_.back().data(), 5, true);
    // far (4 bytes at 4) does not fit in 5: no node; after (offset 8) ends the walk.
    EXPECT_EQ(ChildTexts(Child(cut, "in")), std::vector<std::string>{"a"});
    EXPECT_EQ(ChildTexts(cut), std::vector<std::string>{"in"});
}

TEST_F(MessageTreeWalkTest, CodecPointersNullLeavesNoNodeAndBytesBecomeADump) {
    struct Result {
        uint32_t numElements;
        const uint8_t* data;
    };
    // The C++ struct must match peer_result_struct as laid out in the second database: a 4-byte
    // count, 4 bytes of padding and an 8-byte pointer.
    static_assert(sizeof(Result) == 16);
    const uint8_t payload[5] = {'A', 'B', 1, 2, 3};
    Result result{5, payload};
    // peer_result_struct exists only in the second database, so the layout has to be chosen before
    // the walk.
    walk_.rootCodecLayout = 1;
    FieldFormat f = Root("peer_result_struct");
    TreeNode s = walk_.AddCodecResult(kNoNode, f, reinterpret_cast<const uint8_t*>(&result), kWholeBuffer, true);
    TreeNode data = Child(s, "data");
    ASSERT_NE(data, kNoNode);
    ASSERT_EQ(ChildTexts(data), std::vector<std::string>{"0 - 4"});
    const TreeNodeData* row = tree_.Data(tree_.FirstChild(data));
    // The decimal column ends each value with a comma, and the character column shows bytes 1, 2
    // and 3 as spaces, so "AB" is followed by three of them.
    EXPECT_EQ(row->columns, (std::vector<std::string>{"41 42 01 02 03 ", "65,66,1,2,3,", "", "AB   ", "", ""}));

    // The count still says 5, but a null pointer wins: no node is made and nothing is dumped.
    Result empty{5, nullptr};
    s = walk_.AddCodecResult(kNoNode, f, reinterpret_cast<const uint8_t*>(&empty), kWholeBuffer, true);
    EXPECT_EQ(Child(s, "data"), kNoNode);
}

TEST_F(MessageTreeWalkTest, CodecPointerToStructuresShowsEachElement) {
    struct Item {
        uint16_t id;
    };
    struct List {
        uint32_t numElements;
        const Item* items;
    };
    // Both bytes of each id are equal, so the expected values do not depend on byte order: 0x0202
    // is 2 * 256 + 2 = 514.
    const Item items[2] = {{0x0101}, {0x0202}};
    List list{2, items};
    // The setting also holds for the AddStruct walk further down, which needs the same structure
    // from the second database.
    walk_.rootCodecLayout = 1;
    FieldFormat f = Root("list_result_struct");
    const TreeNode s =
        walk_.AddCodecResult(kNoNode, f, reinterpret_cast<const uint8_t*>(&list), kWholeBuffer, true);
    const TreeNode p = Child(s, "items");
    ASSERT_EQ(ChildTexts(p), (std::vector<std::string>{"[0](item_struct)", "[1](item_struct)"}));
    // Taking the second element checks the step between elements as well: a wrong stride would not
    // land on 0x0202.
    const TreeNode id = tree_.FirstChild(tree_.Children(p)[1]);
    EXPECT_EQ(tree_.Text(id), "id");
    EXPECT_EQ(tree_.Data(id)->columns[kColDec], "514");

    // The same bytes walked as a record (codec layout, not codec memory):
    // the pointer is a number without children.
    const TreeNode inRecord =
        walk_.AddStruct(kNoNode, f, reinterpret_cast<const uint8_t*>(&list), static_cast<int>(sizeof list), true);
    const TreeNode number = Child(inRecord, "items");
    ASSERT_NE(number, kNoNode);
    EXPECT_TRUE(tree_.Children(number).empty());
    EXPECT_EQ(tree_.Data(number)->columns[kColDec], std::to_string(reinterpret_cast<uintptr_t>(items)));
}

TEST_F(MessageTreeWalkTest, HexDumpRowsOfSixteenWithTheMiddleMark) {
    std::vector<uint8_t> bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0x30 + i);
    const TreeNode parent = walk_.AddTextNode(kNoNode, "dump", false);
    // 20 bytes make one full row and a rest of 4. The dash stands after the eighth byte in both
    // the hex and the character column, so the two can be read side by side.
    walk_.AddHexDump(parent, bytes.data(), 20);
    ASSERT_EQ(ChildTexts(parent), (std::vector<std::string>{"0 - 15", "16 - 19"}));
    const TreeNodeData* row = tree_.Data(tree_.FirstChild(parent));
    EXPECT_EQ(row->columns[0], "30 31 32 33 34 35 36 37 - 38 39 3a 3b 3c 3d 3e 3f ");
    EXPECT_EQ(row->columns[3], "01234567 - 89:;<=>?");
}

TEST_F(MessageTreeWalkTest, NodeLimitStopsTheRecordWithANote) {
    // The first limit counts nodes, the second the elements shown of one array. 100000 is above
    // the array's 65536, so here the node limit is the one that ends the walk.
    walk_.SetLimits(MessageTreeLimits{50, 100000});
    std::vector<uint8_t> bytes(65536, 0);
    const TreeNode s = Show("big_struct", bytes);
    EXPECT_TRUE(walk_.Stopped());
    // One node more than the limit is allowed for the note that reports the stop.
    EXPECT_LE(tree_.NodeCount(), 51);
    const TreeNode big = Child(s, "big");
    const TreeNode last = tree_.Children(big).back();
    EXPECT_EQ(tree_.Data(last)->note, 1);
    EXPECT_NE(tree_.Text(last).find("Node limit of 50"), std::string::npos);

    // A new record walks again; a long array shows its first elements and a note.
    walk_.BeginRecord();
    // Now the array limit comes first: 10 elements and one note make 11 children, and 65536 - 10 =
    // 65526 are left out. Cutting an array short does not stop the record.
    walk_.SetLimits(MessageTreeLimits{1000, 10});
    const TreeNode again = Show("big_struct", bytes);
    const TreeNode arr = Child(again, "big");
    ASSERT_EQ(tree_.Children(arr).size(), 11u);
    EXPECT_EQ(tree_.Text(tree_.Children(arr).back()), "65526 more elements of 65536 not shown.");
    EXPECT_FALSE(walk_.Stopped());
}

TEST_F(MessageTreeWalkTest, PresenceBitsFromTheCodecHideAbsentOptionals) {
    void* handle = dlopen(LUMBRIX_FAKE_CODEC_FULL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    // The module is set for the whole process, so the end of the test has to take it back before
    // the library is closed.
    SetRuzIruModule(handle, "");
    {
        TreeCodec codec;
        walk_.SetCodec(&codec);
        // Elements a (mandatory), b and c (optional); validity 0x2 sets b's bit only.
        TreeNode s = Show("seq_struct", {0x2, 1, 2, 3});
        EXPECT_EQ(ChildTexts(s), (std::vector<std::string>{"validity", "a", "b"}));
        s = Show("seq_struct", {0x1, 1, 2, 3});
        EXPECT_EQ(ChildTexts(s), (std::vector<std::string>{"validity", "a", "c"}));
        // Without a presence field the first field is element 1; a code 0 is
        // a red note (no box) and the field is shown.
        s = Show("bad_seq_struct", {1, 2});
        EXPECT_EQ(ChildTexts(s), (std::vector<std::string>{kMandatoryListError, "a", "b"}));
        EXPECT_EQ(tree_.Data(tree_.FirstChild(s))->note, 1);
        // walk_ outlives this block, so it must let go of the codec before the codec is destroyed.
        // The block itself makes sure that happens while the library is still loaded.
        walk_.SetCodec(nullptr);
    }
    SetRuzIruModule(nullptr, "");
    dlclose(handle);
}

TEST(CodecStructNameTest, EnumeratorNamesBecomeStructureNames) {
    TestTypeDb db;
    db.Enum("qln_struct_id", "QLN_STRID_PEER_RESULT_STRUCT = 1, QLN_STRID_Mixed_case = 2, QLN_ABCDEFG = 3")
        .Enum("rr_peer_msg_id", "RR_PEERID_known_later = 3")
        .Enum("qln_ma_msg_id", "QLN_MA_ID_ma_struct = 9")
        .Enum("rrc_db_all_struct", "RRC_DB_ID_cell_struct = 7");
    int layout = -1;
    // The prefix QLN_STRID_ is cut off and a name all in capitals becomes lower case. A name of
    // mixed case, like Mixed_case below, is kept as written.
    EXPECT_EQ(ResolveCodecStructName(db.Db(), 1, layout), "peer_result_struct");
    EXPECT_EQ(layout, 1);
    EXPECT_EQ(ResolveCodecStructName(db.Db(), 2, layout), "Mixed_case");
    // Eleven characters in the first enumeration: empty, whatever comes later.
    EXPECT_EQ(ResolveCodecStructName(db.Db(), 3, layout), "");
    // The earlier value is wiped so that the 0 checked below must have been written by the next
    // call.
    layout = -1;
    EXPECT_EQ(ResolveCodecStructName(db.Db(), 9, layout), "ma_struct");
    EXPECT_EQ(layout, 0);
    EXPECT_EQ(GetDbmeStructName(db.Db(), 7), "cell_struct");
    EXPECT_EQ(GetDbmeStructName(db.Db(), 8), "");
}

TEST(ContainerRepackTest, PayloadCopiesAreCutToTheRecordAndTheField) {
    TestTypeDb db;
    db.Struct("msg_buf_p", "unsigned char channel_id; unsigned char pad; unsigned short buff_size")
        .Struct("msg_buf_u", "unsigned char channel_id; unsigned char pad; unsigned short buff_size; "
                             "unsigned char buffer[4]")
        .Struct("cphy_msg_container_req_struct", "unsigned short head; msg_buf_p msg_buffer[4]")
        .Struct("cphy_msg_container_req_unpack_struct", "unsigned short head; msg_buf_u msg_buffer[4]");
    // head 0x1234, buffers: sizes 2, 9 (beyond the field's 4), 0, 300 (beyond the record).
    std::vector<uint8_t> record = {0x34, 0x12, 1, 0, 2, 0, 2, 0, 9, 0, 3, 0, 0, 0, 4, 0, 0x2C, 0x01};
    // The payloads follow the 18 bytes of header and buffer descriptions back to back. With these
    // 12 bytes the record is 30 bytes long.
    for (int i = 0; i < 12; ++i)
        record.push_back(static_cast<uint8_t>(0xA0 + i));
    const std::vector<uint8_t> out = RepackContainerBuffer(db.Db(), record.data(),
                                                           static_cast<int64_t>(record.size()), false, false);
    // Every unpacked buffer has the same size whatever its payload: 4 bytes of description and 4
    // of data, after the 2-byte header.
    ASSERT_EQ(out.size(), 2u + 4u * 8u);
    const std::vector<uint8_t> expected = {
        0x34, 0x12,                                     // header
        1, 0, 2, 0, 0xA0, 0xA1, 0, 0,                   // 2 bytes
        2, 0, 9, 0, 0xA2, 0xA3, 0xA4, 0xA5,             // 9 cut to the field's 4
        3, 0, 0, 0, 0, 0, 0, 0,                         // none
        4, 0, 0x2C, 0x01, 0, 0, 0, 0};                  // A = 11: one byte left in the record
    std::vector<uint8_t> want = expected;
    // The fourth payload starts after 2 + 9 + 0 = 11 bytes, at 0xAB. The source moves on by the
    // size stated, 9, and not by the 4 bytes copied, or this byte would be 0xA6. The sizes
    // themselves are written out uncut.
    want[2 + 3 * 8 + 4] = 0xAB;
    EXPECT_EQ(out, want);
}

TEST(TreeExportTest, GoldenTextInHexAndDecimal) {
    MessageTree tree;
    auto s = std::make_unique<TreeNodeData>();
    s->columns = {"(struct)"};
    s->kind = kNodeStruct;
    const TreeNode root = tree.InsertNode("hdr", std::move(s), kNoNode);
    auto v = std::make_unique<TreeNodeData>();
    v->columns = {"0x0041", "65", "0101", "A", "01000001", ""};
    v->kind = kNodeUShort;
    tree.InsertNode("len", std::move(v), root);
    // Hex output takes the first column and decimal output the second. The structure has only one
    // column, so "(struct)" is printed in both modes.
    for (bool decimal : {false, true}) {
        char* text = nullptr;
        size_t length = 0;
        FILE* out = open_memstream(&text, &length);
        SaveItemsToFile(out, tree, root, "", TreeExportOptions{decimal, 0});
        // The stream must be closed before text and length are read, as they are only up to date
        // after a flush or close. The buffer then belongs to the caller, hence the free.
        std::fclose(out);
        EXPECT_EQ(std::string(text, length), decimal ? "hdr = (struct)\n\tlen = 65\n" : "hdr = (struct)\n\tlen = 0x0041\n");
        std::free(text);
    }
}

TEST(TreeExportTest, DataBuffersTextHoldsFifteenBytesALine) {
    std::vector<uint8_t> a(10), b(7);
    for (int i = 0; i < 10; ++i)
        a[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 7; ++i)
        b[i] = static_cast<uint8_t>(0xF0 + i);
    // The buffers are joined with no break between them: the 10 bytes of the first and 5 of the
    // second fill line one, and the last 2 go on line two. No input at all still gives one empty
    // line.
    EXPECT_EQ(GetDataBuffersText({a, b}),
              "00 01 02 03 04 05 06 07 - 08 09 f0 f1 f2 f3 f4 \r\nf5 f6 \r\n");
    EXPECT_EQ(GetDataBuffersText({}), "\r\n");
}

} // namespace

namespace {

// live_ asks the fake codec how many results it has handed out and not got back, which is how
// these tests see whether TreeCodec releases them. Each test's codec is a local, so it is
// destroyed before TearDown closes the library its releases call into.
class TreeCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = dlopen(LUMBRIX_FAKE_CODEC_FULL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr);
        live_ = reinterpret_cast<int (*)()>(dlsym(handle_, "fake_codec_live_results"));
        SetRuzIruModule(handle_, "");
    }
    void TearDown() override {
        SetRuzIruModule(nullptr, "");
        dlclose(handle_);
    }
    void* handle_ = nullptr;
    int (*live_)() = nullptr;
};

TEST_F(TreeCodecTest, EachResultIsGivenBackBeforeItsSlotIsReused) {
    const uint8_t peer[] = {1, 0x55};
    const uint8_t local[] = {7, 0, 0, 0};
    uint16_t id = 0;
    const void* result = nullptr;
    {
        TreeCodec codec;
        ASSERT_TRUE(codec.UnpackPeer(0x200, peer, 2, id, result));
        ASSERT_TRUE(codec.UnpackPeer(0x200, peer, 2, id, result));
        ASSERT_TRUE(codec.UnpackLocal(0x201, local, 4, id, result));
        EXPECT_EQ(*static_cast<const uint32_t*>(result), 14u);
        // Three results were unpacked but two are live: the second peer result replaced the first,
        // while the local result has a slot of its own.
        EXPECT_EQ(live_(), 2);
        codec.ReleaseCodecData();
        EXPECT_EQ(live_(), 0);
        // One result is left unreleased so that the destructor has something to give back.
        ASSERT_TRUE(codec.UnpackPeer(0x200, peer, 2, id, result));
    }
    EXPECT_EQ(live_(), 0); // given back on destruction
}

TEST_F(TreeCodecTest, PrintedPeersGoToPlainNamesInTheDecodeFolder) {
    TempDir dir;
    TreeCodec codec;
    ASSERT_TRUE(codec.CanPrintPeer());
    const uint8_t peer[] = {1, 0x55};
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        std::string text, name;
        ASSERT_TRUE(codec.PrintPeer(0x200, peer, text, name));
        // The name comes back with folders and a space in it. WritePrintedPeer keeps only the last
        // part, turns the space into an underscore and adds a number, so the file lands in
        // QLN_DECODE and the second print does not overwrite the first.
        EXPECT_EQ(name, "../../etc/Peer Msg");
        files.push_back(WritePrintedPeer(dir.Path(), name, text));
    }
    EXPECT_EQ(files, (std::vector<std::string>{dir.File("QLN_DECODE/Peer_Msg_0.xml"),
                                               dir.File("QLN_DECODE/Peer_Msg_1.xml")}));
    EXPECT_EQ(ReadWholeFile(files[1]), "<peer value=\"1\"/>");
    EXPECT_EQ(live_(), 1); // the last print stays until released
    codec.ReleaseCodecData();
    EXPECT_EQ(live_(), 0);
}

} // namespace
