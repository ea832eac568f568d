// The message-instance store: lookups, waits' names, saving as a script,
// comparing instances, and field reads and writes by path.
#include <tcl.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "InstanceTestDb.h"

namespace {

// Builds an instance by hand, without the parser: four bytes of value 1, the given text, structure
// and base, an empty second byte vector and no packing. Tests that use it exercise the list alone,
// so the structure name need not exist in a database.
std::unique_ptr<MsgInstance> Plain(const std::string& name, const std::string& structName, std::string text,
                                   std::string base = {}) {
    return std::make_unique<MsgInstance>(name, std::vector<uint8_t>(4, 1), std::move(text), structName,
                                         std::move(base), std::vector<uint8_t>(), false, nullptr);
}

// Names are matched by the exact, case-sensitive prefix "waitMsg". Of the six added, "waitMsg1",
// "waitMsgX" and the bare "waitMsg" go. "WaitMsg2" differs in case, "mywaitMsg" has the prefix
// only in its middle, and "waitMs" is one letter short.
TEST(MsgInstanceStoreTest, LookupsOfAbsentNamesAndWaitMessages) {
    MsgInstanceList list;
    EXPECT_EQ(list.GetStructName("x"), "__INVALID");
    EXPECT_EQ(list.GetDataLen("x"), 0);
    // An absent name gives -1 here but 0 from GetDataLen, so callers must not test both results
    // the same way.
    EXPECT_EQ(list.GetSpanLength("x"), -1);
    EXPECT_EQ(list.DeleteWaitMsgs(), 0);
    for (const char* name : {"waitMsg1", "WaitMsg2", "waitMsgX", "mywaitMsg", "waitMs", "waitMsg"})
        list.Add(Plain(name, "s", ""));
    EXPECT_EQ(list.DeleteWaitMsgs(), 3);
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"WaitMsg2", "mywaitMsg", "waitMs"}));
    // Names are not unique by themselves: the first one is found.
    list.Add(Plain("dup", "first", ""));
    list.Add(Plain("dup", "second", ""));
    EXPECT_EQ(list.GetStructName("dup"), "first");
    // Delete takes out the first match only, which uncovers the second instance of the same name.
    EXPECT_TRUE(list.Delete("dup"));
    EXPECT_EQ(list.GetStructName("dup"), "second");
}

// Both calls append to the same string, so the expected text is the instance's line followed by
// the message for the unknown name. Each ends with a CR LF of its own.
TEST(MsgInstanceStoreTest, DisplayTurnsLineFeedsIntoCrLf) {
    MsgInstanceList list;
    list.Add(Plain("m", "s", "{ a = 1;\n};"));
    std::string out;
    list.Display("m", out);
    list.Display("none", out);
    EXPECT_EQ(out, "m : s { a = 1;\r\n};\r\nThe Instance is not defined.\r\n");
}

