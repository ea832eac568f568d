#pragma once
// Record store of PS traces, primitives and reports (PS_Trc_Prim records):
// the index of TraceDB, a cache of the 1,024 most recent records read back,
// the new-record listeners, and the names used for record texts.
//
// Raw-frame mode stores each frame once, with the record that carries it
// (rawLength not 0); the further records the same frame yields carry no frame
// and share its position. Reading any of them re-decodes the frame once
// (PsFrameRedecoder) and caches every record it yields.
#include <functional>
#include <memory>
#include <vector>
#include <map>

#include "DecodedRecords.h"
#include "RecordCache.h"
#include "RecordRedecoder.h"
#include "RememberedNames.h"
#include "TraceDB.h"

class PS_Trc_PrimDB : public TraceDB {
public:
    // Called with (record, first index, end index) of the records just stored.
    using NewRecordListener =
        std::function<void(const PS_Trc_Prim& record, int64_t firstIndex, int64_t endIndex)>;
    static constexpr intptr_t kStoreFailureCode = 2;

    // Column flags of GetRecordText (indexes into the array of 8).
    enum Column : int {
        kColumnTraces = 0,    // c0: trace records (kinds 0, 16, 17) take part
        kColumnReports = 1,   // c1: primitives, variable/memory and GPS records take part
        kColumnFrame = 2,     // c2: frame numbers
        kColumnTimeStamp = 3, // c3: target time stamp
        kColumnSource = 4,    // c4: source module
        kColumnDest = 5,      // c5: destination module
        kColumnClass = 6,     // c6: trace class, SAP or raw-data name
        kColumnMessage = 7,   // c7: text or message name
    };

    PS_Trc_PrimDB();
    ~PS_Trc_PrimDB() override;

    // The PS decoder that re-decodes stored frames (the engine's TraceDecoder).
    void SetRedecoder(PsFrameRedecoder* decoder) { decoder_ = decoder; }
    // Names for record texts (not owned; null: no names).
    void SetNameMaps(const PsNameMaps* maps) { nameMaps_ = maps; }
    void SetMessageDB(const PsMessageNames* messages) { messageNames_ = messages; }

    // Under the lock. The new id is the highest id in use + 1 (1 for the
    // first). False for a null function.
    bool AddNewRecordCallback(NewRecordListener listener, int& id);
    // True when that id existed.
    bool RemoveNewRecordCallback(int id);

