#pragma once
// The record sources of the layer-1 and system trace views over a document:
// its layer-1 and system-trace stores, its view index maps and its record
// lock. Each object lives as long as the views that read it; the document
// outlives them (its views are closed, or their sources detached, before it
// goes).
#include <memory>

#include "L1TraceSource.h"
#include "SysTraceSource.h"

class CLumbrixDoc;
class L1_TraceDB;
class SYS_TraceDB;

class DocL1TraceStore : public L1TraceStore {
public:
    explicit DocL1TraceStore(L1_TraceDB& db) : db_(db) {}
    int64_t RecordCount() override;
    bool ReadRecord(int64_t index, L1_Trace& out) override;
    bool RecordNote(int64_t index, std::string& out) override;
    bool TextMatches(int64_t index, const std::string& text, bool caseSensitive) override;
    void ReadRecords(const int64_t* records, size_t count, std::vector<HeldRecord>& held) override;
    bool HeldRecordText(const HeldRecord& held, std::string& out) override;

private:
    L1_TraceDB& db_;
};

class DocSysTraceStore : public SysTraceStore, public SysFrameMaps {
public:
    DocSysTraceStore(SYS_TraceDB& db, L1_TraceDB& l1) : db_(db), l1_(l1) {}
    int64_t RecordCount() override;
    bool ReadRecord(int64_t index, SYS_Trace& out) override;
    bool TextMatches(int64_t index, const std::string& text, bool caseSensitive) override;
    int TimeMapCount(int group) const override;
    uint32_t MapFrame(int group, int sim, uint32_t key, FileTime time) const override;

private:
    SYS_TraceDB& db_;
    L1_TraceDB& l1_;
};

// The layer-1 source of a document, with the texts' context taken from the
// target (TargetCapability::Global()) and the engine's layer-1 modules.
class DocumentL1Source {
public:
    explicit DocumentL1Source(CLumbrixDoc& doc, TraceFilterServices* filters = nullptr);
    L1TraceSource& Source() { return source_; }
    CLumbrixDoc& Document() { return doc_; }
    // The target or its database changed.
    void RefreshContext();

private:
    CLumbrixDoc& doc_;
    DocL1TraceStore store_;
    L1TraceSource source_;
};

// The system-trace source of a document; frames: the application's
// frame-number display settings.
class DocumentSysSource {
public:
    DocumentSysSource(CLumbrixDoc& doc, const SysFrameListSettings& frames = {},
                      TraceFilterServices* filters = nullptr);
    SysTraceSource& Source() { return source_; }
    CLumbrixDoc& Document() { return doc_; }
    void RefreshContext(const SysFrameListSettings& frames);

private:
    CLumbrixDoc& doc_;
    DocSysTraceStore store_;
    SysTraceSource source_;
};
