// Loadscope's RAZE readers (header, records, legacy layout) on hostile files.
// Byte 0 picks the case: bit 0 clear reads the rest with ReadFile; set, byte 1
// splits the rest into a header file and a data file for
// ReadFileWithAnotherHeader. Bit 1 sets target capability 10 (new clock of
// legacy files), bit 2 capability 17 (numeric tasks), bit 3 gives the
// database the legacy record structure, bit 4 has the split-file dialog
// choose part of the data (the last two input bytes move its start forward
// and its end back, as a unit of the file). Plug-in items find no library (the
// program folder is an empty scratch folder). Nothing may crash or hang; the
// list must stay consistent and hold no plug-in afterwards.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSeeds.h"
#include "McuJobList.h"
#include "ProgramFolder.h"
#include "RazeFileBuilder.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"

namespace {

using fuzz_seeds::Check;
using B = RazeFileBuilder;

TestTypeDb* g_db = nullptr;

const DataFormat* FindStruct(const std::string& name) {
    return g_db ? g_db->Db().FindStruct(name, false) : nullptr;
}

const EnumContent* FindEnum(const std::string& name) {
    return g_db ? g_db->Db().FindEnum(name) : nullptr;
}

TestTypeDb* MakeDb(bool legacyStructure) {
    auto* db = new TestTypeDb;
    db->Enum("Lumbrix_RAZE_Clock",
             "RAZE_Clock_Wrap = 0x10000, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1, RAZE_TimeStamp_Ratio = 100");
    db->Enum("Irq_Code_Def_Enum", "Enum_IRQ_TIMER_CODE = 0x12, Enum_IRQ_CTIRQ1_CODE = 5, Enum_IRQ_Code_End = 0x20");
    db->Enum("module_type", "MOD_A = 1, MOD_B = 2");
    if (legacyStructure)
        db->Struct("SA_LoggingNode_T", "unsigned int id; unsigned int USCNT; unsigned int v0; unsigned int frameNo; "
                                       "unsigned int v1");
    return db;
}

class PartChooser : public SplitRangeChooser {
public:
    PartChooser(int64_t skip, int64_t trim) : skip_(skip), trim_(trim) {}
    bool ChooseRange(const std::string&, FILE*, int64_t, HeaderInfo&, int64_t, int& mode, std::string&,
                     int64_t& start, int64_t& end) override {
        mode = 1;
        start += skip_;
        end -= trim_;
        return true;
    }

private:
    int64_t skip_;
    int64_t trim_;
};

void CheckConsistent(const McuJobList& list) {
    Check(list.infoItems.empty());
    Check(list.openCustomJobsCS.empty());
    Check(list.extraInfoNames.size() == list.extraInfoMin.size());
    Check(list.extraInfoNames.size() == list.extraInfoMax.size());
    for (const ExtraInfo& e : list.extraInfos)
        Check(e.values.size() == static_cast<size_t>(std::max(list.extraInfoCount, 0)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        B standard;
        standard.Flags(B::kOldClock | B::kIrqReturnsToTask).JobSize(12).Item(259, 8).Item(260, 12).Item(261, 0, 4);
        standard.InitNames(259, {"cpu", "mem"});
        standard.Record(B::Task("IDLE"), 10, 1, {1, 2, 100, 5, 6})
            .Record(B::IrqEntry(0x12), 20, 1, {3, 4, 0, 0, 0})
            .Record(B::FunctionEntry("fa"), 30, 1, {5, 6, 10, 1, 2})
            .Record(B::HwStart("dma"), 35, 1, {5, 6, 10, 1, 2})
            .Record(B::FunctionExit("fa"), 40, 2, {7, 8, 10, 3, 4})
            .Record(B::SourceMark("m"), 45, 2, {7, 8, 10, 3, 4})
            .Record(B::IrqExit(), 50, 2, {9, 9, 9, 9, 9});
        write("standard_v1", std::string(1, '\0') + standard.Version1());
        write("standard_v3", std::string(1, '\0') + standard.Prefixed(3));
        B tarsk;
        tarsk.Flags(B::kTarsk).JobSize(16).TarskOffsets().Item(259, 4).PluginItem(65542, 4, "RZNONE");
        tarsk.TarskJob(B::Task("A"), 10, 1, {1}).Loss(32).TarskJob(B::TaskId(2), 20, 1, {2});
        write("tarsk", std::string(1, '\x04') + tarsk.Prefixed(3));
        // One unit: the first job is skipped (7 + 16 bytes), the last cut.
        write("tarsk_unit", std::string(1, '\x14') + tarsk.Prefixed(3) + std::string(1, '\x05') +
                                std::string(1, '\x17'));
        B derived;
        derived.Flags(B::kNewClock | B::kNoFrameNo).FirstFrame(5, 0).JobSize(8);
        derived.Record(B::Task("A"), 10, 0).Record(B::BackToTask(), 250, 0);
        write("derived", std::string(1, '\0') + derived.Version2(true, 600));
        B legacy;
        legacy.LegacyRecord(B::Task("IDLE"), 10, 0, true, {1, 2}, 1, true, 1)
            .LegacyRecord(B::Task("A"), 30, 0, true, {3, 4}, 1, true, 2);
        write("legacy", std::string(1, '\x0A') + legacy.Legacy());
        B header = standard;
        header.ClearRecords();
        const std::string head = header.Version1();
        write("another_header", std::string(1, '\x01') + std::string(1, static_cast<char>(head.size())) + head +
                                    standard.Records());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        SetProgramFolder(fuzz_seeds::ScratchFolder());
        return true;
    }();
    (void)setUp;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    static std::unique_ptr<TestTypeDb> plain(MakeDb(false));
    static std::unique_ptr<TestTypeDb> withStructure(MakeDb(true));
    g_db = (mode & 8) ? withStructure.get() : plain.get();
    LoadscopeCapability().Clear();
    if (mode & 2)
        LoadscopeCapability().Set(TargetCapability::kRazeNewClockEnable);
    if (mode & 4)
        LoadscopeCapability().Set(TargetCapability::kDbOnFcore);
    LoadscopeFrameIrqCode() = 0;

    McuJobList list;
    list.registerDBCallback(&FindStruct, &FindEnum);
    list.SetMessageCallback([](const std::string&) {});
    PartChooser chooser(size >= 2 ? data[size - 1] : 0, size >= 2 ? data[size - 2] : 0);
    if (mode & 0x10)
        list.SetSplitRangeChooser(&chooser);
    std::string error;
    if (!(mode & 1)) {
        const std::string path = fuzz_seeds::ScratchFile("raze.bin", data + 1, size - 1);
        list.ReadFile(path, error);
    } else {
        if (size < 2)
            return 0;
        const size_t split = std::min<size_t>(data[1], size - 2);
        const std::string header = fuzz_seeds::ScratchFile("header.bin", data + 2, split);
        const std::string records = fuzz_seeds::ScratchFile("data.bin", data + 2 + split, size - 2 - split);
        list.ReadFileWithAnotherHeader(header, records, error);
    }
    CheckConsistent(list);
    return 0;
}
