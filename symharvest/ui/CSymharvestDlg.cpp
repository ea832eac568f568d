/*
 * Puts a window on the extraction and version-comparison model, which holds the paths, the
 * versions, the status and the running job. The command and browse buttons first copy the path
 * edits into the model and then call it, and Refresh copies the model's values back into the
 * controls. The model is given the dialog itself, which offers it the file and folder choosers,
 * messages and job notices. During a job a timer drives both the progress window and the model's
 * PollJob, between JobStarted and JobEnded. RunSymharvestDialog runs the window, or saves a
 * picture of it and ends.
 */
#include "CSymharvestDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "CDirDialog.h"
#include "CFileDialogEx.h"
#include "CProgressDlg.h"
#include "CommonDialog.h"
#include "CommonHelpers.h"
#include "ControlChooser.h"
#include "ProgramFolder.h"

namespace {
QString SymharvestText(const std::string& text) {
    return QString::fromStdString(text);
}

// Creates a control whose object name is its numeric id, so that it can be found by that number.
// Both constructors are compiled for each T, so T needs one with a text and one without. The test
// is for a null string: an empty but non-null text still takes the text constructor.
template <class T> T* SymharvestControl(QWidget* parent, int id, const QString& text = QString()) {
    T* control = text.isNull() ? new T(parent) : new T(text, parent);
    control->setObjectName(QString::number(id));
    return control;
}
} // namespace

// An empty logPath selects the log in the program folder. The widgets are children of the dialog
// or of its group boxes, so Qt deletes them with it.
CSymharvestDlg::CSymharvestDlg(QWidget* parent, const std::string& logPath)
    : QDialog(parent), model_(*this, logPath.empty() ? ProgramFilePath("Symharvest.log") : logPath) {
    setObjectName(QString::number(IDD));
    setWindowTitle(kTitle);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    setAcceptDrops(true);

    // The paths.
    auto* paths = new QGroupBox("Path", this);
    binPath_ = SymharvestControl<QLineEdit>(paths, IDC_BIN_PATH);
    elfPath_ = SymharvestControl<QLineEdit>(paths, IDC_ELF_PATH);
    auto* browseBin = SymharvestControl<QPushButton>(paths, IDC_BROWSE_BIN, "...");
    auto* browseElf = SymharvestControl<QPushButton>(paths, IDC_BROWSE_ELF, "...");
    auto* pathGrid = new QGridLayout(paths);
    pathGrid->addWidget(new QLabel("Bin:", paths), 0, 0);
    pathGrid->addWidget(binPath_, 0, 1);
    pathGrid->addWidget(browseBin, 0, 2);
    pathGrid->addWidget(new QLabel("Elf:", paths), 1, 0);
    pathGrid->addWidget(elfPath_, 1, 1);
    pathGrid->addWidget(browseElf, 1, 2);

    // The commands.
    auto* extractMemory = SymharvestControl<QPushButton>(this, IDC_EXTRACT_MEMORY, "Extract Memory and Save");
    auto* extractVersion = SymharvestControl<QPushButton>(this, IDC_EXTRACT_VERSION, "&Extract Version and Compare");
    auto* commands = new QHBoxLayout;
    commands->addWidget(extractMemory);
    commands->addWidget(extractVersion);

    // The versions.
    auto* versions = new QGroupBox("Version Information", this);
    binVersion_ = SymharvestControl<QLineEdit>(versions, IDC_BIN_VERSION);
    elfVersion_ = SymharvestControl<QLineEdit>(versions, IDC_ELF_VERSION);
    auto* versionGrid = new QGridLayout(versions);
    versionGrid->addWidget(new QLabel("Bin:", versions), 0, 0);
    versionGrid->addWidget(binVersion_, 0, 1);
    versionGrid->addWidget(new QLabel("Elf:", versions), 1, 0);
    versionGrid->addWidget(elfVersion_, 1, 1);
    versionGrid->addWidget(new QLabel("(branch)(version)(flavor)(build_time)", versions), 2, 1);

    status_ = SymharvestControl<QLabel>(this, IDC_STATUS, "(status)");
    auto* tip = new QLabel("Tip: You can use \"drag and drop\" to extract MemoryDump.bin.", this);

    for (QLineEdit* edit : {binPath_, elfPath_, binVersion_, elfVersion_}) {
        // Files dropped on an edit go to the dialog.
        edit->setAcceptDrops(false);
        edit->setMinimumWidth(360);
    }
    binVersion_->setReadOnly(true);
    elfVersion_->setReadOnly(true);
    // These are the buttons that JobStarted disables and JobEnded enables again; a new command
    // that must not run during a job belongs here too.
    buttons_[0] = extractMemory;
    buttons_[1] = extractVersion;
    buttons_[2] = browseBin;
    buttons_[3] = browseElf;
    // Push buttons in a dialog are auto-default, so without this Enter in a path edit would press
    // one of them.
    for (QPushButton* button : buttons_)
        button->setAutoDefault(false);
    browseBin->setFixedWidth(32);
    browseElf->setFixedWidth(32);

    // The about item of the system menu, on an ordinary Help menu.
    auto* menus = new QMenuBar(this);
    QMenu* help = menus->addMenu("&Help");
    QAction* about = help->addAction(QString::fromUtf8(kAboutItem));
    about->setObjectName(QString::number(IDM_ABOUTBOX));
    connect(about, &QAction::triggered, this, [this] { OnAbout(); });

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addWidget(paths);
    layout->addLayout(commands);
    layout->addWidget(versions);
    layout->addWidget(status_);
    layout->addWidget(tip);

    connect(extractMemory, &QPushButton::clicked, this, [this] { OnExtractMemoryAndSave(); });
    connect(extractVersion, &QPushButton::clicked, this, [this] { OnExtractVersionAndCompare(); });
    connect(browseBin, &QPushButton::clicked, this, [this] { BrowseBinFile(); });
    connect(browseElf, &QPushButton::clicked, this, [this] { BrowseElfFile(); });
    // The timer is only set up here; JobStarted starts it and JobEnded stops it.
    poll_ = new QTimer(this);
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, [this] { PollJob(); });

    // The status line starts empty.
    model_.SetStatus(std::string());
}

