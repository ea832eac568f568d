#include "PsTraceSource.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

#include "PsRecordSource.h"
#include "RegData.h"
#include "RememberedNames.h"

PsTraceSource::PsTraceSource(PsRecordSource& source, RegData& settings, int32_t key)
    : source_(source), settings_(settings), key_(key), formatter_(source) {
    gpdMessageId_ = source_.MessageIdOf(kPsGpdMessageName);
    tst2ModuleId_ = source_.ModuleIdOf("TST_MSG2");
    matchSettings_.gpdMessageId = gpdMessageId_;
}

PsFormatOptions PsTraceSource::FormatOptions() const {
    return MakePsFormatOptions(settings_, IsTracePeer(), gpdMessageId_);
}

bool PsTraceSource::ReadShown(int64_t record, PS_Trc_Prim& out) {
    if (record < 0)
        return false;
    try {
        if (!source_.ReadRecord(record, out))
            return false;
    } catch (...) {
        return false;
    }
    ApplyHiddenModuleRule(out, source_.HiddenModuleId());
    return true;
}

std::string PsTraceSource::CellText(int64_t record, int column) {
    if (!ReadShown(record, scratch_))
        return {};
    return formatter_.CellText(scratch_, record, FormatOptions(), column);
}

// ---------------------------------------------------------------- lists

int64_t PsTraceSource::RowCount(int32_t key) const {
    return source_.RowCount(key);
}

int64_t PsTraceSource::RowToRecord(int32_t key, int64_t row) const {
    return source_.RowToRecord(key, row);
}

void PsTraceSource::RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                                  std::vector<int64_t>& records) const {
    source_.RowsToRecords(key, first, count, step, records);
}

void PsTraceSource::AddFound(int32_t key, int64_t record) {
    source_.AddFound(key, record);
}

int64_t PsTraceSource::HitCount(int32_t key) const {
    return source_.HitCount(key);
}

int32_t PsTraceSource::AddResultList(TraceViewKind) {
    return source_.AddResultList();
}

void PsTraceSource::ReleaseList(int32_t key) {
    // Only a find-all result loses its list with its window.
    if (key < -99)
        source_.ReleaseList(key);
}

// ---------------------------------------------------------------- rows

int PsTraceSource::ColumnCount() const {
    return PsColumnCountOf(IsTracePeer());
}

std::string PsTraceSource::ColumnTitle(int column) const {
    return PsColumnNameOf(IsTracePeer(), column);
}

bool PsTraceSource::ReadRow(int64_t record, TraceRow& row) {
    PS_Trc_Prim& r = scratch_;
    bool hidden = false;
    try {
        if (!source_.ReadRecord(record, r))
            return false;
        hidden = ApplyHiddenModuleRule(r, source_.HiddenModuleId());
    } catch (const std::exception& e) {
        MakePsErrorRecord(r, e.what());
        if (report_)
            report_(r.text);
    } catch (...) {
        MakePsErrorRecord(r, kPsUnknownReadError);
        if (report_)
            report_(r.text);
    }
    const PsFormatOptions options = FormatOptions();
    formatter_.FormatCells(r, record, options, row.cells);
    const PsKindInfo& info = PsKindOf(r.kind);
    row.type = PackPsRowType(formatter_.RowColor(r, options), info.image,
                             info.image == kPsImagePrimitive && row.cells[kPsColType] == "Primitive");
    // An anonymised record shows the names of id 0: no lookup of the
    // record itself failed.
    if (formatter_.TakeWarning() && warning_ && !hidden)
        warning_();
    return true;
}

std::string PsTraceSource::RecordText(int64_t record) {
    TraceRow row;
    if (!ReadRow(record, row))
        return {};
    std::string line;
    for (size_t i = 0; i < row.cells.size(); ++i) {
        if (i)
            line += '\t';
        line += row.cells[i];
    }
    return line;
}

// ---------------------------------------------------------------- searches

