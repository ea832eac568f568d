/*
 * Shows a tree of SIM files beside a request form and passes the user's actions to a
 * SimAdvanceEditor, which holds the form data and file records. Pull copies the input widgets into
 * the editor's form, and Push writes the form, its results and its enabled flags back. Tree
 * entries carry plain pointers to the editor's records, so a selection leads straight to the
 * record. The constructor fills everything before it connects signals, so the handlers see only
 * later changes.
 */
#include "CSIMAdvanceDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "TargetToolWidgets.h"

namespace {

// The data role under which a tree entry keeps the pointer to its file record.
constexpr int kSimItemRole = Qt::UserRole + 1;

// The tree control as the build's sink: entries appended at the end of their
// parent, a folder or file picture, the record as item data.
class SimQtTreeSink : public SimTreeSink {
public:
    // Lives only while the constructor builds the tree; the entries it makes belong to the tree
    // widget and stay.
    explicit SimQtTreeSink(QTreeWidget* tree) : tree_(tree) {
        QStyle* style = tree->style();
        folder_ = style->standardIcon(QStyle::SP_DirIcon);
        file_ = style->standardIcon(QStyle::SP_FileIcon);
    }
    // A null parent makes a top level entry. The record is stored as a bare pointer and not owned,
    // so it must outlive the tree. Without a record no data is set, and SimItemOf later returns
    // null.
    Node Append(Node parent, const std::string& text, bool isFolder, SimFileItem* item) override {
        auto* entry = parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent))
                             : new QTreeWidgetItem(tree_);
        entry->setText(0, QString::fromStdString(text));
        entry->setIcon(0, isFolder ? folder_ : file_);
        if (item)
            entry->setData(0, kSimItemRole, QVariant::fromValue(static_cast<void*>(item)));
        return entry;
    }
    void Select(Node node) override { tree_->setCurrentItem(static_cast<QTreeWidgetItem*>(node)); }

private:
    QTreeWidget* tree_;
    QIcon folder_;
    QIcon file_;
};

// Null for a missing entry and also for one without a record, since an empty QVariant yields a
// null pointer.
SimFileItem* SimItemOf(const QTreeWidgetItem* entry) {
    return entry ? static_cast<SimFileItem*>(entry->data(0, kSimItemRole).value<void*>()) : nullptr;
}

} // namespace

