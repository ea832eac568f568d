/*
 * Turns the frame's filter, target-action and file-transfer commands into calls on two command
 * objects. Those objects reach the program through the private hosts defined here, which answer
 * from the application, the current document and the shell. The hosts look these up again when
 * called, so a command acts on the document that is current when it runs; without one, the calls
 * that need a document do nothing or give an empty answer. The constructor builds the hosts before
 * the command objects that take them, and Install() then gives the menus handlers that refer to
 * those objects.
 */
#include "TargetCommands.h"

#include "CChildFrame.h"
#include "CDlgFileTransfer.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "ControlChooser.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "MainCommandIds.h"
#include "MainFrameFilterCommands.h"
#include "MainFrameViews.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "ShellServices.h"
#include "TargetActions.h"
#include "TargetCapability.h"
#include "EngineConfig.h"
#include "WatchdogCall.h"

// ------------------------------------------------------------ filter windows

// The application's filter windows as they are wired at the time of each
// call (the neighbours may be wired after the frame is made).
class TargetCommands::FilterWindows : public FilterServices {
public:
    explicit FilterWindows(CLumbrixApp& app) : app_(app) {}
    FilterListResult RunFilterList(CLumbrixDoc& doc, RegData& settings,
                                   const std::function<void(int32_t)>& closeL1FilterView) override {
        return Now().RunFilterList(doc, settings, closeL1FilterView);
    }
    FilterSheetResult RunFilterSheet(const FilterSheetParts& parts) override { return Now().RunFilterSheet(parts); }
    bool Offers(FilterWindow window) const override { return Now().Offers(window); }
    void SetFilterSources(const PsModuleMap& psModules, const PsSapMap& psSaps, const PsModuleMap& slavePsModules,
                          const PsSapMap& slaveSaps, const std::vector<L1ModuleEntry>& l1Modules) override {
        Now().SetFilterSources(psModules, psSaps, slavePsModules, slaveSaps, l1Modules);
    }
    bool ApplyDefaultFilter(const std::string& name) override { return Now().ApplyDefaultFilter(name); }
    bool RunDefaultFilterDialog() override { return Now().RunDefaultFilterDialog(); }
    FilterSetting DefaultFilterParts() const override { return Now().DefaultFilterParts(); }

private:
    // The overrides go through this lookup instead of a stored FilterServices reference, which
    // would stay on whatever was wired at construction and miss a later replacement.
    FilterServices& Now() const { return app_.Services().Filters(); }
    CLumbrixApp& app_;
};

// ------------------------------------------------------------ filter host

