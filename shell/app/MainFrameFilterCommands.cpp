/*
 * Changes the target's trace filters and sends them, undoing changes in the model when a send
 * fails. Set filter, default filter, suspend and resume copy the current parts first, change the
 * model and then send part by part. They differ in how much goes back: set filter restores
 * everything, the default filter only the part that failed. Suspend leaves its copies in member
 * fields, where resume finds them. With a log open, the set and default commands refilter the
 * views instead of sending.
 */
#include "MainFrameFilterCommands.h"

#include <strings.h>

#include "FilterServices.h"
#include "LumbrixTran.h"
#include "RegData.h"

namespace {

constexpr const char* kSeeInformation = " Please see [View] -> [Lumbrix information]";

// Runs one send with a status word of 0; true when it returned true and
// left the word at 0.
template <class Send> bool Sent(Send&& send) {
    // Both signs must agree: a send that returns true but leaves 3 in the word counts as failed.
    // The word starts at 0, so a send that never writes it is judged by its return value alone.
    int status = 0;
    const bool result = send(&status);
    return result && status == 0;
}

// Switches everything off but keeps the entries. The sends are skipped for an empty list, so
// removing the entries would keep the all-off filter from ever reaching the target.
void ClearL1(std::vector<L1ModuleEntry>& modules) {
    for (L1ModuleEntry& entry : modules) {
        entry.on = 0;
        for (L1TraceClass& c : entry.classes)
            c.on = 0;
    }
}

// The map keeps its keys for the same reason: PsFilteringInUse asks only whether the map has
// entries.
void ClearPs(PsModuleMap& modules) {
    for (auto& [id, module] : modules) {
        module.on = 0;
        module.classOn.fill(0);
    }
}

void ClearSaps(PsSapMap& saps) {
    for (auto& [id, sap] : saps)
        sap.flags = 0;
}

// Holds the target's model lock (if it has one) for its lifetime.
class FilterModelHold {
public:
    // The lock is fetched once, so that the destructor releases the same object that was taken
    // here. ApplyDefaultParts holds it while SendSequence takes it again, so ModelLock must return
    // null or a lock that its holding thread can take a second time.
    explicit FilterModelHold(FilterTarget& target) : lock_(target.ModelLock()) {
        if (lock_)
            lock_->Lock();
    }
    ~FilterModelHold() {
        if (lock_)
            lock_->Unlock();
    }
    // A copy would unlock a second time.
    FilterModelHold(const FilterModelHold&) = delete;
    FilterModelHold& operator=(const FilterModelHold&) = delete;

private:
    ALockableObject* lock_;
};

} // namespace

// ------------------------------------------------------------ engine target

ALockableObject* EngineFilterTarget::ModelLock() {
    return &engine_.filterSetLock;
}

TraceFilterSet& EngineFilterTarget::Master() {
    return engine_.filterSet;
}
TraceFilterSet& EngineFilterTarget::Second() {
    return engine_.slaveFilterSet;
}
// "In use" means that the master set has entries, even if all of them are off. The second set is
// not asked.
bool EngineFilterTarget::PsFilteringInUse() const {
    return !engine_.filterSet.psModules.empty();
}
bool EngineFilterTarget::SapFilteringInUse() const {
    return !engine_.filterSet.psSaps.empty();
}
bool EngineFilterTarget::SendL1TraceFilter(int* out) {
    return engine_.SendL1TraceFilter(out);
}
bool EngineFilterTarget::SetPrimModFilter(bool secondCore, int* out) {
    return engine_.SetPrimModFilter(secondCore, out);
}
bool EngineFilterTarget::SetPsTraceFilter(bool secondCore, int* out) {
    return engine_.SetPsTraceFilter(secondCore, out);
}
bool EngineFilterTarget::SetPrimSapFilter(bool secondCore, bool indexFlag, int* out) {
    return engine_.SetPrimSapFilter(secondCore, indexFlag, out);
}

// ------------------------------------------------------------ texts

std::string FilterSendFailureText(FilterStep step, bool shortForm) {
    std::string text;
    switch (step) {
    case FilterStep::None:
        return {};
    case FilterStep::L1:
        text = "Failed to send filter to L1 trace.";
        break;
    case FilterStep::PsPrimitive:
        text = "Failed to send filter to PS primitive.";
        break;
    case FilterStep::PsTrace:
        text = "Failed to send filter to PS trace.";
        break;
    case FilterStep::Sap:
        text = "Failed to send filter to SAP.";
        break;
    }
    // OnSetDefaultFilterByName uses the short form; the other commands here add the pointer to the
    // information view.
    return shortForm ? text : text + kSeeInformation;
}