CSIMAdvanceDlg::CSIMAdvanceDlg(SimAdvanceEditor& editor, SimWindowRegistration registerWindow, QWidget* parent)
    : SimEditorDialog(editor, [&editor] { editor.EndShowing(); }, std::move(registerWindow), parent, kTitle),
      editor_(editor) {
    auto* layout = new QHBoxLayout(this);
    tree_ = NamedControl<QTreeWidget>(this, IDC_TREE);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setMinimumWidth(220);
    layout->addWidget(tree_, 1);

    auto* group = new QGroupBox("SIM / USIM access interface", this);
    c_ = MakeSimAccessGroup(group, {IDC_SIM, true, "File path", static_cast<int>(SimAdvanceEditor::kMaxPathDigits),
                                    "Record / Offset", IDC_FILE_INDEX, SimAdvanceEditor::kRows,
                                    SimAdvanceEditor::kColumns});
    // nextRow is the first free row of the shared form; the note takes it across four columns and
    // moves the count on.
    c_.form->addWidget(new QLabel("Note: If Pairon 3G switchable feature is enabled,\nplease check the latest [SIM "
                                  "Switch Info] in System Trace View.",
                                  group),
                       c_.nextRow++, 0, 1, 4);
    auto* right = new QVBoxLayout;
    right->addWidget(group);
    auto* close = NamedControl<QPushButton>(this, 2, "Close");
    right->addWidget(close, 0, Qt::AlignRight);
    layout->addLayout(right, 2);

    // OnInitDialog: the hub's SIM window, the SIM list, the tree.
    Begin();
    // The editor builds the tree through this sink, which keeps Qt types out of its interface.
    SimQtTreeSink sink(tree_);
    std::vector<std::string> sims;
    const bool ready = editor_.BeginShowing(sink, sims);
    for (const std::string& entry : sims)
        c_.sim->addItem(QString::fromStdString(entry));
    // The selection made during the build raised no handler, as the signals are connected further
    // down, so the editor is told of it here.
    if (ready)
        editor_.OnSelchangedTree(SimItemOf(tree_->currentItem()));
    Push();

    // Connected after the first Push, so that filling the widgets does not run the editor's
    // handlers.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelectionChanged(current); });
    connect(c_.function, &QComboBox::currentIndexChanged, this,
            [this](int index) { Run([&] { editor_.OnSelchangeFunction(index); }); });
    connect(c_.send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
}

// Takes over only what the user can enter; file index, sizes and status go the other way alone. An
// empty SIM list has index -1, which becomes 0, while the function index is passed as it is.
void CSIMAdvanceDlg::Pull() {
    SimAdvanceEditor::Form& f = editor_.form();
    f.path = SimText(c_.file);
    f.length = SimText(c_.length);
    f.record = SimText(c_.record);
    f.function = c_.function->currentIndex();
    f.simIndex = std::max(c_.sim->currentIndex(), 0);
    PullSimGrid(c_.grid, f.grid);
}

void CSIMAdvanceDlg::Push() {
    const SimAdvanceEditor::Form& f = editor_.form();
    SetSimText(c_.file, f.path);
    PushSimAccessTexts(c_, f.length, f.record, f.fileSize, f.recordCount, f.status);
    SetSimText(c_.fileIndex, f.fileIndex);
    if (c_.function->currentIndex() != f.function) {
        // Without the blocker, setting the index would emit currentIndexChanged and call
        // OnSelchangeFunction from inside Push.
        const QSignalBlocker block(c_.function);
        c_.function->setCurrentIndex(f.function);
    }
    c_.function->setEnabled(f.requestControls);
    c_.length->setEnabled(f.requestControls);
    c_.record->setEnabled(f.requestControls);
    // One flag governs both fields: the record field becomes read-only together with the length.
    c_.length->setReadOnly(f.LengthReadOnly());
    c_.record->setReadOnly(f.LengthReadOnly());
    c_.send->setEnabled(f.requestControls);
    c_.file->setEnabled(f.pathEnabled);
    tree_->setEnabled(f.treeEnabled);
    PushSimGrid(c_.grid, f.grid, f.requestControls);
}

// Qt reports a null item when nothing is current any more, and this is ignored. An entry without a
// record does go to the editor, as a null record.
void CSIMAdvanceDlg::OnSelectionChanged(QTreeWidgetItem* item) {
    if (item)
        Run([&] { editor_.OnSelchangedTree(SimItemOf(item)); });
}

void CSIMAdvanceDlg::OnSend() {
    Run([this] { editor_.OnSend(); });
}

QWidget* CSIMAdvanceDlg::FocusAfterTimeout() {
    return c_.function;
}

// Walks down one level per part: "SIM/[DF]GSM/IMSI" looks for SIM at the top, [DF]GSM among its
// children, then IMSI below that. Names must match exactly, the first of equal siblings wins, and
// a name that itself holds a slash cannot be found.
QTreeWidgetItem* CSIMAdvanceDlg::FindEntry(const QString& textPath) const {
    const QStringList parts = textPath.split('/');
    QTreeWidgetItem* at = nullptr;
    for (const QString& part : parts) {
        QTreeWidgetItem* next = nullptr;
        const int count = at ? at->childCount() : tree_->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* child = at ? at->child(i) : tree_->topLevelItem(i);
            if (child->text(0) == part)
                next = child;
        }
        // One missing level ends the search; a partly matched path does not return its last entry.
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}
