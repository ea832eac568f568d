#pragma once
// The application's side of the codec library binding: the current document,
// its log and database, the question to the user about a library that a log
// or dump carries, and the PS views' release and rebinding (set by the
// window side; no-ops until then).
#include <functional>

#include "RuzIruLibrary.h"

class CLumbrixApp;

inline constexpr char kAllowCarriedLibraryText[] =
    "The file %s carries a RUZIRU library (code of the target build).\n"
    "Load and run it to decode messages?";

class AppRuzIruHost : public RuzIruHost {
public:
    explicit AppRuzIruHost(CLumbrixApp& app) : app_(app) {}

    bool HasDocument() const override;
    std::string DocumentPath() const override;
    std::string LogFilePath() const override;
    bool ReadLogLibrary(std::vector<uint8_t>& bytes) const override;
    const TargetTypeDB* Database() const override;
    bool AllowCarriedLibrary(const std::string& carrierPath) override;
    void ShowMessage(const std::string& text) override;
    void ReleaseDetailDecoders() override;
    void RebindDetailDecoders() override;
    void ResetScriptConsole(void* module, const std::string& errorText) override;

    std::function<void()> releaseDetailDecoders;
    std::function<void()> rebindDetailDecoders;

private:
    CLumbrixApp& app_;
};