// Saves the list as a script of cinst commands, runs it in a bare interpreter and compares the
// words cinst receives with the originals. Instance "c" has unbalanced braces, a variable and a
// bracketed command in its text: quoting must hand them over as plain characters.
TEST(MsgInstanceStoreTest, SavedInstancesSourceBackWordForWord) {
    MsgInstanceList list;
    const std::vector<std::vector<std::string>> instances = {
        {"a", "ilmessage", "", "{ msg_id = 1; };"},
        {"b", "ilmessage", "a", R"({ s = "x\"y}"; };)"},
        {"c", "inst_point_struct", "", "{ x = 1; } } $HOME [exec touch /tmp/never] \"unbalanced {"},
        {"d", "", "", "skipped: no structure"},
    };
    for (const auto& w : instances)
        list.Add(Plain(w[0], w[1], w[3], w[2]));
    std::string script;
    list.SaveAll(script);
    // Three line feeds in a row would be two blank lines, for instance a gap left by the skipped
    // instance "d".
    EXPECT_EQ(script.find("\n\n\n"), std::string::npos);

    Tcl_Interp* interp = Tcl_CreateInterp();
    // Here cinst only records its words, and exec is replaced by a procedure that creates ::ran.
    // If sourcing substituted the bracketed command in "c", ::ran would exist afterwards.
    ASSERT_EQ(Tcl_Eval(interp, "set ::calls {}; proc cinst args { lappend ::calls $args }; "
                               "proc exec args { lappend ::ran $args }"),
              TCL_OK);
    ASSERT_EQ(Tcl_EvalEx(interp, script.c_str(), -1, 0), TCL_OK) << Tcl_GetStringResult(interp);
    ASSERT_EQ(Tcl_Eval(interp, "info exists ::ran"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "0");
    Tcl_Obj* calls = Tcl_GetVar2Ex(interp, "calls", nullptr, 0);
    int count = 0;
    Tcl_Obj** items = nullptr;
    ASSERT_EQ(Tcl_ListObjGetElements(interp, calls, &count, &items), TCL_OK);
    // Instance "d" has no structure name and is not saved. It stands last in the table, so call i
    // still belongs to instances[i] in the loop below; a skipped entry placed earlier would shift
    // them.
    ASSERT_EQ(count, 3);
    for (int i = 0; i < count; ++i) {
        int n = 0;
        Tcl_Obj** words = nullptr;
        ASSERT_EQ(Tcl_ListObjGetElements(interp, items[i], &n, &words), TCL_OK);
        const auto& expected = instances[i];
        std::vector<std::string> got;
        for (int k = 0; k < n; ++k)
            got.push_back(Tcl_GetString(words[k]));
        std::vector<std::string> want = {expected[0], expected[1]};
        // A missing base is left out of the command rather than passed as an empty word, so the
        // text is the third word for "a" and "c" but the fourth for "b".
        if (!expected[2].empty())
            want.push_back(expected[2]);
        want.push_back(expected[3]);
        EXPECT_EQ(got, want);
    }
    Tcl_DeleteInterp(interp);
}

// ------------------------------------------------------------ comparison

class InstanceCompareTest : public testing::Test {
protected:
    // An ilmessage of the sample message with a local parameter of n bytes.
    void Local(const std::string& name, size_t n, uint8_t changed = 0) {
        // The bytes count 1 to 8 and are zero after that, so longer parameters differ from shorter
        // ones only by zeros. A nonzero changed is added to the byte at index 6: with 0x40 it
        // becomes 7 + 0x40 = 0x47.
        std::string bytes;
        for (size_t i = 0; i < n; ++i)
            bytes += (i ? ", " : "") + std::to_string(i < 8 ? i + 1 + (i == 6 ? changed : 0) : 0);
        ASSERT_TRUE(t.Build(name, "ilmessage",
                            "{ msg_id = " + std::to_string(kInstanceSampleMessageId) +
                                "; local_params.local_params_ptr = { " + bytes + " }; };"))
            << t.parser.Messages();
    }
    // Starts from an empty string each time and returns only the printed text, which carries the
    // verdict: "0" for a match, "1" for a difference. The bool result is dropped, so tests of
    // missing instances call the list directly.
    std::string Compare(bool peer = false) {
        std::string out;
        t.list.Compare("A", "B", peer, out);
        return out;
    }
    InstanceTestDb t;
};

// A length passes if it equals A's, or if A's is the next multiple of four above it. For 8 to 11
// bytes that multiple is 12, which matches A; 7 leads to 8 and 13 to 16, so both are refused. The
// two sides are not interchangeable.
TEST_F(InstanceCompareTest, LocalParametersOfTwelveAgainstEightToThirteen) {
    Local("A", 12);
    const struct {
        size_t n;
        const char* result;
    } cases[] = {{8, "0"}, {9, "0"}, {10, "0"}, {11, "0"}, {12, "0"}, {7, "1"}, {13, "1"}};
    for (const auto& c : cases) {
        Local("B", c.n);
        EXPECT_EQ(Compare(), c.result) << c.n;
    }
    Local("B", 9, 0x40); // byte 6 differs: inside the compared bytes
    // A difference in content prints a text before the 1, while a difference in length gives the
    // bare 1.
    EXPECT_EQ(Compare(), "local_params_ptr not match!1");
}