class TargetCommands::FilterHost : public FilterCommandHost {
public:
    FilterHost(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {}

    // While a document is open, each call builds a new adapter around its engine and drops the
    // previous one, so the returned pointer holds until the next call and must not be kept. Null
    // without a document.
    FilterTarget* Target() override {
        CLumbrixDoc* doc = app_.CurrentDocument();
        if (!doc)
            return nullptr;
        target_ = std::make_unique<EngineFilterTarget>(doc->Engine());
        return target_.get();
    }
    LiveState State() const override { return app_.m_loggingState.State(); }
    LiveMode Mode() const override { return app_.m_loggingState.Mode(); }
    RegData& Settings() override { return app_.m_settings; }
    bool TargetHasDbOnFcore() const override {
        return TargetCapability::Global().IsSupported(TargetCapability::kDbOnFcore);
    }
    // Without a document logging counts as not suspended, and SetSuspended() then has nothing to
    // change.
    bool IsSuspended() const override { return app_.CurrentDocument() && app_.CurrentDocument()->IsPaused(); }
    void SetSuspended(bool suspended) override {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            doc->SetPaused(suspended);
    }
    void ShowMessage(const std::string& text) override { shell_.ShowMessage(text); }
    void LogLumInfo(const std::string& text) override { app_.LogLumInfo(text); }
    void RefilterL1Views() override {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            doc->RefilterL1Views();
    }
    void RefilterPSModules() override {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            doc->RefilterPSModules();
    }
    void MergeFilterSettings() override {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            doc->MergeFilterSettings();
    }
    void PublishFilters() override {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            doc->PublishFilters();
    }
    FilterListResult RunFilterList() override {
        CLumbrixDoc* doc = app_.CurrentDocument();
        if (!doc)
            return {};
        return app_.Services().Filters().RunFilterList(*doc, app_.m_settings, [this, doc](int32_t key) {
            // The views are looked up when the callback runs, since they may be absent by then. In
            // that case frame stays null and nothing is closed.
            LumbrixDocViews* views = shell_.Views() ? shell_.Views()->DocViews(doc) : nullptr;
            QMdiSubWindow* frame = views ? LumbrixDocViews::FrameOf(views->TraceView(key)) : nullptr;
            if (!frame)
                return;
            // A filter view's frame closes only when marked closable.
            if (auto* child = dynamic_cast<CChildFrame*>(frame))
                child->SetClosable(true);
            frame->close();
        });
    }
    void OpenFilterViews(const FilterSetting& filter) override {
        LumbrixDocViews* views = shell_.CurrentDocViews();
        if (!views)
            return;
        // The slot picks one key of each kind: slot 0 gives layer-1 key 3 and PS key -2, slot 19
        // gives 22 and -21. ShowIntegratedViewsOnly() hides exactly these ranges, so a change to
        // the offsets has to be made in its loops too.
        const int l1Key = filter.viewSlot + 3;
        const int psKey = -filter.viewSlot - 2;
        views->ShowL1View(l1Key, LumbrixDocViews::TraceViewTitle(l1Key, app_.m_settings));
        views->ShowPSModuleView(psKey, views->PSViewTitle(psKey));
    }
    void ShowIntegratedViewsOnly() override {
        CLumbrixDoc* doc = app_.CurrentDocument();
        LumbrixDocViews* views = shell_.CurrentDocViews();
        if (!doc)
            return;
        // Keys -1 and 2 stay shown; the loops hide twenty keys of each kind.
        doc->PsModules().SetShown(-1, true);
        doc->ViewStates().SetShowState(2, kShowStateShown);
        for (int key = -2; key >= -21; --key)
            doc->PsModules().SetShown(key, false);
        for (int key = 3; key <= 22; ++key)
            doc->ViewStates().SetShowState(key, kShowStateHidden);
        // The states above belong to the document and are set even when it has no views. The views
        // are told last, once all the keys have their final state.
        if (views) {
            views->SyncPSModuleViews();
            views->ApplyTraceViewShowStates();
        }
    }
    void RebuildRuntimeMenus() override { shell_.BuildRuntimeMenus(); }

private:
    CLumbrixApp& app_;
    QtShell& shell_;
    std::unique_ptr<EngineFilterTarget> target_;
};

// ------------------------------------------------------------ action host

class TargetCommands::ActionHost : public TargetActionHost {
public:
    ActionHost(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {}
    // Works like FilterHost::Target(): with a document open, a new adapter replaces the earlier
    // one, so a pointer from a previous call must not be used any more.
    TargetActionEngine* Engine() override {
        CLumbrixDoc* doc = app_.CurrentDocument();
        if (!doc)
            return nullptr;
        engine_ = std::make_unique<EngineTargetActions>(doc->Engine());
        return engine_.get();
    }
    int AskYesNoCancel(const std::string& text) override { return shell_.AskYesNoCancel(text); }
    void ShowMessage(const std::string& text) override { shell_.ShowMessage(text); }

private:
    CLumbrixApp& app_;
    QtShell& shell_;
    std::unique_ptr<EngineTargetActions> engine_;
};

// ------------------------------------------------------------ commands

TargetCommands::TargetCommands(CLumbrixApp& app, QtShell& shell)
    : app_(app), shell_(shell), filterWindows_(std::make_unique<FilterWindows>(app)),
      filterHost_(std::make_unique<FilterHost>(app, shell)), actionHost_(std::make_unique<ActionHost>(app, shell)),
      filters_(std::make_unique<MainFrameFilterCommands>(*filterHost_, *filterWindows_)),
      actions_(std::make_unique<TargetActions>(*actionHost_, WatchdogCall::TimeoutFromConfig(EngineConfig::Global().IniPath()))) {}

// Defined here because the header merely forward-declares the held classes and unique_ptr needs
// their full types to delete them. Members go in reverse order of declaration, so actions_ and
// filters_ are gone before their hosts.
TargetCommands::~TargetCommands() = default;

// The handlers refer to objects owned here, so this object has to outlive any command the menus
// can still trigger. Capturing f and a by reference binds to those heap objects, not to the local
// names, and stays valid after Install() returns.
void TargetCommands::Install(MainMenus& menus) {
    MainFrameFilterCommands& f = *filters_;
    menus.Connect(kCmdSetFilter, [&f] { f.OnSetFilter(); });
    menus.Connect(kCmdSetDefaultFilter, [&f] { f.OnSetDefaultFilter(); });
    menus.Connect(kCmdMultiFilterMode, [&f] { f.OnMultiFilterMode(); });
    menus.Connect(kCmdSuspendLogging, [&f] { f.OnSuspendLogging(); });
    menus.Connect(kCmdResumeLogging, [&f] { f.OnResumeLogging(); });
    menus.Connect(kCmdVisibleMessagesFilter, [&f] { f.OnVisibleMessagesFilter(); });
    TargetActions& a = *actions_;
    menus.Connect(kCmdForceAssert, [&a] { a.OnForceAssert(); });
    menus.Connect(kCmdDumpNvramToPc, [&a] { a.OnDumpNvramToPc(); });
    menus.Connect(kCmdFileTransfer, [this] { OnFileTransfer(); });
}

bool TargetCommands::SendFilters() {
    return filters_->SendAllFilters();
}

int TargetCommands::OnSetDefaultFilterByName(const std::string& name) {
    return filters_->OnSetDefaultFilterByName(name);
}

int TargetCommands::OnInjectAssertCallback() {
    return actions_->OnInjectAssertCallback();
}

void TargetCommands::SetSleepMode(bool enabled) {
    actions_->SetSleepMode(enabled);
}

void TargetCommands::OnFileTransfer() {
    CDlgFileTransfer dialog(shell_.MainFrame());
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return;
    const FileTransferRequest request = dialog.Request();
    // Both paths are needed; with either one empty the command ends here although the dialog was
    // accepted.
    if (request.pcPath.empty() || request.targetPath.empty())
        return;
    // The callback leaves it to RunFileTransfer() whether and when the console is toggled. It
    // tests the frame views itself because they may not exist at that moment.
    actions_->RunFileTransfer(request, app_.Services().ScriptConsole(), [this] {
        if (shell_.Views())
            shell_.Views()->ToggleTclConsole();
    });
}
