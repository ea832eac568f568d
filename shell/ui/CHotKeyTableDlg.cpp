/*
 * Shows a fixed, read-only table of keyboard shortcuts, one row per view, command and key
 * combination. Rows() supplies the text, and the constructor sizes the dialog from its font,
 * creates the table with one line per entry and copies the cells in. Nothing here registers or
 * handles a key: the table is documentation, so changing an entry changes only what the user
 * reads.
 */
#include "CHotKeyTableDlg.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// In pixels, unlike the dialog size below, so the columns do not scale with the font. They add up
// to 750.
constexpr int kColumnWidths[4] = {100, 150, 150, 350};
constexpr const char* kColumnTitles[4] = {"View", "Command", "Keys", "Description"};
// The dialog's size and margin in dialog units of its font.
constexpr int kWidthUnits = 459;
// Vertical units are eighths of the font height: with a height of 16 pixels this gives 288 * 16 /
// 8 = 576 pixels.
constexpr int kHeightUnits = 288;
constexpr int kMarginUnits = 7;

// Pixels per four horizontal and per eight vertical dialog units.
QSizeF DialogBaseUnits(const QFont& font) {
    // The average letter width is the advance of all 52 letters divided by 52.0. The
    // floating-point divisor keeps the fraction: an advance of 338 gives 6.5, where an integer
    // division would give 6 and make the dialog noticeably narrower.
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {metrics.horizontalAdvance(alphabet) / 52.0, static_cast<double>(metrics.height())};
}
} // namespace

// Builds the list on the first call and returns the same one by reference afterwards, so the
// constructor can call it twice without a second copy. The order here is the order on screen.
// Entries are not keyed by anything: one key may appear several times, as VK_F5 does for Connect
// and Disconnect. Each entry needs its four texts in the order of kColumnTitles, and they must
// stay within Latin-1, because the constructor converts them with fromLatin1.
const std::vector<CHotKeyTableDlg::Row>& CHotKeyTableDlg::Rows() {
    static const std::vector<Row> rows = {
        {"MainFrame", "ID_CONTROL_CONNECT", "VK_F5", "Connect"},
        {"MainFrame", "ID_CONTROL_DISCONNECT", "VK_F5", "Disconnect"},
        {"MainFrame", "ID_FILE_OPEN", "Ctrl+O", "File > Open"},
        {"MainFrame", "ID_FILE_SAVE_AS", "Ctrl+S", "File > Save As..."},
        {"MainFrame", "ID_EDIT_BACKWARD", "Alt+'<-'", "Edit > Backward"},
        {"MainFrame", "ID_EDIT_FORWARD", "Alt+'->'", "Edit > Forward"},
        {"MainFrame", "ID_CONTROL_DEFAULT_FILTER", "Ctrl+Alt+D", "Control > Set Default Filter"},
        {"MainFrame", "ID_CONTROL_FILTER", "Ctrl+Alt+F", "Control > Set Filter"},
        {"MainFrame", "ID_CONFIG_APPEARANCE", "Ctrl+Alt+A", "Config > Appearance"},
        {"MainFrame", "ID_CONFIG_RS232", "Ctrl+Alt+C", "Config > Configure Port"},
        {"MainFrame", "ID_CONFIG_OPTION", "Ctrl+Alt+O", "Config > Option"},
        {"MainFrame", "ID_CONFIG_PATH", "Ctrl+Alt+P", "Config > Set Database Path"},
        {"View", "ID_EDIT_FINDBYFILTER", "Ctrl+R",
         "Find by Filter (ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView)"},
        {"View", "ID_EDIT_FIND", "Ctrl+F",
         "Find (ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView / Scriptor / MscView / RARUView "
         "/ RAZEView)"},
        {"View", "ID_VK_FIND", "VK_F3",
         "Find Next (ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView / MscView / RARUView / "
         "RAZEView)"},
        {"View", "ID_VK_FIND_UP", "Shift+VK_F3",
         "Find Prev (ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView / MscView / RARUView / "
         "RAZEView)"},
        {"View", "Stop Find", "VK_ESCAPE", "Stop Find (L1TraceView / PSIntegratedView)"},
        {"View", "ID_EDIT_GOTO", "Ctrl+G", "Goto (PS Integrated View / RARUView / RAZEView)"},
        {"View", "ID_VIEW_UNICODE", "Ctrl+U", "Display Unicode String (PS Integrated View)"},
        {"Edit / View", "ID_EDIT_COPY", "Ctrl+C",
         "Copy Text (Edit / ToolBarComboBox / L1TraceView / PSIntegratedView / SysTraceView / Scriptor)"},
        {"View", "ID_EDIT_COPY", "Ctrl+C", "Copy Image (EvvView / MscView)"},
        {"Edit / View", "ID_EDIT_COPY", "Ctrl+VK_INSERT",
         "Copy Text (Edit / ToolBarComboBox / L1TraceView / PSIntegratedView / Scriptor)"},
        {"View", "ID_EDIT_COPY", "Ctrl+VK_INSERT", "Copy Image (EvvView / MscView)"},
        {"Edit / View", "ID_EDIT_PASTE", "Ctrl+V", "Paste Text (Edit / ToolBarComboBox / Scriptor)"},
        {"Edit / View", "ID_EDIT_PASTE", "Shift+VK_INSERT", "Paste Text (Edit / ToolBarComboBox / Scriptor)"},
        {"Edit / View", "ID_EDIT_CUT", "Ctrl+X", "Cut Text (Edit / ToolBarComboBox / Scriptor)"},
        {"Edit / View", "ID_EDIT_CUT", "Shift+VK_DELETE", "Cut Text (Edit / ToolBarComboBox / Scriptor)"},
        {"Edit / View", "Select All", "Ctrl+A",
         "Select All (Edit / ToolBarComboBox / ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView "
         "/ Scriptor)"},
        {"Edit / View", "ID_EDIT_UNDO", "Ctrl+Z", "Undo (Edit / ToolBarComboBox / Scriptor)"},
        {"Edit / View", "ID_EDIT_UNDO", "Alt+VK_BACK", "Undo (Edit / ToolBarComboBox / Scriptor)"},
        {"View", "ID_EDIT_ZOOM_IN", "Ctrl+VK_ADD", "Zoom In (EvvView / MscView / RARUView / RAZEView)"},
        {"View", "ID_EDIT_ZOOM_OUT", "Ctrl+VK_SUBTRACT",
         "Zoom Out (EvvView / MscView / RARUView / RAZEView)"},
        {"CheckComboBox", "Set Check", "VK_SPACE", "Set Check (L1ValidationDlg)"},
        {"PSIntegratedView", "Check/Uncheck", "VK_SPACE", "Check/Uncheck compared message"},
        {"PSIntegratedView", "Display Unicode String", "Ctrl+U", "Print unicode string on the bottom panel"},
        {"Dlg / View", "Delete", "VK_DELETE",
         "Delete Item (CommentView / RARUView / RAZEView / RAZEDlg / TSTModelingDlg / FindByFilterDlg"},
        {"View", "Set Comment", "Ctrl+VK_F2",
         "Set Comment (ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView)"},
        {"View", "Jump to Next Comment", "VK_F2",
         "Jump to Next Comment (ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView / RARUView / "
         "RAZEView"},
        {"View", "Jump to Prev Comment", "Shift+VK_F2",
         "Jump to Prev Comment (ErrorMsgView / L1TraceView / PSIntegratedView / SysTraceView / RARUView / "
         "RAZEView)"},
        {"View", "Synchronize", "J", "Synchronize (RARUView / RAZEView)"},
        {"MainFrame", "ID_APP_HOTKEY", "Ctrl+Alt+K", "Open Keyboard Map Dialog"},
    };
    return rows;
}

