// The main program: the application object, its windows and the message loop.
//
// Options of our own (kUsage below lists them) are taken out before the
// command line is dispatched. What the list leaves out:
//   --command           the commands run 1.5 s before a timed quit, else after
//                       0.5 s; --command-at gives windows that fill from the
//                       target the time to
//   --answer-open       a command then opens the file as a user would, e.g.
//                       Tools > "Display Load Analysis..."; repeated, the
//                       questions take the files in turn (the symbol file,
//                       then the trace of "Display Software Tracer...")
//   --answer-ok         OK on the dialog's initial choices
//   --l2g               as Advanced > "L2 Coprocessor View..." shows the file
//                       chosen, once the program runs
//
// SIGTERM and SIGINT end the program through the same shutdown (a second one
// ends it at once).
#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AlsaSoundOutput.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CReplayDlg.h"
#include "CWiFiEngineerDlg.h"
#include "ChartDemo.h"
#include "CommonDialog.h"
#include "CommonHelpers.h"
#include "L2gFileReader.h"
#include "ShutdownSignals.h"
#include "MainCommandIds.h"
#include "OpenAnswerChooser.h"
#include "MainFrameClose.h"
#include "MainFrameViews.h"
#include "ProgramVersion.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "ShellServices.h"
#include "SoundOutput.h"
#include "UiMessagePump.h"
#include "UnsavedCaptures.h"

namespace {
constexpr const char* kUsage =
    "usage: lumbrix [FILE] [-reg CLASS] [OPTION...]\n"
    "The Lumbrix main window. FILE is opened at the start:\n"
    "  LOG.lmg             the log, in its own mode\n"
    "  WORKSPACE.csw       the workspace, for the first mode chosen\n"
    "  SETTINGS.ini        an automation settings file: its mode starts (and connects)\n"
    "  NAME_pc             a simulator database: Halvex UT logging on it\n"
    "  -reg CLASS          register the main window with the program of window class CLASS\n"
    "Options of unattended runs:\n"
    "  --screenshot FILE   write the main window to FILE (PNG) before quitting\n"
    "  --quit-after S      quit through the normal shutdown after S seconds\n"
    "  --chart-demo FILE   write one chart of every kind to FILE (PNG) and exit\n"
    "  --tcl LINE          open the Tcl window and run LINE in its console (repeatable)\n"
    "  --tcl-open FILE     open the Tcl window with the script FILE in its editor (repeatable)\n"
    "  --command ID        run the main-window command ID as a menu choice would (repeatable)\n"
    "  --command-at S      run the commands S seconds after the start\n"
    "  --answer-open FILE  answer the program's \"Open\" file questions with FILE (repeatable)\n"
    "  --answer-ok TITLE   confirm the dialogs titled TITLE as they open (repeatable)\n"
    "  --replay LOG        replay LOG in the \"Replay\" dialog at the start\n"
    "  --l2g FILE          show the layer-2 coprocessor log FILE in its window\n"
    "  --help              this text\n"
    "  --version           the program's version\n";

struct Options {
    std::string screenshot;
    std::string chartDemo;
    std::string replay; // a log replayed at start-up in its dialog
    std::vector<std::string> answerOpen; // the files the "Open" questions are answered with
    std::vector<std::string> answerOk; // titles of the dialogs confirmed as shown
    std::string l2g;    // a layer-2 coprocessor log shown at start-up
    double quitAfter = -1;
    std::vector<std::string> tclLines;
    std::vector<std::string> tclScripts;
    std::vector<int> commands;
    double commandsAt = -1;
    std::vector<std::string> argv; // what the program's own dispatch sees
    std::string error;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    o.argv.push_back(argc > 0 ? argv[0] : "lumbrix");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--screenshot" || a == "--quit-after" || a == "--chart-demo" || a == "--tcl" || a == "--tcl-open" ||
            a == "--command" || a == "--command-at" || a == "--replay" || a == "--answer-open" || a == "--l2g" ||
            a == "--answer-ok") {
            if (i + 1 >= argc) {
                o.error = a + " needs a value";
                return o;
            }
            const std::string v = argv[++i];
            if (a == "--tcl") {
                o.tclLines.push_back(v);
            } else if (a == "--tcl-open") {
                o.tclScripts.push_back(v);
            } else if (a == "--command") {
                char* end = nullptr;
                const long id = std::strtol(v.c_str(), &end, 10);
                if (end == v.c_str() || *end || id <= 0 || id > 0xFFFF) {
                    o.error = "--command needs a command number";
                    return o;
                }
                o.commands.push_back(static_cast<int>(id));
            } else if (a == "--command-at") {
                char* end = nullptr;
                o.commandsAt = std::strtod(v.c_str(), &end);
                if (end == v.c_str() || *end || o.commandsAt < 0) {
                    o.error = "--command-at needs a number of seconds";
                    return o;
                }
            } else if (a == "--screenshot") {
                o.screenshot = v;
            } else if (a == "--chart-demo") {
                o.chartDemo = v;
            } else if (a == "--replay") {
                o.replay = v;
            } else if (a == "--answer-open") {
                o.answerOpen.push_back(v);
            } else if (a == "--answer-ok") {
                o.answerOk.push_back(v);
            } else if (a == "--l2g") {
                o.l2g = v;
            } else {
                char* end = nullptr;
                o.quitAfter = std::strtod(v.c_str(), &end);
                if (end == v.c_str() || *end || o.quitAfter < 0) {
                    o.error = "--quit-after needs a number of seconds";
                    return o;
                }
            }
        } else {
            o.argv.push_back(a);
        }
    }
    if (!o.screenshot.empty() && o.quitAfter < 0)
        o.quitAfter = 3;
    return o;
}

} // namespace