// The pairs 4 against 0 and 0 against 4 show the one-sided rule: only A may be the padded side.
// Two or three bytes do not fill the header, so equal lengths leave nothing to compare and count
// as a match.
TEST_F(InstanceCompareTest, LocalParametersShorterThanTheirHeaderOrMissingOnOneSide) {
    const struct {
        size_t a;
        size_t b;
        const char* result;
    } cases[] = {
        {4, 0, "0"}, // A's four bytes are the rounding up of B's none: nothing past the header to compare
        {0, 4, "1"}, {2, 2, "0"}, {3, 3, "0"}, {1, 0, "1"},
    };
    for (const auto& c : cases) {
        if (c.a)
            Local("A", c.a);
        else
            ASSERT_TRUE(t.Build("A", "ilmessage", "{ msg_id = " + std::to_string(kInstanceSampleMessageId) + "; };"));
        // A size of zero leaves local_params out of the text altogether instead of giving an empty
        // list, so the instance has no local parameter at all.
        if (c.b)
            Local("B", c.b);
        else
            ASSERT_TRUE(t.Build("B", "ilmessage", "{ msg_id = " + std::to_string(kInstanceSampleMessageId) + "; };"));
        EXPECT_EQ(Compare(), c.result) << c.a << " against " << c.b;
    }
}

// A is looked up before B, and the two messages differ in their final full stop. Later steps
// rebuild A and B under the same names and rely on the new instance taking the place of the former
// one.
TEST_F(InstanceCompareTest, TypesIdsAndMissingInstances) {
    std::string out;
    EXPECT_FALSE(t.list.Compare("A", "B", false, out));
    EXPECT_EQ(out, "MsgInst A is not defined.\r\n");
    ASSERT_TRUE(t.Build("A", "inst_point_struct", "{ x = 1; };"));
    out.clear();
    EXPECT_FALSE(t.list.Compare("A", "B", false, out));
    EXPECT_EQ(out, "MsgInst B is not defined\r\n");
    ASSERT_TRUE(t.Build("B", "inst_point_alias_t", "{ x = 1; };"));
    EXPECT_EQ(Compare(), "0"); // an alias compares as the type it names
    ASSERT_TRUE(t.Build("B", "inst_point_t", "{ x = 2; };"));
    EXPECT_EQ(Compare(), "1");
    ASSERT_TRUE(t.Build("B", "inst_inner_struct", "{ b = 1; };"));
    // Different structure types give a message instead of a digit, so a caller that looks only for
    // "0" or "1" must expect this text too.
    EXPECT_EQ(Compare(), "Strucutre types are different\r\nThese two message instances do not match!\r\n");
    ASSERT_TRUE(t.Build("A", "ilmessage", "{ msg_id = 1; };"));
    ASSERT_TRUE(t.Build("B", "ilmessage", "{ msg_id = 2; };"));
    EXPECT_EQ(Compare(), "1");
    ASSERT_TRUE(t.Build("B", "ilmessage", "{ msg_id = 1; };"));
    EXPECT_EQ(Compare(), "0"); // no local parameters on either side
}

