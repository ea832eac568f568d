#pragma once
// One script page of the editor: the text control, the script's path
// ("NewTcl" until saved) and the file's modification time as the editor saw
// it last (0 while the page has no file). Its context menu is the program's
// Edit menu, with Zoom In and Zoom Out greyed.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTclRichEdit;
class QMenu;

class CTCLEditorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNewName = "NewTcl";

    explicit CTCLEditorPage(QWidget* parent = nullptr);

    CTclRichEdit* Edit() const { return edit_; }
    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path) { path_ = path; }
    int64_t FileTime() const { return fileTime_; }
    void SetFileTime(int64_t time) { fileTime_ = time; }
    bool IsNew() const { return path_ == kNewName; }

    // The modification time of a file (nanoseconds); false when its status
    // cannot be read.
    static bool ReadFileTime(const std::string& path, int64_t& time);
    // Stores the file's time (kept when it cannot be read).
    void StoreFileTime();

    // The pop-up menu (each action's data is its command id).
    std::unique_ptr<QMenu> BuildContextMenu();
    // Copy, paste, cut and undo (57634, 57637, 57635, 57643) on the text.
    bool RunCommand(int id);
    // Commands of the pop-up the page does not run itself (find, insert).
    std::function<void(int id)> forwardCommand;

private:
    void ShowContextMenu(const QPoint& at);

    CTclRichEdit* edit_;
    std::string path_ = kNewName;
    int64_t fileTime_ = 0;
};
