#pragma once
// The main program as shell/main wires it (its neighbours first, its
// windows and services, no fakes), unattended, its main window shown at a
// desktop size, and its messages on standard error as an unattended run
// prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CommonHelpers.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "UiWait.h"

struct WiredProgram {
    std::unique_ptr<ProgramNeighbours> neighbours;
    std::unique_ptr<CLumbrixApp> app;
    std::unique_ptr<QtShell> shell;
    std::unique_ptr<ProgramWindows> windows;

    // A fresh program (the one before ends first).
    void StartProgram() {
        StopProgram();
        neighbours = std::make_unique<ProgramNeighbours>();
        app = std::make_unique<CLumbrixApp>();
        shell = std::make_unique<QtShell>(*app);
        app->SetWindows(shell.get());
        shell->SetUnattended(true);
        windows = std::make_unique<ProgramWindows>(*app, *shell);
        ASSERT_TRUE(windows->Create());
        neighbours->Wire(*windows, *shell);
        shell->MainFrame()->resize(1400, 900);
        shell->MainFrame()->show();
        app->InitInstance({"lumbrix"});
    }
    // As the program ends: a capture stops with the main window's close,
    // before the windows and services go.
    void StopProgram() {
        // With "Auto Read Statistics" on, the disconnect first reads the
        // target's statistics and disconnects when they came: the main
        // window's close waits for that (10 s) before the windows go, and so
        // does this. A capture still running then is ended here, so that no
        // link thread outlives the windows.
        if (app && app->m_loggingState.State() == LiveState::Connected) {
            app->OnDisconnect();
            PumpUntil([&] { return app->m_loggingState.State() != LiveState::Connected; }, 10000);
            if (app->m_loggingState.State() == LiveState::Connected)
                app->Disconnect({}, false, {});
        }
        if (app)
            app->ExitInstance();
        if (neighbours)
            neighbours->Close();
        windows.reset();
        shell.reset();
        app.reset();
        neighbours.reset();
    }
};

// The common code's messages on standard error, as the program prints them
// on the offscreen platform (undone by RestoreMessagesToBoxes).
inline void PrintMessagesToStderr() {
    SetCommonMessageBox([](std::string_view text, std::string_view caption) {
        std::fprintf(stderr, "lumbrix: %.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
    });
}
inline void RestoreMessagesToBoxes() {
    SetCommonMessageBox({});
}