    // Derives the record's time while RecordTimeOverride asks for it (from
    // timeStamp; a record without one takes LastDerivedTime, or DumpStartTime
    // before any derivation), then StoreRecord(record, false). A record
    // whose text was left for later gets it first in record mode.
    bool AddRecord(PS_Trc_Prim& record);
    // Appends the record (raw-frame mode: its frame when it carries one; record
    // mode or forced: its stored form), indexes it and calls the listeners in
    // id order. False, with the main window told, when it could not be
    // stored; false without a FILE or lock.
    bool StoreRecord(const PS_Trc_Prim& record, bool forceRecordMode);
    // Reads record index back into out, re-decoding in the second work area,
    // or in the third when alternateWorkArea is true (the replay thread).
    bool GetRecord(int64_t index, PS_Trc_Prim& out, bool alternateWorkArea);
    // GetRecord(indexes[i], out[i], false) for i in [0, count) under one take
    // of the lock, ok[i] set to its answer. In record mode the stored forms
    // come from the FILE in blocks: one read takes the records of the run
    // that lie near one another in the file, in either order (the stored
    // forms of the other stores between them are read over). A record a
    // block does not hold whole is read on its own. In raw-frame mode each
    // frame is decoded once for the run's records it yields, positions and
    // local times are taken near the record before, and the records read
    // are not put into the record cache (a scan would only churn it).
    void GetRecords(const int64_t* indexes, size_t count, PS_Trc_Prim* out, uint8_t* ok);
    bool ReadRecord(int64_t index, PS_Trc_Prim& out, DecodeWorkArea area);
    // Raw-frame mode, for a pass over the records in store order that
    // decodes each stored frame once: first must be the first record of its
    // frame; out becomes the records stored for that frame (first onwards),
    // ok[i] set where out[i] is the record GetRecord(first + i) gives right
    // after GetRecord(first) decoded the frame (those of a frame that
    // yielded fewer records stay clear). The record cache is neither read
    // nor filled. False (out emptied) in record mode, for a record that is
    // not its frame's first, a frame of more records than the cache holds
    // (GetRecord then answers otherwise), or a frame that cannot be read.
    bool ReadFrameRecords(int64_t first, std::vector<PS_Trc_Prim>& out, std::vector<uint8_t>& ok);
    // The local time of record index (GetRecord's record.time); false when
    // the record cannot be read. The times of the last records asked are
    // kept until Reset(): a search by time (a sync token in every open
    // view, each a binary search over its list) asks for the same records
    // again and again.
    bool GetTime(int64_t index, FileTime& time);
    // True, with the record's kind, when record index is in the cache (the
    // cache order is left as it is); false without a lock.
    bool CachedKind(int64_t index, int32_t& kind) const;
    // The record's kind alone: from the cache, else the stored form's third
    // word (the rest is not read), else the frame decoded again; false when
    // the record cannot be read. For scans that look at a few kinds only.
    bool ReadKind(int64_t index, int32_t& kind);
    // The kinds of records first .. first + count - 1 (fewer at the store's
    // end) in one pass: a stored form after the one before is reached by
    // reading on rather than seeking (a seek is a system call even inside
    // the FILE's buffer). kinds[i] is kPsEmpty for a record that cannot be
    // read.
    void ReadKinds(int64_t first, int64_t count, std::vector<int32_t>& kinds);
    // MatchRecordText for a record the caller has read already (record
    // index read into held): its text is built from held rather than from
    // a second read.
    int64_t MatchHeldRecordText(std::string_view search, int64_t index, const PS_Trc_Prim& held,
                                bool caseSensitive, const bool* columnFlags, std::string_view extraText);
    // MatchHeldRecordText for the records of a run under one take of the
    // lock: for each i with take[i] set, record indexes[i] read into held[i]
    // and followed by extraTexts[i]. results[i] becomes 1 for a match, 0 for
    // none or where take[i] is clear, 2 where the search threw. The names
    // the texts hold are looked up once a run.
    void MatchHeldRecordTexts(std::string_view search, const int64_t* indexes, const PS_Trc_Prim* held,
                              const uint8_t* take, const std::string* extraTexts, size_t count,
                              bool caseSensitive, const bool* columnFlags, uint8_t* results);

    // The texts MatchHeldRecordTexts searches, for the records of a run
    // under one take of the lock: for each i with take[i] set, the text of
    // record indexes[i] read into held[i] for the column flags, followed by
    // extraTexts[i], in upper case (letters a..z) without case sensitivity;
    // empty where take[i] is clear. A text holds a search exactly when
    // MatchHeldRecordText finds it there (an empty text holds nothing).
    // False without a lock or when a text threw (the texts then do not
    // answer for the run).
    bool HeldRecordTexts(const int64_t* indexes, const PS_Trc_Prim* held, const uint8_t* take,
                         const std::string* extraTexts, size_t count, bool caseSensitive, const bool* columnFlags,
                         std::string* texts);

