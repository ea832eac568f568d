#pragma once
// The main frame's filter and logging commands: the filter sheet or list
// (32777), the default filter by dialog (40167) and by a script's name
// (UM_TCL_SETDEFAULTFILTER), the multi-filter switch (40161), suspend and
// resume of logging (40053, 40054), the visible-messages filter (40233) and
// a script's UM_SEND_FILTER.
//
// Every send goes to the target through FilterTarget; a failed one shows its
// message and puts back the filter parts the command changed, so that the
// model keeps matching what the target last accepted. The dialogs are the
// filter windows' (FilterServices); the document's parts (views, suspended
// flag, refiltering) come through FilterCommandHost.
#include <cstdint>
#include <string>
#include <vector>

#include "FilterServices.h" // FilterListResult
#include "FilterSetting.h"
#include "LoggingState.h"

class ALockableObject;
class LumbrixTran;
class RegData;

// What the commands send through and change: the engine's filter model.
class FilterTarget {
public:
    virtual ~FilterTarget() = default;
    // The master database's and the second core's filter sets.
    virtual TraceFilterSet& Master() = 0;
    virtual TraceFilterSet& Second() = 0;
    // The engine's two switches: PS filtering and SAP filtering in use.
    virtual bool PsFilteringInUse() const = 0;
    virtual bool SapFilteringInUse() const = 0;
    // The filter commands; a send counts as failed when it returns false or
    // leaves the status word non-zero.
    virtual bool SendL1TraceFilter(int* out) = 0;
    virtual bool SetPrimModFilter(bool secondCore, int* out) = 0;
    virtual bool SetPsTraceFilter(bool secondCore, int* out) = 0;
    virtual bool SetPrimSapFilter(bool secondCore, bool indexFlag, int* out) = 0;
    // The model's lock, held while a filter is applied and sent (the script
    // console's filter commands hold it too); null: none.
    virtual ALockableObject* ModelLock() { return nullptr; }
};

// The engine as a FilterTarget. PS (SAP) filtering is in use while the
// database gave the model PS modules (SAPs).
class EngineFilterTarget : public FilterTarget {
public:
    explicit EngineFilterTarget(LumbrixTran& engine) : engine_(engine) {}
    TraceFilterSet& Master() override;
    TraceFilterSet& Second() override;
    bool PsFilteringInUse() const override;
    bool SapFilteringInUse() const override;
    bool SendL1TraceFilter(int* out) override;
    bool SetPrimModFilter(bool secondCore, int* out) override;
    bool SetPsTraceFilter(bool secondCore, int* out) override;
    bool SetPrimSapFilter(bool secondCore, bool indexFlag, int* out) override;
    ALockableObject* ModelLock() override;

private:
    LumbrixTran& engine_;
};

// What the commands ask of the program: the current document's engine,
// state and views, the settings and the user.
class FilterCommandHost {
public:
    // Null without a current document.
    virtual FilterTarget* Target() = 0;
    virtual LiveState State() const = 0;
    virtual LiveMode Mode() const = 0;
    virtual RegData& Settings() = 0;
    // The target has the capability "LUMBRIX_DB_ON_FCORE".
    virtual bool TargetHasDbOnFcore() const = 0;
    // The document's suspended flag.
    virtual bool IsSuspended() const = 0;
    virtual void SetSuspended(bool suspended) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void LogLumInfo(const std::string& text) = 0;
    // The document re-files its stored records with the filters in force
    // (with a progress display).
    virtual void RefilterL1Views() = 0;
    virtual void RefilterPSModules() = 0;
    // CLumbrixDoc::MergeFilterSettings: the named filters into the model.
    virtual void MergeFilterSettings() = 0;
    // The document's record handlers take the filters as they are now (the
    // mode, the named filters, the active parts) for the records that
    // arrive from here on.
    virtual void PublishFilters() = 0;
    // The filter list dialog of the multi-filter mode.
    virtual FilterListResult RunFilterList() = 0;
    // Opens the two views of a new named filter (layer-1 key slot + 3, PS
    // key -slot - 2).
    virtual void OpenFilterViews(const FilterSetting& filter) = 0;
    // Leaving the multi-filter mode: the integrated views (PS -1, layer-1 2)
    // shown, every filter view hidden, the document's views following.
    virtual void ShowIntegratedViewsOnly() = 0;
    // The frame builds its run-time menus again.
    virtual void RebuildRuntimeMenus() = 0;

protected:
    ~FilterCommandHost() = default;
};

// The failure texts of the send steps.
enum class FilterStep : int { None = 0, L1 = 1, PsPrimitive = 2, PsTrace = 3, Sap = 4 };

class MainFrameFilterCommands {
public:
    MainFrameFilterCommands(FilterCommandHost& host, FilterServices& dialogs) : host_(host), dialogs_(dialogs) {}

    // The second-core flag of the PS and SAP sends: the target lacks
    // "LUMBRIX_DB_ON_FCORE", the settings name a second database and the
    // DNT second-core switch is on.
    bool SecondCoreFlag() const;

    void OnSetFilter();        // 32777
    void OnSetDefaultFilter(); // 40167
    // UM_TCL_SETDEFAULTFILTER: 1 when the named filter was found and every
    // part was sent, else 0.
    int OnSetDefaultFilterByName(const std::string& name);
    void OnMultiFilterMode();  // 40161
    void OnSuspendLogging();   // 40053
    void OnResumeLogging();    // 40054
    void OnVisibleMessagesFilter(); // 40233
    // UM_SEND_FILTER once connected: the four filters, each whatever the
    // others gave, the second-core flag off; false when any send failed.
    bool SendAllFilters();

    // The parts a suspend saved (empty while not suspended).
    bool HasSuspendedParts() const { return hasSaved_; }

private:
    struct Parts {
        std::vector<L1ModuleEntry> l1;
        PsModuleMap ps;
        PsSapMap sap;
        PsModuleMap secondPs;
        PsSapMap secondSap;
    };
    Parts Capture(FilterTarget& target) const;
    void Restore(FilterTarget& target, const Parts& parts) const;
    // The send sequence; the failed step (None: all sent).
    FilterStep SendSequence(FilterTarget& target, bool secondCore) const;
    bool IsConnected() const;
    // Sends the chosen default-filter parts; restores per failed step.
    FilterStep ApplyDefaultParts(FilterTarget& target, const FilterSetting& chosen, bool send);
    void CopyIntoDefaultFilters(const FilterSetting& chosen);
    void SilenceTarget(FilterTarget& target);
    // While connected, the live record handlers take the changed filters.
    void RenewLiveFilters();

    FilterCommandHost& host_;
    FilterServices& dialogs_;
    // The parts before suspend.
    bool hasSaved_ = false;
    std::vector<L1ModuleEntry> savedL1_;
    PsModuleMap savedPs_;
    PsSapMap savedSap_;
};

// The long ("... Please see [View] -> [Lumbrix information]") and short
// failure texts of a send step.
std::string FilterSendFailureText(FilterStep step, bool shortForm);
