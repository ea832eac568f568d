// Opening a log or a database file into the document.
//
// What the file is depends on the application's logging mode at the call:
// 0 a saved log (kept open as the document's log file), 6 a log to replay
// (a new log file takes the replayed records), any other mode a bare target
// database file (a new capture file is created).
//
// A log whose capture ended without a save (the program or the machine
// stopped) keeps zeros in the index map of its last segment, with the
// records logged after the last save behind it. Such a log opens with every
// saved segment and with what the capture's checkpoints saved of the open one
// (LumbrixDocRecovery.cpp); the user is told once, with the number of records
// recovered, and the file stays able to take further segments.
#include <sys/stat.h>

#include <cerrno>

#include "CaptureCheckpoint.h"
#include "CaptureRecovery.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "WiFiEngineerDB.h"
#include "SleepModeViewPort.h"
#include "RecordIndexFormat.h"
#include "RegData.h"
#include "RegularFile.h"
#include "TargetCapability.h"
#include "Time.h"

namespace {

constexpr const char* kOpenDatabaseFailed =
    "Failed to open database.\n\nPlease check if there is any non-English character in the log path.";
constexpr const char* kOpenLogFileFailed = "Failed to open input file or open temp file.";
constexpr const char* kOpenFailedAny = "Failed to open input file.";
constexpr const char* kNoMsgTypeEnum = "Failed to find msg_type definition in database.";
constexpr const char* kMsgNameMissingFormat = "Failed to find %s in msg_type definition.";

constexpr const char* kReadingMessages = "Reading logging messages ...";
constexpr const char* kReadingPsModules = "Reading logging messages of each PS module...";
constexpr const char* kReadingFrameInfo = "Reading info of Frame ...";
constexpr const char* kReadingMscInfo = "Reading info of Msc view ...";

constexpr const char* kStopValidationMessage = "MSG_ID_DPS_TEST_STOP_REQ";
constexpr const char* kVtEmConfigMessage = "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP";

constexpr int kValidationMode = 4;
constexpr int kDntMode = 7;

// The 32-bit count at f's position; f stays where it is. 0 when unreadable.
int64_t PeekCount(FILE* f) {
    const int64_t here = ftello(f);
    uint32_t count = 0;
    if (here < 0 || !ReadLe32(f, &count))
        count = 0;
    if (here >= 0)
        fseeko(f, here, SEEK_SET);
    return count;
}

// The three index-block slots of the map at position; f stays where it is.
bool PeekIndexSlots(FILE* f, int64_t position, LogVersion version, int64_t slots[4]) {
    const int64_t here = ftello(f);
    const bool ok = here >= 0 && fseeko(f, position, SEEK_SET) == 0 && ReadIndexMapSlots(f, version, slots);
    return here >= 0 && fseeko(f, here, SEEK_SET) == 0 && ok;
}

} // namespace

// ---------------------------------------------------------------------------
// The opening

bool CLumbrixDoc::OnOpenDocument(const std::string& path) {
    // The checkpoints of a capture in this document end with its log file.
    checkpoint_->Stop();
    const int mode = host_.LoggingMode();
    OpenHandles handles;
    bool opened = false;
    try {
        opened = OpenDocumentSteps(path, mode, handles);
    } catch (...) {
        host_.ShowMessage(kOpenFailedAny);
        CloseProgress();
        opened = false;
    }
    handles.stream.reset();
    handles.reading.reset();
    if (!opened && handles.logOpened)
        DiscardOpenedLogFile(mode);
    return opened;
}

void CLumbrixDoc::OpenHandles::FileDeleter::operator()(FILE* f) const {
    if (f)
        std::fclose(f);
}