CSymharvestDlg::~CSymharvestDlg() {
    // A running extraction is given up; the model waits for its worker,
    // which touches no window.
    poll_->stop();
    model_.CancelJob();
}

// Must run before the model acts on the paths. Refresh writes the model's paths into the edits, so
// typed text that was not taken first would be replaced by the old values.
void CSymharvestDlg::TakeEdits() {
    model_.binPath = binPath_->text().toStdString();
    model_.elfPath = elfPath_->text().toStdString();
}

void CSymharvestDlg::OnExtractMemoryAndSave() {
    TakeEdits();
    model_.OnExtractMemoryAndSave();
}

void CSymharvestDlg::OnExtractVersionAndCompare() {
    TakeEdits();
    model_.OnExtractVersionAndCompare();
}

void CSymharvestDlg::BrowseBinFile() {
    TakeEdits();
    model_.BrowseBinFile();
}

void CSymharvestDlg::BrowseElfFile() {
    TakeEdits();
    model_.BrowseElfFile();
}

// The box lives on the stack and owns its widgets, so nothing is left to delete after RunDialog
// returns.
void CSymharvestDlg::OnAbout() {
    QDialog box(this);
    box.setObjectName("About");
    box.setWindowTitle("About Symharvest");
    auto* icon = new QLabel(&box);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    auto* text = new QLabel("Symharvest\n"
                            "Extracts the memory regions of a memory-dump container and checks\n"
                            "its load version against an ELF image of the target.",
                            &box);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    connect(ok, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(row);
    layout->addWidget(ok);
    GetControlChooser().RunDialog(box);
}

// Returns the chosen path, or an empty string when the dialog is cancelled or nothing is selected.
std::string CSymharvestDlg::ChooseFile(const std::string& filter, const std::string& initialName) {
    QFileDialog dialog(this, "Open");
    // Set before the other properties, because it decides whether Qt's own widgets or the
    // desktop's dialog will carry them.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // "*.*" of the filter means every file here, also one without a dot.
    dialog.setNameFilters(CFileDialogEx::FilterFromPairs(filter).replace("(*.*)", "(*)").split(";;"));
    // "/tmp/a.bin" opens "/tmp" with "a.bin" selected. For "/a.bin" the part before the slash is
    // empty, so the root is named explicitly. A name without a slash is selected in the dialog's
    // default folder.
    const QString initial = SymharvestText(initialName);
    const int slash = initial.lastIndexOf('/');
    if (slash >= 0) {
        dialog.setDirectory(slash == 0 ? QString("/") : initial.left(slash));
        dialog.selectFile(initial.mid(slash + 1));
    } else if (!initial.isEmpty()) {
        dialog.selectFile(initial);
    }
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return std::string();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
}

// folder is written only after a confirmed choice, so on false the caller keeps its old value.
// DoBrowse has to come first, as it runs the choice that the two later calls report on.
bool CSymharvestDlg::ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& folder) {
    CDirDialog chooser(title, initialFolder, false, this);
    chooser.DoBrowse();
    if (!chooser.Confirmed())
        return false;
    folder = chooser.GetPath();
    return true;
}

