#pragma once
// "Specify Time Range": a start and an end among the document's markers
// ("Start" and "End" for the ends of the log) and "Include 'IDLE' ?". The
// caller turns the chosen markers into times.
#include <QDialog>

class QCheckBox;
class QComboBox;
class McuMarkerList;

class MCUMarkerPairDialog : public QDialog {
public:
    static constexpr int kIdd = 204;

    MCUMarkerPairDialog(const McuMarkerList* markers, int includeIdle, int initialStart, int initialEnd,
                        QWidget* parent = nullptr);

    QComboBox* StartCombo() const { return startCombo_; }
    QComboBox* EndCombo() const { return endCombo_; }
    QCheckBox* IdleCheck() const { return idleCheck_; }

    void accept() override;

    // Results (after OK): marker numbers, -1 for "Start" / "End".
    int chosenStart = -1;
    int chosenEnd = -1;
    int includeIdle = 0;

private:
    QComboBox* startCombo_;
    QComboBox* endCombo_;
    QCheckBox* idleCheck_;
};