bool CLumbrixDoc::OpenDocumentSteps(const std::string& path, int mode, OpenHandles& h) {
    // 1. Nothing of the file is known yet.
    container_.ResetOpenedPositions();
    closedAbnormally_ = false;
    recoveredRecords_ = 0;

    // 2-3. The database stream; the paths and the file's time.
    // Only a regular file: a FIFO or a device named on the command line
    // would hold this thread in the open for good.
    std::string reason;
    bool otherKind = false;
    h.stream.reset(OpenRegularFile(path, &reason, &otherKind));
    if (!h.stream) {
        // A path that names nothing, or no regular file, says so; the fixed
        // text stays for a file that is there and cannot be opened.
        struct stat st {};
        const bool missing = !otherKind && ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
        host_.ShowMessage(otherKind || missing ? std::string(kOpenFailedAny) + "\n\n" + reason : kOpenDatabaseFailed);
        return false;
    }
    // What an earlier log left in the stores, comments and results goes.
    hub_.Reset();
    comments_.DeleteAll();
    findResults_.Clear();
    openedLogPath_ = path;
    titlePath_ = path;
    int64_t fileTime = 0;
    GetLogFileTime(&fileTime);

    // 4-14. The database and what the document builds from it.
    const bool databaseRead = ReadDatabaseBlock(h.stream.get(), engine_);
    TargetCapability::Global().ReadFromDatabase(engine_.primaryDb);
    AlignFcoreFlags();
    LoadPoolNames();
    int32_t bchs = kNoBchsModule;
    if (!engine_.FindModuleId("MOD_BCHS", bchs))
        bchs = kNoBchsModule;
    bchsModuleId_ = bchs;
    engine_.decoder.SetBchsModuleId(bchs);
    txPowerReportIds_.clear();
    sleepModeReportIds_.clear();
    BuildL1ReportIds();
    ConfigureSims();
    if (TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn))
        hub_.GetL1DB().InitTimeMaps(gsmSimCount_, umtsSimCount_);
    // A second opening in the same document starts from fresh records.
    simReports_.assign(static_cast<size_t>(simCount_ == 1 ? 2 : simCount_), SimReportRecord());

    // 15-17.
    if (!databaseRead) {
        host_.ShowMessage(LogFileContainer::kReadDatabaseFailed);
        return false;
    }
    if (!container_.CheckMinimumVersion(mode))
        return false;
    const int64_t databaseEnd = ftello(h.stream.get());
    h.stream.reset();
    container_.SetDatabaseEnd(databaseEnd);

    // 18-21. Header, version and extension table.
    h.reading.reset(std::fopen(path.c_str(), "rb"));
    if (!h.reading || databaseEnd < 0) {
        host_.ShowMessage(LogFileContainer::kOpenFailed);
        return false;
    }
    FILE* f = h.reading.get();
    if (fseeko(f, databaseEnd, SEEK_SET) != 0 || !container_.ReadLogHeader(f, mode)) {
        host_.ShowMessage(container_.LastError().empty() ? LogFileContainer::kOpenFailed
                                                         : container_.LastError());
        return false;
    }
    // The Tx-power reports need the time information of 3.3 and later.
    txPowerReports_ = container_.LogHasTimeInfo();
    if (!container_.IsLogVersionKnown()) {
        char text[256];
        std::snprintf(text, sizeof text, LogFileContainer::kVersionTooNewFormat, kLogMajorVersion,
                      kLogMinorVersion);
        host_.ShowMessage(text);
        return false;
    }
    if (!container_.ReadExtensionTable(f)) {
        host_.ShowMessage(container_.LastError());
        return false;
    }

    // 22-23.
    host_.LoadRUZIRU();
    if (mode == kReplayLoggingMode && !container_.LogHasTimeInfo()) {
        host_.ShowMessage(LogFileContainer::kNoTimeInfo);
        return false;
    }

    // 24-27. The document's log file.
    firstIndexMapPosition_ = ftello(f);
    if (firstIndexMapPosition_ < 0) {
        host_.ShowMessage(LogFileContainer::kOpenFailed);
        return false;
    }
    if (!OpenLogFile(mode, mode == 0 ? &path : nullptr, firstIndexMapPosition_)) {
        host_.ShowMessage(kOpenLogFileFailed);
        return false;
    }
    h.logOpened = true;
    if (mode == 0)
        container_.SetFirstIndexMap(firstIndexMapPosition_);
    readOnly_ = readOnly_ || container_.IsReadOnly();
    if (!container_.FrameFile().IsAttached())
        container_.FrameFile().Attach(container_.LogFile());
    BindRecordStores();
    BindEngineDecoders();

    // 28. An opened log: its segments, comments and find results.
    if (mode == 0) {
        engine_.SetLogFileFlag(container_.FrameStored());
        if (!ReadLogSections(f))
            return false;
        if (fseeko(f, 0, SEEK_END) != 0)
            return false;
        container_.SetFileEnd(ftello(f));
        ReadInfoBlock(f);
    }
    // 29.
    h.reading.reset();

    // 30-36.
    if (mode == kDntMode && !TargetCapability::Global().IsSupported(TargetCapability::kDbOnFcore) &&
        !host_.Settings().databasePath2.empty() && !LoadSlaveDatabase())
        return false;
    RebuildSettingsTables();
    if (mode == kValidationMode)
        LoadStopValidationId();
    if (mode == kReplayLoggingMode && !StartReplay(path))
        return false;
    LoadVtEmConfigId();
    if (host_.LoggingState() != LumbrixDocHost::kStateLogFileOpen)
        SetModifiedFlag(true);
    if (closedAbnormally_)
        host_.ShowMessage(recoveredRecords_ > 0 ? RecoveredText(recoveredRecords_) : kClosedAbnormallyText);
    return true;
}

