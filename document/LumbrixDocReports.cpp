// Tx-power and sleep-mode reports of layer 1, collected per SIM into the
// document's SimReportRecords; the sleep-mode view's refresh; the EM info
// page table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "DecodedRecords.h"
#include "EmInfoPageTable.h"
#include "LumbrixDoc.h"
#include "SleepModeViewPort.h"
#include "TargetCapability.h"

namespace {

// 24 * 60 * 60 * 1000. GetReportTime uses it both to strip whole days from a stored time and to
// add them back.
constexpr int32_t kMsPerDay = 86400000;

// The size test must come first: with a text shorter than the ending, the unsigned subtraction
// would wrap and substr would throw.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Reads the words of format ("%s" marks a word; blanks match any run of
// blanks, other characters themselves) from text, as sscanf would, but keeps
// each word whole. Returns the number of words read.
int ScanWords(std::string_view text, std::string_view format, std::vector<std::string>& words) {
    // Clearing lets a caller try a second format with the same vector after the first one failed
    // part of the way.
    words.clear();
    size_t t = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    for (size_t f = 0; f < format.size(); ++f) {
        const char c = format[f];
        if (isBlank(c)) {
            while (t < text.size() && isBlank(text[t]))
                ++t;
        } else if (c == '%' && f + 1 < format.size() && format[f + 1] == 's') {
            ++f;
            while (t < text.size() && isBlank(text[t]))
                ++t;
            const size_t start = t;
            while (t < text.size() && !isBlank(text[t]))
                ++t;
            // An empty word or a literal that differs ends the scan, but words read before it
            // still count. Callers therefore compare the returned number with the number they
            // need.
            if (t == start)
                break;
            words.emplace_back(text.substr(start, t - start));
        } else {
            if (t >= text.size() || text[t] != c)
                break;
            ++t;
        }
    }
    return static_cast<int>(words.size());
}

int StateOf(const std::string& word, std::initializer_list<std::pair<const char*, int>> states) {
    for (const auto& [name, value] : states) {
        if (word == name)
            return value;
    }
    return -1; // a state word the target does not define
}

} // namespace

// Yields the report's text without its "[SIMn]" mark, and the zero-based SIM. "[SIM2]TX power 5"
// becomes "TX power 5" with sim 1; a text without the mark belongs to SIM 0. On true, sim is a
// valid index into simReports_, which the callers rely on. An index of -1 means that record
// already holds the text to use.
bool CLumbrixDoc::TakeReportText(const L1_Trace& record, int64_t index, std::string& text, unsigned& sim) {
    text = record.text;
    if (container_.FrameStored() && index != -1) {
        L1_Trace stored;
        if (hub_.GetL1DB().GetRecord(index, stored, false))
            text = stored.text;
    }
    sim = 0;
    int n = 0;
    int used = 0;
    // The %n is not counted in sscanf's result and is stored only once the closing bracket has
    // matched, so used > 0 is what proves the mark complete.
    if (std::sscanf(text.c_str(), "[SIM%d]%n", &n, &used) == 1 && used > 0) {
        text.erase(0, static_cast<size_t>(used));
        if (n < 1 || static_cast<size_t>(n - 1) >= simReports_.size())
            return false;
        sim = static_cast<unsigned>(n - 1);
    }
    return sim < simReports_.size();
}

// Turns a time of day into milliseconds that keep growing over midnight, counted per SIM. It
// changes that SIM's day state, so the report handlers call it only once a text has been parsed in
// full.
int CLumbrixDoc::GetReportTime(FileTime time, unsigned sim) {
    SystemTime st;
    if (!FileTimeToSystemTime(time, &st))
        st = SystemTime{};
    const int32_t ms = ((st.hour * 3600 + st.minute * 60 + st.second) * 1000) + st.milliseconds;
    // Without a record for the SIM there is no day state, so the plain time of day is returned.
    if (sim >= simReports_.size())
        return ms;
    SimReportRecord& r = simReports_[sim];
    if (r.firstTime == -1)
        r.firstTime = ms;
    // lastTime includes the days already counted, hence the modulo. Up to one second backwards is
    // taken as reports slightly out of order. With a last time of 86399000 and 500 now, the
    // difference is -86398500, so dayCount goes from 0 to 1 and the result is 86400500.
    if (ms - (r.lastTime % kMsPerDay) < -1000)
        ++r.dayCount; // the clock went back: midnight
    r.lastTime = ms + r.dayCount * kMsPerDay;
    return r.lastTime;
}