int main(int argc, char** argv) {
    // Answered without a window (and without a display).
    if (const StandardOption asked = FindStandardOption(argc, argv); asked != StandardOption::None)
        return AnswerStandardOption(asked, "lumbrix", kUsage);
    const Options options = ParseOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "lumbrix: %s\n", options.error.c_str());
        return 2;
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Lumbrix");
    if (!options.chartDemo.empty()) {
        // The chart component's drawing, without the windows.
        if (!WriteChartDemo(QString::fromStdString(options.chartDemo))) {
            std::fprintf(stderr, "lumbrix: cannot write the chart demo %s\n", options.chartDemo.c_str());
            return 1;
        }
        std::fprintf(stderr, "lumbrix: chart demo written to %s\n", options.chartDemo.c_str());
        return 0;
    }
    // A signal that comes while the windows are made is taken once the loop runs.
    ShutdownSignals shutdownSignals;
    UiMessagePump pump;

    // The neighbours the program implements, wired into the shell (the
    // others keep their neutral stand-ins and their commands disabled).
    // They outlive the windows: the engineering-mode frames hold their views.
    ProgramNeighbours neighbours;

    // Every document gets its layer-2 coprocessor log reader.
    InstallL2CoproLogReaderFactory();
    CLumbrixApp app;
    QtShell shell(app);
    app.SetWindows(&shell);
    // Unattended runs never wait for a person.
    const bool unattended = options.quitAfter >= 0 || QApplication::platformName() == "offscreen";
    shell.SetUnattended(unattended);
    // Messages of the common code: boxes for a person, standard error otherwise.
    auto messagesToStandardError = [] {
        SetCommonMessageBox([](std::string_view text, std::string_view caption) {
            std::fprintf(stderr, "lumbrix: %.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                         static_cast<int>(text.size()), text.data());
        });
    };
    if (unattended) {
        messagesToStandardError();
    } else {
        InstallQtCommonMessageBox();
        // Sound alerts play on the system's device (unattended runs stay silent).
        SetSoundOutputFactory(MakeAlsaSoundOutput);
    }
    std::unique_ptr<OpenAnswerChooser> openAnswer;
    if (!options.answerOpen.empty() || !options.answerOk.empty()) {
        openAnswer = std::make_unique<OpenAnswerChooser>(options.answerOpen);
        openAnswer->ConfirmAsShown(options.answerOk);
    }
    // The windows and their commands, as the menu sweep test builds them.
    ProgramWindows windows(app, shell);
    if (!windows.Create())
        return 1;
    CMainFrame* frame = shell.MainFrame();
    neighbours.Wire(windows, shell);
    if (QApplication::platformName() == "offscreen") {
        // No real screen: a typical desktop size instead of the plugin's.
        frame->resize(1400, 900);
        frame->show();
    } else {
        frame->showMaximized();
    }

    // The normal shutdown without a question to anybody: the timed quit and
    // a termination signal.
    // Captures never saved stay on disk for the next start to offer.
    // A quit asked for inside a start-up action's dialog ends that dialog's
    // loop; the main loop then ends at once.
    bool quitting = false;
    auto quitUnasked = [&] {
        quitting = true;
        KeepUnsavedCapturesAtClose(true);
        if (shell.Closer())
            shell.Closer()->SetNoSaveQuestion(true);
        frame->close();
        QApplication::quit();
    };
    // Innermost first; a modal window that refuses to close ends the walk.
    auto refuseModalWindows = [] {
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->close();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
    };
    // A signal can come while a modal box waits for a person (a question at
    // start, before the main loop runs): the box is refused, nobody is asked
    // anything more, and the program ends once its loop runs.
    bool shutdownRequested = false;
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (shutdownSignals.IsInstalled()) {
        signalNotifier = std::make_unique<QSocketNotifier>(shutdownSignals.Fd(), QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, frame, [&] {
            const int signo = shutdownSignals.Take();
            if (signo == 0)
                return;
            signalNotifier->setEnabled(false);
            std::fprintf(stderr, "lumbrix: %s: closing\n", strsignal(signo));
            shutdownRequested = true;
            shell.SetUnattended(true);
            messagesToStandardError();
            refuseModalWindows();
            quitUnasked();
        });
    }

    // Armed before the start-up actions: one of them may hold the thread in
    // a dialog of its own (the automation file's batch dump reading).
    if (options.quitAfter >= 0) {
        QTimer::singleShot(static_cast<int>(options.quitAfter * 1000), frame, [&] {
            if (!options.screenshot.empty()) {
                // The replay dialog is a window of its own: its picture
                // goes beside the main window's.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* dialog = dynamic_cast<CReplayDlg*>(w); dialog && dialog->isVisible()) {
                        const std::string shot = options.screenshot + ".replay.png";
                        if (dialog->grab().save(QString::fromStdString(shot), "PNG"))
                            std::fprintf(stderr, "lumbrix: replay dialog written to %s\n", shot.c_str());
                    }
                }
                // So is the WiFi engineering dialog (Advanced > WiFi
                // Engineering Mode Views), shown on its signal charts.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* dialog = dynamic_cast<CWiFiEngineerDlg*>(w); dialog && dialog->isVisible()) {
                        dialog->Sheet()->setCurrentIndex(5);
                        dialog->Sheet()->OnTimer();
                        const std::string shot = options.screenshot + ".wifi.png";
                        if (dialog->grab().save(QString::fromStdString(shot), "PNG"))
                            std::fprintf(stderr, "lumbrix: WiFi dialog written to %s\n", shot.c_str());
                    }
                }
                // The windows that opened meanwhile (the system trace when
                // its first records came) take their places first.
                frame->ArrangeWindows(CMainFrame::kArrangeStored);
                if (frame->grab().save(QString::fromStdString(options.screenshot), "PNG"))
                    std::fprintf(stderr, "lumbrix: screenshot written to %s\n", options.screenshot.c_str());
                else
                    std::fprintf(stderr, "lumbrix: cannot write the screenshot %s\n", options.screenshot.c_str());
            }
            // A timed quit asks nobody whether to save the records, and
            // ends a start-up action's dialog too.
            refuseModalWindows();
            quitUnasked();
        });
    }

    app.InitInstance(options.argv);

    if (!options.tclLines.empty() || !options.tclScripts.empty()) {
        // The Tcl window shown (View > Tcl Editor toggles it, and would hide
        // the console a saved workspace left open), then the lines as the
        // remote control runs them.
        QTimer::singleShot(500, frame, [&] {
            if (MainFrameViews* views = shell.Views())
                views->ShowTclConsole();
            QTimer::singleShot(200, frame, [&] {
                for (const std::string& script : options.tclScripts)
                    windows.Services().ScriptConsole().OpenScript(script);
                for (const std::string& line : options.tclLines)
                    windows.Services().ScriptConsole().RunTclCommand(line, 1, 1);
            });
        });
    }

    if (!options.commands.empty()) {
        const double at = options.commandsAt >= 0   ? options.commandsAt
                          : options.quitAfter >= 0 ? std::max(options.quitAfter - 1.5, 0.5)
                                                   : 0.5;
        QTimer::singleShot(static_cast<int>(at * 1000), frame, [&] {
            for (int id : options.commands)
                shell.RunCommand(id);
        });
    }

    if (!options.replay.empty()) {
        // Replay mode on the log, the "Replay" dialog, and Play.
        QTimer::singleShot(500, frame, [&] {
            app.m_strCmdLineLogPath = options.replay;
            shell.RunCommand(kCmdModeReplay);
            shell.RunCommand(kCmdReplayDialog);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = dynamic_cast<CReplayDlg*>(w))
                    dialog->OnPlay();
        });
    }

    if (!options.l2g.empty()) {
        // The coprocessor log in its window, as Advanced > L2 Coprocessor
        // View... shows the file chosen.
        QTimer::singleShot(1000, frame, [&] {
            CLumbrixDoc* doc = app.CurrentDocument();
            AuxLogServices& aux = windows.Services().AuxLogs();
            if (!doc || !aux.OpenL2gFile(*doc, options.l2g))
                return;
            if (L2CoproViewHandle* view = aux.CreateL2CoproView(*doc)) {
                aux.SetViewIdAndTitle(view, -1, "L2 Coprocessor Log");
                aux.SetRowCount(view, doc->L2CoproReader()->GetRecordCount());
            }
        });
    }

    if (shutdownRequested || quitting) {
        // The quit of a signal or of the timer taken in a box's or a start-up
        // dialog's loop came before the main loop.
        QTimer::singleShot(0, frame, quitUnasked);
    }
    const int rc = QApplication::exec();
    signalNotifier.reset();
    app.ExitInstance();
    // The script console's thread ends while the main window still stands.
    neighbours.Close();
    app.SetServices(nullptr);
    return rc;
}