void CLumbrixDoc::DiscardOpenedLogFile(int mode) {
    checkpoint_->Stop();
    UnregisterStoreCallbacks();
    container_.CloseLogFile();
    // A capture file made for this opening holds nothing but the database.
    if (mode != 0 && !capturePath_.empty()) {
        DeleteSideFiles(capturePath_);
        std::remove(capturePath_.c_str());
        capturePath_.clear();
        captureLock_.Release();
    }
}

// ---------------------------------------------------------------------------
// Segments

int CLumbrixDoc::ReadLogSections(FILE* f) {
    if (!OpenProgress()) {
        host_.ShowMessage(kProgressFailed);
        return 0;
    }
    // The container's own texts wait until the progress display is closed.
    MessageDeferral hold(container_.host);
    std::string failure;
    const bool ok = ReadSavedSegments(f, failure);
    for (TraceDB* db : {static_cast<TraceDB*>(&hub_.GetL1DB()), static_cast<TraceDB*>(&hub_.GetSysDB()),
                        static_cast<TraceDB*>(&hub_.GetPsDB())})
        db->ClearProgressCallback();
    CloseProgress();
    if (!ok) {
        const std::string text = !hold.texts.empty() ? hold.texts.front() : failure;
        host_.ShowMessage(text.empty() ? LogFileContainer::kReadIndexesFailed : text);
        return 0;
    }
    return 1;
}

bool CLumbrixDoc::ReadSavedSegments(FILE* f, std::string& failure) {
    const LogVersion version = container_.Version();
    const SegmentSectionReaders readers = ProgressSectionReaders();
    if (fseeko(f, container_.CurrentIndexMap(), SEEK_SET) != 0) {
        failure = LogFileContainer::kReadIndexesFailed;
        return false;
    }
    const int64_t size = FileSizeOf(f);
    IndexMapState state = container_.ReadIndexMap(f);
    // A map whose save was cut short (its fourth slot still names a
    // checkpoint) is the open segment, whatever its index slots hold.
    auto interrupted = [&] {
        return (state == IndexMapState::Saved || state == IndexMapState::Damaged) &&
               CaptureRecovery::SaveInterrupted(f, version, container_.CurrentIndexMap(), size);
    };
    bool cut = false;
    while (state == IndexMapState::Saved && !(cut = interrupted())) {
        const int64_t mapPosition = container_.CurrentIndexMap();
        int64_t slots[kIndexMapSlotCount];
        if (!PeekIndexSlots(f, mapPosition, version, slots)) {
            failure = LogFileContainer::kReadIndexesFailed;
            return false;
        }
        int64_t step = 0;
        BeginProgress(hub_.ReadIndexCount(), &step, kReadingMessages, true);
        SetStoreProgressCallbacks(step);
        uint8_t mode = 0;
        if (!container_.ReadSegmentSections(f, readers, &mode))
            return false; // the container named the step
        if (mode >= kFirstLoggingMode && mode <= kLastLoggingMode)
            host_.SetLoggingStateMode(mode);
        // The next map follows the mode byte, behind every block of this
        // segment: no block is taken twice and the chain only goes forward.
        const int64_t next = ftello(f);
        for (int slot = kL1IndexSlot; slot <= kPsIndexSlot; ++slot) {
            if (next < 0 || slots[slot] >= next) {
                failure = LogFileContainer::kReadIndexesFailed;
                return false;
            }
        }
        state = container_.ReadIndexMap(f);
    }
    if (state == IndexMapState::Damaged && !cut && !interrupted()) {
        failure = LogFileContainer::kReadIndexesFailed;
        return false;
    }
    // The segment that was never saved.
    const int64_t mapPosition = container_.CurrentIndexMap();
    const int64_t mapEnd = mapPosition + IndexMapSize(version);
    if (state == IndexMapState::Short) {
        // The capture stopped while it wrote this map. The stores are bound
        // to it (they still hold the previous map's slots): a later save
        // must patch this map, never a saved one.
        closedAbnormally_ = true;
        CompleteShortIndexMap(mapPosition, size, mapEnd);
        container_.SetIndexSlots(mapPosition);
    } else {
        // A log closed normally ends with this map, or with the map, the
        // info block and its trailer.
        closedAbnormally_ = size > mapEnd && !LogEndsWithInfoTrailer(f, size);
        // What the capture's checkpoints saved of this segment.
        RecoverOpenSegment(f, mapPosition, size);
        closedAbnormally_ = closedAbnormally_ || recoveredRecords_ > 0;
    }
    container_.SetInfoPosition(mapEnd);
    return fseeko(f, mapEnd < size ? mapEnd : size, SEEK_SET) == 0;
}

