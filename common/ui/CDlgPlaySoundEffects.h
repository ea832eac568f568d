#pragma once
// "Play Sound Effects": the document's sound rules in two lists, trace rules
// and event rules, each rule switched on or off with its check box. The
// dialog imports a sound settings file into the document, exports the rules
// into one, and starts ("&Start Play") or stops ("Stop &Play") the alerts.
// It works on copies of the rules and hands the flags back on the buttons
// that say so; Cancel leaves the document's rules as they were.
//
// Use: CDlgPlaySoundEffects dlg(parent); dlg.SetSources(&doc.Sounds()); dlg.exec().
#include "CommonDialog.h"

class CSoundListCtrl;
class QGroupBox;
class SoundEffectSettings;

class CDlgPlaySoundEffects : public CommonDialog {
public:
    enum {
        IDD = 283,
        IDC_TRACE_GROUP = 1573,
        IDC_EVENT_GROUP = 1574,
        IDC_STOP_PLAY = 1418,
        IDC_IMPORT = 1406,
        IDC_EXPORT = 1407,
        IDC_TRACE_ALL_ON = 1580,
        IDC_TRACE_ALL_OFF = 1581,
        IDC_EVENT_ALL_ON = 1579,
        IDC_EVENT_ALL_OFF = 1578,
    };
    static constexpr const char* kFilter = "Sound setting file (*.ini)|*.ini||";

    explicit CDlgPlaySoundEffects(QWidget* parent = nullptr);

    // The document's sound alerts (not owned); set before the dialog runs.
    void SetSources(SoundEffectSettings* settings);

    // The two lists while the dialog shows them (null once it has ended).
    CSoundListCtrl* TraceList() const { return traceList_; }
    CSoundListCtrl* EventList() const { return eventList_; }

    // "&Start Play" (OK) and "Stop &Play": the flags go back to the rules,
    // the play flag is set or cleared, the dialog ends with OK.
    void accept() override;
    void OnStopPlay();
    // "&Cancel": ends without taking the flags back.
    void reject() override;
    void OnImport();
    void OnExport();

protected:
    void OnInitDialog() override;

private:
    void BuildLists();
    void DeleteLists();
    void TakeFlagsBack();
    void EndWithOk(bool play);

    SoundEffectSettings* settings_ = nullptr;
    QGroupBox* traceGroup_;
    QGroupBox* eventGroup_;
    CSoundListCtrl* traceList_ = nullptr;
    CSoundListCtrl* eventList_ = nullptr;
};
