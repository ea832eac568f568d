/*
 * Turns the typed values into one address lookup or a conversion of whole traces, or just collects
 * a database path for the caller. SetBuildInfo fills the widgets and fixes the mode; OnInitDialog
 * and OnConvertAllClicked derive from the mode and the check boxes what is enabled. OnConvert then
 * branches: locked mode checks the path and accepts, a ticked trace box leads to ConvertAll, and
 * otherwise the build time is written into the path and the database is asked. Effects outside the
 * dialog go through hooks_, whose members are tested before use.
 */
#include "CDlgConvertCallerAddr.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "ControlChooser.h"
#include "DbgInfoDatabase.h"

namespace {
// The order is shared with fields_, the labels, the texts in SetBuildInfo and the parts joined by
// BuildTime. Changing it in one place mixes up the fields.
constexpr int kBuildFieldIds[5] = {CDlgConvertCallerAddr::IDC_YEAR, CDlgConvertCallerAddr::IDC_MONTH,
                                   CDlgConvertCallerAddr::IDC_DAY, CDlgConvertCallerAddr::IDC_HOUR,
                                   CDlgConvertCallerAddr::IDC_MINUTE};

// Anything stat can reach that is not a directory counts as a file. Whether it can be opened is
// not tested.
bool ConvertDlgFileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The seven-character tail "_x_xx_x" of a database file name.
bool HasBuildTail(const std::string& path) {
    const size_t n = path.size();
    // Only the three underscores are compared, the characters between them are free: "_W_10_P"
    // matches. The length test comes first because n - 7 would wrap around on a shorter path.
    return n >= 7 && path[n - 7] == '_' && path[n - 5] == '_' && path[n - 2] == '_';
}
} // namespace

CDlgConvertCallerAddr::CDlgConvertCallerAddr(ConvertCallerAddrHooks hooks, QWidget* parent)
    : CommonDialog(parent), hooks_(std::move(hooks)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("DbgInfo DB path:"), this));
    path_ = MakeControl<QLineEdit>(IDC_PATH);
    pathRow->addWidget(path_, 1);
    auto* browse = MakeControl<QPushButton>(IDC_BROWSE, QStringLiteral("..."));
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);

    auto* build = new QGroupBox(QStringLiteral("Build time"), this);
    auto* buildRow = new QHBoxLayout(build);
    const char* labels[5] = {"Year", "Month", "Day", "Hour", "Minute"};
    for (int i = 0; i < 5; ++i) {
        fields_[i] = MakeControl<QLineEdit>(kBuildFieldIds[i]);
        // Four digits for the year, two for each other field and four underscores make 16
        // characters, the length that RewriteBuildTime and ConvertAll cut from a path.
        fields_[i]->setMaxLength(i == 0 ? 4 : 2);
        buildRow->addWidget(new QLabel(QString::fromLatin1(labels[i]), build));
        buildRow->addWidget(fields_[i]);
        const int id = kBuildFieldIds[i];
        // textEdited fires for typing but not for setText, so filling the fields in SetBuildInfo
        // doesn't move the focus.
        connect(fields_[i], &QLineEdit::textEdited, this, [this, id] { OnChangeBuildTimeField(id); });
    }
    layout->addWidget(build);

    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(QStringLiteral("Caller address: 0x"), this));
    address_ = MakeControl<QLineEdit>(IDC_ADDRESS);
    addressRow->addWidget(address_, 1);
    auto* convert = MakeControl<QPushButton>(IDC_CONVERT, QStringLiteral("Convert"));
    addressRow->addWidget(convert);
    layout->addLayout(addressRow);

    result_ = MakeControl<QLineEdit>(IDC_RESULT);
    result_->setReadOnly(true);
    layout->addWidget(result_);
    noAutoConvert_ = MakeControl<QCheckBox>(IDC_NO_AUTO_CONVERT, QStringLiteral("Disable auto convert when logging"));
    allPs_ = MakeControl<QCheckBox>(IDC_ALL_PS, QStringLiteral("Convert all PS traces"));
    allSys_ = MakeControl<QCheckBox>(IDC_ALL_SYS, QStringLiteral("Convert all SYS traces"));
    for (QCheckBox* box : {noAutoConvert_, allPs_, allSys_})
        layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(2, "Close"));
    layout->addLayout(buttons);
    resize(560, 260);

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(convert, &QPushButton::clicked, this, [this] { OnConvert(); });
    connect(allPs_, &QCheckBox::clicked, this, [this] { OnConvertAllClicked(); });
    connect(allSys_, &QCheckBox::clicked, this, [this] { OnConvertAllClicked(); });
}