// With a header_len in B, that many bytes of B are compared with A's bytes from position tail_len.
// In the first case positions 2 to 4 of A hold 5, 6, 7 and match. Without a header_len the whole
// buffers are compared, lengths included, so five bytes against six fail on the length.
TEST_F(InstanceCompareTest, PeerBuffersWithAndWithoutAHeaderLength) {
    ASSERT_TRUE(t.Build("A", "ilmessage", "{ peer_buff.peer_buff_ptr = { 9, 9, 5, 6, 7, 9 }; };"));
    const struct {
        const char* b;
        const char* result;
    } cases[] = {
        {"{ peer_buff.header_len = 3; peer_buff.tail_len = 2; peer_buff.peer_buff_ptr = { 5, 6, 7 }; };", "0"},
        {"{ peer_buff.header_len = 3; peer_buff.tail_len = 2; peer_buff.peer_buff_ptr = { 5, 6, 8 }; };",
         "peer_buff_ptr not match!1"},
        {"{ peer_buff.header_len = 3; peer_buff.tail_len = 4; peer_buff.peer_buff_ptr = { 7, 9, 0 }; };",
         "peer_buff_ptr not match!1"}, // 4 + 3 is past A's six bytes
        {"{ peer_buff.header_len = 3; peer_buff.tail_len = -1; peer_buff.peer_buff_ptr = { 9, 9, 5 }; };",
         "peer_buff_ptr not match!1"}, // no position before A's bytes
        {"{ peer_buff.header_len = 4; peer_buff.tail_len = 0; peer_buff.peer_buff_ptr = { 9, 9, 5 }; };",
         "peer_buff_ptr not match!1"}, // more header than B holds
        {"{ peer_buff.peer_buff_ptr = { 9, 9, 5, 6, 7, 9 }; };", "0"},
        {"{ peer_buff.peer_buff_ptr = { 9, 9, 5, 6, 7 }; };", "peer_buff_ptr length not match!1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(t.Build("B", "ilmessage", c.b)) << t.parser.Messages();
        EXPECT_EQ(Compare(true), c.result) << c.b;
    }
}

// ------------------------------------------------------------ fields

class InstanceFieldTest : public testing::Test {
protected:
    void SetUp() override {
        // Sets half, trio and inner but not small, s4, s3 or whole; the test of the setters relies
        // on s3 still being zero.
        ASSERT_TRUE(t.Build("f", "vt_fields_struct",
                            "{ half = 0x0102; trio = { 1, 2, 3 }; inner = { b = 0x0a; c = 0x0b; }; };"));
        // The three pointers lead to one, two and three bytes, so an index of 2 is outside p2 but
        // is the last byte of p3.
        ASSERT_TRUE(t.Build("ptrs", "vt_ptrs_struct", "{ p1 = { 1 }; p2 = { 0xa, 0xb }; p3 = { 7, 8, 9 }; };"));
    }
    std::string Get(const std::string& name, const std::string& path, const std::string& structName,
                    int32_t index = -1, bool* ok = nullptr) {
        std::string out;
        const bool done = t.list.GetFieldValue(name, path, structName, index, out);
        if (ok)
            *ok = done;
        return out;
    }
    InstanceTestDb t;
};

TEST_F(InstanceFieldTest, ReadsByFieldClass) {
    const struct {
        const char* name;
        const char* path;
        const char* structName;
        // -1 asks for the whole field, and 0 or more for one element. A plain number such as half
        // refuses even index 0, while an array or a pointer takes it.
        int32_t index;
        bool ok;
        const char* text;
    } cases[] = {
        {"f", "half", "vt_fields_struct", -1, true, "0x0102 "},
        {"f", "half", "vt_fields_struct", 0, false, "Error, Use index for non-pointer(array) type"},
        {"f", "trio", "vt_fields_struct", -1, true, "01 02 03 "},
        {"f", "trio", "vt_fields_struct", 1, true, "0x02 "},
        // The structure starts at byte 8: its first line breaks after two bytes.
        {"f", "inner", "vt_fields_struct", -1, true, "0a 00 \r\n00 00 0b 00 00 00 \r\n"},
        {"f", "nothing", "vt_fields_struct", -1, false, "Field name nothing is invalid in Structure vt_fields_struct\r\n"},
        {"f", "half", "vt_ptrs_struct", -1, false, "The Structure of the instance is wrong.\r\n"},
        {"g", "half", "vt_fields_struct", -1, false, "The Instance: g is not defined.\r\n"},
        {"ptrs", "p2", "vt_ptrs_struct", -1, true, "0a 0b "},
        {"ptrs", "p2", "vt_ptrs_struct", 0, true, "0a "},
        {"ptrs", "p2", "vt_ptrs_struct", 2, false, "The index is out of the size of the pointer!\r\n"},
        {"ptrs", "p3", "vt_ptrs_struct", 2, true, "09 "},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(Get(c.name, c.path, c.structName, c.index, &ok), c.text) << c.name << " " << c.path;
        EXPECT_EQ(ok, c.ok) << c.name << " " << c.path;
    }
}

TEST_F(InstanceFieldTest, SetsValuesAndStrings) {
    std::string out;
    // 300 does not fit the one-byte field and is cut to its low byte: 300 - 256 = 44, which is
    // 0x2C. The call still succeeds and prints nothing.
    EXPECT_TRUE(t.list.SetFieldValue("f", "small", "vt_fields_struct", 300, out));
    EXPECT_TRUE(t.list.SetFieldString("f", "s4", "vt_fields_struct", "abc", out));
    EXPECT_EQ(out, "");
    // A string needs room for its closing zero: "abc" takes four bytes, which fits s4 but not s3.
    EXPECT_FALSE(t.list.SetFieldString("f", "s3", "vt_fields_struct", "abc", out));
    EXPECT_FALSE(t.list.SetFieldString("f", "whole", "vt_fields_struct", "abc", out));
    EXPECT_EQ(out, "Input Lenght exceeds the buffer lengh of s3\r\nField name whole should be a char array\r\n");
    // FindLocked hands out a pointer into the list, so the mutex is held for as long as f is used.
    std::lock_guard lock(t.list.Mutex());
    const MsgInstance& f = *t.list.FindLocked("f");
    // An instance keeps its data in two forms, target and PC, and a write must reach both. The
    // refused string must leave s3 untouched in both.
    for (bool pc : {false, true}) {
        EXPECT_EQ(t.Value(f, "small", pc), 0x2C);
        EXPECT_EQ(t.FieldBytes(f, "s4", pc), (std::vector<uint8_t>{'a', 'b', 'c', 0}));
        EXPECT_EQ(t.FieldBytes(f, "s3", pc), std::vector<uint8_t>(3, 0));
    }
}

// A codec that packs every instance into its first PC byte and counts packs.
class CountingCodec : public InstanceCodec {
public:
    bool IsCodecStructure(const std::string&) const override { return false; }
    bool Pack(const MsgInstance& instance, std::vector<uint8_t>& out, std::string&) override {
        ++packs;
        // An instance without PC data packs to a single 0, since there is no first byte to read.
        out.assign(1, instance.pc_data.empty() ? 0 : instance.pc_data[0]);
        return true;
    }
    int packs = 0;
};

// The packed form is kept after the first request, so two requests cost one pack. A field write
// changes the data behind it and must drop it, or the next request would hand out bytes from
// before the write.
TEST_F(InstanceFieldTest, AFieldWriteDropsThePackedForm) {
    auto codec = std::make_shared<CountingCodec>();
    t.list.SetCodec(codec);
    {
        std::lock_guard lock(t.list.Mutex());
        t.list.FindLocked("f")->packable = true;
    }
    ASSERT_NE(t.list.GetPackedBuffer("f"), nullptr);
    ASSERT_NE(t.list.GetPackedBuffer("f"), nullptr);
    EXPECT_EQ(codec->packs, 1);
    std::string out;
    EXPECT_TRUE(t.list.SetFieldValue("f", "half", "vt_fields_struct", 7, out));
    // half is now 7 and its low byte is the first PC byte, so a 7 here shows that the new data was
    // packed.
    EXPECT_EQ((*t.list.GetPackedBuffer("f"))[0], 7);
    EXPECT_EQ(codec->packs, 2);
}

// A codec whose first pack lets another thread go on.
class SignallingCodec : public CountingCodec {
public:
    bool Pack(const MsgInstance& instance, std::vector<uint8_t>& out, std::string& error) override {
        // The test comes before the base call, which raises packs. A promise takes its value once
        // and throws on a second set_value, so only the first pack may signal. The signal goes out
        // while the pack is still running, before its caller has read the result.
        if (packs == 0)
            packed.set_value();
        return CountingCodec::Pack(instance, out, error);
    }
    std::promise<void> packed;
};

// The packed form a pointer value takes its address from belongs to the
// store: another thread (the message wait replacing a received message, a
// dialog clearing the list) may delete its instance as soon as the lock is
// free, so the value is read while the lock is still held. Under the
// thread checker an unguarded read shows as a race with the deletion.
TEST(InstanceValueStoreTest, APointerToAPackedInstanceIsReadUnderTheStoreLock) {
    InstanceTestDb t;
    auto codec = std::make_shared<SignallingCodec>();
    t.list.SetCodec(codec);
    ASSERT_TRUE(t.Build("r", "inst_point_struct", "{ x = 1; };"));
    {
        std::lock_guard lock(t.list.Mutex());
        t.list.FindLocked("r")->packable = true;
    }
    // The future is taken before the build starts, and the deletion waits for the signal from
    // inside the pack. It then competes for the store lock just when the builder is about to read
    // the packed bytes.
    std::thread deleter([&t, done = codec->packed.get_future()]() mutable {
        done.wait();
        t.list.Delete("r");
    });
    // A pointer to bytes takes the packed bytes themselves.
    const bool built = t.Build("m", "vt_scalar_struct", "{ q = r; };");
    // The deleter ends only after a pack has signalled, so the build above has to reach the codec
    // for this join to return. Joining first also settles the deletion before the checks below
    // look at the list.
    deleter.join();
    EXPECT_TRUE(built) << t.parser.Messages();
    EXPECT_EQ(codec->packs, 1);
    EXPECT_EQ(t.list.GetDataLen("r"), 0);
    std::lock_guard lock(t.list.Mutex());
    const MsgInstance* m = t.list.FindLocked("m");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->pc_ptrs.size(), 1u);
    // The pointer keeps the name of the instance it was taken from, even though "r" itself is gone
    // by now.
    EXPECT_EQ(m->pc_ptrs[0].ref_name, "r");
}

