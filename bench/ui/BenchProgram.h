#pragma once
// The main window as the program builds it (offscreen), for the benchmarks
// that measure the running program: its message pump (posted messages reach
// the main window as in the program), its neighbours and windows, shown at
// 1400 x 900 with InitInstance run. ExitInstance and the neighbours' close
// come with the end of the object.
#include <QApplication>

#include <memory>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "UiMessagePump.h"

struct BenchProgram {
    BenchProgram() {
        app->SetWindows(shell.get());
        shell->SetUnattended(true);
        if (!windows.Create())
            return;
        neighbours.Wire(windows, *shell);
        shell->MainFrame()->resize(1400, 900);
        shell->MainFrame()->show();
        app->InitInstance({"lumbrix"});
        QApplication::processEvents();
        created = true;
    }
    ~BenchProgram() {
        if (!created)
            return;
        app->ExitInstance();
        neighbours.Close();
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    UiMessagePump pump;
    ProgramNeighbours neighbours;
    std::unique_ptr<CLumbrixApp> app = std::make_unique<CLumbrixApp>();
    std::unique_ptr<QtShell> shell = std::make_unique<QtShell>(*app);
    ProgramWindows windows{*app, *shell};
    bool created = false; // false: no main window
};