    void Reset() override;

protected:
    bool BuildRecordText(int64_t index, const bool* columnFlags, std::string& out) override;
    int64_t CopyRecord(int64_t index, FILE* f, std::set<uint32_t>* modules, bool& readOk) override;

private:
    // MatchHeldRecordText with the store's lock held by the caller.
    int64_t MatchHeldRecordTextLocked(std::string_view search, int64_t index, const PS_Trc_Prim& held,
                                      bool caseSensitive, const bool* columnFlags, std::string_view extraText);
    // Raw-frame mode: stores the record's frame (or takes the last frame's
    // position for a record without one); the position or -1.
    int64_t StoreFrame(const PS_Trc_Prim& record, int64_t index);
    bool ReadRawRecord(int64_t index, int64_t position, PS_Trc_Prim& out, DecodeWorkArea area);
    // Reads the stored frame at position and decodes it again in area (its
    // records then pending, or the work record); false when it cannot be read.
    bool RedecodeFrameAt(int64_t position, DecodeWorkArea area);
    // Caches a re-decoded record under index unless it is cached or belongs to
    // another frame.
    void CacheDecoded(int64_t index, int64_t position, PS_Trc_Prim& record, FileTime time);
    // Appends name_ (name) and a space when found (not null).
    void AppendName(bool found, std::string& out);
    void AppendName(const std::string* name, std::string& out);
    void AppendModule(uint32_t moduleId, std::string& out);
    // The module, SAP or message name of id (null when unknown): asked of
    // the name maps, or remembered from earlier in the run of
    // MatchHeldRecordTexts.
    enum NameKind { kModuleName, kSapName, kMessageName, kNameKinds };
    const std::string* NameOf(NameKind kind, uint32_t id);
    // The search of a run's primitives part by part: a text without a space
    // is in a primitive's text (no address, nothing behind it) exactly when
    // it is in one of its parts, the title, a number or a name; a name's
    // answer is kept for the run by kind and id (the names stay as they
    // are through it). Match: 1 or 0, or -1 where the whole text is needed.
    class PartsSearch {
    public:
        PartsSearch(PS_Trc_PrimDB& db, std::string_view search, bool caseSensitive);
        int Match(const PS_Trc_Prim& record, const bool* columnFlags);

    private:
        bool InNumber(uint32_t value) const;
        bool InName(NameKind kind, uint32_t id);
        PS_Trc_PrimDB& db_;
        std::string needle_;
        std::string folded_;
        bool caseSensitive_;
        bool usable_ = false;
        bool digitsOnly_ = false;
        bool inTitle_ = false;
        RunNameAnswers names_;
    };

    // Names looked up are remembered while it lives (a run of texts).
    class RunNamesScope {
    public:
        explicit RunNamesScope(PS_Trc_PrimDB& db);
        ~RunNamesScope();
        RunNamesScope(const RunNamesScope&) = delete;
        RunNamesScope& operator=(const RunNamesScope&) = delete;

    private:
        PS_Trc_PrimDB& db_;
    };

    // Texts are built from held (the caller's record index) while it lives.
    class HeldScope {
    public:
        HeldScope(PS_Trc_PrimDB& db, const PS_Trc_Prim& held, int64_t index) : db_(db) {
            db_.held_ = &held;
            db_.heldIndex_ = index;
        }
        ~HeldScope() {
            db_.held_ = nullptr;
            db_.heldIndex_ = -1;
        }
        HeldScope(const HeldScope&) = delete;
        HeldScope& operator=(const HeldScope&) = delete;

    private:
        PS_Trc_PrimDB& db_;
    };

    std::map<int, NewRecordListener> listeners_;
    PsFrameRedecoder* decoder_ = nullptr;
    const PsNameMaps* nameMaps_ = nullptr;
    const PsMessageNames* messageNames_ = nullptr;
    PS_Trc_PrimCache cache_{kPsRecordCacheSize};
    // GetTime's answers, a slot per index modulo kKeptTimes (index -1: empty).
    struct KeptTime {
        int64_t index = -1;
        FileTime time = 0;
    };
    static constexpr size_t kKeptTimes = 4096;
    std::unique_ptr<KeptTime[]> keptTimes_;
    PS_Trc_Prim scratch_; // record of text building and copying
    // The caller's record of MatchHeldRecordText (under the lock) and its index.
    const PS_Trc_Prim* held_ = nullptr;
    int64_t heldIndex_ = -1;
    std::string name_;    // scratch of name lookups
    // The names a run of MatchHeldRecordTexts looked up.
    using RunNames = RememberedNames<kNameKinds>;
    std::unique_ptr<RunNames> remembered_;
    bool remembering_ = false;
};
