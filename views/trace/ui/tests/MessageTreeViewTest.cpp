// The decoded-message tree window on the offscreen platform.
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>

#include "CTreeEdit.h"
#include "CTreeListCtrl.h"
#include "FieldFormat.h"
#include "LumbrixTran.h"
#include "MessageTreeModel.h"
#include "QtTestEnvironment.h"
#include "TestTargetDb.h"
#include "WidgetPixels.h"

namespace {

// Each test gets its own type database, engine and shown control. A test fills the tree with
// ShowStruct, looks nodes up by their text with Child, and drives the control by real mouse clicks
// or by signals of its choice list.
class MessageTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestTypeDb db;
        db.Union("choice_union", "unsigned short first; unsigned int second; unsigned char third")
            .Struct("sel_struct", "unsigned char sel; choice_union u; unsigned char after")
            .Struct("wide_struct", "unsigned short w[2]")
            .Enum("colour", "RED = 1, GREEN = 2")
            .Struct("colour_struct", "enum colour c");
        engine_.primaryDb = db.Db();
        ctrl_.SetEngine(&engine_);
        // The default columns are together far wider than 400 pixels, so the horizontal scroll bar
        // has a range to scroll in.
        ctrl_.resize(400, 300);
        ctrl_.show();
    }

    // One name serves as both the type and the field name, so the tree's top node carries the name
    // of the type it shows.
    FieldFormat Root(const char* name) {
        FieldFormat f;
        f.flags = FieldFormat::kStruct;
        f.typeName = f.fieldName = name;
        return f;
    }

    // Looks at direct children alone and takes the first whose text matches exactly. Without a
    // match it returns kNoNode, so a test that goes on to use the node should check it first.
    TreeNode Child(TreeNode node, const std::string& text) {
        for (TreeNode c : ctrl_.Tree().Children(node))
            if (ctrl_.Tree().Text(c) == text)
                return c;
        return kNoNode;
    }

    // The height comes from the node's row and x is in viewport coordinates, so the caller picks
    // the column through x, scrolled or not. The node's ancestors must be expanded: a row that is
    // not laid out has no rectangle to click in.
    void Click(TreeNode node, int x) {
        QTreeView* view = ctrl_.View();
        const QRect row = view->visualRect(ctrl_.Model()->IndexOf(node, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, row.center().y()));
    }

    // Declared before ctrl_, which holds a pointer to it, so that the control is destroyed first.
    LumbrixTran engine_;
    CTreeListCtrl ctrl_;
    FieldFormat root_ = Root("sel_struct");
    // With natural alignment sel_struct takes 12 bytes: sel at 0, the four-byte union at 4, after
    // at 8, then three bytes of padding.
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(12, 0);
};

TEST_F(MessageTreeViewTest, UnionClickInAValueCellOpensTheMemberListAndChoosingReplacesTheSubtree) {
    ctrl_.ShowStruct(root_, bytes_.data(), static_cast<int>(bytes_.size()));
    const TreeNode s = ctrl_.Tree().FirstChild(kNoNode);
    // Without this the row of "u" would not be laid out and Click would have no place to aim at.
    ctrl_.View()->expand(ctrl_.Model()->IndexOf(s));
    const TreeNode u = Child(s, "u");
    ASSERT_NE(u, kNoNode);
    QTreeView* view = ctrl_.View();

    Click(u, 20); // column 0
    EXPECT_FALSE(ctrl_.ChoiceListVisible());
    Click(u, view->columnViewportPosition(1) + 10);
    ASSERT_TRUE(ctrl_.ChoiceListVisible());
    QComboBox* list = ctrl_.ChoiceList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), "third");

    // Scrolled 100 pixels: a click 20 pixels right of column 0's visible edge.
    ctrl_.HideChoiceList();
    // A scroll bar clamps the value to its range, so the next check makes sure that the view did
    // scroll the full 100 pixels.
    view->horizontalScrollBar()->setValue(100);
    ASSERT_EQ(view->horizontalScrollBar()->value(), 100);
    Click(u, view->columnViewportPosition(1) + 20);
    ASSERT_TRUE(ctrl_.ChoiceListVisible());
    // The signal stands for the user's pick. Setting the current index from code would not emit
    // it. Index 1 is the union's second member.
    emit ctrl_.ChoiceList()->activated(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ctrl_.ChoiceListVisible());
    std::vector<std::string> children;
    for (TreeNode c : ctrl_.Tree().Children(u))
        children.push_back(ctrl_.Tree().Text(c));
    // Just the chosen member is left below the union node, and the node's own label names it.
    EXPECT_EQ(children, std::vector<std::string>{"second"});
    EXPECT_EQ(ctrl_.Tree().Data(u)->columns[0], "second (union)");
    // The union's siblings stay.
    EXPECT_NE(Child(s, "after"), kNoNode);
    // The Qt model must report the same single child as the tree behind it, or the view would show
    // stale rows.
    EXPECT_EQ(ctrl_.Model()->rowCount(ctrl_.Model()->IndexOf(u)), 1);
}

