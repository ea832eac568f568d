#pragma once
// The folder chooser. The initial folder is tidied first (trailing blanks and
// one trailing "/" or "\" removed; the root stays "/"); each folder the user
// moves to is shown to SelChanged, whose answer enables OK and, with the
// status flag, whose text is shown under the list.
#include <string>

class QWidget;

class CDirDialog {
public:
    CDirDialog(const std::string& title, const std::string& initialFolder, bool statusText = false,
               QWidget* owner = nullptr);
    virtual ~CDirDialog() = default;

    // Runs the chooser (through the control chooser); the chosen folder
    // becomes the path. Returns 1 (also when the user cancels).
    int DoBrowse();
    // The chosen folder after a confirmed browse, else the (tidied) initial one.
    std::string GetPath() const { return path_; }
    // The user confirmed a folder at the last browse (DoBrowse returns 1
    // either way; a caller that must not go on after Cancel asks this).
    bool Confirmed() const { return confirmed_; }
    // Whether the folder may be chosen; statusText is shown with the status
    // flag. The base takes every folder and shows no text.
    virtual bool SelChanged(const std::string& path, std::string& statusText);

    // The tidying DoBrowse applies to the initial folder.
    static std::string NormaliseFolder(std::string path);

private:
    std::string title_;
    std::string path_;
    bool statusText_;
    bool confirmed_ = false;
    QWidget* owner_;
};