// ------------------------------------------------------------ helpers

bool MainFrameFilterCommands::SecondCoreFlag() const {
    // All three conditions must hold. With mailrunFcore at 1 but an empty databasePath2 the result
    // is false. The flag goes into the PS and SAP sends of SendSequence and decides whether the
    // filter sheet is given the second set's lists.
    const RegData& settings = host_.Settings();
    return !host_.TargetHasDbOnFcore() && !settings.databasePath2.empty() && settings.mailrunFcore != 0;
}

void MainFrameFilterCommands::RenewLiveFilters() {
    // A log's lists are rebuilt by its refilter, which publishes them first.
    if (IsConnected())
        host_.PublishFilters();
}

bool MainFrameFilterCommands::IsConnected() const {
    // Validating counts as connected, since LoggingState enters it only from Connected and the
    // link is still up.
    return host_.State() == LiveState::Connected || host_.State() == LiveState::Validating;
}

MainFrameFilterCommands::Parts MainFrameFilterCommands::Capture(FilterTarget& target) const {
    // Filled by position in the order l1, ps, sap, secondPs, secondSap. The two module maps have
    // the same type, and so do the two SAP maps, so swapping them would compile and make Restore
    // cross the sets.
    return {target.Master().l1Modules, target.Master().psModules, target.Master().psSaps, target.Second().psModules,
            target.Second().psSaps};
}

void MainFrameFilterCommands::Restore(FilterTarget& target, const Parts& parts) const {
    target.Master().l1Modules = parts.l1;
    target.Master().psModules = parts.ps;
    target.Master().psSaps = parts.sap;
    target.Second().psModules = parts.secondPs;
    target.Second().psSaps = parts.secondSap;
}

// Sends the parts in a fixed order and stops at the first failure, whose step it returns. If the
// PS trace send fails, L1 and the primitives have already gone out and SAP is not tried. Empty
// parts are skipped, so a model without entries gives None without a single send. The lock is held
// throughout, so the model cannot change under another holder between two sends.
FilterStep MainFrameFilterCommands::SendSequence(FilterTarget& target, bool secondCore) const {
    FilterModelHold hold(target);
    if (!target.Master().l1Modules.empty() && !Sent([&](int* s) { return target.SendL1TraceFilter(s); }))
        return FilterStep::L1;
    if (target.PsFilteringInUse()) {
        if (!Sent([&](int* s) { return target.SetPrimModFilter(secondCore, s); }))
            return FilterStep::PsPrimitive;
        if (!Sent([&](int* s) { return target.SetPsTraceFilter(secondCore, s); }))
            return FilterStep::PsTrace;
    }
    if (target.SapFilteringInUse()) {
        if (!Sent([&](int* s) { return target.SetPrimSapFilter(secondCore, true, s); }))
            return FilterStep::Sap;
    }
    return FilterStep::None;
}

// ------------------------------------------------------------ set filter

void MainFrameFilterCommands::OnSetFilter() {
    FilterTarget* target = host_.Target();
    if (!target)
        return;
    // Copied before any dialog opens, because the dialog may already change the target's parts
    // while it is up.
    const Parts before = Capture(*target);
    const bool secondCore = SecondCoreFlag();
    bool failed = false;
    if (host_.Settings().multiFilterMode != 0) {
        // The list's changes are merged whatever the dialog's result.
        const FilterListResult changes = host_.RunFilterList();
        host_.MergeFilterSettings();
        if (IsConnected()) {
            // Runs after the merge, so the merged filters are what is sent. On failure all five
            // parts go back, whichever step failed.
            const FilterStep step = SendSequence(*target, secondCore);
            if (step != FilterStep::None) {
                host_.ShowMessage(FilterSendFailureText(step, false));
                Restore(*target, before);
                failed = true;
            }
        } else if (host_.State() == LiveState::LogOpen) {
            if (changes.l1Changed)
                host_.RefilterL1Views();
            if (changes.psChanged)
                host_.RefilterPSModules();
        }
    } else {
        // The sheet works through pointers to the target's own lists, not on copies. Its edits are
        // therefore in the model when it returns: accepting needs no copying back, and cancelling
        // needs Restore.
        FilterSheetParts parts;
        parts.l1Modules = &target->Master().l1Modules;
        parts.psModules = &target->Master().psModules;
        parts.psSaps = &target->Master().psSaps;
        if (secondCore) {
            parts.secondPsModules = &target->Second().psModules;
            parts.secondPsSaps = &target->Second().psSaps;
        }
        parts.suspended = host_.IsSuspended();
        parts.settings = &host_.Settings();
        const FilterSheetResult result = dialogs_.RunFilterSheet(parts);
        if (!result.accepted) {
            // A cancelled sheet changes nothing.
            Restore(*target, before);
            return;
        }
        if (IsConnected()) {
            const FilterStep step = SendSequence(*target, secondCore);
            if (step != FilterStep::None) {
                host_.ShowMessage(FilterSendFailureText(step, false));
                Restore(*target, before);
                failed = true;
            } else {
                host_.LogLumInfo("Set filter from dialog.");
            }
        } else if (host_.State() == LiveState::LogOpen) {
            if (result.l1Changed)
                host_.RefilterL1Views();
            // A change for either core leads to the same refilter of the PS modules.
            if (result.psChanged || result.secondPsChanged)
                host_.RefilterPSModules();
        }
    }
    // Also runs after a failed send, so that the restored filters are published. The menus are
    // rebuilt only when nothing failed.
    RenewLiveFilters();
    if (!failed)
        host_.RebuildRuntimeMenus();
}

