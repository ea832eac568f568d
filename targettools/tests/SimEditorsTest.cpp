// The two SIM editors without their windows: the SIM/USIM editor's request
// checks and CNF handling over hand-made CNF records, and both editors over
// the real engine and a loopback target whose SIM card answers through the
// decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "RecordingReceivers.h"
#include "SimAdvanceEditor.h"
#include "SimCard.h"
#include "SimEditor.h"
#include "TestTargetDb.h"
#include "TstBuilderTestDb.h"

namespace {

// One call as the editor made it. byPath keeps a null path apart from an empty one, since both
// leave path empty. Fields that a kind of request does not have stay 0 or empty: a file
// information request has no para, length or data.
struct SentSimRequest {
    int kind;
    bool byPath;
    std::string path;
    uint32_t index, para, length;
    std::vector<uint8_t> data;
    int sim;
};

// Stands in for the engine: it notes the call and reports success, and no CNF follows by itself. A
// test that wants an answer must hand one to the editor, so it can look at the state between
// request and CNF.
class RecordingSimRequests : public SimRequests {
public:
    bool FileInfo(const std::string* path, uint32_t index, int sim, int* error) override {
        return Take({kSimFileInfo, path != nullptr, path ? *path : "", index, 0, 0, {}, sim}, error);
    }
    bool Read(const std::string* path, uint32_t index, uint32_t para, uint32_t length, int sim, int* error) override {
        return Take({kSimRead, path != nullptr, path ? *path : "", index, para, length, {}, sim}, error);
    }
    bool Write(const std::string* path, uint32_t index, uint32_t para, uint32_t length, const uint8_t* data, int sim,
               int* error) override {
        // The bytes are copied during the call, so the record stays valid if the caller reuses its
        // buffer. data must point to at least length bytes.
        return Take({kSimWrite, path != nullptr, path ? *path : "", index, para, length,
                     std::vector<uint8_t>(data, data + length), sim},
                    error);
    }
    std::vector<SentSimRequest> sent;

private:
    // Shared end of the three calls. Clearing error and returning true means that the editor under
    // test sees no failed send through this class.
    bool Take(SentSimRequest request, int* error) {
        sent.push_back(std::move(request));
        *error = 0;
        return true;
    }
};

// The editors' window side: messages and timer 110.
struct SimEditorWindow {
    std::vector<std::string> messages;
    bool timer = false;
    // The hooks capture this, so the window must stay at its address and outlive the last hook
    // call the editor makes. Fixtures therefore declare the window ahead of the editor.
    SimEditorHooks Hooks() {
        return {[this](const std::string& m) { messages.push_back(m); }, [this] { timer = true; },
                [this] { timer = false; }};
    }
    // Gives "" when nothing was reported, so a missing message shows up as a failed comparison and
    // not as a read of an empty vector.
    std::string Last() const { return messages.empty() ? std::string() : messages.back(); }
};

// Keeps the tree as two parallel lists: texts[i] and items[i] describe the same entry. The parent
// node is ignored, so entries are found by text alone.
class FlatTreeSink : public SimTreeSink {
public:
    Node Append(Node, const std::string& text, bool isFolder, SimFileItem* item) override {
        texts.push_back(text);
        // A folder is stored with a null item, which makes Item() pass over it even if a file
        // entry has the same text.
        items.push_back(isFolder ? nullptr : item);
        // Append has to return some node. Nothing here looks at parents, so the same address
        // serves for all entries.
        return &texts;
    }
    void Select(Node) override {}
    std::vector<std::string> texts;
    std::vector<SimFileItem*> items;
    // Returns the first file entry with this text, or null when there is none. The editor takes
    // null as a folder, so a mistyped name empties the form instead of crashing.
    SimFileItem* Item(const std::string& text) const {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text && items[i])
                return items[i];
        return nullptr;
    }
};

// Loads the declarations of a SIM build into a fresh database. The check is EXPECT_TRUE because
// the ASSERT macros of gtest can only be used in functions returning void.
TargetTypeDB SimBuild(const SimCardBuildOptions& options = {}) {
    TestTargetDb decl;
    DeclareSimCardBuild(decl, options);
    TargetTypeDB db;
    EXPECT_TRUE(decl.LoadInto(db));
    return db;
}

// ------------------------------------------------------------ shared helpers

TEST(SimCnfTest, HexDigitsAreReadAsTheEditsGiveThem) {
    // The edits hold hex without a prefix, but 0x is accepted too. Text without digits gives 0 and
    // not an error, so callers must check for an empty edit themselves. Nine digits keep the low
    // 32 bits: 123456789 loses its leading 1 and becomes 0x23456789.
    const std::pair<const char*, uint32_t> cases[] = {{"1A", 26}, {"1a", 26}, {"", 0}, {"xyz", 0}, {"0x10", 16},
                                                      {"7F206F07", 0x7F206F07}, {"123456789", 0x23456789}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseHexDigits(text), value) << text;
}

