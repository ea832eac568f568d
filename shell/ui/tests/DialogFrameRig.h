#pragma once
// A main frame over a minimal owner that has a current document and hands
// out a settings object, for the tests of the frame's dialogs and panels.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "CMainFrame.h"
#include "FakeSysfs.h"
#include "FakeTimerService.h"
#include "MainFrameOwner.h"
#include "MainMenus.h"
#include "RegData.h"
#include "UsbPortLocator.h"

struct DialogFrameOwner : MainFrameOwner {
    LiveState State() const override { return LiveState::LogOpen; }
    LiveMode Mode() const override { return LiveMode::Logging; }
    bool HasCurrentDocument() const override { return hasDocument; }
    bool IsLoggingSuspended() const override { return false; }
    void RunCommand(int) override {}
    int ArrangementChoice() const override { return 0; }
    void SetArrangementChoice(int) override {}
    RegData* Settings() override { return &settings; }
    void ApplyFont() override { ++applyFontCalls; }

    bool hasDocument = true;
    RegData settings;
    int applyFontCalls = 0;
};

struct DialogFrameRig {
    DialogFrameRig() : locator(sys.Roots("VID_0E8D")), frame(owner, &timers, &locator) {
        // Commands are enabled as in an open log.
        CommandContext context;
        context.state = static_cast<int>(LiveState::LogOpen);
        context.hasDocument = true;
        UpdateCommandStates(frame.Menus(), context);
    }
    bool ShowAt(int width, int height) {
        frame.show();
        frame.resize(width, height);
        return QTest::qWaitFor([&] { return frame.width() == width && frame.height() == height; }, 5000);
    }
    // The action of the command in the menu bar's menu of that title; null
    // when that menu does not hold it.
    QAction* MenuAction(const QString& menuTitle, int id) const {
        for (QAction* top : frame.menuBar()->actions()) {
            if (top->text() != menuTitle || !top->menu())
                continue;
            for (QAction* action : top->menu()->actions())
                if (action->data().toInt() == id)
                    return action;
        }
        return nullptr;
    }

    DialogFrameOwner owner;
    FakeTimerService timers;
    FakeSysfs sys;
    UsbPortLocator locator;
    CMainFrame frame;
};
