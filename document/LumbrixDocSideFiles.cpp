// The side files of a capture, seen from the document: what the save, the
// connection and the virtual channels ask of CaptureSideFiles, and the
// engine's share of the ASM files.
#include "CaptureSideFiles.h"
#include "LumbrixDoc.h"

#include "EventInfoExport.h"
#include "RegData.h"
#include "TraceFilterSet.h"
#include "TargetCapability.h"

namespace {

bool TargetHasAsm() {
    return TargetCapability::Global().IsSupported(TargetCapability::kTarskEnabled);
}

} // namespace

void CLumbrixDoc::SideFilesDeleter::operator()(CaptureSideFiles* files) const {
    delete files;
}

CaptureSideFiles* CLumbrixDoc::NewSideFiles(CLumbrixDoc* doc) {
    auto files = std::make_unique<CaptureSideFiles>();
    files->SetMessageSink([doc](const std::string& text) { doc->host_.ShowMessage(text); });
    // Before the files close with the document, the engine lets go of them.
    files->SetReleaseOutputs([doc](CaptureSideFiles& self) { doc->HandAsmOutputs(self, false); });
    return files.release();
}

CaptureSideFiles& CLumbrixDoc::SideFiles() {
    return *sideFiles_;
}

void CLumbrixDoc::ReportNotMoved(const std::vector<std::string>& notMoved) {
    if (!notMoved.empty())
        host_.ShowMessage(CaptureSideFiles::NotMovedText(notMoved));
}

void CLumbrixDoc::HandAsmOutputs(CaptureSideFiles& files, bool withFiles) {
    FILE* raze = withFiles ? files.AsmFile(CaptureSideFiles::kAsmRaze) : nullptr;
    FILE* raru = withFiles ? files.AsmFile(CaptureSideFiles::kAsmRaru) : nullptr;
    {
        // The engine's header replies write into these files under the reply
        // lock: once this returns, neither they nor the transport use a file
        // taken away.
        ALockGuard reply(engine_.replyLock);
        engine_.SetAsmOutputs(files.AsmSwitch(), &intake_, &intake_.FirstInfo(), &intake_.SecondInfo(), raze,
                              raru, &CLumbrixDoc::AsmRolloverCallback, files.AsmSecondModem());
    }
    files.SetOutputsHanded(raze || raru);
}

// ---------------------------------------------------------------------------
// Saving

void CLumbrixDoc::SaveSideFiles(const std::string& oldPath, const std::string& newPath) {
    std::vector<std::string> notMoved;
    sideFiles_->MoveCaptureFiles(oldPath, newPath, notMoved);
    // The ASM files the capture made go with it, whatever the target that
    // is connected now (or none, after the disconnect) supports.
    SaveAsmSideFilesInto(newPath, notMoved);
    ReportNotMoved(notMoved);
}

void CLumbrixDoc::SaveAsmSideFiles(const std::string& logPath) {
    std::vector<std::string> notMoved;
    SaveAsmSideFilesInto(logPath, notMoved);
    ReportNotMoved(notMoved);
}

void CLumbrixDoc::SaveAsmSideFilesInto(const std::string& logPath, std::vector<std::string>& notMoved) {
    ALockGuard guard(sideFiles_->AsmLock());
    // Nothing is written into a file while it is closed and moved.
    if (sideFiles_->OutputsHanded())
        HandAsmOutputs(*sideFiles_, false);
    sideFiles_->SaveAsmFiles(logPath, engine_.IsLinkActive(), notMoved);
}

void CLumbrixDoc::CopyAsmSideFiles(const std::string& logPath) {
    sideFiles_->CopyBusMonitorFile(logPath);
}

void CLumbrixDoc::DeleteSideFiles(const std::string& logPath) {
    sideFiles_->DeleteCaptureFiles(logPath);
}

void CLumbrixDoc::WriteLogCompanions(const std::string& logPath) {
    BlockCacheFile& cache = container_.FrameFile();
    if (container_.LogFile() && !cache.IsAttached())
        cache.Attach(container_.LogFile());
    WriteEventInfo(logPath);
    host_.ExportEventInfo(logPath);
    std::vector<std::string> notMoved;
    for (const char* kind : {"AST", "MiniLog", "VM"})
        sideFiles_->MoveDumpFolder(logPath, kind, notMoved);
    ReportNotMoved(notMoved);
    if (!sideFiles_->AssertWarningText().empty())
        WriteAssertWarningFile(logPath);
}

void CLumbrixDoc::MoveDumpFolder(const std::string& logPath, const std::string& kind) {
    std::vector<std::string> notMoved;
    sideFiles_->MoveDumpFolder(logPath, kind, notMoved);
    ReportNotMoved(notMoved);
}

void CLumbrixDoc::WriteAssertWarningFile(const std::string& logPath) {
    sideFiles_->WriteAssertWarningFile(logPath);
}

