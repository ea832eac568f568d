#pragma once
// The record source of one PS log view for the trace list base: the view
// key's list of the document's PS module table, rows decoded into the cells
// of the view kind (TracePeer for key -50) with the hidden-module rule and
// error rows for records that cannot be read, and the PS searches: text
// mode with the eight PS find options and the GPD suffix, filter mode with
// the criterion evaluated on the PS operand match.
//
// The find options and the filter hooks are set on the user-interface
// thread while no search of the view runs; a find-all worker only reads them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "DecodedRecords.h"
#include "PsFindMatch.h"
#include "PsRowFormat.h"
#include "TraceRecordSource.h"

class PsRecordSource;
class RegData;

class PsTraceSource : public TraceRecordSource {
public:
    // The eight PS find options: Trace, Primitive, Frame, Time, Source,
    // Destination, Sap, Message (bits 0..7; all on at first).
    static constexpr uint8_t kAllFindOptions = 0xFF;
    static constexpr int32_t kTracePeerKey = -50;
    // Evaluates a criterion, each operand tested by the callback; sets
    // syntaxError (and answers false) when it does not parse.
    using CriterionEvaluator = std::function<bool(const std::string& criterion,
                                                  const std::function<bool(int32_t operand)>& operandMatch,
                                                  bool& syntaxError)>;

    PsTraceSource(PsRecordSource& source, RegData& settings, int32_t key);

    PsRecordSource& Records() const { return source_; }
    RegData& Settings() const { return settings_; }
    int32_t Key() const { return key_; }
    bool IsTracePeer() const { return key_ == kTracePeerKey; }
    int32_t GpdMessageId() const { return gpdMessageId_; }
    int32_t Tst2ModuleId() const { return tst2ModuleId_; }

    void SetFindOptions(uint8_t bits) { findOptions_.store(bits); }
    uint8_t FindOptions() const { return findOptions_.load(); }
    // Filter mode: the criterion evaluation and the operand list / saved
    // filters of the application.
    void SetCriterionEvaluator(CriterionEvaluator evaluate) { evaluate_ = std::move(evaluate); }
    void SetOperandList(std::function<bool(int32_t, std::string&)> operandAt) {
        matchSettings_.operandAt = std::move(operandAt);
    }
    void SetSavedFilters(std::function<const FilterSetting*(const std::string&)> savedFilter) {
        matchSettings_.savedFilter = std::move(savedFilter);
    }
    // User-interface thread: a failed name lookup of a shown cell; the text
    // of a record that could not be read (the document's information records).
    void SetDatabaseWarning(std::function<void()> warning) { warning_ = std::move(warning); }
    void SetReportInfoText(std::function<void(const std::string&)> report) { report_ = std::move(report); }

    // Reads a record for the view's own use (navigation, commands) with the
    // hidden-module rule applied; false when it cannot be read.
    bool ReadShown(int64_t record, PS_Trc_Prim& out);
    // The formatter of the user-interface thread.
    PsRowFormatter& Formatter() { return formatter_; }
    PsFormatOptions FormatOptions() const;
    // The text of one cell of a record (empty when it cannot be read).
    std::string CellText(int64_t record, int column);

    // TraceRecordSource
    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    void RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                       std::vector<int64_t>& records) const override;
    void AddFound(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    int32_t AddResultList(TraceViewKind kind) override;
    void ReleaseList(int32_t key) override;
    int ColumnCount() const override;
    std::string ColumnTitle(int column) const override;
    bool ReadRow(int64_t record, TraceRow& row) override;
    std::string RecordText(int64_t record) override;
    FindMatch Match(int64_t record, const FindCriteria& criteria) override;
    // Text mode: the run's records read together, then matched as Match
    // matches one, each cell formatted only when it is searched and could
    // hold the text. Filter mode: the run's records read together and the
    // criterion evaluated on each as Match evaluates it, its text operands
    // looked for in the store's texts of the run (each record's made once,
    // for every operand; each operand asked for once a run).
    FindMatch MatchFirst(const int64_t* records, size_t count, const FindCriteria& criteria,
                         size_t& at) override;
    size_t MatchRun(const int64_t* records, size_t count, const FindCriteria& criteria,
                    FindMatch* answers) override;
    bool MatchesInRuns() const override { return true; }
    bool IsLostRecordNote(int64_t record) override;

private:
    // The answers of a run go to all (every record's, up to a syntax error)
    // or, without it, the first that is not No ends the run. Take: whether
    // the run ends with this answer.
    struct RunAnswers {
        FindMatch* all = nullptr;
        bool Take(size_t at, FindMatch answer) const {
            if (!all)
                return answer != FindMatch::No;
            all[at] = answer;
            return answer == FindMatch::SyntaxError;
        }
    };
    // The run's answers; the last one taken (No when the run went through),
    // at its position.
    FindMatch MatchByFilter(const int64_t* records, size_t count, const FindCriteria& criteria, RunAnswers answers,
                            size_t& at);
    FindMatch MatchByText(const int64_t* records, size_t count, const FindCriteria& criteria, RunAnswers answers,
                          size_t& at);
    // A record IsLostRecordNote answers true for.
    bool IsLostNote(const PS_Trc_Prim& record) const;

    PsRecordSource& source_;
    RegData& settings_;
    const int32_t key_;
    int32_t gpdMessageId_ = -1;
    int32_t tst2ModuleId_ = -1;
    std::atomic<uint8_t> findOptions_{kAllFindOptions};
    PsFindMatchSettings matchSettings_;
    CriterionEvaluator evaluate_;
    std::function<void()> warning_;
    std::function<void(const std::string&)> report_;
    PsRowFormatter formatter_;
    PS_Trc_Prim scratch_; // user-interface thread
};

// The cells of a PS row a text search looks at, by the record kind and the
// eight PS find options (bit i: cell i; 0 when the kind takes no part): the
// type and index always, then the cells of the options that are on.
uint64_t PsFindColumns(int32_t kind, uint8_t options, bool tracePeer);
