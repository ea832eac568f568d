#pragma once
// The PS record source of a document: the lists of its PS module table (under
// its record lock), the records, names and text search of its PS store, the
// names of its engine's database and the layer-1 time maps of its hub.
// BindPsDocumentHooks gives a PS view context the document's own answers
// (logging state, read-only flag, log container and version, auto-scroll,
// local-time adjustment, saves to a new log, information records).
#include "PsRecordSource.h"

class CLumbrixDoc;
class PsViewContext;

class PsDocRecordSource : public PsRecordSource {
public:
    explicit PsDocRecordSource(CLumbrixDoc& doc) : doc_(doc) {}

    CLumbrixDoc& Document() const { return doc_; }

    int64_t RowCount(int32_t key) const override;
    int64_t RowToRecord(int32_t key, int64_t row) const override;
    void RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                       std::vector<int64_t>& records) const override;
    bool HoldsKey(int32_t key) const override;
    int32_t AddResultList() override;
    void AddFound(int32_t key, int64_t record) override;
    int64_t HitCount(int32_t key) const override;
    void ReleaseList(int32_t key) override;
    int64_t RecordCount() const override;
    bool ReadRecord(int64_t record, PS_Trc_Prim& out) override;
    bool ReadTime(int64_t record, FileTime& time) override;
    void ReadRecords(const int64_t* records, size_t count, std::vector<PS_Trc_Prim>& out,
                     std::vector<uint8_t>& ok) override;
    int64_t MatchRecordText(std::string_view search, int64_t record, bool caseSensitive, const bool* columns,
                            std::string_view extraText) override;
    int64_t MatchHeldRecordText(std::string_view search, int64_t record, const PS_Trc_Prim& held,
                                bool caseSensitive, const bool* columns, std::string_view extraText) override;
    void MatchHeldRecordTexts(std::string_view search, const int64_t* records, const PS_Trc_Prim* held,
                              const uint8_t* take, const std::string* extraTexts, size_t count, bool caseSensitive,
                              const bool* columns, uint8_t* results) override;
    bool HeldRecordTexts(const int64_t* records, const PS_Trc_Prim* held, const uint8_t* take,
                         const std::string* extraTexts, size_t count, bool caseSensitive, const bool* columns,
                         std::string* texts) override;

    bool ModuleName(int32_t id, std::string& name) const override;
    bool SapName(int32_t id, std::string& name) const override;
    bool MessageName(int32_t id, std::string& name) const override;
    const std::vector<std::string>& TraceClassNames() const override;
    bool TraceIdName(int64_t id, std::string& name) const override;
    int32_t MessageIdOf(std::string_view name) const override;
    int32_t ModuleIdOf(std::string_view name) const override;
    int32_t HiddenModuleId() const override;
    bool FieldLayout(std::string_view typeName, std::string_view path, int32_t& offset,
                     int32_t& size) const override;
    std::string LocalParamTypeName(int32_t messageId) const override;

    int TimeMapCount(int group) const override;
    uint32_t MapFrame(int group, int sim, uint32_t stamp, FileTime time) const override;
    std::vector<PsBootSegment> BootSegments() const override;

private:
    int64_t PsRecordAtTime(FileTime time) const;
    CLumbrixDoc& doc_;
};

// The profile value that lets typed keywords start the debug dump (0: off).
constexpr const char* kPsDebugDumpSection = "Settings";
constexpr const char* kPsDebugDumpKey = "DebugDumpKeys";

// The document's answers in the context's hooks (the others stay as set).
void BindPsDocumentHooks(PsViewContext& context, CLumbrixDoc& doc);