void CLumbrixDoc::WriteEventInfo(const std::string& logPath) {
    if (!host_.Settings().autoSaveAbnormalEventInfo)
        return;
    EventInfoSources sources;
    sources.engine = &engine_;
    sources.modules = &psModules_;
    sources.classNames = &TraceClassNames();
    sources.read = [this](int64_t n, PS_Trc_Prim& out) { return hub_.GetPsDB().GetRecord(n, out, false); };
    sources.version = LogFormatVersion();
    std::string error;
    if (!WriteEventInfoFile(logPath, sources, error) && !error.empty())
        host_.ShowMessage(error);
}

void CLumbrixDoc::MoveMaDumpText(const std::string& logPath) {
    sideFiles_->MoveMaDumpText(logPath, [this](std::string& path) {
        return host_.AskSaveFile(CaptureSideFiles::kMaDumpFileFilter, ".txt", path);
    });
}

// ---------------------------------------------------------------------------
// ASM files

void CLumbrixDoc::BindAsmOutputs(bool firstWithoutFiles, bool secondModem) {
    if (!TargetHasAsm())
        return;
    const bool onSecondModem = secondModem && host_.ModemChoice() == 2;
    const bool busMonitorSwitch =
        TargetCapability::Global().IsSupported(TargetCapability::kBusMonitorWorkaround) &&
        host_.AsmSwitchSetting();
    ALockGuard guard(sideFiles_->AsmLock());
    sideFiles_->SetAsmFlags(busMonitorSwitch, onSecondModem);
    if (firstWithoutFiles)
        HandAsmOutputs(*sideFiles_, false);
    CreateAsmTempFiles();
    HandAsmOutputs(*sideFiles_, true);
}

void CLumbrixDoc::CreateAsmTempFiles() {
    ALockGuard guard(sideFiles_->AsmLock());
    // Files the engine still writes are taken away before they are replaced.
    if (sideFiles_->OutputsHanded())
        HandAsmOutputs(*sideFiles_, false);
    ASMTraceDB& store = hub_.GetAsmDB();
    store.SetCriticalSection(&recordLock_);
    sideFiles_->SetBusMonitorStore(&store, &recordLock_);
    if (sideFiles_->CreateAsmTempFiles(capturePath_))
        host_.ApplyBusMonitorItemCount();
}

void CLumbrixDoc::RollAsmTempFile(int kind) {
    bool opened = false;
    {
        ALockGuard guard(sideFiles_->AsmLock());
        // A report that arrives after the files were taken away (a save, a
        // new capture) has nothing to roll.
        if (!sideFiles_->AsmFile(kind))
            return;
        opened = sideFiles_->OpenNextAsmFile(kind) != nullptr;
        sideFiles_->SetAsmFlags(sideFiles_->AsmSwitch(), host_.IsAsmOnSecondModem());
        // The new file goes to the engine before the full one is closed.
        HandAsmOutputs(*sideFiles_, true);
        sideFiles_->CloseRetiredAsmFile(kind);
    }
    if (!opened)
        return;
    // Each file begins with a stream header of its own.
    int out = 0;
    if (kind == CaptureSideFiles::kAsmRaru)
        engine_.QueryRaruHeader(&out);
    else
        engine_.QueryRazeHeader(nullptr, nullptr, false, &out);
}

void CLumbrixDoc::AsmRolloverCallback(int kind, void* context) {
    (void)context;
    if (CLumbrixDoc* doc = Current())
        doc->RollAsmTempFile(kind);
}

bool CLumbrixDoc::OpenBusMonitorFile(const std::string& path) {
    ASMTraceDB& store = hub_.GetAsmDB();
    store.SetCriticalSection(&recordLock_);
    sideFiles_->SetBusMonitorStore(&store, &recordLock_);
    return sideFiles_->OpenBusMonitorFile(path);
}

// ---------------------------------------------------------------------------
// Channel dumps

void CLumbrixDoc::WriteAstDump(int length, const uint8_t* bytes) {
    if (length > 0)
        sideFiles_->WriteChannelDump(CaptureSideFiles::kAstDump, bytes, static_cast<size_t>(length));
}

void CLumbrixDoc::WriteMiniLogDump(int length, const uint8_t* bytes) {
    if (length > 0)
        sideFiles_->WriteChannelDump(CaptureSideFiles::kMiniLogDump, bytes, static_cast<size_t>(length));
}

void CLumbrixDoc::WriteVmDump(int length, const uint8_t* bytes) {
    if (length <= 0)
        return;
    // A replayed dump names its VM files by the replay's time.
    uint64_t replayTime = 0;
    SystemTime when;
    const bool replaying = host_.ReplayCurrentTime(&replayTime) && FileTimeToSystemTime(replayTime, &when);
    sideFiles_->WriteChannelDump(CaptureSideFiles::kVmDump, bytes, static_cast<size_t>(length),
                                 replaying ? &when : nullptr);
}

void CLumbrixDoc::FlushChannelDumps() {
    sideFiles_->FlushChannelDumps();
}

void CLumbrixDoc::FlushChannelDump(int kind) {
    sideFiles_->FlushChannelDump(kind);
}