FindMatch PsTraceSource::Match(int64_t record, const FindCriteria& criteria) {
    PsFindMatchSettings settings = matchSettings_;
    settings.caseSensitive = criteria.caseSensitive;
    PsFindMatcher matcher(source_, std::move(settings));
    // Every search reads the record first: unreadable records and those of
    // the hidden module are passed over.
    PS_Trc_Prim r;
    try {
        if (!source_.ReadRecord(record, r))
            return FindMatch::No;
    } catch (...) {
        return FindMatch::No;
    }
    if (IsHiddenModuleRecord(r, source_.HiddenModuleId()))
        return FindMatch::No;
    if (criteria.mode == FindMode::Filter) {
        if (!evaluate_)
            return FindMatch::No;
        matcher.Adopt(record, std::move(r));
        bool syntaxError = false;
        const bool match = evaluate_(
            criteria.criterion, [&](int32_t operand) { return matcher.MatchOperand(record, operand); },
            syntaxError);
        if (syntaxError)
            return FindMatch::SyntaxError;
        return match ? FindMatch::Yes : FindMatch::No;
    }
    bool columns[8];
    const uint8_t options = findOptions_.load(std::memory_order_relaxed);
    for (int i = 0; i < 8; ++i)
        columns[i] = (options >> i) & 1;
    PsRowFormatter formatter(source_);
    const std::string suffix = formatter.GetGpdSuffix(r, gpdMessageId_);
    if (source_.MatchRecordText(criteria.text, record, criteria.caseSensitive, columns, suffix) != -1)
        return FindMatch::Yes;
    // Then the line the list shows, in the columns the options choose.
    const uint64_t shown = PsFindColumns(r.kind, options, IsTracePeer());
    if (!shown)
        return FindMatch::No;
    thread_local std::vector<std::string> cells;
    formatter.FormatCells(r, record, FormatOptions(), cells);
    return CellsContain(cells, criteria.text, criteria.caseSensitive, shown) ? FindMatch::Yes : FindMatch::No;
}

namespace {
struct MatchBuffers {
    std::vector<PS_Trc_Prim> read;
    std::vector<uint8_t> readOk;
    std::string cell;
    std::vector<uint8_t> take;        // records the store's search looks at
    std::vector<std::string> suffixes; // their GPD suffixes
    std::vector<uint8_t> storeMatch;  // its answers
    std::vector<std::string> texts;   // the store's texts of the records (filter mode)
    PsRememberedNames names;
};
// Out of line: the compiler would otherwise look the thread's storage up
// again at every use inside the loop.
[[gnu::noinline]] MatchBuffers& ThreadMatchBuffers() {
    thread_local MatchBuffers buffers;
    return buffers;
}
} // namespace

FindMatch PsTraceSource::MatchByFilter(const int64_t* records, size_t count, const FindCriteria& criteria,
                                       RunAnswers answers, size_t& at) {
    MatchBuffers& buffers = ThreadMatchBuffers();
    std::vector<PS_Trc_Prim>& read = buffers.read;
    std::vector<uint8_t>& readOk = buffers.readOk;
    source_.ReadRecords(records, count, read, readOk);
    PsFindMatchSettings settings = matchSettings_;
    settings.caseSensitive = criteria.caseSensitive;
    PsFindMatcher matcher(source_, std::move(settings));
    // The records Match would evaluate: readable, not of the hidden module.
    const int32_t hidden = source_.HiddenModuleId();
    std::vector<uint8_t>& take = buffers.take;
    take.assign(count, 0);
    for (size_t i = 0; i < count; ++i)
        take[i] = readOk[i] && !IsHiddenModuleRecord(read[i], hidden) ? 1 : 0;
    // The texts of the run's records, made when a text operand first asks
    // (with the GPD suffix each, as the store's search of an operand takes
    // it); a record whose suffix throws does not match, as in Match.
    enum class Texts { NotYet, Made, NotOffered };
    Texts texts = Texts::NotYet;
    std::vector<std::string>& suffixes = buffers.suffixes;
    std::vector<std::string>& runTexts = buffers.texts;
    std::vector<uint8_t>& suffixFailed = buffers.storeMatch;
    auto makeTexts = [&] {
        if (suffixes.size() < count)
            suffixes.resize(count);
        if (runTexts.size() < count)
            runTexts.resize(count);
        suffixFailed.assign(count, 0);
        PsRowFormatter formatter(source_);
        for (size_t i = 0; i < count; ++i) {
            suffixes[i].clear();
            if (!take[i] || gpdMessageId_ < 0)
                continue;
            try {
                suffixes[i] = formatter.GetGpdSuffix(read[i], gpdMessageId_);
            } catch (...) {
                suffixFailed[i] = 1;
            }
        }
        texts = source_.HeldRecordTexts(records, read.data(), take.data(), suffixes.data(), count,
                                        criteria.caseSensitive, PsFindMatcher::AllColumns(), runTexts.data())
                    ? Texts::Made
                    : Texts::NotOffered;
    };
    size_t current = 0;
    const std::function<bool(int32_t)> operandMatch = [&](int32_t operand) {
        if (texts == Texts::NotYet)
            makeTexts();
        if (suffixFailed[current])
            throw std::runtime_error("the record's GPD suffix could not be made");
        return matcher.MatchOperandIn(records[current], operand,
                                      texts == Texts::Made ? &runTexts[current] : nullptr);
    };
    for (at = 0; at < count; ++at) {
        // The lost-note rule first (MatchRecord's), then the criterion.
        if (criteria.includeLost && readOk[at] && IsLostNote(read[at])) {
            if (answers.Take(at, FindMatch::Yes))
                return FindMatch::Yes;
            continue;
        }
        if (!take[at] || !evaluate_)
            continue;
        current = at;
        matcher.Hold(records[at], read[at]);
        bool syntaxError = false;
        bool match = false;
        try {
            match = evaluate_(criteria.criterion, operandMatch, syntaxError);
        } catch (...) {
            continue; // passed over, as a record that cannot be read
        }
        const FindMatch answer = syntaxError ? FindMatch::SyntaxError : match ? FindMatch::Yes : FindMatch::No;
        if (answers.Take(at, answer))
            return answer;
    }
    return FindMatch::No;
}

