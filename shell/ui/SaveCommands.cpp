#include "SaveCommands.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "CLumbrixApp.h"
#include "LiveLogCopy.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "QtShell.h"

void InstallSaveCommands(MainMenus& menus, CLumbrixApp& app) {
    const auto onDocument = [&app](bool (CLumbrixDoc::*command)()) {
        return [&app, command] {
            if (CLumbrixDoc* doc = app.CurrentDocument())
                (doc->*command)();
        };
    };
    menus.Connect(kCmdSaveLog, onDocument(&CLumbrixDoc::AutoSave));
    menus.Connect(kCmdSaveLogAs, onDocument(&CLumbrixDoc::OnSaveLogAs));
    menus.Connect(kCmdSaveLogAsQuick, onDocument(&CLumbrixDoc::OnSaveLogQuick));
    menus.Connect(kCmdSaveLogAndFind, onDocument(&CLumbrixDoc::OnSaveLogAndFind));
}

void RunLiveCopyWithProgress(QtShell& shell, LiveLogCopy& copy) {
    if (QThread::currentThread() != qApp->thread()) {
        copy.Start();
        copy.Wait();
        return;
    }
    QEventLoop loop;
    QPointer<QEventLoop> quit(&loop);
    const bool progress = shell.OpenDocumentProgress();
    auto show = [&shell, &copy] {
        shell.ShowDocumentProgress("Saving ...", std::max<int64_t>(copy.Length(), 1), copy.Copied());
    };
    if (progress)
        show();
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &loop, show);
    if (progress)
        steps.start(100);
    // Called on the copy's thread; the loop may have ended already (the
    // application quits), then the posted call is dropped with it.
    copy.Start([quit] { QMetaObject::invokeMethod(quit, "quit", Qt::QueuedConnection); });
    if (!copy.Done())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    steps.stop();
    // The loop also ends when the application quits: the copy still ends
    // first.
    copy.Wait();
    if (progress)
        shell.CloseDocumentProgress();
}