void CLumbrixDoc::CompleteShortIndexMap(int64_t mapPosition, int64_t size, int64_t mapEnd) {
    FILE* log = container_.LogFile();
    if (!log || container_.IsReadOnly() || size < mapPosition || size >= mapEnd)
        return;
    // Only zeros were ever written into an unsaved map: its missing bytes
    // are zeros, and logging can go on into it.
    const bool attached = container_.FrameFile().IsAttached();
    if (attached && !container_.FrameFile().Detach())
        return;
    const uint8_t zeros[4 * 8] = {};
    const size_t missing = static_cast<size_t>(mapEnd - size);
    if (fseeko(log, size, SEEK_SET) == 0 && std::fwrite(zeros, 1, missing, log) == missing)
        std::fflush(log);
    if (attached)
        container_.FrameFile().Attach(log);
}

SegmentSectionReaders CLumbrixDoc::ProgressSectionReaders() {
    const SegmentSectionReaders inner = SectionReaders();
    SegmentSectionReaders readers;
    readers.psModuleTable = [this, read = inner.psModuleTable](FILE* f) {
        BeginProgressByOne(PeekCount(f), kReadingPsModules);
        psModules_.SetProgressCallback(&CLumbrixDoc::ProgressStepCallback);
        return read ? read(f) : SkipPsModuleTableSection(f, FileSizeOf(f));
    };
    readers.recordIndexTable = [this, read = inner.recordIndexTable](FILE* f) {
        int64_t step = 0;
        BeginProgress(PeekCount(f), &step, kReadingFrameInfo, true);
        return read ? read(f) : SkipRecordIndexTableSection(f, FileSizeOf(f));
    };
    readers.mscViewIndex = [this, read = inner.mscViewIndex](FILE* f) {
        int64_t step = 0;
        BeginProgress(PeekCount(f), &step, kReadingMscInfo, true);
        return read ? read(f) : SkipMscViewIndexSection(f, FileSizeOf(f));
    };
    return readers;
}

void CLumbrixDoc::ReadInfoBlock(FILE* f) {
    comments_.DeleteAll();
    findResults_.Clear();
    int64_t data = -1;
    if (!container_.LogHasInfoBlock() || !container_.FindInfoBlock(f, &data))
        return;
    const LogVersion version = container_.Version();
    std::vector<LogCommentEntry> entries;
    const bool listRead =
        fseeko(f, data, SEEK_SET) == 0 && ReadCommentList(f, version, container_.FileEnd(), entries);
    comments_.AppendLoadedList(entries, version);
    // The find results follow a comment list read whole.
    if (listRead)
        findResults_.ReadFromLog(f);
}

InfoBlockWriters CLumbrixDoc::InfoWriters() {
    InfoBlockWriters writers;
    writers.comments = [this](FILE* f) { return comments_.WriteToLog(f, container_.Version()); };
    writers.findResults = [this](FILE* f) { return findResults_.WriteToLog(f); };
    return writers;
}

// ---------------------------------------------------------------------------
// Database-dependent state

