// The PS frame's detail pane and the PS view's text copies, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CDetailView.h"
#include "CPSChildFrame.h"
#include "CSummaryView.h"
#include "CTreeListCtrl.h"
#include "LumbrixTran.h"
#include "PsRecordText.h"
#include "PsTestSource.h"
#include "PsViewContext.h"
#include "PsViewRules.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TraceListFakes.h"

namespace {

constexpr FileTime kT0 = 133000000000000000ull;

// The rows the tests select by number: 0 to 3 are alike and carry a local parameter and a peer
// message, 4 is of kind 8, 5 belongs to the hidden module, 6 is a trace. A new record belongs at
// the end, or these numbers shift.
struct DetailDoc {
    DetailDoc() : context(source, settings) {
        TestTypeDb db;
        db.Struct("foo_struct", "unsigned short id; unsigned char flag; unsigned char pad");
        db.Message(77, "foo_struct");
        engine.primaryDb = db.Db();
        // Hands out a pointer to the member engine through the captured this, so a DetailDoc must
        // stay where it was built for as long as the context is used.
        context.Hooks().engine = [this]() -> const LumbrixTran* { return &engine; };
        source.modules = {{5, "MOD_A"}, {6, "MOD_B"}, {9, "MOD_HIDDEN"}};
        source.messages = {{77, "MSG_ID_FOO_IND"}};
        source.saps = {{3, "SAP_X"}};
        // Laid out as foo_struct: the low byte of id comes first, so 0x34, 0x12 reads as 0x1234,
        // then flag 1 and pad 0. The structure copy is checked for this value.
        const uint8_t local[] = {0x34, 0x12, 1, 0};
        // Nine bytes, one more than the eight after which the raw copy puts a dash, so the
        // separator is covered too.
        const uint8_t peer[] = {0xca, 0xfe, 0xba, 0xbe, 1, 2, 3, 4, 5};
        for (int i = 0; i < 4; ++i) {
            PS_Trc_Prim r = PsStamped(kPsPrimitive, static_cast<uint32_t>(100 + i), kT0 + static_cast<FileTime>(i));
            r.srcModId = 5;
            r.destModId = 6;
            r.sapId = 3;
            r.msgId = 77;
            r.SetLocalParam(local, sizeof local);
            r.SetPeerMsg(peer, sizeof peer);
            source.Add(r);
        }
        PS_Trc_Prim empty = PsStamped(kPsEmpty, 200, kT0 + 10);
        source.Add(empty); // row 4: kind 8 keeps the tree
        PS_Trc_Prim hidden = PsStamped(kPsPrimitive, 201, kT0 + 11);
        hidden.srcModId = 9;
        source.Add(hidden); // row 5
        PS_Trc_Prim trace = PsStamped(kPsTrace, 202, kT0 + 12);
        trace.text = "a trace";
        source.Add(trace); // row 6
        source.hidden = 9;
    }
    LumbrixTran engine;
    PsTestSource source;
    RegData settings;
    PsViewContext context;
    FakeHost host;
};

// A file that can't be opened gives an empty string and no error; the checks on the text then fail
// and show it.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// doc_ is declared before frame_, so the frame is destroyed first, while the context and host it
// was given still exist.
class DetailPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = std::make_unique<CPSChildFrame>(doc_.context, -1, &doc_.host);
        frame_->resize(1000, 600);
        frame_->show();
        // A failed ASSERT in SetUp keeps the test body from running, so the tests need not check
        // the frame again.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        QCoreApplication::processEvents();
    }
    CSummaryView& List() { return *frame_->ListView(); }
    CDetailView& Detail() { return *frame_->Detail(); }
    MessageTree& Tree() { return Detail().Tree()->Tree(); }
    // Reads the texts of the top level only, from the tree as it is now, so each call shows what
    // the last selection left.
    std::vector<std::string> Roots() {
        std::vector<std::string> texts;
        for (TreeNode n : Tree().Children(kNoNode))
            texts.push_back(Tree().Text(n));
        return texts;
    }
    DetailDoc doc_;
    std::unique_ptr<CPSChildFrame> frame_;
};

TEST_F(DetailPaneTest, SelectingARowFillsThePane) {
    List().SelectRow(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Roots(), (std::vector<std::string>{"Local Parameter", "Peer Message"}));
    const TreeNode local = Tree().Children(kNoNode)[0];
    ASSERT_FALSE(Tree().Children(local).empty());
    // A kind 8 record keeps what is shown, a hidden module's empties the tree.
    List().SelectRow(4);
    QCoreApplication::processEvents();
    // The two roots are those of row 1, still shown. The order of the selections matters: after a
    // row that empties the tree, this would not tell keeping from clearing.
    EXPECT_EQ(Roots().size(), 2u);
    List().SelectRow(5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Roots().empty());
    List().SelectRow(6);
    QCoreApplication::processEvents();
    EXPECT_EQ(Roots(), std::vector<std::string>{"a trace"});
    List().SelectRow(2);
    QCoreApplication::processEvents();
    // Opens the first root so that the screenshot shows some decoded content. The picture goes to
    // the working directory.
    Detail().Tree()->ExpandToDepth(Tree().FirstChild(kNoNode), 0);
    const QPixmap shot = frame_->grab();
    EXPECT_TRUE(shot.save("ps_detail_pane.png"));
}

