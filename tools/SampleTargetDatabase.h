#pragma once
// A small but plausible modem build's target database ("Corvane" reference
// modem): identifier enumerations, tst command and report structures, PS
// messages with local parameters, layer-1 trace groups, PS trace messages,
// global variables, the default filter set and the auxiliary text tables.
#include <string>

class LumbrixTran;

// The builds the sample stands for: the current one, or an older one with
// the first GPRS TBF report layout (no block report) and no modem types
// among its layer-1 groups.
enum class SampleTargetBuild { Current, OldTbf };

// Replaces the engine's master database content with the sample build's.
// False when a part cannot be prepared.
bool FillSampleTargetDatabase(LumbrixTran& engine, SampleTargetBuild build = SampleTargetBuild::Current);
// The optional features a build of the sample declares
// ("Lumbrix_Version_Info_Enum").
struct SampleTargetFeatures {
    // The Tarsk trace and its bus monitor: the program takes the simulated
    // target's bus-monitor records.
    bool busMonitor = false;
    // Engineering mode kept per item (LUMBRIX_ENGINEERING_MODE_INDEPENDENT_UPDATE):
    // the program switches each window's items on and off, and the simulated
    // target reports only the items switched on.
    bool emPerItem = false;
};
// Declares the features (replacing any declared before).
void DeclareSampleFeatures(LumbrixTran& engine, const SampleTargetFeatures& features);

// Names the tests look for in the sample.
constexpr const char* kSampleModuleEnd = "END_OF_MOD_ID";
constexpr const char* kSampleLastSap = "LAST_SAP_CODE";