void CLumbrixDoc::GetLogFileTime(int64_t* time) {
    struct stat info {};
    FileTime t;
    if (!openedLogPath_.empty() && ::stat(openedLogPath_.c_str(), &info) == 0)
        t = UnixSecondsToFileTime(info.st_mtim.tv_sec) + static_cast<FileTime>(info.st_mtim.tv_nsec / 100);
    else
        t = GetSystemTimeAsFileTime();
    openedLogTime_ = static_cast<int64_t>(t);
    if (time)
        *time = openedLogTime_;
}

bool CLumbrixDoc::AlignFcoreFlags() {
    RegData& settings = host_.Settings();
    const bool onFcore = TargetCapability::Global().IsSupported(TargetCapability::kDbOnFcore);
    if (onFcore && settings.mailrunMaster == 0) {
        settings.mailrunMaster = 1;
        settings.mailrunArm = 0;
        settings.mailrunFcore = 1;
        settings.mailrunL2Copro = 0;
    } else if (!onFcore && settings.mailrunMaster == 1) {
        settings.mailrunMaster = 0;
        settings.mailrunArm = 1;
        settings.mailrunFcore = 0;
        settings.mailrunL2Copro = 0;
    }
    return true;
}

void CLumbrixDoc::BindRecordStores() {
    // The log file, the frame cache, the record lock and the current map.
    container_.SetIndexSlots(container_.CurrentIndexMap());
    emDecoders_.SetDatabase(&engine_.primaryDb);
    wifi_->SetDatabase(&engine_.primaryDb);
}

void CLumbrixDoc::BindEngineDecoders() {
    // Stored frames are decoded again by the engine's decoders (PS texts
    // take the engine's names: bound at construction).
    hub_.SetRedecoders(&engine_.decoder, &engine_.l1Decoder, &engine_.asmContext);
}

void CLumbrixDoc::ConfigureSims() {
    emDecoders_.Clear();
    emDecoders_.SetHost(host_.EmHost());
    // The WiFi decoder is bound here too: a capture reads no log's database.
    wifi_->SetHost(host_.EmHost());
    wifi_->SetDatabase(&engine_.primaryDb);
    simCount_ = 1;
    gsmSimCount_ = 0;
    umtsSimCount_ = 0;
    const TargetTypeDB& db = engine_.primaryDb;
    int32_t value = 0;
    const EnumContent* commands = db.FindEnum("tst_command_type");
    if (commands && commands->GetValue("TST_SIM_2_FILE_INFO_REQ", value)) {
        simCount_ = 2;
    } else if (const EnumContent* sims = db.FindEnum("sim_info_enum")) {
        int32_t n = simCount_;
        if (sims->GetValue("NUM_OF_SIM", n))
            simCount_ = n;
        n = gsmSimCount_;
        if (sims->GetValue("NUM_OF_GSM_SIM", n))
            gsmSimCount_ = n;
        n = umtsSimCount_;
        if (sims->GetValue("NUM_OF_UMTS_SIM", n))
            umtsSimCount_ = n;
    }
    // The counts come from the target build: decoders, report records and
    // time maps are made per SIM, so a damaged value must not run away.
    auto clampCount = [](int& n) { n = n < 0 ? 0 : n > kMaxSimCount ? kMaxSimCount : n; };
    clampCount(simCount_);
    clampCount(gsmSimCount_);
    clampCount(umtsSimCount_);
    for (int k = 1; k <= simCount_; ++k) {
        const std::string suffix = std::string(1, '_').append(std::to_string(k));
        std::vector<int32_t> modules;
        for (const auto& [id, name] : engine_.moduleNames) {
            const bool ofThisSim = name.size() >= suffix.size() &&
                                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            const bool ofNoSim = name.size() < 2 || name[name.size() - 2] != '_';
            if (ofThisSim || (k == 1 && ofNoSim))
                modules.push_back(id);
        }
        emDecoders_.Add(k - 1, std::move(modules), &engine_.primaryDb);
    }
}

