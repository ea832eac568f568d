// The bridge to the decoding plug-in: finding, loading and configuring the
// library, the target's packets in both directions and the filter blocks.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "L2CoproFilterBlock.h"
#include "L2gFileReader.h"
#include "LumbrixDoc.h"
#include "TargetTypeDB.h"

// One "Failed to pass data to L2Copro DLL." box at a time on the
// user-interface thread; packets refused while it is up are counted and
// noted in the information log when the user closes it.
class L2gFileReader::Notices : public MessageReceiver {
public:
    static constexpr uint32_t kShowPassFailed = 1;

    explicit Notices(L2CoproReaderHost& host) : host_(host) {}
    ~Notices() override { DetachReceiver(); }

    // Any thread.
    void PassFailed() {
        if (showing_.exchange(true)) {
            ++more_;
            return;
        }
        if (!PostMessageTo(Ref(), kShowPassFailed))
            showing_ = false;
    }

    void OnMessage(WindowMessage& message) override {
        if (message.id != kShowPassFailed)
            return;
        host_.ShowMessage(kPassFailedText);
        showing_ = false;
        if (const int more = more_.exchange(0); more > 0) {
            char text[128];
            std::snprintf(text, sizeof text, "%s (%d more while the message was shown)", kPassFailedText, more);
            host_.LogInfo(text);
        }
    }

private:
    L2CoproReaderHost& host_;
    std::atomic<bool> showing_{false};
    std::atomic<int> more_{0};
};

L2gFileReader::L2gFileReader(std::unique_ptr<L2CoproReaderHost> host)
    : host_(std::move(host)), notices_(std::make_unique<Notices>(*host_)) {}

L2gFileReader::~L2gFileReader() {
    CloseFile();
    UnloadDll();
}

std::string L2gFileReader::GetDllPath(const std::string& name) {
    // The running executable itself, never a program of that name found
    // through PATH.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path())
        return {};
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + L2COPRO_LIBRARY_FOLDER + "/" + name + ".so";
}

bool L2gFileReader::LoadDll(const std::string& configuration) {
    if (IsDllLoaded())
        UnloadDll();
    const std::string path = dllPath_.empty() ? GetDllPath(L2COPRO_LIBRARY_NAME) : dllPath_;
    if (path.empty()) {
        host_->ShowMessage(kNoPathText);
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        host_->ShowMessage(kMissingText);
        return false;
    }
    errno = 0;
    SharedLibraryHandle library = LoadSharedLibrary(path);
    if (!library) {
        char text[64];
        std::snprintf(text, sizeof text, kLoadFailedFormat, errno);
        host_->ShowMessage(text);
        return false;
    }
    library_ = library;
    initConfig_ = SharedLibraryFunction<L2DLLInitConfigFn>(library, "L2DLLInitConfig");
    const auto receive = SharedLibraryFunction<L2DLLReceiveCommandFn>(library, "L2DLLReceiveCommand");
    getFilterInfo_ = SharedLibraryFunction<L2DLLGetFilterInfoFn>(library, "L2DLLGetFilterInfo");
    setFilterInfo_ = SharedLibraryFunction<L2DLLSetFilterInfoFn>(library, "L2DLLSetFilterInfo");
    getPduDescription_ = SharedLibraryFunction<L2DLLGetPDUDescriptionFn>(library, "L2DLLGetPDUDescription");
    parsingInfo_ = SharedLibraryFunction<L2DLLParsingInfoFn>(library, "L2DLLParsingInfo");
    if (!initConfig_ || !receive || !getFilterInfo_ || !setFilterInfo_ || !getPduDescription_ || !parsingInfo_) {
        host_->ShowMessage(kBindFailedText);
        UnloadDll();
        return false;
    }
    // The plug-in may keep the text: a writable copy that lives as long as
    // the library stays loaded.
    configuration_.assign(configuration.begin(), configuration.end());
    configuration_.push_back('\0');
    if (!initConfig_(configuration_.data(), &L2CoproSendCallback)) {
        host_->ShowMessage(kRefusedText);
        UnloadDll();
        return false;
    }
    // The channel thread may call the plug-in from now on.
    receiveCommand_.store(receive);
    return true;
}

bool L2gFileReader::LoadDllForDocument() {
    const TargetTypeDB* db = host_->TargetDatabase();
    if (!db)
        return false;
    const EnumContent* versions = db->FindEnum(kVersionEnum);
    // Without the enumeration, or with one that names no version, the
    // build has no coprocessor to configure (no message either way).
    if (!versions || versions->enumerators.empty())
        return false;
    return LoadDll(versions->enumerators.front().name);
}

void L2gFileReader::UnloadDll() {
    receiveCommand_.store(nullptr);
    initConfig_ = nullptr;
    getFilterInfo_ = nullptr;
    setFilterInfo_ = nullptr;
    getPduDescription_ = nullptr;
    parsingInfo_ = nullptr;
    FreeSharedLibrary(library_);
    library_ = nullptr;
}

bool L2gFileReader::ReceiveCommand(int length, const uint8_t* data) {
    const L2DLLReceiveCommandFn receive = receiveCommand_.load();
    if (!receive)
        return false;
    const bool accepted = receive(length, data) != 0;
    if (!accepted)
        notices_->PassFailed();
    return accepted;
}

bool L2gFileReader::GetFilterInfo(uint8_t (&block)[kFilterBlockSize]) {
    if (!IsDllLoaded() && !LoadDllForDocument())
        return false;
    return getFilterInfo_(block) != 0;
}

void L2gFileReader::ParseFilterInfo(const uint8_t (&block)[kFilterBlockSize]) {
    if (ParseL2CoproFilterInfo(block, groups_, lengthFilters_))
        host_->ShowMessage(kTooManyLengthFiltersText);
}

void L2gFileReader::SetFilterInfo() {
    if (!setFilterInfo_)
        return;
    uint8_t block[kFilterBlockSize];
    BuildL2CoproFilterSetting(groups_, lengthFilters_, block);
    setFilterInfo_(block);
}

extern "C" void L2CoproSendCallback(int32_t length, const uint8_t* bytes) {
    CLumbrixDoc* doc = CLumbrixDoc::Current();
    if (!doc)
        return;
    // The engine refuses packets above 512 bytes with its own log text; the
    // plug-in is not told.
    doc->SendL2CoproPacket(length, bytes);
}

// ------------------------------------------------------- the document's host

namespace {
class DocL2CoproReaderHost : public L2CoproReaderHost {
public:
    explicit DocL2CoproReaderHost(CLumbrixDoc& doc) : doc_(doc) {}
    void ShowMessage(const std::string& text) override { doc_.Host().ShowMessage(text); }
    void LogInfo(const std::string& text) override { doc_.Host().LogLumInfo(text); }
    const TargetTypeDB* TargetDatabase() override { return &doc_.Engine().primaryDb; }

private:
    CLumbrixDoc& doc_;
};
} // namespace

std::unique_ptr<L2CoproReaderHost> MakeDocL2CoproReaderHost(CLumbrixDoc& doc) {
    return std::make_unique<DocL2CoproReaderHost>(doc);
}

void InstallL2CoproLogReaderFactory() {
    SetL2CoproLogReaderFactory(
        [](CLumbrixDoc& doc) { return std::make_unique<L2gFileReader>(MakeDocL2CoproReaderHost(doc)); });
}
