#pragma once
// "Set Partial Logging Size": whether only the first bytes of a SAP's local
// parameter and peer buffer are logged, and how many. GetValue() packs the
// choice into the byte the SAP list stores.
//
// Use: CDlgPartialLogging dlg; dlg.SetValues(local, peer, sizeIndex,
// localAllowed, peerAllowed); on Accepted dlg.GetValue().
#include <cstdint>

#include "CommonDialog.h"

class QCheckBox;
class QComboBox;

class CDlgPartialLogging : public CommonDialog {
public:
    enum { IDD = 302, IDC_RESET = 1418, IDC_SIZE = 1729, IDC_LOCAL = 1730, IDC_PEER = 1731 };

    explicit CDlgPartialLogging(QWidget* parent = nullptr);

    // sizeIndex -1 chooses "All", 0 "16", ... 7 "2048".
    void SetValues(int local, int peer, int sizeIndex, uint8_t localAllowed, uint8_t peerAllowed);
    // 0 for "All"; else (local ? 0x80 : 0) | (peer ? 0x40 : 0) | ((choice - 1) << 3).
    int GetValue() const;
    int SizeChoice() const { return sizeChoice_; }

    // "Reset": "All" and both flags cleared.
    void OnReset();
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int sizeChoice_ = 0;
    int local_ = 0;
    int peer_ = 0;
    uint8_t localAllowed_ = 1;
    uint8_t peerAllowed_ = 1;
    QCheckBox* localBox_;
    QCheckBox* peerBox_;
    QComboBox* size_;
};
