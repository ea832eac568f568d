// The document's side of the post-process plug-ins: the records of its
// stores, the notes (layer-1 notes append, NAMES C11) and the windows
// through the document host.
#include <algorithm>

#include "LumbrixDoc.h"
#include "PostProcessRunner.h"
#include "TargetCapability.h"

namespace {

// Adapts one document to the interface a post-process runner calls back through. A command entry
// point at the end of the code builds this adapter and a runner on the stack, then hands the
// runner the command id and the libraries for its kind. Record counts, record reads and layer-1
// notes go straight to the document's stores, while dialogs, progress, bus monitor notes and view
// refreshes go to its window host. Nothing is cached here, so each call sees the document's
// current state.
class DocPostProcessHost : public PostProcessHost {
public:
    explicit DocPostProcessHost(CLumbrixDoc& doc) : doc_(doc), host_(doc.Host()) {}
    void ShowMessage(const std::string& text) override { host_.ShowMessage(text); }
    void LogInfo(const std::string& text) override { host_.LogLumInfo(text); }
    bool AskRange(int* first, int* last) override { return host_.AskPostProcessRange(first, last); }
    bool OpenProgress() override { return host_.OpenProgress(); }
    void ShowProgress(const std::string& caption, int64_t top, int64_t position) override {
        host_.ShowProgress(caption, top, position);
    }
    void CloseProgress() override { host_.CloseProgress(); }
    std::string SoftwareVersion() override { return TypedefText("TARGET_SW_VERSION_FOR_LUMBRIX"); }
    std::string HardwareVersion() override { return TypedefText("TARGET_HW_VERSION_FOR_LUMBRIX"); }
    // Linear search by exact name. The result is the position in the group list, so it holds only
    // while that list is unchanged; with duplicate names the first wins, and -1 means no match.
    int FindL1Module(const char* name) override {
        const auto& groups = doc_.Engine().l1Groups.groups;
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    // -1 stands for both an unknown module and an unknown name within a known one, so the caller
    // can't tell the two apart.
    int FindL1Message(unsigned module, const char* name) override {
        const L1TraceGroup* group = doc_.Engine().l1Groups.GroupAt(module);
        if (!group)
            return -1;
        for (size_t i = 0; i < group->definitions.size(); ++i)
            if (group->definitions[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    PostProcessRecordContext RecordContext() override {
        PostProcessRecordContext c;
        c.version = LogFormatVersion();
        const TargetCapability& features = TargetCapability::Global();
        c.simTags = features.IsSupported(22);
        c.l1HeaderFeature = features.IsSupported(38);
        c.simCount = doc_.SimCount();
        // The match is on "_2" anywhere in the name, not just at its end: "ABC_2" and "ABC_20"
        // would both be listed.
        for (const L1ModuleEntry& entry : doc_.Engine().filterSet.l1Modules)
            if (entry.name.find("_2") != std::string::npos)
                c.secondSimModules.push_back(entry.id);
        return c;
    }
    int64_t L1RecordCount() override { return doc_.Hub().GetL1DB().GetCount(); }
    bool GetL1Record(int64_t index, L1_Trace& out) override {
        return doc_.Hub().GetL1DB().GetRecord(index, out, false);
    }
    void AddL1Note(int64_t index, const std::string& text) override { doc_.Hub().GetL1DB().AddRecordNote(index, text); }
    int64_t BmRecordCount() override { return doc_.Hub().GetAsmDB().GetCount(); }
    bool GetBmRecord(int64_t index, ASMTrace& out) override { return doc_.Hub().GetAsmDB().GetRecord(index, out); }
    void AppendBmNote(int64_t index, const std::string& text) override { host_.AppendBusMonitorNote(index, text); }
    void RefreshViews() override { host_.RefreshTraceViews(); }

private:
    // The text is the field name of the typedef entry; a missing entry gives an empty string
    // rather than an error.
    std::string TypedefText(const char* name) {
        const FieldFormat* entry = doc_.Engine().primaryDb.Typedefs().Find(name);
        return entry ? entry->fieldName : std::string();
    }
    CLumbrixDoc& doc_;
    LumbrixDocHost& host_;
};

// The host is declared before the runner that refers to it, so it is destroyed after it. Both end
// with this call.
void RunPostProcess(CLumbrixDoc& doc, PostProcessRunner::Kind kind, unsigned id) {
    DocPostProcessHost host(doc);
    PostProcessRunner runner(host);
    runner.RunCommand(kind, id, PostProcessRunner::ProgramLibraries(kind));
}

} // namespace

void CLumbrixDoc::RunL1PostProcessCommand(unsigned id) {
    RunPostProcess(*this, PostProcessRunner::kL1, id);
}

void CLumbrixDoc::RunBmPostProcessCommand(unsigned id) {
    RunPostProcess(*this, PostProcessRunner::kBusMonitor, id);
}
