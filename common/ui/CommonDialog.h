#pragma once
// The base of the settings and value dialogs: their controls carry the
// resource ids as object names, OnInitDialog fills them each time the dialog
// is shown, and their messages go through the common message box
// (SetCommonMessageBox), so a test or a scripted run answers them.
//
// Running one: build it with its constructor (and setters), then exec()
// returns QDialog::Accepted (OK) or QDialog::Rejected; the caller reads the
// results afterwards. OK that fails a check leaves the dialog open.
#include <QDialog>

#include <string>
#include <string_view>

class QPushButton;

class CommonDialog : public QDialog {
public:
    explicit CommonDialog(QWidget* parent = nullptr);

    // The child control with the resource id; null when there is none.
    template <class T> T* Control(int id) const { return findChild<T*>(QString::number(id)); }

protected:
    // Fills the controls from the members; runs whenever the dialog is shown.
    virtual void OnInitDialog() {}
    void showEvent(QShowEvent* event) override;

    // A child of the dialog named after its resource id.
    template <class T, class... Args> T* MakeControl(int id, Args&&... args) {
        T* control = new T(std::forward<Args>(args)..., this);
        control->setObjectName(QString::number(id));
        return control;
    }
    // An OK (id 1: default, accepts) or Cancel (id 2: rejects) button.
    QPushButton* MakeButton(int id, const char* text);
};

// The caption of the program's message boxes.
inline constexpr const char* kMessageCaption = "Lumbrix";
// Shows a message through the common message box.
void ShowDialogMessage(std::string_view text, std::string_view caption = kMessageCaption);
// Makes the common message box a Qt message box (an error icon for the
// captions "Error" and "ERROR", else an information icon). The program calls
// it once its application object exists.
void InstallQtCommonMessageBox();
