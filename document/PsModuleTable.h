#pragma once
// The document's table behind the PS log views: per view key the window and
// show state, the ascending list of PS record numbers the view lists, and the
// counts that let each save append only what is new.
//
// Keys: 0 and above the PS module keys of the target database; -1 the
// integrated view (its list normally stays empty: its row is the record
// number); -50 the air-message view; -21 to -2 the named-filter views, which
// are never saved.
//
// Log section, little-endian: int32 count, then count x {int32 key, uint32 n,
// n x uint32 record number}; n counts the numbers added since the previous
// save, and a reader appends them to what earlier segments gave. An empty
// table is the single count 0.
//
// Not locked: the document's record lock guards it.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "PreparedEntries.h"
#include "SegmentedArray.h"
#include "ViewIndexMaps.h"

// A PS log view as the table sees it.
class PsModuleView : public DocumentView {
public:
    // The table renamed the view's module.
    virtual void SetModuleName(int32_t key, const std::string& name) = 0;
};

struct PSModuleEntry {
    int32_t showState = 0; // 5 shown, 0 hidden
    int32_t messageCount = 0;
    int32_t autoScroll = 1;
    PsModuleView* window = nullptr;
    SegmentedArray<int32_t> messageIndexes;
    std::string name;
    int32_t savedCount = 0;  // indexes already written by the document's saves
    int32_t copiedCount = 0; // indexes already written by the log copy
};

class PSModuleTable {
public:
    static constexpr int32_t kIntegratedKey = -1;
    static constexpr int32_t kAirMessageKey = -50;
    using ProgressFunction = void (*)();
    using Map = std::map<int32_t, PSModuleEntry>;

    // Called once per entry while the table is saved or loaded; a null
    // function is refused (false).
    bool SetProgressCallback(ProgressFunction progress);

    // Creates the entry (auto-scroll 1, no messages) or replaces the window,
    // show state and name of a present one.
    void AddModule(int32_t key, PsModuleView* window, int32_t showState, const std::string& name);
    // Empties this table, then one fresh entry per key of other.
    void AssignKeys(const PSModuleTable& other);
    // A present key other than -1, or any present key with force: appends the
    // index and counts it; key -1 without force only counts; absent: nothing.
    void AddMessage(int32_t key, int32_t recordIndex, bool force = false);
    // The record index at row; key -1 gives the row itself unless a
    // refilter listed its numbers; -1 when absent or outside the list.
    int32_t GetMessageIndex(int32_t key, int32_t row) const;
    // The row of the record; key -1 gives the index itself; -1 when absent.
    int32_t GetMessageRow(int32_t key, int32_t recordIndex) const;
    int32_t GetMessageCount(int32_t key) const;
    PsModuleView* FindWindow(int32_t key) const;
    int SetWindow(int32_t key, PsModuleView* window);
    bool IsShown(int32_t key) const;
    void SetShown(int32_t key, bool shown);
    void SetShowState(int32_t key, int32_t showCommand);
    // Flips between shown and hidden; the new state (0 when absent).
    int32_t ToggleShown(int32_t key);
    int32_t GetAutoScroll(int32_t key) const;
    int32_t ToggleAutoScroll(int32_t key);
    // Stores the name and passes key and name to the module's view.
    void SetName(int32_t key, const std::string& name);
    // Show state 0; module keys (not -50, not -21 to -1) also forget the window.
    void OnViewClosed(int32_t key);
    void Remove(int32_t key);
    void Clear() {
        map_.clear();
        ++resets_;
    }
    // Every entry: empty list, message, saved and copied counts 0.
    void ClearMessages();
    // The same for the entries with key -50 or above.
    void ClearModuleMessages();

    bool Contains(int32_t key) const { return map_.count(key) != 0; }
    const PSModuleEntry* Find(int32_t key) const;
    const Map& Entries() const { return map_; }

    // Entries with key -1 or above, plus the entry -50.
    int32_t CountSavedEntries() const;
    // 4 + per saved entry 8 + 4 per index not yet saved.
    int64_t GetSaveSize() const;
    // 4 bytes per held index.
    int64_t GetMemorySize() const;

    // Appends the log section at the end of f. False for a null f or a short
    // write; the saved counts advance only when the whole section was written.
    // With prepared (PrepareStep), the numbers each list holds there are
    // written as they are and only the later ones encoded: the same section.
    using PreparedLists = std::map<int32_t, PreparedEntries>;
    bool Save(FILE* f, const PreparedLists* prepared = nullptr);
    // Begins p: every saved list from its saved count up to its count now.
    void BeginPrepared(PreparedLists& p) const;
    // Encodes up to max more numbers of each list of p; true when p is
    // complete. The caller holds the record lock for each step.
    bool PrepareStep(PreparedLists& p, int64_t max) const;
    // Appends the section of a log copy: key -1 with n 0, the other entries
    // with the indexes not yet copied, each reduced by recordOffset.
    bool WriteCopy(FILE* f, int32_t recordOffset);
    // Reads one section at f's position. psRecordCount is the number of
    // records of the document's PS store, taken by key -1 when it comes with
    // n 0. A short or damaged section (a key below -1 other than -50, a key
    // twice, an index above 2^31 - 1) gives false and leaves the table as it
    // was.
    bool Load(FILE* f, int32_t psRecordCount);
    // The saved and copied counts of every entry. A save or copy that fails
    // after this section was written puts them back, so the next one writes
    // the same indexes again; a count is never moved forward.
    using WriteMarks = std::map<int32_t, std::pair<int32_t, int32_t>>;
    WriteMarks GetWriteMarks() const;
    void RewindWriteMarks(const WriteMarks& marks);

    // List -1 holds every counted number (a refilter listed them).
    static bool IsListed(const PSModuleEntry& e);

private:
    void ClearMessagesFrom(int32_t lowestKey);
    static bool IsSavedKey(int32_t key) { return key >= kIntegratedKey || key == kAirMessageKey; }
    void Progress() const {
        if (progress_)
            progress_();
    }

    Map map_;
    // How often lists were emptied or removed (prepared numbers of an
    // earlier list no longer hold).
    uint64_t resets_ = 0;
    ProgressFunction progress_ = nullptr;
};