void CSymharvestDlg::ShowMessage(const std::string& text) {
    ShowCommonMessageBox(text, kMessageCaption);
}

// Reads and fills the edits and the status label, so it must not be reached before the constructor
// has created them.
void CSymharvestDlg::Refresh() {
    // Setting a text moves the cursor to the end and drops the selection, so an edit that already
    // shows the value is left alone.
    auto show = [](QLineEdit* edit, const std::string& text) {
        const QString value = SymharvestText(text);
        if (edit->text() != value)
            edit->setText(value);
    };
    show(binPath_, model_.binPath);
    show(elfPath_, model_.elfPath);
    show(binVersion_, model_.BinVersion());
    show(elfVersion_, model_.ElfVersion());
    status_->setText(SymharvestText(model_.Status()));
    // At once, as the work that follows may take a while.
    repaint();
}

// Creates a new progress window for the job but leaves it hidden; PollJob shows it later. JobEnded
// has to follow, or the buttons stay disabled and the timer keeps running.
void CSymharvestDlg::JobStarted() {
    for (QPushButton* button : buttons_)
        button->setEnabled(false);
    progress_ = new CProgressDlg(this);
    progress_->setWindowTitle(kTitle);
    progress_->Progress()->setRange(0, 100);
    progress_->SetCancellable(true);
    // Dismissing the progress window asks the model to give up the job; the window and the buttons
    // are cleaned up in JobEnded.
    connect(progress_, &QDialog::rejected, this, [this] { model_.CancelJob(); });
    // Shown once the work takes longer than a glance; the commands are
    // disabled meanwhile.
    shown_.start();
    poll_->start();
}

void CSymharvestDlg::JobEnded() {
    poll_->stop();
    if (progress_) {
        // hide() does not emit rejected, so ending a job this way does not call CancelJob.
        progress_->hide();
        // Deletion waits for the event loop, so the window outlives a signal of its own that may
        // still be in delivery. Clearing the pointer keeps PollJob away from it in the meantime.
        progress_->deleteLater();
        progress_ = nullptr;
    }
    for (QPushButton* button : buttons_)
        button->setEnabled(true);
}

// Runs on each 50 ms tick, so the progress window appears at the first tick at or after
// kProgressDelayMs, and a shorter job never shows it.
void CSymharvestDlg::PollJob() {
    if (progress_) {
        progress_->Progress()->setValue(model_.ProgressPercent());
        if (!progress_->isVisible() && shown_.elapsed() >= kProgressDelayMs)
            progress_->show();
    }
    // Comes last because the job may end in this call, and JobEnded then clears progress_, which
    // the lines above use.
    model_.PollJob();
}

// F5 is consumed here; other keys must reach QDialog, which handles Escape and Enter.
void CSymharvestDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        model_.OnKeyF5();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Without accepting here, Qt would not deliver the drop. It checks only that there are URLs;
// dropEvent decides whether the first one is usable.
void CSymharvestDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CSymharvestDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    model_.OnDropFiles(urls.first().toLocalFile().toStdString());
}

void CSymharvestDlg::closeEvent(QCloseEvent* event) {
    // A running extraction is given up with the window.
    model_.CancelJob();
    QDialog::closeEvent(event);
}

// With an empty screenshot path it runs the dialog until it closes and returns 0, whatever the
// dialog's result. Otherwise it returns 0 when the picture was saved and 1 when that failed.
int RunSymharvestDialog(int& argc, char** argv, const std::string& screenshot) {
    // QApplication keeps the reference to argc, so argc and argv must outlive it; this is why argc
    // is passed by reference. It must also exist before the first widget is made.
    QApplication app(argc, argv);
    QApplication::setApplicationName("Symharvest");
    InstallQtCommonMessageBox();
    CSymharvestDlg dialog;
    if (screenshot.empty()) {
        dialog.exec();
        return 0;
    }
    dialog.show();
    int rc = 0;
    // The delay gives the event loop time to lay out and paint the window first. The captured
    // locals stay valid because exec() below does not return before the loop ends, and the dialog
    // as context drops the callback if it is destroyed earlier.
    QTimer::singleShot(300, &dialog, [&] {
        if (dialog.grab().save(QString::fromStdString(screenshot), "PNG")) {
            std::fprintf(stderr, "symharvest: screenshot written to %s\n", screenshot.c_str());
        } else {
            std::fprintf(stderr, "symharvest: cannot write the screenshot %s\n", screenshot.c_str());
            rc = 1;
        }
        dialog.close();
        QApplication::quit();
    });
    QApplication::exec();
    return rc;
}