void CDlgConvertCallerAddr::SetBuildInfo(const std::string& year, const std::string& month, const std::string& day,
                                         const std::string& hour, const std::string& minute,
                                         const std::string& address, bool autoConvertDisabled, bool locked,
                                         const std::string& resultText) {
    const std::string* texts[5] = {&year, &month, &day, &hour, &minute};
    for (int i = 0; i < 5; ++i)
        fields_[i]->setText(QString::fromStdString(*texts[i]));
    address_->setText(QString::fromStdString(address));
    noAutoConvert_->setChecked(autoConvertDisabled);
    // Must be set before OnInitDialog runs below, which reads it to enable or disable the widgets.
    locked_ = locked;
    lockedText_ = resultText;
    result_->setText(QString::fromStdString(resultText));
    OnInitDialog();
}

void CDlgConvertCallerAddr::SetPath(const std::string& path) {
    path_->setText(QString::fromStdString(path));
}

std::string CDlgConvertCallerAddr::Path() const {
    return path_->text().toStdString();
}

std::string CDlgConvertCallerAddr::ResultText() const {
    return result_->text().toStdString();
}

bool CDlgConvertCallerAddr::AutoConvertDisabled() const {
    return noAutoConvert_->isChecked();
}

// Recomputes the enabled state from scratch, so it can run again whenever the lock changes.
void CDlgConvertCallerAddr::OnInitDialog() {
    for (QLineEdit* field : fields_)
        field->setEnabled(!locked_);
    address_->setEnabled(!locked_ && !allPs_->isChecked() && !allSys_->isChecked());
    noAutoConvert_->setEnabled(!locked_);
    // Converting whole traces needs an unlocked dialog and an open log. A hook that is not set
    // counts as no log.
    const bool all = !locked_ && hooks_.logOpen && hooks_.logOpen();
    allPs_->setEnabled(all);
    allSys_->setEnabled(all);
}

void CDlgConvertCallerAddr::OnBrowse() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QStringLiteral("All files (*.*)"));
    // Cancelling, or accepting without a file, leaves the current path as it was.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OnFileChosen(dialog.selectedFiles().first().toStdString());
}

void CDlgConvertCallerAddr::OnFileChosen(const std::string& file) {
    // Only the part after the last slash is checked, so "/db/DbgInfo_A" is tested as "DbgInfo_A".
    // Without a slash the whole text is the name.
    const size_t slash = file.find_last_of('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.compare(0, std::char_traits<char>::length(kFilePrefix), kFilePrefix) != 0) {
        Message(kBadNameText);
        return;
    }
    SetPath(file);
}

void CDlgConvertCallerAddr::OnChangeBuildTimeField(int id) {
    for (int i = 0; i < 5; ++i) {
        if (kBuildFieldIds[i] != id)
            continue;
        // Moves on only once the field is full: "202" in the year keeps the focus, the fourth
        // digit passes it to the month.
        if (fields_[i]->text().size() < fields_[i]->maxLength())
            return;
        // After the last field, the minute, comes the address.
        QLineEdit* next = i + 1 < 5 ? fields_[i + 1] : address_;
        next->setFocus();
        // With the old text selected, the next key typed replaces it.
        next->selectAll();
        return;
    }
}

void CDlgConvertCallerAddr::OnConvertAllClicked() {
    address_->setEnabled(!locked_ && !allPs_->isChecked() && !allSys_->isChecked());
}

// Joins the fields as typed, without padding. Five full fields give 16 characters, such as
// "2024_05_09_13_45".
std::string CDlgConvertCallerAddr::BuildTime() const {
    std::string out;
    for (int i = 0; i < 5; ++i) {
        if (i)
            out += '_';
        out += fields_[i]->text().toStdString();
    }
    return out;
}