// Each failing case leaves out one thing and keeps the rest, so the message can come from that gap
// alone. The last case is complete and must load without a message.
TEST(SimCnfTest, LoadCnfIdsNamesTheFirstMissingName) {
    const std::string allMessages =
        "MSG_ID_SIM_FILE_INFO_CNF = 1, MSG_ID_SIM_READ_CNF = 2, MSG_ID_SIM_WRITE_CNF = 3";
    const struct {
        std::string messages;
        std::string results;
        bool fileNone;
        std::string message;
    } cases[] = {
        {"", "SIM_CMD_SUCCESS", true, "Failed to find msg_type definition in database."},
        {"MSG_ID_SIM_READ_CNF = 2, MSG_ID_SIM_WRITE_CNF = 3", "SIM_CMD_SUCCESS", true,
         "Failed to find MSG_ID_SIM_FILE_INFO_CNF in msg_type definition."},
        {"MSG_ID_SIM_FILE_INFO_CNF = 1, MSG_ID_SIM_WRITE_CNF = 3", "SIM_CMD_SUCCESS", true,
         "Failed to find MSG_ID_SIM_READ_CNF in msg_type definition."},
        {"MSG_ID_SIM_FILE_INFO_CNF = 1, MSG_ID_SIM_READ_CNF = 2", "SIM_CMD_SUCCESS", true,
         "Failed to find MSG_ID_SIM_WRITE_CNF in msg_type definition."},
        {allMessages, "", true, "Failed to find sim_cmd_result_enum in database."},
        {allMessages, "SIM_CMD_FAIL = 1", true, "Failed to find SIM_CMD_SUCCESS enum value in database."},
        {allMessages, "SIM_CMD_SUCCESS", false, "Failed to find FILE_NONE enum value in database."},
        {allMessages, "SIM_CMD_SUCCESS", true, ""},
    };
    for (const auto& c : cases) {
        TestTargetDb decl;
        // An empty text means that the enum is not declared at all, which is reported differently
        // from an enum that lacks one name.
        if (!c.messages.empty())
            decl.Enum("msg_type", c.messages);
        if (!c.results.empty())
            decl.Enum("sim_cmd_result_enum", c.results);
        if (c.fileNone)
            decl.Enum("sim_file_index_enum", "FILE_NONE = 0xFFFF");
        TargetTypeDB db;
        ASSERT_TRUE(decl.LoadInto(db));
        SimCnfReader reader;
        std::string message;
        // The expected result follows from the expected message: a case without a message has to
        // succeed.
        EXPECT_EQ(reader.LoadCnfIds(&db, true, message), c.message.empty()) << c.message;
        EXPECT_EQ(message, c.message);
    }
    // The simple editor does not look for FILE_NONE.
    TestTargetDb decl;
    decl.Enum("msg_type", allMessages);
    decl.Enum("sim_cmd_result_enum", "SIM_CMD_SUCCESS");
    TargetTypeDB db;
    ASSERT_TRUE(decl.LoadInto(db));
    SimCnfReader reader;
    std::string message;
    EXPECT_TRUE(reader.LoadCnfIds(&db, false, message));
    // Without a database the call fails but leaves the message empty, so a caller can't rely on
    // the text to detect failure.
    EXPECT_FALSE(reader.LoadCnfIds(nullptr, true, message));
    EXPECT_EQ(message, "");
}

