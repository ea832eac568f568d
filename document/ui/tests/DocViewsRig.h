/*
 * Builds a document and its window side on a recording host, so a test can drive layouts and then
 * look at what was asked for. Frames come from NewFrame with placeholder content; TraceFrame and
 * PsFrame register them with the views under a key. Requests to the host end up in its public
 * lists and flags, which a test reads or presets directly.
 */
#pragma once
// A document with its window side in an MDI area of its own, the way the
// program sets it up: frames of the templates hold placeholder views, and
// what the windows ask of the program is recorded.
#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "FramePlacement.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "PlaceholderTraceView.h"

class RecordingWindowHost : public DocWindowHost {
public:
    QMdiArea area;
    std::vector<int> postedCommands;
    std::vector<int> openedAuxKinds;
    std::vector<int32_t> openedEmIds;
    std::vector<std::string> calls;
    // Set to false to make CreateViewFrame return an empty frame; the call is still recorded, and
    // NewFrame itself is not affected.
    bool framesCanBeMade = true;
    bool engineeringMode = false;
    bool tclEditorExists = false;
    WindowPlacement tclPlacement;
    int32_t tclSplitter = 0;

    RecordingWindowHost() {
        area.resize(1200, 900);
        area.show();
    }
    // A frame of the template in the area, hidden, deleted when it closes.
    DocViewFrame NewFrame(DocViewTemplate kind) {
        const DocViewContent content = MakePlaceholderViewContent(kind);
        auto* frame = new QMdiSubWindow;
        frame->setAttribute(Qt::WA_DeleteOnClose, true);
        frame->setWidget(content.widget);
        area.addSubWindow(frame);
        frame->resize(400, 300);
        frame->hide();
        // Tracking starts after the initial size and hiding are done, so those steps come before
        // anything it follows.
        TrackFramePlacement(frame);
        return {frame, content.view};
    }
    QMdiArea* MdiArea() override { return &area; }
    DocViewFrame CreateViewFrame(DocViewTemplate kind, CLumbrixDoc&) override {
        calls.push_back("CreateViewFrame " + std::to_string(static_cast<int>(kind)));
        return framesCanBeMade ? NewFrame(kind) : DocViewFrame{};
    }
    void PostMainCommand(int id) override { postedCommands.push_back(id); }
    void ShowTimePanel(bool show) override { calls.push_back(show ? "ShowTimePanel" : "HideTimePanel"); }
    void OpenAuxWindow(int kind) override { openedAuxKinds.push_back(kind); }
    QMdiSubWindow* OpenEmWindow(int32_t id) override {
        // The id is recorded before the frame is made, and each call makes a new frame, so opening
        // the same id twice gives two entries and two windows.
        openedEmIds.push_back(id);
        return NewFrame(DocViewTemplate::SysTrace).frame;
    }
    // Only the message number is kept; the placement is left as it came, so a save message adds no
    // layout to the worksheet's entry.
    void SendEmViewMessage(QMdiSubWindow*, uint32_t message, ViewPlacement&) override {
        calls.push_back("EmViewMessage " + std::to_string(message));
    }
    bool IsEngineeringModeEntered() const override { return engineeringMode; }
    void EnterEngineeringMode() override {
        calls.push_back("EnterEngineeringMode");
        engineeringMode = true;
    }
    // Unlike EnterEngineeringMode this leaves the flag alone, so IsEngineeringModeEntered still
    // answers true until the test resets it.
    void SendLeaveEngineeringMode() override { calls.push_back("LeaveEngineeringMode"); }
    bool TclEditorFrame(WindowPlacement& placement, int32_t& splitter) override {
        // Both outputs are filled even when the result is false; RecordWindowPlacements uses them
        // only on true.
        placement = tclPlacement;
        splitter = tclSplitter;
        return tclEditorExists;
    }
    void HideTclEditorFrame() override { calls.push_back("HideTclEditorFrame"); }
};

// The hosts are declared before the document and the views because those are built on references
// to them and must be destroyed first.
struct DocViewsRig {
    ConsoleDocHost docHost;
    RecordingWindowHost windows;
    std::unique_ptr<CLumbrixDoc> doc;
    std::unique_ptr<LumbrixDocViews> views;

    explicit DocViewsRig(size_t worksheets = 1, int state = 2, int mode = 0) {
        docHost.quiet = true;
        docHost.loggingState = state;
        docHost.loggingMode = mode;
        for (size_t i = 0; i < worksheets; ++i)
            docHost.settings.AddWorksheet("Worksheet " + std::to_string(i + 1));
        doc = std::make_unique<CLumbrixDoc>(docHost);
        views = std::make_unique<LumbrixDocViews>(*doc, windows);
    }
    ~DocViewsRig() {
        // The windows go before the document they show.
        windows.area.closeAllSubWindows();
        // Closing a frame with WA_DeleteOnClose only schedules its deletion, so frames can still
        // be listed here. They are deleted at once, while the document and views exist; the list
        // is a copy, which makes deleting during the loop possible.
        for (QMdiSubWindow* frame : windows.area.subWindowList())
            delete frame;
        views.reset();
        doc.reset();
    }
    RegData& Settings() { return docHost.settings; }

    // The views a mode start makes: trace keys -1, 0, 1, 2 and PS -1, -50.
    void SetUpModeViews() {
        TraceFrame(-1, kSwHide);
        TraceFrame(2, kSwShow);
        TraceFrame(0, kSwHide);
        TraceFrame(1, kSwHide);
        PsFrame(-1, kSwShow);
        PsFrame(-50, kSwHide);
    }
    QMdiSubWindow* TraceFrame(int key, int showCmd) {
        // Key 0 gets the SysTrace template and key 1 Information; every other key, such as -1 or
        // 2, gets L1Trace.
        const DocViewFrame made = windows.NewFrame(key == 0   ? DocViewTemplate::SysTrace
                                                   : key == 1 ? DocViewTemplate::Information
                                                              : DocViewTemplate::L1Trace);
        views->SetUpViewWindow(key, made.frame, showCmd);
        return made.frame;
    }
    QMdiSubWindow* PsFrame(int key, int showCmd) {
        const DocViewFrame made = windows.NewFrame(DocViewTemplate::PsLog);
        // The frame's visibility is set before it is registered, so it already agrees with showCmd
        // when SetUpPSModuleView receives it.
        made.frame->setVisible(showCmd == kSwShow);
        views->SetUpPSModuleView(key, made.frame, showCmd);
        return made.frame;
    }
    QMdiSubWindow* FrameOfTrace(int key) { return LumbrixDocViews::FrameOf(doc->ViewStates().GetView(key)); }
    QMdiSubWindow* FrameOfPs(int key) { return LumbrixDocViews::FrameOf(doc->PsModules().FindWindow(key)); }
    // Compares whole strings, so "CreateViewFrame 1" does not count a recorded "CreateViewFrame
    // 12".
    size_t Count(const std::string& call) const {
        size_t n = 0;
        for (const std::string& c : windows.calls)
            n += c == call;
        return n;
    }
};