TEST_F(MessageTreeViewTest, ChoosingAnEnumeratorWritesTheRecord) {
    FieldFormat root = Root("colour_struct");
    std::vector<uint8_t> bytes = {1, 0, 0, 0};
    // The control works on the caller's buffer: the choice below changes these very bytes.
    ctrl_.ShowStruct(root, bytes.data(), 4, false);
    const TreeNode c = Child(ctrl_.Tree().FirstChild(kNoNode), "c");
    ctrl_.ShowChoiceList(c);
    ASSERT_TRUE(ctrl_.ChoiceListVisible());
    EXPECT_EQ(ctrl_.ChoiceList()->itemText(1), "GREEN");
    // The list position is not the enumerator's value: GREEN sits at position 1 but has the value
    // 2, and 2 is what must reach the record.
    emit ctrl_.ChoiceList()->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(ctrl_.Tree().Data(c)->columns[0], "GREEN (enum 2)");
}

TEST_F(MessageTreeViewTest, UnicodeBytesOfSixteenBitElements) {
    FieldFormat wide = Root("wide_struct");
    // Two little-endian 16-bit elements, 0x0041 and 0x0042, which are "AB" in UTF-16. They must
    // come back in the same byte order.
    std::vector<uint8_t> bytes = {0x41, 0x00, 0x42, 0x00};
    ctrl_.ShowStruct(wide, bytes.data(), 4);
    const TreeNode w = Child(ctrl_.Tree().FirstChild(kNoNode), "w");
    // GetUnicodeBytes takes no node; it works on the selected one.
    ctrl_.SelectNode(w);
    EXPECT_TRUE(ctrl_.CanGetUnicodeBytes());
    std::vector<uint8_t> out;
    ASSERT_TRUE(ctrl_.GetUnicodeBytes(out));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x41, 0x00, 0x42, 0x00}));
}

TEST_F(MessageTreeViewTest, ZeroWidthHidesAColumn) {
    std::vector<int> widths = CTreeListCtrl::DefaultColumnWidths();
    widths[3] = 0;
    ctrl_.ApplyColumnWidths(widths);
    EXPECT_EQ(ctrl_.GetColumnWidth(3), 0);
    EXPECT_TRUE(ctrl_.View()->isColumnHidden(3));
    // The hidden column adds nothing to the total: 250 + 270 + 300 = 820.
    EXPECT_EQ(ctrl_.GetTotalColumnWidth(), 250 + 90 * 3 + 150 * 2);
    ctrl_.SetHeaderItemWidth(3, 60);
    EXPECT_EQ(ctrl_.GetColumnWidth(3), 60);
}

// The tree's cells look as the styled delegate paints them, whatever is
// selected, though most are painted from their laid-out texts.
TEST_F(MessageTreeViewTest, CellsLookAsTheStyledDelegatePaintsThem) {
    ctrl_.ShowStruct(root_, bytes_.data(), static_cast<int>(bytes_.size()));
    QTreeView* view = ctrl_.View();
    view->expandAll();
    QCoreApplication::processEvents();
    // A view does not own its delegate, so replacing it leaves this one alive and it can be put
    // back later.
    QAbstractItemDelegate* own = view->itemDelegate();
    QStyledItemDelegate styled;
    // -1 stands for no selection; 1 is the second row below the top node.
    for (const int selected : {-1, 1}) {
        SCOPED_TRACE(selected);
        view->clearSelection();
        if (selected >= 0)
            view->setCurrentIndex(view->model()->index(selected, 0, view->model()->index(0, 0)));
        view->setItemDelegate(own);
        // The counter runs on over all paints, so the test compares it with its value before this
        // one.
        const int64_t plain = ctrl_.PlainCellsPainted();
        const QImage shown = PaintedPixels(*view);
        EXPECT_GT(ctrl_.PlainCellsPainted(), plain); // painted from laid-out texts
        view->setItemDelegate(&styled);
        // The same view is painted twice with nothing but the delegate changed, so any difference
        // in pixels comes from the cell painting.
        EXPECT_EQ(shown, PaintedPixels(*view));
    }
    // The local delegate dies with this test body, before the fixture's view does.
    view->setItemDelegate(own);
}

// Counts the Return keys that reach the parent of an edit box. The keypad's Enter has a different
// key code and is not counted.
class EnterCounter : public QWidget {
public:
    int enters = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return)
            ++enters;
    }
};

TEST(CTreeEditTest, EnterEndsTheEditOnceAndFocusLossAgain) {
    EnterCounter parent;
    // The parent deletes the edit box.
    auto* edit = new CTreeEdit(&parent);
    parent.show();
    edit->show();
    edit->setFocus();
    // The key goes to the edit box, yet the count is read from the parent: the box has to pass it
    // on.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(parent.enters, 1);
    // The parent hides the box; the focus loss sends a second Enter.
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers at once, so the count can be checked right after it and the event may
    // live on the stack.
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(parent.enters, 2);
}

} // namespace