// The tree's node cap is the program's setting: a lower one cuts earlier.
TEST_F(DetailPaneTest, TheNodeCapComesFromTheSettings) {
    // Walks the whole tree with a list of pending nodes instead of recursion. The order of the
    // visit differs from the display, which does not matter for a count.
    const auto countNodes = [&] {
        int count = 0;
        std::vector<TreeNode> pending = Tree().Children(kNoNode);
        while (!pending.empty()) {
            const TreeNode n = pending.back();
            pending.pop_back();
            ++count;
            for (TreeNode c : Tree().Children(n))
                pending.push_back(c);
        }
        return count;
    };
    List().SelectRow(1);
    QCoreApplication::processEvents();
    const int full = countNodes();
    // The cap is set to 3 below, so the full tree must be clearly larger, or the comparison at the
    // end would prove nothing.
    ASSERT_GT(full, 4);
    // Changed while the frame is open: the limits must be taken from the settings when the next
    // record is shown, not once when the pane is built. Row 2 holds the same data as row 1, so a
    // smaller count can only come from the limits.
    doc_.settings.messageTreeMaxNodes = 3;
    doc_.settings.messageTreeMaxArrayElements = 7;
    List().SelectRow(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(Detail().Tree()->Walk().Limits().maxNodes, 3);
    EXPECT_EQ(Detail().Tree()->Walk().Limits().maxArrayElements, 7);
    EXPECT_LT(countNodes(), full);
}

TEST_F(DetailPaneTest, MenuRulesAndModes) {
    List().SelectRow(0);
    QCoreApplication::processEvents();
    // Asks for the menu items afresh on every call, so it sees the state after the last command.
    // An unknown id gives an item with id 0.
    auto item = [&](int id) {
        for (const DetailMenuItem& i : Detail().MenuItems())
            if (i.id == id)
                return i;
        return DetailMenuItem{0, nullptr};
    };
    EXPECT_EQ(Detail().MenuItems().size(), 17u);
    EXPECT_FALSE(item(kDetailCmdDecodeXml).enabled); // no codec library
    EXPECT_FALSE(item(kDetailCmdDecodeAlways).checked);
    Detail().OnCommand(kDetailCmdAsciiAlways);
    EXPECT_TRUE(item(kDetailCmdAsciiAlways).checked);
    Detail().OnCommand(kDetailCmdAsciiAlways); // twice: raw again
    EXPECT_EQ(Detail().Mode(), 0);
    EXPECT_FALSE(item(kDetailCmdSaveDecimal).checked);
    Detail().OnCommand(kDetailCmdSaveDecimal);
    EXPECT_TRUE(item(kDetailCmdSaveDecimal).checked);
    // "Current" lasts until the next record.
    Detail().OnCommand(kDetailCmdAsciiCurrent);
    // The one-record mode is in force until another row is selected, which sets it back to 0, as
    // the on/off modes are off here.
    EXPECT_EQ(Detail().Tree()->peerDecodeMode, 2);
    List().SelectRow(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Detail().Tree()->peerDecodeMode, 0);
}

// Without a record nothing acts on the tree; the on/off items show their
// state either way; the one-record decodings are offered for a peer message
// not already shown so; Clear Scrollbar Anchor once one is set.
TEST_F(DetailPaneTest, RecordCommandsWaitForARecord) {
    // Unlike a plain lookup, this one reports a missing id as a failure, so a disabled item can't
    // be confused with an absent one.
    const auto item = [&](int id) {
        for (const DetailMenuItem& i : Detail().MenuItems())
            if (i.id == id)
                return i;
        ADD_FAILURE() << id;
        return DetailMenuItem{0, nullptr};
    };
    const int recordCommands[] = {kDetailCmdSaveText, kDetailCmdDecodeCurrent, kDetailCmdAsciiCurrent,
                                  kDetailCmdSetAnchor, kDetailCmdClearAnchor};
    // Runs before any row is selected; SetUp only shows the frame.
    for (int id : recordCommands)
        EXPECT_FALSE(item(id).enabled) << id;
    for (int id : {kDetailCmdExpand, kDetailCmdDecodeAlways, kDetailCmdAsciiAlways, kDetailCmdSaveDecimal}) {
        EXPECT_TRUE(item(id).checkable) << id;
        EXPECT_TRUE(item(id).enabled) << id;
    }
    List().SelectRow(0);
    QCoreApplication::processEvents();
    for (int id : {kDetailCmdSaveText, kDetailCmdDecodeCurrent, kDetailCmdAsciiCurrent, kDetailCmdSetAnchor})
        EXPECT_TRUE(item(id).enabled) << id;
    EXPECT_FALSE(item(kDetailCmdClearAnchor).enabled);
    Detail().OnCommand(kDetailCmdDecodeCurrent);
    // The command switches itself off for this record, while the ASCII form stays on offer, since
    // the message is not shown that way yet.
    EXPECT_FALSE(item(kDetailCmdDecodeCurrent).enabled) << "already decoded";
    EXPECT_TRUE(item(kDetailCmdAsciiCurrent).enabled);
    Detail().OnCommand(kDetailCmdSetAnchor);
    EXPECT_TRUE(item(kDetailCmdClearAnchor).enabled);
    Detail().OnCommand(kDetailCmdClearAnchor);
    EXPECT_FALSE(item(kDetailCmdClearAnchor).enabled);
    // A trace has no peer message.
    List().SelectRow(6);
    QCoreApplication::processEvents();
    EXPECT_TRUE(item(kDetailCmdSaveText).enabled);
    EXPECT_FALSE(item(kDetailCmdDecodeCurrent).enabled);
    EXPECT_FALSE(item(kDetailCmdAsciiCurrent).enabled);
    // A checkable item's action shows its mark unchecked.
    std::unique_ptr<QMenu> menu(Detail().BuildContextMenu());
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == kDetailCmdExpand)
            EXPECT_TRUE(a->isCheckable());
    }
}