// Kind 0 goes to the txPower list, 1 to 3 to agc and 4 to tac; a text that does not parse is
// dropped without an entry. CollectReports calls this with recordLock_ already held, so the guard
// needs a lock that the same thread can take again.
void CLumbrixDoc::OnTxPowerReport(const L1_Trace& record, int64_t index, int kind) {
    ALockGuard guard(recordLock_);
    std::string text;
    unsigned sim = 0;
    if (kind < 0 || kind > 4 || !TakeReportText(record, index, text, sim))
        return;
    SimReportRecord& r = simReports_[sim];
    if (kind == 0) {
        TxPowerEntry e;
        if (std::sscanf(text.c_str(), "TX power %d", &e.txPower) != 1)
            return;
        e.burst = EndsWith(text, "NB") ? 0 : EndsWith(text, "AB") ? 1 : -1;
        e.frameNumber = r.frameNumber;
        // Numbers the reports that share a frame: three in a row at frame 100 get 0, 1 and 2, and
        // the first at frame 101 starts at 0 again. Only the last entry is compared.
        e.sequence = !r.txPower.empty() && r.txPower.back().frameNumber == e.frameNumber
                         ? r.txPower.back().sequence + 1
                         : 0;
        e.time = GetReportTime(record.time, sim);
        r.txPower.push_back(e);
    } else if (kind <= 3) {
        const size_t at = text.find("AntPower");
        AgcEntry e;
        // "AntPower" has 8 characters and one separator follows, so the number starts at offset 9.
        // The length test keeps the pointer inside the text or on its terminating null, where
        // sscanf simply fails.
        if (at == std::string::npos || at + 9 > text.size() ||
            std::sscanf(text.c_str() + at + 9, "%d", &e.antennaPower) != 1)
            return;
        if (e.antennaPower == 3)
            e.antennaPower = -20;
        else if (e.antennaPower == 2)
            e.antennaPower = -120;
        e.source = kind - 1;
        e.frameNumber = r.frameNumber;
        e.sequence =
            !r.agc.empty() && r.agc.back().frameNumber == e.frameNumber ? r.agc.back().sequence + 1 : 0;
        e.time = GetReportTime(record.time, sim);
        r.agc.push_back(e);
    } else {
        int sum = 0;
        int count = 0;
        if (std::sscanf(text.c_str(), "TAC : error-sum %d ebit, error-count %d", &sum, &count) != 2)
            return;
        TacEntry e;
        e.frameNumber = r.frameNumber;
        // A count of zero gives a ratio of 0 instead of a division by zero. The casts keep the
        // fraction: sum 3 and count 2 give 1.5.
        e.errorRatio = count == 0 ? 0.0f : static_cast<float>(sum) / static_cast<float>(count);
        e.time = GetReportTime(record.time, sim);
        r.tac.push_back(e);
    }
}

