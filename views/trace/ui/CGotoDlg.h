#pragma once
// "Go To ...": where a list view jumps: to a record index, or to a target
// time (a frame number) within a range of records given by indexes or as
// one of the log's boot segments, listed by their local start time. A view
// keeps one for its life, so the range the user typed stays.
//
// Use: SetRange (and SetBootSegments), exec(), then the getters on
// QDialog::Accepted.
#include <string>
#include <vector>

#include "CommonDialog.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CGotoDlg : public CommonDialog {
public:
    enum {
        IDD = 182,
        IDC_VALUE = 1948,
        IDC_MODE_INDEX = 1943,
        IDC_MODE_TIME = 1944,
        IDC_RANGE_INDEX = 1945,
        IDC_RANGE_LOCAL_TIME = 1946,
        IDC_FROM = 1105,
        IDC_TO = 1107,
        IDC_BOOT_SEGMENT = 1949,
        IDC_NOTE = 1897,
    };
    static constexpr const char* kIndexErrorFormat = "Error: The index is between 0 ~ %d.";

    explicit CGotoDlg(QWidget* parent = nullptr);

    // The number of records the index may address; indexOnly forbids the
    // time mode. While the range end is 0 it becomes count - 1.
    void SetRange(int count, bool indexOnly);
    // The local start times of the log's boot segments (BootSegmentText); no
    // entries: the log has no boot segment list.
    void SetBootSegments(std::vector<std::string> startTimes) { bootTimes_ = std::move(startTimes); }
    // "%02hu:%02hu:%02hu:%03hu"; empty without a local time.
    static std::string BootSegmentText(bool hasLocalTime, unsigned hour, unsigned minute, unsigned second,
                                       unsigned millisecond);

    int Value() const { return value_; }
    // 0 index, 1 time.
    int Mode() const { return mode_; }
    // 0 index range, 1 boot segment.
    int RangeKind() const { return rangeKind_; }
    int RangeFrom() const { return rangeFrom_; }
    int RangeTo() const { return rangeTo_; }
    int BootSegment() const { return bootSegment_; }
    bool NoBootSegments() const { return noBootSegments_; }

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void TakeData();
    void ApplyMode();
    void ApplyRangeKind();

    int itemCount_ = 0;
    bool indexOnly_ = false;
    int value_ = 1;
    int mode_ = 0;
    int rangeKind_ = 0;
    int rangeFrom_ = 0;
    int rangeTo_ = 0;
    int bootSegment_ = 0;
    bool noBootSegments_ = false;
    std::vector<std::string> bootTimes_;

    QLineEdit* valueEdit_;
    QButtonGroup* modeGroup_;
    QButtonGroup* rangeGroup_;
    QRadioButton* modeTime_;
    QRadioButton* rangeIndex_;
    QRadioButton* rangeLocal_;
    QLineEdit* from_;
    QLineEdit* to_;
    QComboBox* boot_;
    QLabel* note_;
};
