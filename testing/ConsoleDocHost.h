#pragma once
// A document host for programs without windows: the settings object, the
// logging state and mode set by the caller, messages to standard error (and
// kept), no dialogs (every question is answered with cancel / no).
#include <cstdio>
#include <string>
#include <vector>

#include "LumbrixDoc.h"
#include "RegData.h"

class ConsoleDocHost : public LumbrixDocHost {
public:
    RegData settings;
    int loggingMode = 0;
    int loggingState = 0;
    bool quiet = false;
    std::vector<std::string> messages;

    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return loggingMode; }
    int LoggingState() const override { return loggingState; }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (!quiet)
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    void SetMainWindowText(const std::string&) override {}
};
