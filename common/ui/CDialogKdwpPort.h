#pragma once
// "Socket Port": the TCP port the KDWP channel listens on, 1 to 65535.
//
// Use: CDialogKdwpPort dlg; on exec() == Accepted dlg.Port().
#include <cstdint>

#include "CommonDialog.h"

class QLineEdit;

class CDialogKdwpPort : public CommonDialog {
public:
    enum { IDD = 205, IDC_PORT = 1172 };
    static constexpr uint32_t kMinPort = 1;
    static constexpr uint32_t kMaxPort = 65535;

    explicit CDialogKdwpPort(QWidget* parent = nullptr);
    void SetPort(uint32_t port) { port_ = port; }
    uint32_t Port() const { return port_; }
    // "&OK": the framework's prompt for text that is no port number.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    uint32_t port_ = 0;
    QLineEdit* edit_;
};
