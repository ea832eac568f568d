#pragma once
// The layer-1 validation dialog (template 143): a form built at run time for
// one test case, a label and a number edit (CNumEdit) or a drop-down list
// with check boxes (CCheckComboBox) per parameter, scrolling when taller
// than 600 pixels. "&Start" sends the first combination of the checked
// values, "&Next" stops the running test case and sends the following one.
// The values are kept in the test case's parameter store.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "L1ValidationForm.h"

class CCheckComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class CValidationDlg : public QDialog {
public:
    enum { IDD = 143, IDC_START = 1171, IDC_NEXT = 1170 };
    static constexpr int kMaxHeight = 600;

    // store: finds the test case's entry of the parameter store (null: none)
    // each time it is read or written; the store's table is rebuilt while
    // the dialog stays open (another log opened), so no entry is held.
    using StoreLookup = std::function<L1ParamData*()>;
    CValidationDlg(const TargetTypeDB& db, const DataFormat& structure, const L1ValidationDef& testCase,
                   StoreLookup store, ValidationRunHost& host, QWidget* parent = nullptr);
    ~CValidationDlg() override;

    void OnStart();
    void OnNext();
    void OnCancel();
    void SaveParameters();
    void SetParameterText(const std::string& name, const std::string& text);

    bool Built() const { return form_.Built(); }
    ValidationForm& Form() { return form_; }
    QPushButton* NextButton() const { return next_; }
    QLineEdit* Edit(size_t row) const { return row < edits_.size() ? edits_[row] : nullptr; }
    CCheckComboBox* List(size_t row) const { return row < lists_.size() ? lists_[row] : nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { OnCancel(); }

private:
    void BuildParameterControls();
    // Controls -> form and back.
    void TakeControls();
    void ShowSelections();

    const TargetTypeDB& db_;
    const DataFormat& structure_;
    const L1ValidationDef testCase_;
    StoreLookup store_;
    ValidationRunHost& host_;
    ValidationForm form_;
    std::vector<QLineEdit*> edits_;      // per row; null for list rows
    std::vector<CCheckComboBox*> lists_; // per row; null for edit rows
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* next_ = nullptr;
};