std::string CDlgConvertCallerAddr::RewriteBuildTime(const std::string& path, const std::string& buildTime) {
    const size_t n = path.size();
    // 23 is the 16 characters of the build time plus the tail of 7. A 31-character path
    // "DbgInfo_2024_05_09_13_45_W_10_P" keeps its first 8 and last 7 characters and has the middle
    // 16 replaced.
    if (HasBuildTail(path) && n > 23)
        return path.substr(0, n - 23) + buildTime + path.substr(n - 7);
    // Without the tail the build time ends the path: of the 24 characters in
    // "DbgInfo_2024_05_09_13_45" the first 8 stay.
    if (n > 16)
        return path.substr(0, n - 16) + buildTime;
    return {};
}

void CDlgConvertCallerAddr::OnConvert() {
    std::string path = Path();
    if (locked_) {
        // Locked mode converts nothing itself. It refuses an empty path and otherwise hands over
        // to the caller through accept.
        if (path.empty()) {
            Message(lockedText_.empty() ? std::string(kNoPathText) : lockedText_);
            return;
        }
        // The chosen database has to carry the view's build time somewhere in its path. If it
        // doesn't, the text given to SetBuildInfo is shown and the dialog stays open. Without such
        // a text the check is skipped.
        if (!lockedText_.empty() && path.find(BuildTime()) == std::string::npos) {
            Message(lockedText_);
            return;
        }
        accept();
        return;
    }
    const size_t slash = path.find_last_of('/');
    // A slash at position 0 would leave an empty folder name, so it is not reported. The folder is
    // passed on before the conversion, whatever its outcome.
    if (slash != std::string::npos && slash > 0 && hooks_.setDbgInfoFolder)
        hooks_.setDbgInfoFolder(path.substr(0, slash));
    // Branches off before the rewrite below, because ConvertAll takes the path as typed and puts
    // in the build time itself.
    if (allPs_->isChecked() || allSys_->isChecked()) {
        ConvertAll(path);
        return;
    }
    path = RewriteBuildTime(path, BuildTime());
    // An empty path here means it was too short to rewrite. The result field then keeps its old
    // text.
    if (path.empty() || !hooks_.database)
        return;
    SetPath(path);
    std::string address = address_->text().trimmed().toStdString();
    // The label already shows "0x", so both forms are accepted: "8C012A" becomes "0x8C012A" and
    // "0x8C012A" stays.
    if (address.compare(0, 2, "0x") != 0)
        address = "0x" + address;
    std::string result, file;
    const bool ok = hooks_.database->ConvertCallerAddress(path, address, "", result, &file);
    // Shown on failure too, while the file name goes on only after a successful match.
    result_->setText(QString::fromStdString(result));
    if (ok && file != DbgInfoDatabase::kNoMatch && hooks_.setAssertFileName)
        hooks_.setAssertFileName(file);
}

// The path is taken by value because derivePath overwrites it with the one it finds.
void CDlgConvertCallerAddr::ConvertAll(std::string path) {
    // One empty field, or no path, is enough to ignore what was typed and derive the path from the
    // log.
    bool fieldMissing = path.empty();
    for (QLineEdit* field : fields_)
        fieldMissing = fieldMissing || field->text().isEmpty();
    if (fieldMissing) {
        std::string error;
        if (!hooks_.derivePath || !hooks_.derivePath(path, error)) {
            result_->setText(QString::fromStdString(error));
            return;
        }
    } else if (path.size() >= 17) {
        // At 17 characters one is left in front of the new build time. A shorter path goes to the
        // file check unchanged.
        path = path.substr(0, path.size() - 16) + BuildTime();
    }
    // Both ways of getting a path meet here, so a derived path is also checked before the
    // conversion starts.
    if (!ConvertDlgFileExists(path)) {
        std::string text = "The DbgInfo DB doesn't exist!\r\nThe file path: ";
        text += path;
        result_->setText(QString::fromStdString(text));
        return;
    }
    if (hooks_.convertAll)
        hooks_.convertAll(path, allPs_->isChecked(), allSys_->isChecked());
}

void CDlgConvertCallerAddr::Message(const std::string& text) {
    if (hooks_.showMessage)
        hooks_.showMessage(text);
    else
        ShowDialogMessage(text);
}
