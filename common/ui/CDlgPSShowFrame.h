#pragma once
// A switch for extra information in the trace views, overall and per SIM of
// each radio technology: "Show Frame Info in PS View" (application) and
// "Show L1 Time Info" (main frame; its flags drive the time panel). Only the
// SIMs the open log has can be changed.
//
// Use: CDlgPSShowFrame dlg("Show L1 Time Info", "Show L1 time info",
// &s.timePanelShown, s.gsmInstanceShown.data(), s.umtsInstanceShown.data());
// dlg.SetSimCounts(doc's GSM SIMs, doc's UMTS SIMs); dlg.exec().
#include <cstdint>
#include <string>

#include "CommonDialog.h"

class QCheckBox;

class CDlgPSShowFrame : public CommonDialog {
public:
    enum { IDD = 346, IDC_GSM_FIRST = 1843, IDC_UMTS_FIRST = 1859, IDC_FLAG = 1875 };
    static constexpr int kSims = 16;

    // gsmFlags and umtsFlags: kSims flags each.
    CDlgPSShowFrame(const std::string& caption, const std::string& checkText, uint8_t* flag,
                    uint8_t* gsmFlags, uint8_t* umtsFlags, QWidget* parent = nullptr);
    // The open log's SIM counts; without this call there is no document and
    // the dialog neither shows nor changes anything.
    void SetSimCounts(int gsmSims, int umtsSims);

    QCheckBox* GsmBox(int sim) const { return gsm_[sim]; }
    QCheckBox* UmtsBox(int sim) const { return umts_[sim]; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::string caption_;
    std::string checkText_;
    uint8_t* flag_;
    uint8_t* gsmFlags_;
    uint8_t* umtsFlags_;
    bool hasDocument_ = false;
    int gsmSims_ = 0;
    int umtsSims_ = 0;
    QCheckBox* flagBox_;
    QCheckBox* gsm_[kSims];
    QCheckBox* umts_[kSims];
};