CHotKeyTableDlg::CHotKeyTableDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Keyboard Map"));
    // Must come before the measuring below, which uses the dialog's own font.
    setFont(QFont(QStringLiteral("Arial"), 10));
    const QSizeF units = DialogBaseUnits(font());
    // The horizontal unit serves for all four sides, and the cast drops the fraction: with an
    // average width of 6.5 the margin is 7 * 6.5 / 4 = 11.375, so 11 pixels, and the dialog is 459
    // * 6.5 / 4 = 745 pixels wide.
    const int margin = static_cast<int>(kMarginUnits * units.width() / 4);
    resize(static_cast<int>(kWidthUnits * units.width() / 4),
           static_cast<int>(kHeightUnits * units.height() / 8));

    // The row count comes from Rows(), so a new entry there needs no change here. The rows have to
    // exist before setItem is called below, since that call does not add any.
    list_ = MakeControl<QTableWidget>(kListId, static_cast<int>(Rows().size()), 4);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    // Keeps each entry on one line; a description too long for its column can be read in full in
    // the tooltip set below.
    list_->setWordWrap(false);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Leaves the last column at its own width from kColumnWidths when the dialog is made wider.
    list_->horizontalHeader()->setStretchLastSection(false);
    // The selected row looks the same with and without the focus.
    QPalette palette = list_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    // palette was a copy, so the changed colors take effect only once it is set back.
    list_->setPalette(palette);

    for (int column = 0; column < 4; ++column) {
        list_->setHorizontalHeaderItem(column,
                                       new QTableWidgetItem(QString::fromLatin1(kColumnTitles[column])));
        list_->setColumnWidth(column, kColumnWidths[column]);
    }
    int row = 0;
    for (const Row& cells : Rows()) {
        for (int column = 0; column < 4; ++column) {
            // The cell index follows the column index, which ties the order of texts in an entry
            // to the titles.
            auto* item = new QTableWidgetItem(QString::fromLatin1(cells[column]));
            // Replaces the default item flags, which would also include editing and dragging.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setToolTip(item->text());
            // The table takes ownership of the item, so it is not deleted here.
            list_->setItem(row, column, item);
        }
        ++row;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    // The layout makes the table a child of the dialog, which then deletes it along with its
    // items.
    layout->addWidget(list_);
}

CHotKeyTableDlg::~CHotKeyTableDlg() = default;