FindMatch PsTraceSource::MatchFirst(const int64_t* records, size_t count, const FindCriteria& criteria,
                                     size_t& at) {
    if (criteria.mode == FindMode::Filter)
        return MatchByFilter(records, count, criteria, RunAnswers{}, at);
    if (criteria.mode != FindMode::Text)
        return TraceRecordSource::MatchFirst(records, count, criteria, at);
    return MatchByText(records, count, criteria, RunAnswers{}, at);
}

size_t PsTraceSource::MatchRun(const int64_t* records, size_t count, const FindCriteria& criteria,
                               FindMatch* answers) {
    if (criteria.mode != FindMode::Filter && criteria.mode != FindMode::Text)
        return TraceRecordSource::MatchRun(records, count, criteria, answers);
    std::fill(answers, answers + count, FindMatch::No);
    size_t at = count;
    const FindMatch last = criteria.mode == FindMode::Filter
        ? MatchByFilter(records, count, criteria, RunAnswers{answers}, at)
        : MatchByText(records, count, criteria, RunAnswers{answers}, at);
    return last == FindMatch::SyntaxError ? at + 1 : count;
}

FindMatch PsTraceSource::MatchByText(const int64_t* records, size_t count, const FindCriteria& criteria,
                                     RunAnswers answers, size_t& at) {
    // A find worker and the user-interface thread may search at once: each
    // thread its own buffers, looked up once a run.
    MatchBuffers& buffers = ThreadMatchBuffers();
    std::vector<PS_Trc_Prim>& read = buffers.read;
    std::vector<uint8_t>& readOk = buffers.readOk;
    std::string& cell = buffers.cell;
    source_.ReadRecords(records, count, read, readOk);
    bool columns[8];
    const uint8_t options = findOptions_.load(std::memory_order_relaxed);
    for (int i = 0; i < 8; ++i)
        columns[i] = (options >> i) & 1;
    const PsFormatOptions format = FormatOptions();
    const int32_t hidden = source_.HiddenModuleId();
    const int columnCount = PsColumnCountOf(IsTracePeer());
    const CellTextSearch search(criteria.text, criteria.caseSensitive);
    const bool numericText = search.MadeOf(kPsNumericCellChars);
    PsRowFormatter formatter(source_);
    formatter.RememberNames(buffers.names);
    // Unreadable records and those of the hidden module are passed over,
    // and so is a record whose GPD suffix, store search or cells throw.
    std::vector<uint8_t>& take = buffers.take;
    std::vector<std::string>& suffixes = buffers.suffixes;
    std::vector<uint8_t>& storeMatch = buffers.storeMatch;
    take.assign(count, 0);
    if (suffixes.size() < count)
        suffixes.resize(count);
    storeMatch.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (!readOk[i] || IsHiddenModuleRecord(read[i], hidden))
            continue;
        try {
            suffixes[i] = formatter.GetGpdSuffix(read[i], gpdMessageId_);
            take[i] = 1;
        } catch (...) {
        }
    }
    // The store's text search of the whole run first: the first record
    // that it or the cells match is the same.
    source_.MatchHeldRecordTexts(criteria.text, records, read.data(), take.data(), suffixes.data(), count,
                                 criteria.caseSensitive, columns, storeMatch.data());
    // The columns a record's line is searched in hang on its kind alone
    // (the options and, for a text of digits and signs, which cells are
    // numbers): worked out once a kind for the run.
    const bool tracePeer = IsTracePeer();
    struct KindColumns {
        int32_t kind = -1;
        uint64_t columns = 0;
    };
    std::array<KindColumns, 32> kindColumns{};
    auto columnsOf = [&](const PS_Trc_Prim& r) {
        auto work = [&] {
            uint64_t columns = PsFindColumns(r.kind, options, tracePeer);
            for (int c = 0; c < columnCount && !numericText; ++c)
                if (PsCellIsNumeric(r, format, c))
                    columns &= ~(uint64_t{1} << c);
            return columns;
        };
        if (r.kind < 0 || r.kind >= static_cast<int32_t>(kindColumns.size()))
            return work();
        KindColumns& k = kindColumns[static_cast<size_t>(r.kind)];
        if (k.kind != r.kind)
            k = {r.kind, work()};
        return k.columns;
    };
    // Whether a module or SAP name cell holds the text, kept for the run
    // (its names stay as they are through it).
    RunNameAnswers nameAnswers;
    // Whether the line the list shows holds the text, in the columns the
    // options choose.
    auto lineHolds = [&](const PS_Trc_Prim& r, int64_t record) {
        const uint64_t shown = columnsOf(r);
        for (int c = 0; c < columnCount && (shown >> c); ++c) {
            if (!((shown >> c) & 1))
                continue;
            int nameKind = 0;
            int32_t nameId = 0;
            if (PsRowFormatter::NameCell(r, c, nameKind, nameId)) {
                if (nameAnswers.Get(nameKind, static_cast<uint32_t>(nameId), [&] {
                        formatter.FormatCell(r, record, format, c, cell);
                        return search.In(cell);
                    }))
                    return true;
                continue;
            }
            formatter.FormatCell(r, record, format, c, cell);
            if (search.In(cell))
                return true;
        }
        return false;
    };
    for (at = 0; at < count; ++at) {
        if (!take[at] || storeMatch[at] == 2)
            continue;
        bool hit = storeMatch[at] == 1;
        if (!hit) {
            try {
                hit = lineHolds(read[at], records[at]);
            } catch (...) {
                // A record that cannot be read is passed over.
            }
        }
        if (hit && answers.Take(at, FindMatch::Yes))
            return FindMatch::Yes;
    }
    return FindMatch::No;
}