// ------------------------------------------------------------ default filter

FilterStep MainFrameFilterCommands::ApplyDefaultParts(FilterTarget& target, const FilterSetting& chosen, bool send) {
    // Held from the first assignment to the last rollback, so that other holders of the lock never
    // see a half-replaced filter.
    FilterModelHold hold(target);
    const Parts before = Capture(target);
    target.Master().l1Modules = chosen.l1Modules;
    target.Master().psSaps = chosen.psSaps;
    target.Master().psModules = chosen.psModules;
    target.Second().psSaps = chosen.slaveSaps;
    target.Second().psModules = chosen.slavePsModules;
    if (!send)
        return FilterStep::None;
    const FilterStep step = SendSequence(target, SecondCoreFlag());
    // Only the part whose send failed goes back, in both sets where it has two. If SAP fails, the
    // new L1 and PS parts stay, as the target has accepted them, and both SAP maps return to their
    // old values. The primitive and trace steps share a case because both concern the module maps.
    switch (step) {
    case FilterStep::None:
        break;
    case FilterStep::L1:
        target.Master().l1Modules = before.l1;
        break;
    case FilterStep::PsPrimitive:
    case FilterStep::PsTrace:
        target.Master().psModules = before.ps;
        target.Second().psModules = before.secondPs;
        break;
    case FilterStep::Sap:
        target.Master().psSaps = before.sap;
        target.Second().psSaps = before.secondSap;
        break;
    }
    return step;
}

void MainFrameFilterCommands::CopyIntoDefaultFilters(const FilterSetting& chosen) {
    // The comparison ignores case, so "default" and "DEFAULT" match too. The loop goes on after a
    // match, so each entry with that name is updated. Name and view slot are kept.
    for (FilterSetting& filter : host_.Settings().namedFilters) {
        if (strcasecmp(filter.name.c_str(), "Default") != 0)
            continue;
        filter.l1Modules = chosen.l1Modules;
        filter.psModules = chosen.psModules;
        filter.psSaps = chosen.psSaps;
        filter.slavePsModules = chosen.slavePsModules;
        filter.slaveSaps = chosen.slaveSaps;
    }
}

void MainFrameFilterCommands::OnSetDefaultFilter() {
    FilterTarget* target = host_.Target();
    if (!target)
        return;
    // The dialog object needs the current parts before it runs, as DefaultFilterParts is read from
    // it afterwards.
    dialogs_.SetFilterSources(target->Master().psModules, target->Master().psSaps, target->Second().psModules,
                              target->Second().psSaps, target->Master().l1Modules);
    if (!dialogs_.RunDefaultFilterDialog())
        return;
    const FilterSetting chosen = dialogs_.DefaultFilterParts();
    if (IsConnected()) {
        // The stored default filters follow only when every send succeeded; a failed one leaves
        // them as they were.
        const FilterStep step = ApplyDefaultParts(*target, chosen, true);
        if (step != FilterStep::None)
            host_.ShowMessage(FilterSendFailureText(step, false));
        else
            CopyIntoDefaultFilters(chosen);
        RenewLiveFilters();
        return;
    }
    // Without a connection the model is replaced and nothing is sent. Unless a log is open, the
    // stored default filters are left alone too.
    ApplyDefaultParts(*target, chosen, false);
    if (host_.State() == LiveState::LogOpen) {
        CopyIntoDefaultFilters(chosen);
        host_.RefilterL1Views();
        host_.RefilterPSModules();
    }
}

