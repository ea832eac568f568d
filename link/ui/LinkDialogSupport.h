#pragma once
// Helpers shared by the connection dialogs: their base, message boxes (with a
// hook that tests and scripted runs replace), buttons and the port lists.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QWidget;
class UsbPortLocator;

// A dialog whose controls are filled once, when it is first shown.
class LinkDialog : public QDialog {
public:
    explicit LinkDialog(QWidget* parent) : QDialog(parent) {}

protected:
    // Fills the lists and applies the dialog's rules.
    virtual void OnInitDialog() = 0;
    void showEvent(QShowEvent* event) override;

private:
    bool initialised_ = false;
};

// Shows an information box with an OK button (or hands the text to the hook).
void ShowLinkMessage(QWidget* parent, const std::string& text);
// Replaces the message box; an empty function restores it.
void SetLinkMessageHook(std::function<void(const std::string&)> hook);

// Adds the dialog's OK (id 1: the default button, accepts) or Cancel (id 2:
// rejects) button, 80 x 28 at (x, y).
QPushButton* AddDialogButton(QDialog* dialog, int id, const char* text, int x, int y);

// Adds one item per port: its device path, with " (USB)" for the
// auto-connect ports when a locator is given; the item data is the port number.
void FillComPortCombo(QComboBox* combo, const std::vector<int>& ports,
                      const UsbPortLocator* locator = nullptr);
// The ports present; {0, 1} when there are none.
std::vector<int> PortsForLists(const UsbPortLocator& locator);
// Data of the current item; -1 without a selection.
int CurrentItemData(const QComboBox* combo);
