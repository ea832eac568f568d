#pragma once
// The target's optional behaviours: one process-wide set of 40 feature flags,
// one byte each, read from an enumeration of the target database. Every
// subsystem tests a flag by index before it uses a frame variant, a field or a
// command that older targets lack.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TargetTypeDB;

class TargetCapability {
public:
    static constexpr int kCount = 40;

    // Feature indexes tested by the program.
    enum Feature : uint32_t {
        kInfoEnumBegin = 0,
        kL1Timestamp = 1,
        kNewDescrInfoStruct = 2,
        kStatisticsStringReplacing = 3,
        kEngineeringModeIndependentUpdate = 4,
        kTstEndRedumpTrace = 5,
        kSwTracerEnable = 6,
        kSwTracerDisable = 7,
        kForceXon = 8,
        kUl1Timestamp = 9,
        kRazeNewClockEnable = 10,
        kRazeEmiQueryEnable = 11,
        kR5R6CphyContainerStruct = 12,
        kRazeRaruDynamicEnable = 13,
        kFcoreMemoryDumpEnable = 14,
        kGdiLayerBytesPerPixelInfo = 15,
        kDbOnMdArm = 16,
        kDbOnFcore = 17,
        kRazeRaruDynamicDisable = 18,
        kDbForTdd = 19,
        kAstFastMemoryDump = 20,
        kR7CphyContainerStruct = 21,
        kPsNoFn = 22,
        kL1TimestampSim1 = 23,
        kPsNoCheckSumEnabled = 24,
        kMemoryDumpDiagnosis = 25,
        kL1NoCheckSumEnabled = 26,
        kAutoAllocPeerHeaderTailData = 27,
        kPriorityTracingEnabled = 28,
        kMiniLogSupport = 29,
        kAssertCallbackEnable = 30,
        kTclFilterNotSaveNvram = 31,
        kTarskEnabled = 32,
        kBusMonitorWorkaround = 33,
        kSpConfigSupport = 34,
        kTarskRamRazeSwitch = 35,
        kTarskBusMonitor = 36,
        kTarskRaruHeader = 37,
        kL1Vornak = 38,
        kRaruNewTimeScale = 39,
    };

    // The one instance of the process.
    static TargetCapability& Global();

    TargetCapability();
    // 0 when the index is 0..39 (flag set to 1); -1 and no change otherwise.
    int Set(uint32_t index);
    bool IsSupported(uint32_t index) const {
        return index < static_cast<uint32_t>(kCount) && flags_[index].load(std::memory_order_relaxed) == 1;
    }
    void Clear();
    // The 40 flag bytes in index order, as handed to the view libraries.
    void CopyTo(uint8_t (&out)[kCount]) const;
    void Assign(const uint8_t (&in)[kCount]);

    // Rebuilds the flags from the enumeration "Lumbrix_Version_Info_Enum" of the
    // primary database: flag i is set when the enumeration has an enumerator
    // named like feature i. -1 (all flags 0) when the enumeration is absent.
    int ReadFromDatabase(const TargetTypeDB& primaryDb);

    // The built-in list of 41 names (index 40 closes the list).
    static const char* BuiltInList();
    // The list split at blanks and newlines.
    static std::vector<std::string> FeatureNames();

private:
    std::array<std::atomic<uint8_t>, kCount> flags_;
};

// Escape scheme of a channel: 0 without software flow control; otherwise 1 or
// 2, from the version entries "TARGET_HW_VERSION_FOR_LUMBRIX" and
// "TARGET_SW_VERSION_FOR_LUMBRIX" of the database's typedef table.
uint8_t SelectFlowControlScheme(const TargetTypeDB& primaryDb, bool softwareFlowControl);
// Hardware-version codes of the chips that only know escape scheme 1.
const std::vector<std::string>& LegacyChipModelCodes();