int MainFrameFilterCommands::OnSetDefaultFilterByName(const std::string& name) {
    FilterTarget* target = host_.Target();
    // Stricter than IsConnected: a running validation refuses the command as well, and so does
    // suspended logging. The caller gets the same 0 as for a name that cannot be applied or a
    // failed send.
    if (!target || host_.State() != LiveState::Connected || host_.IsSuspended())
        return 0;
    dialogs_.SetFilterSources(target->Master().psModules, target->Master().psSaps, target->Second().psModules,
                              target->Second().psSaps, target->Master().l1Modules);
    if (!dialogs_.ApplyDefaultFilter(name))
        return 0;
    const FilterSetting chosen = dialogs_.DefaultFilterParts();
    const FilterStep step = ApplyDefaultParts(*target, chosen, true);
    if (step != FilterStep::None) {
        RenewLiveFilters(); // the parts sent before the failure stay
        host_.ShowMessage(FilterSendFailureText(step, true));
        return 0;
    }
    CopyIntoDefaultFilters(chosen);
    RenewLiveFilters();
    return 1;
}

// ------------------------------------------------------------ send all

bool MainFrameFilterCommands::SendAllFilters() {
    FilterTarget* target = host_.Target();
    if (!target)
        return false;
    FilterModelHold hold(*target);
    bool all = true;
    // The send runs while the arguments are evaluated, before this is entered; here its outcome is
    // only recorded. A failure thus does not stop the later sends, and each one shows its own
    // message. Unlike SendSequence, no part is skipped for being empty. Nothing is rolled back,
    // because the model was not changed.
    const auto step = [&](FilterStep which, bool sent) {
        if (!sent) {
            host_.ShowMessage(FilterSendFailureText(which, false));
            all = false;
        }
    };
    step(FilterStep::L1, Sent([&](int* s) { return target->SendL1TraceFilter(s); }));
    step(FilterStep::PsPrimitive, Sent([&](int* s) { return target->SetPrimModFilter(false, s); }));
    step(FilterStep::PsTrace, Sent([&](int* s) { return target->SetPsTraceFilter(false, s); }));
    step(FilterStep::Sap, Sent([&](int* s) { return target->SetPrimSapFilter(false, true, s); }));
    return all;
}

// ------------------------------------------------------------ multi filter

void MainFrameFilterCommands::OnMultiFilterMode() {
    FilterTarget* target = host_.Target();
    if (!target)
        return;
    RegData& settings = host_.Settings();
    if (settings.multiFilterMode == 0) {
        settings.multiFilterMode = 1;
        // The master parts are kept in the settings, because the merge below may replace them and
        // switching the mode off brings them back.
        settings.savedL1Filters = target->Master().l1Modules;
        settings.savedPsModuleFilters = target->Master().psModules;
        settings.savedSapFilters = target->Master().psSaps;
        // The first time there is nothing to merge, so the current parts of both sets become one
        // filter named "Default" with its own views.
        if (settings.namedFilters.empty()) {
            FilterSetting filter;
            filter.l1Modules = target->Master().l1Modules;
            filter.psModules = target->Master().psModules;
            filter.psSaps = target->Master().psSaps;
            filter.slavePsModules = target->Second().psModules;
            filter.slaveSaps = target->Second().psSaps;
            filter.name = "Default";
            filter.viewSlot = 0;
            settings.namedFilters.push_back(filter);
            host_.OpenFilterViews(filter);
        }
        host_.MergeFilterSettings();
        if (host_.State() == LiveState::LogOpen) {
            host_.RefilterL1Views();
            host_.RefilterPSModules();
        }
    } else {
        settings.multiFilterMode = 0;
        // The parts from before the mode was switched on replace what the merges made of them
        // since.
        target->Master().l1Modules = settings.savedL1Filters;
        target->Master().psModules = settings.savedPsModuleFilters;
        target->Master().psSaps = settings.savedSapFilters;
        host_.ShowIntegratedViewsOnly();
    }
    RenewLiveFilters();
    host_.RebuildRuntimeMenus();
}

// ------------------------------------------------------------ suspend, resume