TEST_F(DetailPaneTest, SaveToTextWritesTheTreeExport) {
    TempDir dir;
    std::vector<std::string> messages;
    // Takes the place of the message box, so a failed save can be checked and does not wait for a
    // user.
    Detail().showMessage = [&](const std::string& m) { messages.push_back(m); };
    List().SelectRow(0);
    QCoreApplication::processEvents();
    Detail().askSavePath = [&] { return dir.File("tree.txt"); };
    Detail().OnCommand(kDetailCmdSaveText);
    const std::string text = ReadAll(dir.File("tree.txt"));
    EXPECT_EQ(text.rfind("Local Parameter", 0), 0u) << text;
    EXPECT_NE(text.find("Peer Message"), std::string::npos);
    // The folder "missing" does not exist and is not created, so opening the file fails with error
    // 2, no such file or directory.
    Detail().askSavePath = [&] { return dir.File("missing/tree.txt"); };
    Detail().OnCommand(kDetailCmdSaveText);
    // One message in all: the successful save before it must have reported nothing.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't create file : " + dir.File("missing/tree.txt") + ". Error code: 2");
}

TEST_F(DetailPaneTest, ClipboardCopiesLeaveNoTemporaryFile) {
    TempDir tmp;
    // Points temporary files at an empty folder of the test's own, so that anything a copy leaves
    // behind can be found there. Only EXPECTs follow, which do not end the test early, so the
    // unsetenv at the end is reached.
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    List().SelectRow(6);
    QCoreApplication::processEvents();
    List().OnCommand(kPsCmdCopyContent);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a trace\r\n");
    List().SelectRow(0);
    QCoreApplication::processEvents();
    List().OnCommand(kPsCmdCopyRawData);
    // All nine bytes of the peer message in hex, with the dash after the eighth.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ca fe ba be 01 02 03 04 - 05 \r\n");
    List().OnCommand(kPsCmdCopyStructure);
    const std::string structure = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_NE(structure.find("[Primitive]"), std::string::npos) << structure;
    EXPECT_NE(structure.find("\t\t\tid = 0x1234\r\n"), std::string::npos) << structure;
    EXPECT_NE(structure.find("\tPeer_Message --> Len = 9, Addr = 0x00000000\r\n"), std::string::npos);
    // Checked after the three text copies and before the MSC copy, which does need a file for as
    // long as the frame is there.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
    // The MSC composer copy: the marker and a log in a private folder.
    std::vector<int32_t> saved;
    std::string savedPath;
    // Writes a real file where the log would go. Without it there would be nothing in the folder
    // for the frame to clean up, and the last check would pass too easily.
    doc_.context.Hooks().saveRecordsAsLmgTo = [&](const std::vector<int32_t>& records, const std::string& path) {
        saved = records;
        savedPath = path;
        std::ofstream(path) << "log";
        return true;
    };
    List().OnCommand(kPsCmdMscNoHeader);
    EXPECT_EQ(saved, std::vector<int32_t>{0});
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kMscComposerNoHeaderMarker + savedPath);
    EXPECT_EQ(savedPath.rfind(tmp.Path(), 0), 0u);
    // The log must outlast the copy, since the clipboard holds only its path; it goes when the
    // frame does. So the frame is destroyed here, ahead of the fixture, and the folder is checked
    // after that.
    frame_.reset();
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
    unsetenv("TMPDIR");
}

} // namespace