// Kind 0 adds an fmResults entry, 1 a sleepLocks entry and 2 a wakeUps entry. Unlike the Tx-power
// reports, these are stamped with the target time that CollectReports last took from a timing
// record, not with the record's clock time.
void CLumbrixDoc::OnSleepModeReport(const L1_Trace& record, int64_t index, int kind) {
    ALockGuard guard(recordLock_);
    std::string text;
    unsigned sim = 0;
    if (!TakeReportText(record, index, text, sim))
        return;
    SimReportRecord& r = simReports_[sim];
    // The time is kept in element 0 for every SIM. That element exists here, because
    // TakeReportText returned true only for a sim below the size.
    const int32_t now = simReports_[0].currentTime;
    if (kind == 0) {
        unsigned fm = 0;
        const size_t first = text.find('=');
        if (first == std::string::npos) {
            std::replace(text.begin(), text.end(), ',', ' ');
            if (std::sscanf(text.c_str(), "2G_SM: fmResult: %u", &fm) != 1)
                return;
        } else {
            // Only a report with start=false and end=true is taken. The first '=' belongs to start
            // and the second to end, so both values are checked by position before the number is
            // read.
            const size_t second = text.find('=', first + 1);
            if (text.compare(first + 1, 5, "false") != 0 || second == std::string::npos ||
                text.compare(second + 1, 4, "true") != 0)
                return;
            if (std::sscanf(text.c_str(), "32k calibration, start=false, end=true, fmRest=%u", &fm) != 1)
                return;
        }
        r.fmResults.push_back({now, fm});
    } else if (kind == 1) {
        // ScanWords ends a word only at a blank, so commas would otherwise stick to the values.
        // "state=lock,smDis=0,idx=3,Flag=1,API=0x10" then gives lock, 0, 3, 1 and 0x10, and the
        // lock state becomes 1. The Flag word is read but not stored.
        std::replace(text.begin(), text.end(), ',', ' ');
        std::vector<std::string> w;
        if (ScanWords(text, "state=%s smDis=%s idx=%s Flag=%s API=%s", w) == 5) {
            r.sleepLocks.push_back(
                {now, w[1], std::string(), w[2], w[4], StateOf(w[0], {{"error", 0}, {"lock", 1}, {"unlock", 2}}), {}, {}});
        } else if (ScanWords(text,
                             "SM: Call SM handler API=%s  enable/disable=%s  lock_index=%s  smDis=%s  smDis_ext=%s",
                             w) >= 4) {
            // This form lists its words in another order, so they are rearranged to match the
            // entry above. Four words suffice because smDis_ext may be absent. "disable" shares
            // the value 1 with "lock", and "enable" the value 2 with "unlock".
            r.sleepLocks.push_back({now, w[3], w.size() > 4 ? w[4] : std::string(), w[2], w[0],
                                    StateOf(w[1], {{"disable", 1}, {"enable", 2}}), {}, {}});
        }
    } else if (kind == 2) {
        int a = 0;
        int b = 0;
        const size_t valid = text.find("G2_Valid=");
        // Texts without G2_Valid come in two spellings, tried in turn. With it, the counters are
        // taken only if its value is "true": offset 9 skips "G2_Valid=", and 14 also skips "true"
        // and one separator.
        if (valid == std::string::npos) {
            if (std::sscanf(text.c_str(), "RTOS_WakeUp= %d,INT_WakeUp= %d ", &a, &b) == 2 ||
                std::sscanf(text.c_str(), "2G_SM: RTOS_WakeUp=%d,INT=%d", &a, &b) == 2)
                r.wakeUps.push_back({now, a, b});
        } else if (text.compare(valid + 9, 4, "true") == 0 && valid + 14 <= text.size() &&
                   std::sscanf(text.c_str() + valid + 14, "Async_wakeup_cnt=%d,EINT_wakup_cnt=%d", &a, &b) == 2) {
            r.wakeUps.push_back({now, a, b});
        }
    }
}

// Walks the whole L1 store once, in index order. The order matters: timing records set the frame
// or time that the reports after them are stamped with.
void CLumbrixDoc::CollectReports(bool txPower) {
    if (!container_.Version().IsAtLeast(3, 7)) {
        host_.ShowMessage("Please use Lumbrix v3.1149.01 to parse this log file.");
        return;
    }
    bool& collected = txPower ? txPowerCollected_ : sleepModeCollected_;
    if (collected)
        return; // the log was scanned once already
    // The flag is still false on this way out, so a later call can try the scan again.
    if (!OpenProgress()) {
        host_.ShowMessage(kProgressFailed);
        return;
    }
    BeginProgressByOne(100, "Processing ...");
    L1_TraceDB& store = hub_.GetL1DB();
    const int64_t count = store.GetCount();
    // About one step per hundredth of the log, and at least 1 so that the modulo below never
    // divides by zero. For 250 records it is 2, which makes 125 steps; StepProgress starts a full
    // bar over.
    const int64_t every = count < 100 ? 1 : count / 100;
    const L1ReportIdTable& table = txPower ? txPowerReportIds_ : sleepModeReportIds_;
    const bool ul1 = TargetCapability::Global().IsSupported(TargetCapability::kUl1Timestamp);
    L1_Trace record;
    for (int64_t i = 0; i < count; ++i) {
        if (i % every == 0)
            StepProgress();
        // Taken anew for each record, so other threads can get at the records during a long scan.
        ALockGuard guard(recordLock_);
        if (!store.GetRecord(i, record, false))
            continue;
        const int32_t type = record.recordType;
        if (IsL1TimingType(type)) {
            if (simReports_.empty())
                continue;
            if (txPower) {
                // Type 3 and type 5 both map to SIM 0, type 6 to SIM 1. A type 4 would wrap to a
                // huge index, which the range test drops.
                const size_t sim = type == 3 ? 0 : static_cast<size_t>(type - 5);
                if (sim < simReports_.size())
                    simReports_[sim].frameNumber = record.frame;
            } else if (L1_Trace::IsGroup1(type)) {
                simReports_[0].currentTime = static_cast<int32_t>(record.targetTime);
            } else if (ul1 && record.ul1TimeStamp != -1) {
                // A stamp of -1 carries no time, so the previous one stays in force.
                simReports_[0].currentTime = record.ul1TimeStamp;
            }
            continue;
        }
        // The table maps a module to its messages and each message to a kind. Records found in
        // neither level are no reports and are passed over.
        const auto m = table.find(static_cast<int>(record.moduleId));
        if (m == table.end())
            continue;
        const auto k = m->second.find(static_cast<int>(record.messageId));
        if (k == m->second.end())
            continue;
        if (txPower)
            OnTxPowerReport(record, -1, k->second);
        else
            OnSleepModeReport(record, -1, k->second);
    }
    // Set only after the full pass, so the lists are not filled a second time with the same
    // reports.
    collected = true;
    CloseProgress();
}