// The options give, in order, whether the build has separate commands for a second SIM and how
// many SIMs its commands can address by number. A count of 0 or 1 without second commands still
// lists one SIM.
TEST(SimCnfTest, TheSimListFollowsTheTargetsSimCommands) {
    const struct {
        SimCardBuildOptions options;
        std::vector<std::string> list;
    } cases[] = {
        {{false, 0}, {"SIM 1"}},
        {{true, 0}, {"SIM 1", "SIM 2"}},
        {{true, 4}, {"SIM 1", "SIM 2"}}, // the second SIM's commands win
        {{false, 4}, {"SIM 1", "SIM 2", "SIM 3", "SIM 4"}},
        {{false, 1}, {"SIM 1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimListEntries(SimBuild(c.options)), c.list) << c.options.numOfSim;
}

TEST(SimCnfTest, FieldsReadAsHexOfTheirSizeAndResultsByName) {
    const TargetTypeDB db = SimBuild();
    SimCnfReader reader;
    std::string message;
    ASSERT_TRUE(reader.LoadCnfIds(&db, true, message));
    // The fields differ in size, which sets the number of digits: file_idx has four bytes and
    // reads 0000001a, para has two and reads 0003, a data byte reads 0a. The numeric value comes
    // back beside the text.
    const PS_Trc_Prim cnf = MakeSimCnfRecord(db, "MSG_ID_SIM_READ_CNF",
                                             {{"file_idx", 0x1A}, {"para", 3}, {"length", 2}, {"result", 2}},
                                             {0x0A, 0xFF});
    ASSERT_EQ(reader.FindCnfStruct(cnf, message), "sim_read_cnf_struct");
    int value = -1;
    EXPECT_EQ(reader.GetCnfFieldText(cnf, "sim_read_cnf_struct", "file_idx", value), "0000001a");
    EXPECT_EQ(value, 0x1A);
    EXPECT_EQ(reader.GetCnfFieldText(cnf, "sim_read_cnf_struct", "data[0]", value), "0a");
    EXPECT_EQ(reader.GetCnfFieldText(cnf, "sim_read_cnf_struct", "para", value), "0003");
    // 7 is a marker. An unknown field must return an empty text and leave the caller's value as it
    // was, so callers should set a default before the call.
    value = 7;
    EXPECT_EQ(reader.GetCnfFieldText(cnf, "sim_read_cnf_struct", "no_such_field", value), "");
    EXPECT_EQ(value, 7);
    EXPECT_EQ(reader.GetResultName(2), "SIM_CMD_FILE_NOT_FOUND");
    // A result outside the enum still gives a printable text, so the status can be shown for
    // whatever number the target sends.
    EXPECT_EQ(reader.GetResultName(9), "Invalid enum");

    // A CNF shorter than its structure is refused before any field is read.
    const PS_Trc_Prim shortCnf = MakeSimCnfRecord(db, "MSG_ID_SIM_READ_CNF", {{"length", 2}}, {}, 12);
    EXPECT_EQ(reader.FindCnfStruct(shortCnf, message), "");
    EXPECT_EQ(message, "The local parameter length is smaller than defined.");
    // A copy of the good record with just the id changed, so the refusal can't be caused by its
    // length or contents.
    PS_Trc_Prim unknown = cnf;
    unknown.msgId = 0x300;
    EXPECT_EQ(reader.FindCnfStruct(unknown, message), "");
    EXPECT_EQ(message, "The structure of the CNF is not defined.");
    // Fields beyond the bytes received read nothing.
    value = 5;
    EXPECT_EQ(reader.GetCnfFieldText(shortCnf, "sim_read_cnf_struct", "data[0]", value), "");
    EXPECT_EQ(value, 5);
}

// ------------------------------------------------------------ SIM/USIM editor

class SimAdvanceEditorTest : public ::testing::Test {
protected:
    // The order matters: LoadCnfIds looks up its names in the database set before it, and the
    // editor is shown once the ids are known. EXPECT is used since gtest's ASSERT macros don't
    // work in constructors.
    SimAdvanceEditorTest() : db(SimBuild()) {
        editor.SetRequests(&requests);
        editor.SetDatabase(&db);
        editor.SetHooks(window.Hooks());
        EXPECT_TRUE(editor.LoadCnfIds());
        Show();
    }
    // Starts from an empty sink. Otherwise a second showing would add its entries behind the old
    // ones, and Item() would find the entry of the earlier showing first.
    void Show() {
        sink = FlatTreeSink();
        std::vector<std::string> sims;
        EXPECT_TRUE(editor.BeginShowing(sink, sims));
    }
    // Does what a click in the tree does and returns the item, so tests can compare the stored
    // record with the form. The result is null for a folder or an unknown text.
    SimFileItem* Select(const std::string& text) {
        SimFileItem* item = sink.Item(text);
        editor.OnSelchangedTree(item);
        return item;
    }
    // Sends the current form's request; true when it went out.
    bool Send() {
        // Sending is judged by the growth of the recorded list, so a request that the editor
        // refuses gives false whatever message it shows.
        const size_t before = requests.sent.size();
        editor.OnSend();
        return requests.sent.size() > before;
    }
    // Builds a CNF from named fields and hands it straight to the editor, past the engine and
    // decoder. The record lives only for this call.
    void Cnf(const std::string& name, std::initializer_list<std::pair<std::string, int64_t>> fields,
             const Bytes& data = {}) {
        const PS_Trc_Prim record = MakeSimCnfRecord(db, name, fields, data);
        editor.OnSimCnf(&record);
    }
    // Fills cells 0 to cells - 1 and leaves later ones alone. Clear the grid first where leftovers
    // would matter.
    void FillGrid(int cells, const std::string& text) {
        for (int i = 0; i < cells; ++i)
            editor.form().grid.Set(i, text);
    }

    // Members are destroyed in reverse order, so db, requests and window outlive the editor, which
    // was given pointers and hooks to them. Keep the editor below them.
    TargetTypeDB db;
    RecordingSimRequests requests;
    SimEditorWindow window;
    SimAdvanceEditor editor;
    FlatTreeSink sink;
};

TEST_F(SimAdvanceEditorTest, FileInformationProposesTheLengthToRead) {
    // The proposed length is the size of one record, held to 0x100 bytes. 0x1F4 is 500 bytes
    // without records, so 100 (256) is proposed from record 0. 5 * 0x1C is 140 bytes in 5 records,
    // so 28 bytes, shown as 1c, from record 1. One record of 0x300 bytes is cut to 100.
    const struct {
        int fileSize, records;
        const char* length;
        const char* record;
    } cases[] = {{0x1F4, 0, "100", "0"}, {5 * 0x1C, 5, "1c", "1"}, {0x300, 1, "100", "1"}, {0x20, 0, "20", "0"}};
    for (const auto& c : cases) {
        SimFileItem* item = Select("IMSI");
        editor.form().function = kSimFileInfo;
        ASSERT_TRUE(Send());
        EXPECT_EQ(requests.sent.back().path, "7F206F07");
        EXPECT_EQ(requests.sent.back().index, 0xFFFFu) << "FILE_NONE goes with a path";
        EXPECT_TRUE(window.timer);
        // While a request waits, both the form and the tree are locked, so neither the request nor
        // the selected item can change before the CNF is matched against them.
        EXPECT_FALSE(editor.form().requestControls);
        EXPECT_FALSE(editor.form().treeEnabled);
        Cnf("MSG_ID_SIM_FILE_INFO_CNF",
            {{"file_idx", 0xFFFF}, {"file_size", c.fileSize}, {"num_of_rec", c.records}, {"result", 0}});
        EXPECT_FALSE(window.timer);
        EXPECT_EQ(editor.form().length, c.length);
        EXPECT_EQ(editor.form().record, c.record);
        EXPECT_EQ(editor.form().status, "SIM_CMD_SUCCESS");
        EXPECT_EQ(editor.form().fileIndex, "0000ffff");
        // The form holds hex text and the item holds the number: 1c in the edit must be 28 in the
        // item.
        EXPECT_EQ(item->length, static_cast<int>(ParseHexDigits(c.length)));
        EXPECT_EQ(item->fileSize, c.fileSize);
        EXPECT_TRUE(editor.form().requestControls);
        EXPECT_TRUE(editor.form().treeEnabled);
        EXPECT_FALSE(editor.form().pathEnabled) << "a standard path stays fixed";
    }
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(SimAdvanceEditorTest, RequestsThatWouldSendWrongBytesAreRefused) {
    // The length edit is hex, so 105 means 261, one above the limit of 260. In the empty cell case
    // the length is 4 but cells 0 to 2 are filled, so data[3] is the first gap. Cells with three
    // digits or a non-hex character are refused and not cut down to a byte.
    const struct {
        const char* name;
        int function;
        std::string path, length, record;
        int cells;
        std::string cellText;
        std::string message;
    } cases[] = {
        {"empty path", kSimFileInfo, "", "", "", 0, "", "Please enter file path."},
        {"odd path", kSimFileInfo, "7F206", "", "", 0, "", "The file path must have an even number of hex digits."},
        {"odd path read", kSimRead, "7F206F0", "9", "0", 0, "",
         "The file path must have an even number of hex digits."},
        {"empty length", kSimRead, "7F206F07", "", "0", 0, "", "Please enter file path, length, and record id."},
        {"length 0", kSimRead, "7F206F07", "0", "0", 0, "",
         "Length can't be 0. \n\n You can use \"File information\" to read the corresponding length."},
        {"write 261", kSimWrite, "7F206F07", "105", "0", 261, "ab", "Error: The length (261) is too big."},
        {"empty cell", kSimWrite, "7F206F07", "4", "0", 3, "ab", "data[3] is empty."},
        {"three digits", kSimWrite, "7F206F07", "2", "0", 2, "1ff", "data[0] is not a hex byte."},
        {"stray character", kSimWrite, "7F206F07", "2", "0", 2, "g7", "data[0] is not a hex byte."},
    };
    Select("Custom EF");
    for (const auto& c : cases) {
        window.messages.clear();
        // Cells from the previous case would otherwise fill the gap that a later case depends on.
        editor.form().grid.Clear();
        editor.form().function = c.function;
        editor.form().path = c.path;
        editor.form().length = c.length;
        editor.form().record = c.record;
        FillGrid(c.cells, c.cellText);
        EXPECT_FALSE(Send()) << c.name;
        EXPECT_EQ(window.Last(), c.message) << c.name;
        // A refused request must not leave the editor waiting, or it would take the next CNF as an
        // answer to something that was not sent.
        EXPECT_FALSE(editor.Pending()) << c.name;
    }
    // 260 bytes go out, byte for byte.
    editor.form().length = "104";
    FillGrid(260, "5a");
    // A single digit is a valid cell: 7 goes out as the byte 0x07.
    editor.form().grid.Set(259, "7");
    ASSERT_TRUE(Send());
    std::vector<uint8_t> expected(260, 0x5A);
    expected[259] = 0x07;
    EXPECT_EQ(requests.sent.back().data, expected);
    EXPECT_EQ(requests.sent.back().length, 260u);
    EXPECT_TRUE(editor.Pending());
}

TEST_F(SimAdvanceEditorTest, UnmatchedCnfsEndTheRequestAndChangeNothing) {
    SimFileItem* imsi = Select("IMSI");
    // Known contents for the item, so that bytes taken over from a wrong CNF would be noticed at
    // the end.
    imsi->data = {1, 2, 3};
    imsi->length = 3;
    // The form asks for 3 bytes of record 0. The CNFs differ from that in kind, in record id, or
    // by a length above 260. A wrong CNF also ends the wait, which is why the next case can send
    // at once.
    const struct {
        const char* name;
        int function;
        const char* cnf;
        int para, length;
        std::string message;
    } cases[] = {
        {"length 261", kSimRead, "MSG_ID_SIM_READ_CNF", 0, 261, "Error: The data length (261) is too big."},
        {"other record", kSimRead, "MSG_ID_SIM_READ_CNF", 2, 9,
         "Error: Received an unmatched CNF message (record id = 2)."},
        {"info for a read", kSimRead, "MSG_ID_SIM_FILE_INFO_CNF", 0, 0,
         "Error: Received an unmatched CNF message (msg id = SIM_FILE_INFO_CNF)."},
        {"read for a write", kSimWrite, "MSG_ID_SIM_READ_CNF", 0, 9,
         "Error: Received an unmatched CNF message (msg id = SIM_READ_CNF)."},
        {"write for info", kSimFileInfo, "MSG_ID_SIM_WRITE_CNF", 0, 0,
         "Error: Received an unmatched CNF message (msg id = SIM_WRITE_CNF)."},
        {"write other record", kSimWrite, "MSG_ID_SIM_WRITE_CNF", 5, 0,
         "Error: Received an unmatched CNF message (record id = 5)."},
    };
    for (const auto& c : cases) {
        window.messages.clear();
        editor.form().function = c.function;
        editor.form().length = "3";
        editor.form().record = "0";
        FillGrid(3, "01");
        ASSERT_TRUE(Send()) << c.name;
        // A marker in the status. The CNFs carry result 1, so an editor that took one over would
        // replace this text and set the item's result to something other than 0.
        editor.form().status = "before";
        const std::string cnf = c.cnf;
        if (cnf == "MSG_ID_SIM_READ_CNF")
            Cnf(cnf, {{"para", c.para}, {"length", c.length}, {"result", 1}});
        else if (cnf == "MSG_ID_SIM_WRITE_CNF")
            Cnf(cnf, {{"para", c.para}, {"result", 1}});
        else
            Cnf(cnf, {{"result", 1}});
        EXPECT_EQ(window.Last(), c.message) << c.name;
        EXPECT_EQ(editor.form().status, "before") << c.name;
        EXPECT_EQ(imsi->result, 0) << c.name;
        EXPECT_FALSE(editor.Pending()) << c.name;
        EXPECT_TRUE(editor.form().requestControls) << c.name;
    }
    // The item started as 1, 2, 3. The writes put the grid's three 01 bytes into it, and the
    // refused CNFs added nothing.
    EXPECT_EQ(imsi->data, (std::vector<uint8_t>{1, 1, 1})) << "only the writes' own bytes";
}

TEST_F(SimAdvanceEditorTest, ACnfWithoutARequestIsReportedAndDropped) {
    Select("IMSI");
    editor.form().function = kSimRead;
    editor.form().length = "9";
    editor.form().record = "0";
    ASSERT_TRUE(Send());
    // The timeout is called directly, without waiting for a real timer. It ends the request, so a
    // CNF that comes afterwards has nothing to match.
    editor.OnTimer();
    EXPECT_EQ(window.Last(), "Timeout: The CNF message has not been recevied!");
    EXPECT_FALSE(editor.Pending());
    // The late CNF.
    Cnf("MSG_ID_SIM_READ_CNF", {{"length", 9}, {"result", 0}}, {0x08, 0x49});
    EXPECT_EQ(window.Last(), "Error: Received an expected CNF message.");
    EXPECT_EQ(editor.form().grid.At(0), "");

    // Closing while a request waits: the next showing does not take the
    // first CNF as the old request's answer.
    ASSERT_TRUE(Send());
    EXPECT_TRUE(window.timer);
    editor.EndShowing();
    EXPECT_FALSE(window.timer);
    Show();
    SimFileItem* imsi = Select("IMSI");
    // The same error text was already reported above. Without clearing, the next check would pass
    // on the old message.
    window.messages.clear();
    Cnf("MSG_ID_SIM_READ_CNF", {{"length", 9}, {"result", 0}}, {0x08, 0x49});
    EXPECT_EQ(window.Last(), "Error: Received an expected CNF message.");
    EXPECT_TRUE(imsi->data.empty());
    EXPECT_EQ(editor.form().grid.At(0), "");
}

TEST_F(SimAdvanceEditorTest, SelectionShowsTheRecordAndFoldersShowNothing) {
    SimFileItem* imsi = Select("IMSI");
    editor.form().function = kSimRead;
    editor.form().length = "9";
    editor.form().record = "0";
    ASSERT_TRUE(Send());
    Cnf("MSG_ID_SIM_READ_CNF", {{"file_idx", 0xFFFF}, {"length", 9}, {"result", 0}},
        {0x08, 0x49, 0x06, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10});
    EXPECT_EQ(imsi->data, (std::vector<uint8_t>{0x08, 0x49, 0x06, 0x10, 0x32, 0x54, 0x76, 0x98, 0x10}));
    EXPECT_EQ(editor.form().grid.At(8), "10");

    // Selecting a folder must empty the whole form. If the IMSI values stayed visible, they would
    // seem to belong to the folder.
    editor.OnSelchangedTree(nullptr); // a folder
    EXPECT_EQ(editor.form().path, "");
    EXPECT_EQ(editor.form().length, "");
    EXPECT_EQ(editor.form().status, "");
    EXPECT_EQ(editor.form().grid.At(0), "");
    EXPECT_FALSE(editor.form().requestControls);
    EXPECT_FALSE(editor.form().pathEnabled);

    // Reopening: the same entry shows the same values.
    editor.EndShowing();
    Show();
    Select("IMSI");
    EXPECT_EQ(editor.form().path, "7F206F07");
    EXPECT_EQ(editor.form().length, "9");
    EXPECT_EQ(editor.form().record, "0");
    EXPECT_EQ(editor.form().status, "SIM_CMD_SUCCESS");
    EXPECT_EQ(editor.form().grid.At(0), "08");
    EXPECT_EQ(editor.form().grid.At(8), "10");
    // The record has 9 bytes in cells 0 to 8, so the cell behind them must be empty.
    EXPECT_EQ(editor.form().grid.At(9), "");
    EXPECT_TRUE(editor.form().requestControls);
}

// ------------------------------------------------------------ over the engine

// An engine over the SIM build whose loopback target holds the test card;
// the decoded SIM records are handed to the editor as the hub would.
class SimEngineRig {
public:
    // The declarations go into the engine's database before anything is sent, the decoder gets its
    // receivers, and then the card is attached to the target. From there a request makes a full
    // round trip: engine, target, card, decoder, decoded records.
    explicit SimEngineRig(const SimCardBuildOptions& options = {}) {
        TestTargetDb decl;
        DeclareSimCardBuild(decl, options);
        EXPECT_TRUE(decl.LoadInto(rig.engine.primaryDb));
        rig.engine.decoder.SetReceivers(decoded.Receivers());
        card.AnswerOn(*rig.target);
    }
    // Hands every new SIM record to handle (which may send the next request).
    template <class Handle> void Deliver(Handle handle) {
        // The size is read again on each pass because the handler may send a request whose answer
        // adds records meanwhile. One call can thus run a whole chain of requests. The record is
        // copied, since a growing vector could move the original while the handler still uses it.
        while (delivered < decoded.ps.records.size()) {
            const PS_Trc_Prim record = decoded.ps.records[delivered++];
            // Other records are passed over but still counted as delivered, so a later call does
            // not look at them again.
            if (record.kind == kPsSimData)
                handle(&record);
        }
    }
    std::vector<TstCommand> Sent() const { return rig.target->Received(); }

    // The requests object is built from the engine in rig, and members are initialised in the
    // order of declaration, so rig has to stay above it.
    BuilderEngine rig{BuilderEngine::Prepared{}};
    RecordingPsDecoderReceivers decoded;
    SimCard card;
    EngineSimRequests requests{rig.engine};
    SimEditorWindow window;
    // Index of the next record to look at. It is kept between calls, so a CNF is handed over once.
    size_t delivered = 0;
};

int64_t SimCommandField(const SimEngineRig& r, const TstCommand& c, const char* path) {
    // -1 remains if the field is not written. The tests expect values of 0 or more, so a wrong
    // field name fails instead of matching by chance.
    int64_t value = -1;
    r.rig.target->Field(c, path, value);
    return value;
}

class SimEditorEngineTest : public ::testing::Test {
protected:
    SimEditorEngineTest() {
        editor.SetRequests(&r.requests);
        editor.SetDatabase(&r.rig.engine.primaryDb);
        editor.SetHooks(r.window.Hooks());
        EXPECT_TRUE(editor.LoadCnfIds());
        std::vector<std::string> sims;
        EXPECT_TRUE(editor.BeginShowing(sims));
    }
    // Sending alone does not bring the CNF to the editor. Tests call this after a send, and can
    // check the waiting state before it.
    void Deliver() {
        r.Deliver([this](const PS_Trc_Prim* record) { editor.OnSimCnf(record); });
    }
    // Joins the cells of one specific file into a single hex string. A file that was not read
    // gives an empty string.
    std::string Row(int k) const {
        std::string text;
        for (const std::string& cell : editor.form().specific[static_cast<size_t>(k)].cells)
            text += cell;
        return text;
    }

    SimEngineRig r;
    SimEditor editor;
};

TEST_F(SimEditorEngineTest, ConnectReadsTheElevenFilesInOrder) {
    // Connecting starts with one read. The next is sent when the CNF of the one before matches, so
    // the sequence runs inside Deliver().
    editor.OnConnect();
    Deliver();
    EXPECT_TRUE(r.window.messages.empty()) << r.window.Last();
    const std::vector<TstCommand> sent = r.Sent();
    ASSERT_EQ(sent.size(), 11u);
    for (size_t k = 0; k < 11; ++k) {
        const SimSpecificFile& file = SimSpecificFileTable[k];
        EXPECT_EQ(sent[k].name, "TST_SIM_READ_REQ");
        EXPECT_EQ(SimCommandField(r, sent[k], "file_idx"), SimEditor::FileIdToIndex(file.fileId)) << file.name;
        EXPECT_EQ(SimCommandField(r, sent[k], "length"), file.length) << file.name;
    }
    EXPECT_EQ(Row(0), "084906103254769810");
    EXPECT_EQ(Row(5), "64f01064f020ffffffffffff");
    // Adjacent literals are joined by the compiler: this is one value of 14 bytes.
    EXPECT_EQ(Row(10), "aabbccdd01020364f0101234" "5600");
    EXPECT_EQ(editor.GetState(), SimEditor::kIdle);
    EXPECT_TRUE(editor.form().controlsEnabled);
}

TEST_F(SimEditorEngineTest, AShortFileStopsTheSequence) {
    // The card now holds 11 bytes for the file at position 5, where the editor expects 12. Reads 0
    // to 5 go out, which makes 6, and the length in the sixth CNF ends the sequence. Rows read
    // before it keep their values.
    r.card.SetFile(0x6F7B, {Bytes(11, 0x64), 0});
    editor.OnConnect();
    Deliver();
    EXPECT_EQ(r.window.messages, std::vector<std::string>{"Error: Received an unmatched CNF message (length = 11)."});
    EXPECT_EQ(r.Sent().size(), 6u) << "files 6 to 10 are not read";
    EXPECT_EQ(Row(6), "");
    EXPECT_EQ(Row(4), "0200");
    EXPECT_TRUE(editor.form().controlsEnabled);
}

TEST_F(SimEditorEngineTest, ResetWritesFfBytes) {
    editor.OnResetSpecific(1);
    // The command is checked before Deliver(), at which point the editor has sent the write but
    // not yet seen its CNF.
    ASSERT_EQ(r.Sent().size(), 1u);
    const TstCommand write = r.Sent()[0];
    EXPECT_EQ(write.name, "TST_SIM_WRITE_REQ");
    EXPECT_EQ(SimCommandField(r, write, "file_idx"), 23);
    EXPECT_EQ(SimCommandField(r, write, "para"), 0);
    EXPECT_EQ(SimCommandField(r, write, "length"), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(SimCommandField(r, write, ("data[" + std::to_string(i) + "]").c_str()), 0xFF);
    // Nine bytes are written, so data[9] is the first one behind them and must stay 0.
    EXPECT_EQ(SimCommandField(r, write, "data[9]"), 0);
    Deliver();
    EXPECT_TRUE(r.window.messages.empty()) << r.window.Last();
    EXPECT_EQ(r.card.GetFile(0x6F20).bytes, Bytes(9, 0xFF));
    EXPECT_EQ(Row(1), "ffffffffffffffffff");
}

TEST_F(SimEditorEngineTest, IdsOutsideTheListGoAsIndex255) {
    EXPECT_EQ(SimEditor::FileIdToIndex(0x6F99), 255);
    EXPECT_EQ(SimEditor::FileIdToIndex(0x6F07), 22);
    // The way back is not symmetrical: an index without a list entry gives 0xFFFF, so an unlisted
    // id can't be recovered from index 255.
    EXPECT_EQ(SimEditor::IndexToFileId(255), 0xFFFFu);
    EXPECT_EQ(SimEditor::IndexToFileId(86), 0xFFFFu);
    EXPECT_EQ(SimEditor::IndexToFileId(22), 0x6F07u);
    editor.form().function = kSimRead;
    editor.form().fileId = "6F99";
    editor.form().length = "0";
    editor.form().record = "0";
    editor.OnSend();
    ASSERT_EQ(r.Sent().size(), 1u);
    EXPECT_EQ(SimCommandField(r, r.Sent()[0], "file_idx"), 255);
    EXPECT_EQ(SimCommandField(r, r.Sent()[0], "length"), 0) << "a read of length 0 goes out";
    // The hint about the index stands only until the CNF comes, whose result then replaces it. It
    // has to be checked before Deliver().
    EXPECT_EQ(editor.form().status, "File id 6F99 is not in the SIM file list (sent as index 255).");
    Deliver();
    EXPECT_EQ(editor.form().status, "SIM_CMD_FILE_NOT_FOUND");

    // A CNF of file index 255 names file id 65535.
    editor.form().fileId = "6F07";
    // Keeps the card from answering, so the request for 6F07 is still waiting when the hand-made
    // CNF arrives. Its record id matches, which leaves the file id as the difference.
    r.rig.target->SetDelivery("TST_SIM_READ_REQ", LoopbackTarget::Delivery::Never);
    editor.OnSend();
    const PS_Trc_Prim cnf =
        MakeSimCnfRecord(r.rig.engine.primaryDb, "MSG_ID_SIM_READ_CNF", {{"file_idx", 255}, {"para", 0}});
    editor.OnSimCnf(&cnf);
    EXPECT_EQ(r.window.Last(), "Error: Received an unmatched CNF message (file id = 65535, record id = 0).");
}

TEST_F(SimEditorEngineTest, TimeOutNamesTheFileIdInDecimal) {
    r.rig.target->SetDelivery("TST_SIM_READ_REQ", LoopbackTarget::Delivery::Never);
    editor.OnConnect();
    EXPECT_TRUE(r.window.timer);
    EXPECT_FALSE(editor.form().controlsEnabled);
    editor.OnTimer();
    // The first file of the sequence is 0x6F07, which is 28423 in decimal.
    EXPECT_EQ(r.window.Last(), "Timeout: The CNF message has not been recevied (file id = 28423, record id = 0).");
    EXPECT_TRUE(editor.form().controlsEnabled);
    // Index 22 is 0x6F07, the very file that was asked for. The CNF is still refused, because the
    // timeout has ended the request.
    const PS_Trc_Prim late = MakeSimCnfRecord(r.rig.engine.primaryDb, "MSG_ID_SIM_READ_CNF", {{"file_idx", 22}});
    editor.OnSimCnf(&late);
    EXPECT_EQ(r.window.Last(), "Error: Received an expected CNF message.");
}

// The sim argument counts from 0. Where the build has separate commands for the second SIM, 1
// selects another command name; where commands carry a sim_num field, the name stays and the index
// goes into that field unchanged.
TEST(SimRequestsEngineTest, TheSimIndexChoosesTheCommandOrItsSimNumber) {
    {
        SimEngineRig second({true, 0});
        int error = 0;
        const std::string path = "7F206F07";
        EXPECT_TRUE(second.requests.FileInfo(&path, 0xFFFF, 1, &error));
        ASSERT_EQ(second.Sent().size(), 1u);
        EXPECT_EQ(second.Sent()[0].name, "TST_SIM_2_FILE_INFO_REQ");
        // The path text is turned into bytes, two digits each: 7F206F07 fills file_path[0] to
        // file_path[3], and the last is 0x07.
        EXPECT_EQ(SimCommandField(second, second.Sent()[0], "file_path[3]"), 0x07);
    }
    SimEngineRig four({false, 4});
    for (int sim = 0; sim < 4; ++sim) {
        int error = 0;
        // A null path asks for the file by its index, here 22.
        EXPECT_TRUE(four.requests.Read(nullptr, 22, 0, 9, sim, &error));
        const TstCommand sent = four.Sent().back();
        EXPECT_EQ(sent.name, "TST_SIM_READ_REQ");
        EXPECT_EQ(SimCommandField(four, sent, "sim_num"), sim);
    }
}

TEST(SimAdvanceEngineTest, ReadingImsiByPathFillsTheGrid) {
    SimEngineRig r;
    SimAdvanceEditor editor;
    editor.SetRequests(&r.requests);
    editor.SetDatabase(&r.rig.engine.primaryDb);
    editor.SetHooks(r.window.Hooks());
    ASSERT_TRUE(editor.LoadCnfIds());
    FlatTreeSink sink;
    std::vector<std::string> sims;
    ASSERT_TRUE(editor.BeginShowing(sink, sims));
    editor.OnSelchangedTree(sink.Item("IMSI"));
    // Selecting the entry leaves the form on file information, so no function is set here. Its CNF
    // fills in the length that the read below uses.
    editor.OnSend(); // file information first
    r.Deliver([&](const PS_Trc_Prim* record) { editor.OnSimCnf(record); });
    EXPECT_EQ(editor.form().length, "9");
    // Only the function changes. Path, length and record come from the selection and the first
    // CNF, so this also checks that the proposed values make a valid read.
    editor.form().function = kSimRead;
    editor.OnSend();
    r.Deliver([&](const PS_Trc_Prim* record) { editor.OnSimCnf(record); });
    EXPECT_TRUE(r.window.messages.empty()) << r.window.Last();
    const std::vector<TstCommand> sent = r.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].name, "TST_SIM_READ_REQ");
    EXPECT_EQ(SimCommandField(r, sent[1], "file_path[0]"), 0x7F);
    EXPECT_EQ(SimCommandField(r, sent[1], "file_path[3]"), 0x07);
    // With a path the index carries FILE_NONE, 0xFFFF here, so the file is named by the path
    // alone.
    EXPECT_EQ(SimCommandField(r, sent[1], "file_idx"), 0xFFFF);
    std::string row;
    for (int i = 0; i < 9; ++i)
        row += editor.form().grid.At(i);
    EXPECT_EQ(row, "084906103254769810");
    EXPECT_EQ(editor.form().status, "SIM_CMD_SUCCESS");
}

} // namespace
