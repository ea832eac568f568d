#pragma once
// The script editor: the upper pane of the Tcl window, one tab per script.
// It opens, saves and closes scripts for the Tcl document's commands, marks
// unsaved tabs with "*", asks once when scripts changed on disk, finds text
// (find next, match case, whole word; one find dialog per view) and inserts
// cinst skeletons.
//
//   CTclEditorView editor(document);          // one empty "NewTcl" page
//   editor.AddNewEditPage("a.tcl", "/x/a.tcl", 1, 5);   // opens, selects line 5
//
// User-interface thread. Questions and file choices go through the
// document's hooks (askYesNo, chooseSaveFile, messageBox).
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <string>

#include "CTclDocument.h"

class CTCLEditSheet;
class CTCLEditorPage;
class CTclRichEdit;
class QCheckBox;
class QLineEdit;

class CTclEditorView : public QWidget, public TclEditorViewHooks {
    Q_OBJECT
public:
    static constexpr const char* kSaveFirstText = "Please save this file first.";
    static constexpr const char* kReloadQuestion =
        "Some files have been modified outside of the Tcl Editor. Do you want to reload all?";
    static constexpr const char* kDefaultSaveName = "NewTcl.tcl";

    explicit CTclEditorView(CTclDocument& document, QWidget* parent = nullptr);
    ~CTclEditorView() override;

    CTCLEditSheet* Sheet() const { return sheet_; }
    CTCLEditorPage* ActivePage() const;
    CTclRichEdit* ActiveEdit() const;

    // TclEditorViewHooks
    int AddNewEditPage(const std::string& title, const std::string& path, int fromFile, int line) override;
    void SaveCurrentPage() override;
    void SaveAsCurrentPage() override;
    int CloseCurrentPage() override;
    void CloseAllPage() override;
    void CheckFileModified() override;
    std::string GetCheckFilename() override;
    int isFileOpened() const override;
    bool IsActivePageUntouchedNew() const override;
    void Repaint() override { update(); }

    // Find (the dialog, one per view) and its find-next.
    void OnEditFind();
    QDialog* FindDialog() const { return findDialog_; }
    // Selects the next match after the selection; false when none.
    bool FindNext(const QString& text, bool matchCase, bool wholeWord);
    // Insert MsgInst...: the cinst skeleton dialog on the active page.
    void OnEditInsert();
    // Copy, paste, cut, undo, find, insert; false for other ids.
    bool RunCommand(int id);

private:
    CTCLEditorPage* NewPage();
    void Message(const std::string& text);
    bool Ask(const std::string& text);

    CTclDocument& document_;
    CTCLEditSheet* sheet_;
    // The find dialog's initial state (nothing changes it) and its text.
    int matchCase_ = 0;
    int searchDown_ = 1;
    int wholeWord_ = 0;
    QString lastFind_;
    QPointer<QDialog> findDialog_;
    QLineEdit* findText_ = nullptr;
    QCheckBox* findCase_ = nullptr;
    QCheckBox* findWord_ = nullptr;
    bool checking_ = false;
};