void CLumbrixDoc::CollectTxPowerReports() {
    CollectReports(true);
}

void CLumbrixDoc::CollectSleepModeReports() {
    CollectReports(false);
}

// ---------------------------------------------------------------- sleep-mode view

void CLumbrixDoc::RefreshSleepModeLists() {
    if (sleepModeView_ && sleepModeView_->HasActiveView()) {
        // The sizes are copied under the lock and the view is called after its release. If the
        // shown SIM has no record they stay 0, and no list is touched.
        int64_t sizes[3] = {0, 0, 0};
        {
            ALockGuard guard(recordLock_);
            const unsigned sim = sleepModeView_->ShownSim();
            if (sim < simReports_.size()) {
                sizes[0] = static_cast<int64_t>(simReports_[sim].fmResults.size());
                sizes[1] = static_cast<int64_t>(simReports_[sim].sleepLocks.size());
                sizes[2] = static_cast<int64_t>(simReports_[sim].wakeUps.size());
            }
        }
        for (int list = 0; list < 3; ++list) {
            // Lists only grow here; one that already has enough rows keeps its count and scroll
            // position.
            if (sleepModeView_->RowCount(list) < sizes[list])
                sleepModeView_->SetListCountAndScroll(list, sizes[list], sleepModeView_->AutoScroll(list));
        }
    }
    // The returned index is kept, so each refresh looks up only the entries added or left
    // unresolved since the last one.
    if (!sleepModeDbPath_.empty())
        sleepModeResolved_ = ResolveSleepModeCallers(sleepModeDbPath_, sleepModeResolved_);
}

// Fills in function and fileAndLine for the shown SIM's sleep locks from first on, and returns the
// index to resume at. If entries 4 to 6 resolve and the lookup of 7 fails, the result is 7 and the
// next call tries that entry again.
int CLumbrixDoc::ResolveSleepModeCallers(const std::string& path, int first) {
    if (path.empty() || !sleepModeView_ || !sleepModeView_->HasActiveView())
        return first;
    RecordHandlerHost& h = handlerHost_ ? *handlerHost_ : mainWindowHost_;
    const unsigned sim = sleepModeView_->ShownSim();
    int i = std::max(first, 0);
    for (;;) {
        std::string api;
        {
            ALockGuard guard(recordLock_);
            // Checked on every turn, since the list can change while the lock is released for the
            // lookup.
            if (sim >= simReports_.size() || static_cast<size_t>(i) >= simReports_[sim].sleepLocks.size())
                return i;
            // A copy, not a reference: new entries may move the vector's storage during the
            // lookup.
            api = simReports_[sim].sleepLocks[static_cast<size_t>(i)].api;
        }
        std::string function;
        std::string fileAndLine;
        // The lookup runs without the lock: it may read a large database.
        if (!h.LookupCallerAddress(path, api, function, fileAndLine))
            return i;
        ALockGuard guard(recordLock_);
        // The entry is found again by index under the new hold of the lock, and the result is
        // dropped if it no longer exists.
        if (sim < simReports_.size() && static_cast<size_t>(i) < simReports_[sim].sleepLocks.size()) {
            SleepLockEntry& e = simReports_[sim].sleepLocks[static_cast<size_t>(i)];
            e.function = std::move(function);
            e.fileAndLine = std::move(fileAndLine);
        }
        ++i;
    }
}

// ---------------------------------------------------------------- EM info pages

void CLumbrixDoc::BuildEmInfoPageTable() {
    // Without the enum the function returns before Build, so the page table keeps what it held.
    const EnumContent* infos = engine_.primaryDb.FindEnum("em_info_enum");
    if (!infos) {
        host_.ShowMessage("Failed to find em_info_enum in database.");
        return;
    }
    emInfoPages_->Build(*infos);
}