void CLumbrixDoc::BuildL1ReportIds() {
    if (!container_.LogHasTimeInfo())
        txPowerReports_ = false;
    struct Report {
        const char* name;
        bool txPower;
        int kind;
    };
    static const Report kReports[] = {
        {"L1I_Msg_TxPower", true, 0},
        {"L1I_Msg_S_AGCNB", true, 1},
        {"L1I_Msg_PDTCH_TS0_AGC", true, 2},
        {"L1I_Msg_PDTCH_TS123_AGC", true, 3},
        {"L1I_Msg_TAC", true, 4},
        {"L1D_Trace_FMResult", false, 0},
        {"L1_Trace_sm5", false, 1},
        {"L1_Trace_sm3", false, 2},
        {"L1SM_DBG_CAL_SLEEP", false, 0},
        {"L1SM_DBG_CHECK_SM_CALLER", false, 1},
        {"L1SM_DBG_CHECK_SLEEP_OS", false, 2},
    };
    const std::vector<L1TraceGroup>& groups = engine_.l1Groups.groups;
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::vector<L1TraceDef>& messages = groups[i].definitions;
        for (size_t j = 0; j < messages.size(); ++j) {
            for (const Report& report : kReports) {
                if (messages[j].name == report.name) {
                    L1ReportIdTable& table = report.txPower ? txPowerReportIds_ : sleepModeReportIds_;
                    table[static_cast<int>(i)][static_cast<int>(j)] = report.kind;
                    break;
                }
            }
        }
    }
    for (SimReportRecord& record : simReports_)
        record.Reset();
    if (sleepModeView_)
        sleepModeView_->SetShownCount(0);
    txPowerCollected_ = false;
    sleepModeCollected_ = false;
}

int CLumbrixDoc::GetMsgTypeValue(const std::string& name, int32_t* value) {
    const EnumContent* messages = engine_.primaryDb.GetMsgTypeEnum();
    if (!messages) {
        host_.ShowMessage(kNoMsgTypeEnum);
        return 0;
    }
    int32_t found = 0;
    if (!messages->GetValue(name, found)) {
        char text[512];
        std::snprintf(text, sizeof text, kMsgNameMissingFormat, name.c_str());
        host_.ShowMessage(text);
        return 0;
    }
    if (value)
        *value = found;
    return 1;
}

void CLumbrixDoc::LoadStopValidationId() {
    int32_t value = -1;
    SetStopValidationId(GetMsgTypeValue(kStopValidationMessage, &value) ? value : -1);
}

void CLumbrixDoc::LoadVtEmConfigId() {
    vtEmConfigId_ = -1;
    const EnumContent* messages = engine_.primaryDb.GetMsgTypeEnum();
    if (!messages) {
        host_.ShowMessage(kNoMsgTypeEnum);
        return;
    }
    // Most builds have no video-telephony page: no message for that.
    int32_t value = 0;
    if (messages->GetValue(kVtEmConfigMessage, value))
        vtEmConfigId_ = value;
}

bool CLumbrixDoc::LoadSlaveDatabase() {
    std::string error;
    if (::LoadSlaveDatabase(host_.Settings().databasePath2, engine_, &error))
        return true;
    host_.ShowMessage(error.empty() ? kSlaveDatabaseReadError : error);
    return false;
}

int CLumbrixDoc::StartReplay(const std::string& path) {
    host_.EditGpsPort();
    const int gpsPort = host_.Settings().gpsComPort;
    return host_.StartLogReplay(*this, path, firstIndexMapPosition_, gpsPort) ? 1 : 0;
}

int CLumbrixDoc::IsLogVersionAtLeast33() const {
    return host_.LoggingState() == LumbrixDocHost::kStateLogFileOpen && container_.LogHasTimeInfo() ? 1 : 0;
}

bool CLumbrixDoc::ReadOpenedCodecCopy(std::vector<uint8_t>& bytes) const {
    bytes.clear();
    const int64_t field = container_.CodecCopyLengthField();
    if (field <= 0 || openedLogPath_.empty())
        return false;
    std::unique_ptr<FILE, OpenHandles::FileDeleter> in(std::fopen(openedLogPath_.c_str(), "rb"));
    if (!in)
        return false;
    uint32_t length = 0;
    const int64_t size = FileSizeOf(in.get());
    if (size < 0 || fseeko(in.get(), field, SEEK_SET) != 0 || !ReadLe32(in.get(), &length) || length == 0 ||
        static_cast<int64_t>(length) > size - field - 4)
        return false;
    bytes.resize(length);
    if (std::fread(bytes.data(), 1, length, in.get()) == length)
        return true;
    bytes.clear();
    return false;
}