TEST(InstanceBufferFieldTest, DescriptorSegmentsAreReadInsideTheirBytes) {
    InstanceTestDb t;
    // Header record (2 bytes), then a descriptor (4 bytes) and its data (3).
    const std::string segments = "2, 0, 0, 0, 0xaa, 0xbb, 4, 0, 1, 0, 0x34, 0x12, 9, 9, 3, 0, 2, 0, 7, 8, 9";
    // Each record starts with a two-byte length, low byte first, and two more bytes before its
    // data. Here 2, 0 is followed by 0xaa and 0xbb; 4, 0 by the descriptor 0x34, 0x12, 9, 9; and
    // 3, 0 by the data 7, 8, 9. The descriptor's first two bytes read as pdu_len 0x1234.
    ASSERT_TRUE(t.Build("m", "ilmessage", "{ peer_buff.peer_buff_ptr = { " + segments + " }; };"));
    std::string out;
    EXPECT_TRUE(t.list.PrintInstBufferField("m", "pdu_len", "peer_buff_struct", 3, 0, out));
    EXPECT_EQ(out, "0x1234 ");
    out.clear();
    // The descriptor's four bytes hold no whole peer_buff_struct.
    EXPECT_FALSE(t.list.PrintInstBufferField("m", "free_tail_space", "peer_buff_struct", 3, 0, out));
    EXPECT_EQ(out, "Field name free_tail_space is invalid in Structure peer_buff_struct\r\n");
    out.clear();
    // Asking for a pair that does not exist fails without any text, unlike an unknown field, so
    // the caller has to look at the return value.
    EXPECT_FALSE(t.list.PrintInstBufferField("m", "pdu_len", "peer_buff_struct", 3, 1, out)); // one pair only
    EXPECT_EQ(out, "");
    // A descriptor length past the bytes left ends the walk.
    ASSERT_TRUE(t.Build("h", "ilmessage",
                        "{ peer_buff.peer_buff_ptr = { 2, 0, 0, 0, 0xaa, 0xbb, 0xff, 0x7f, 1, 0, 1, 2 }; };"));
    // The length 0xff, 0x7f is 32767, but only two bytes follow the descriptor's own header. The
    // walk stops there, and no pair is found.
    EXPECT_FALSE(t.list.PrintInstBufferField("h", "pdu_len", "peer_buff_struct", 3, 0, out));
    EXPECT_EQ(out, "");
}