void MainFrameFilterCommands::SilenceTarget(FilterTarget& target) {
    // Each part is cleared just before its own send, so a failure restores exactly what was
    // cleared so far: L1 alone after an L1 failure, L1 and PS after a PS failure, all three after
    // a SAP failure. The values come from the saved fields, so OnSuspendLogging must fill them
    // before it calls this.
    FilterModelHold hold(target);
    TraceFilterSet& model = target.Master();
    ClearL1(model.l1Modules);
    if (!model.l1Modules.empty() && !Sent([&](int* s) { return target.SendL1TraceFilter(s); })) {
        host_.ShowMessage(std::string("Failed to suspend L1 trace.") + kSeeInformation);
        model.l1Modules = savedL1_;
        return;
    }
    ClearPs(model.psModules);
    if (target.PsFilteringInUse()) {
        const char* failure = nullptr;
        // Here the trace goes before the primitives, the reverse of SendSequence, and the
        // primitives are sent only when the trace succeeded.
        if (!Sent([&](int* s) { return target.SetPsTraceFilter(false, s); })) {
            failure = "Failed to suspend PS trace.";
        } else {
            if (!Sent([&](int* s) { return target.SetPrimModFilter(false, s); }))
                failure = "Failed to suspend PS primitive.";
        }
        if (failure) {
            host_.ShowMessage(failure + std::string(kSeeInformation));
            model.l1Modules = savedL1_;
            model.psModules = savedPs_;
            return;
        }
    }
    ClearSaps(model.psSaps);
    if (target.SapFilteringInUse() && !Sent([&](int* s) { return target.SetPrimSapFilter(false, true, s); })) {
        host_.ShowMessage(std::string("Failed to suspend SAP.") + kSeeInformation);
        model.l1Modules = savedL1_;
        model.psModules = savedPs_;
        model.psSaps = savedSap_;
    }
}

void MainFrameFilterCommands::OnSuspendLogging() {
    FilterTarget* target = host_.Target();
    if (!target)
        return;
    const LiveMode mode = host_.Mode();
    // Only these two modes send anything to the target; in the others suspending just sets the
    // flag.
    if (mode == LiveMode::HalvexUtLogging || mode == LiveMode::Dnt) {
        // The three parts as the target has them, restored by resume.
        TraceFilterSet& model = target->Master();
        savedL1_ = model.l1Modules;
        savedPs_ = model.psModules;
        savedSap_ = model.psSaps;
        hasSaved_ = true;
        SilenceTarget(*target);
    }
    host_.SetSuspended(true);
}

void MainFrameFilterCommands::OnResumeLogging() {
    FilterTarget* target = host_.Target();
    if (!target)
        return;
    const LiveMode mode = host_.Mode();
    if ((mode == LiveMode::HalvexUtLogging || mode == LiveMode::Dnt) && hasSaved_) {
        TraceFilterSet& model = target->Master();
        // Resume puts the saved parts into the model before sending, so the silenced ones are
        // copied first in case a send fails.
        const std::vector<L1ModuleEntry> silencedL1 = model.l1Modules;
        const PsModuleMap silencedPs = model.psModules;
        const PsSapMap silencedSap = model.psSaps;
        model.l1Modules = savedL1_;
        model.psModules = savedPs_;
        model.psSaps = savedSap_;
        // Doubles as the stop sign: once it is set, the later sends are skipped, and the message
        // names the first failure.
        const char* failure = nullptr;
        if (!model.l1Modules.empty() && !Sent([&](int* s) { return target->SendL1TraceFilter(s); }))
            failure = "Failed to resume L1 trace.";
        if (!failure && target->PsFilteringInUse()) {
            if (!Sent([&](int* s) { return target->SetPsTraceFilter(false, s); })) {
                failure = "Failed to resume PS trace.";
            } else {
                if (!Sent([&](int* s) { return target->SetPrimModFilter(false, s); }))
                    failure = "Failed to resume PS primitive.";
            }
        }
        if (!failure && target->SapFilteringInUse() && !Sent([&](int* s) { return target->SetPrimSapFilter(false, true, s); }))
            failure = "Failed to resume SAP.";
        if (failure) {
            // The target still has the silenced parts; the saved ones stay
            // for the next resume.
            host_.ShowMessage(failure + std::string(kSeeInformation));
            model.l1Modules = silencedL1;
            model.psModules = silencedPs;
            model.psSaps = silencedSap;
            host_.SetSuspended(false);
            return;
        }
    }
    // With the mark gone, a second resume sends nothing and only clears the flag again.
    hasSaved_ = false;
    savedL1_.clear();
    savedPs_.clear();
    savedSap_.clear();
    host_.SetSuspended(false);
}

// ------------------------------------------------------------ visible messages

void MainFrameFilterCommands::OnVisibleMessagesFilter() {
    RegData& settings = host_.Settings();
    FilterSheetParts parts;
    // The sheet edits lists in the settings, not the target's filters, so nothing is sent or
    // refiltered here. It is given neither an L1 list nor lists for a second core.
    parts.psModules = &settings.extraPsModuleFilters;
    parts.psSaps = &settings.extraSapFilters;
    parts.suspended = host_.IsSuspended();
    parts.settings = &settings;
    dialogs_.RunFilterSheet(parts);
    host_.RebuildRuntimeMenus();
}