uint64_t PsFindColumns(int32_t kind, uint8_t options, bool tracePeer) {
    auto on = [options](int bit) { return ((options >> bit) & 1) != 0; };
    // Traces take part with "Trace", errors and drop indicators always, the
    // other kinds with "Primitive".
    const PsKindInfo& info = PsKindOf(kind);
    const bool trace = info.color == PsKindInfo::ColorRule::TraceClass;
    const bool always = kind == kPsErrorText || kind == kPsLossIndicator;
    if (!always && !on(trace ? 0 : 1))
        return 0;
    uint64_t columns = (uint64_t{1} << kPsColType) | (uint64_t{1} << kPsColIndex);
    auto add = [&columns](int column) { columns |= uint64_t{1} << column; };
    if (on(2))
        add(kPsColFrame);
    if (on(3)) {
        add(kPsColTime);
        add(kPsColLocalTime);
    }
    if (on(4))
        add(kPsColSource);
    if (tracePeer) {
        // The TracePeer view's column 6 is its message.
        if (on(7))
            add(kPsColDest);
        return columns;
    }
    if (on(5))
        add(kPsColDest);
    if (on(6))
        add(kPsColSap);
    if (on(7))
        add(kPsColMessage);
    return columns;
}

bool PsTraceSource::IsLostRecordNote(int64_t record) {
    PS_Trc_Prim r;
    try {
        if (!source_.ReadRecord(record, r))
            return false;
    } catch (...) {
        return false;
    }
    return IsLostNote(r);
}

bool PsTraceSource::IsLostNote(const PS_Trc_Prim& r) const {
    return r.kind == kPsLossIndicator || (tst2ModuleId_ >= 0 && static_cast<int32_t>(r.traceId) == tst2ModuleId_);
}