TEST(InstanceStreamFieldTest, ReadsInsideTheBytesGivenOnly) {
    InstanceTestDb t;
    // The first line holds three four-byte pointers with the values 1, 2 and 0. A pointer's value
    // is the number of its "$$" section, so p1 leads to the bytes 05 06 under "$$1".
    const std::string withSection = "01 00 00 00 02 00 00 00 00 00 00 00 \r\n$$1\r\n05 06 \r\n";
    const struct {
        std::string stream;
        const char* path;
        int32_t index;
        bool ok;
        const char* text;
    } cases[] = {
        {withSection, "p1", -1, true, "05 06 "},
        {withSection, "p1", 1, true, "06 "},
        {withSection, "p2", -1, true, "0x00000002 "}, // more than the sections given: the number itself
        {"01 00 0A 00", "p1", -1, false, "Wrong Chars Input!"},
        {"01 00 00", "p1", -1, false, "Field name p1 is invalid in Structure vt_ptrs_struct\r\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        // Works on the text and the type database alone; no instance is built or looked up. The
        // capital A in "0A" is refused as a wrong character, and three bytes are too few for the
        // four of p1, so that field counts as invalid.
        EXPECT_EQ(PrintStreamField(&t.target, c.stream, c.path, "vt_ptrs_struct", c.index, out), c.ok) << c.stream;
        EXPECT_EQ(out, c.text) << c.stream;
    }
}

} // namespace
