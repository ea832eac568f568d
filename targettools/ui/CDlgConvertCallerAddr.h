#pragma once
// "Convert Caller Address" (dialog 305): one typed address looked up in a
// DbgInfo database, or every PS / SYS trace of the open log converted into
// comments. Opened by the main frame (normal mode: the build time is typed
// and the path's build-time part follows it) and by the views that hold a
// caller address (locked mode: the build time and address are the view's,
// only the path is chosen, and the caller converts with it on OK).
#include <functional>
#include <string>

#include "CommonDialog.h"

class DbgInfoDatabase;
class QCheckBox;
class QLineEdit;

struct ConvertCallerAddrHooks {
    DbgInfoDatabase* database = nullptr;
    // An opened log is shown (application mode 2).
    std::function<bool()> logOpen;
    // The DbgInfo path derived from the log's system trace; false with the
    // reason in error.
    std::function<bool(std::string& path, std::string& error)> derivePath;
    // Converts every PS (then every SYS) trace of the open log.
    std::function<void(const std::string& path, bool ps, bool sys)> convertAll;
    // The folder of the last database chosen.
    std::function<void(const std::string& folder)> setDbgInfoFolder;
    // Scriptor's console takes the file of a conversion (not "N/A").
    std::function<void(const std::string& file)> setAssertFileName;
    // Message boxes (default: the common message box); the open-file dialog
    // goes through the control chooser.
    std::function<void(const std::string& text)> showMessage;
};

class CDlgConvertCallerAddr : public CommonDialog {
public:
    enum {
        IDD = 305,
        IDC_BROWSE = 1418,
        IDC_PATH = 1752,
        IDC_YEAR = 1755,
        IDC_ADDRESS = 1756,
        IDC_RESULT = 1757,
        IDC_CONVERT = 1758,
        IDC_MONTH = 1759,
        IDC_DAY = 1760,
        IDC_HOUR = 1761,
        IDC_MINUTE = 1762,
        IDC_NO_AUTO_CONVERT = 1926,
        IDC_ALL_PS = 1927,
        IDC_ALL_SYS = 1928,
    };
    static constexpr const char* kTitle = "Convert Caller Address";
    static constexpr const char* kNoPathText = "Please input DbgInfo DB path.";
    static constexpr const char* kBadNameText = "The file name is not correct.";
    static constexpr const char* kFilePrefix = "DbgInfo_";

    explicit CDlgConvertCallerAddr(ConvertCallerAddrHooks hooks, QWidget* parent = nullptr);

    // Before the dialog shows.
    void SetBuildInfo(const std::string& year, const std::string& month, const std::string& day,
                      const std::string& hour, const std::string& minute, const std::string& address,
                      bool autoConvertDisabled, bool locked, const std::string& resultText);
    void SetPath(const std::string& path);
    std::string Path() const;
    std::string ResultText() const;
    bool AutoConvertDisabled() const;
    bool Locked() const { return locked_; }

    void OnBrowse();
    // The file chosen in the open-file dialog.
    void OnFileChosen(const std::string& file);
    void OnConvert();
    void OnConvertAllClicked();
    // A build-time field changed (its edit's id).
    void OnChangeBuildTimeField(int id);

    // "%s%s_%s_%s_%s_%s[%s]": the path's build-time part (before a
    // seven-character "_x_xx_x" tail, else its last 16 characters) replaced by
    // the fields; empty when the path is too short.
    static std::string RewriteBuildTime(const std::string& path, const std::string& buildTime);

protected:
    void OnInitDialog() override;

private:
    std::string BuildTime() const;
    void ConvertAll(std::string path);
    void Message(const std::string& text);

    ConvertCallerAddrHooks hooks_;
    QLineEdit* path_;
    QLineEdit* address_;
    QLineEdit* result_;
    QLineEdit* fields_[5];
    QCheckBox* noAutoConvert_;
    QCheckBox* allPs_;
    QCheckBox* allSys_;
    bool locked_ = false;
    std::string lockedText_;
};
