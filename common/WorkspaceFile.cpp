/*
 * Saves the program's settings as one binary stream and loads them back, also from files with
 * earlier layouts. The stream has no tags: a magic text, the version, then items in a fixed order,
 * so WriteItems and ReadItems must walk the same fields in the same sequence. WorkspaceWriter
 * remembers the first value that cannot be stored, and WorkspaceReader carries the file's version,
 * which decides the items to expect. LoadWorkspaceBytes fills a fresh settings object and hands it
 * over only when the whole read succeeded.
 */
#include "WorkspaceFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <fstream>

#include "CommonHelpers.h"
#include "FlagVectorStream.h"
#include "DebugOutput.h"
#include "IniFile.h"
#include "L1ParamSets.h"
#include "RegData.h"
#include "RegularFile.h"
#include "SettingsStreams.h"

const char kWorkspaceMagic[] = "LUMBRIX WORKSPACE";

namespace {

// The magic is stored without its terminating zero; the assertion keeps this length in step with
// the text.
constexpr size_t kMagicLength = 17;
static_assert(sizeof(kWorkspaceMagic) == kMagicLength + 1);
// The index of a named filter is the slot of its views, 0 to 19.
constexpr int32_t kMaxFilterIndex = 19;
// A workspace never comes near this; a larger file is not one of ours.
constexpr long kMaxWorkspaceFileSize = 256L << 20;

// The writer uses the same limit the reader enforces, so a list of 1025 entries refuses the save
// instead of producing a file that would not load.
bool IsStorableCount(size_t count) {
    return count <= static_cast<size_t>(kMaxSettingsStreamCount);
}

// ------------------------------------------------------------------ writing

// Appends the items; the first value that cannot be stored marks the whole
// write as refused (the caller then drops what was appended).
class WorkspaceWriter {
public:
    explicit WorkspaceWriter(ByteWriter& out) : out_(out) {}
    bool Ok() const { return ok_; }
    void Refuse() { ok_ = false; }

    void I32(int32_t v) { out_.I32(v); }
    void U8(uint8_t v) { out_.U8(v); }
    // Once false, the state stays false, so a whole run of items can be written without a test
    // after each and Ok() asked once at the end.
    void Check(bool written) { ok_ = ok_ && written; }
    // The number is appended even when it is refused; that does no harm because WriteWorkspace
    // cuts the buffer back.
    void Count(size_t n) {
        Check(IsStorableCount(n));
        out_.I32(static_cast<int32_t>(n));
    }
    void Str(const std::string& s) { Check(WriteCStringToStream(out_, s)); }
    void StrList(const std::vector<std::string>& list) {
        Count(list.size());
        for (const std::string& s : list)
            Str(s);
    }
    void Ints(const std::vector<int32_t>& v) { Check(WriteIntVector(out_, v)); }
    // The flag writer reports no result here, so the size is tested separately before it runs.
    void Flags(const std::vector<bool>& flags) {
        Check(IsStorableCount(flags.size()));
        WriteFlagVectorToStream(out_, flags);
    }
    // Values are stored as 32-bit integers whatever Value is; the reader casts them back to the
    // map's own type.
    template <class Value> void IntMap(const std::map<int32_t, Value>& map) {
        Count(map.size());
        for (const auto& [key, value] : map) {
            out_.I32(key);
            out_.I32(static_cast<int32_t>(value));
        }
    }
    void IntVectorMap(const std::map<int32_t, std::vector<int32_t>>& map) {
        Count(map.size());
        for (const auto& [key, values] : map) {
            out_.I32(key);
            Ints(values);
        }
    }
    void Map(const WindowMap& map) { Check(WriteViewPlacementMap(out_, map)); }
    void Maps(const std::vector<WindowMap>& maps) {
        Count(maps.size());
        for (const WindowMap& m : maps)
            Map(m);
    }
    void PsModules(const PsModuleMap& map) { WritePsModules(out_, map); }
    void Saps(const PsSapMap& map) { WritePsSaps(out_, map); }
    void L1Modules(const std::vector<L1ModuleEntry>& modules) { WriteL1Modules(out_, modules); }
    // The field order must match WorkspaceReader::NamedFilter, with the slot last. A slot outside
    // 0 to 19 refuses the whole save, since the reader could not take it back.
    void NamedFilter(const FilterSetting& f) {
        L1Modules(f.l1Modules);
        PsModules(f.psModules);
        Saps(f.psSaps);
        Str(f.name);
        // Decimal text without terminator; only 0 to 19 reads back.
        Check(f.viewSlot >= 0 && f.viewSlot <= kMaxFilterIndex);
        // No length or end mark follows the digits, which is why the reader has to work out where
        // the number stops (see FilterIndex).
        out_.Bytes(std::to_string(f.viewSlot));
    }
    // The map key is not written. Reading uses each list's own name as the key, so the two must
    // agree for an entry to come back under the same key.
    void NamedCriteria(const std::map<std::string, NamedStringList>& map) {
        Count(map.size());
        for (const auto& [name, list] : map)
            Check(WriteNamedStringList(out_, list));
    }
    // Each graph is its key, the item count, three integers per item and the zoom. The items come
    // out in the set's sorted order.
    void EmGraphs(const std::map<int32_t, EmGraphConfig>& graphs) {
        Count(graphs.size());
        for (const auto& [key, graph] : graphs) {
            out_.I32(key);
            Count(graph.items.size());
            for (const EmGraphItem& item : graph.items) {
                out_.I32(item.itemId);
                out_.I32(item.shape);
                out_.I32(item.lineStyle);
            }
            out_.F32(graph.zoom);
        }
    }
    void L1Params(const L1ParamTable& table) { Check(WriteL1ParamSets(out_, table)); }

private:
    ByteWriter& out_;
    bool ok_ = true;
};

// Writes the items of the current layout without any conditions; the trailing numbers match those
// in ReadItems. A field added, removed or moved here changes the layout, so it needs a new version
// number and a matching From() test in the reader.
void WriteItems(WorkspaceWriter& w, const RegData& s) {
    w.I32(static_cast<int32_t>(s.loggingMode)); // 3
    // The flag and the client size are read in ReadWorkspaceOnce, not in ReadItems, because both
    // are needed to interpret or adjust what follows.
    w.U8(s.saveAllSettings);                    // 4
    w.I32(s.clientWidth);
    w.I32(s.clientHeight);
    w.Count(s.viewMaps.size()); // 5
    // Only this list stores a name with each worksheet; the lists written through Maps hold
    // placements alone.
    for (const WindowMap& m : s.viewMaps) {
        w.Str(m.name);
        w.Map(m);
    }
    w.Maps(s.listViewMaps); // 6
    w.Maps(s.auxViewMaps);  // 7
    w.I32(s.comPort);       // 8
    w.I32(s.baudRate);
    w.I32(s.flowControl);
    w.I32(s.fontSize); // 9
    w.Str(s.fontName);
    w.I32(s.windowArrangement);
    w.I32(s.listOption2);
    w.I32(s.listOption3);
    w.Str(s.databasePath); // 10
    w.Str(s.databasePath2);
    w.Str(s.databaseFolder);
    w.IntMap(s.colorTable);     // 11
    w.StrList(s.l1FindStrings); // 12
    w.StrList(s.psFindStrings);
    w.StrList(s.mscFindStrings);
    w.StrList(s.auxFindStrings);
    w.Flags(s.psFindFlags); // 13
    w.Flags(s.mscFindFlags);
    w.Flags(s.l2CoproFindFlags);
    w.Flags(s.l1FindFlags);
    w.I32(s.l1FindValue);
    // Only the colours are stored, not the name beside them; the same goes for the SAP colours
    // below.
    w.IntVectorMap(s.traceClassColors.colors); // 14
    w.IntMap(s.sapColors.colors);
    w.L1Params(s.l1Params);        // 15
    w.L1Modules(s.savedL1Filters); // 16
    w.PsModules(s.savedPsModuleFilters);
    w.Saps(s.savedSapFilters);
    w.Ints(s.l1Columns); // 17
    w.Ints(s.sysColumns);
    w.Ints(s.errColumns);
    w.Ints(s.psColumns);
    w.Ints(s.treeColumns);
    w.I32(s.psViewSplit); // 18
    w.I32(s.detailExpandLevel);
    w.I32(s.atCommandBarShown);
    w.I32(s.commandBarShown);
    w.Ints(s.commentColumns); // 19
    w.I32(s.commentViewSplit);
    w.I32(s.multiFilterMode); // 20
    // The last filter's digits are directly followed by the count of errFindStrings, whose first
    // byte may itself look like a digit.
    w.Count(s.namedFilters.size());
    for (const FilterSetting& f : s.namedFilters)
        w.NamedFilter(f);
    w.StrList(s.errFindStrings); // 21
    w.StrList(s.sysFindStrings);
    w.StrList(s.l1Criteria); // 22
    w.StrList(s.psCriteria);
    w.StrList(s.errCriteria);
    w.StrList(s.sysCriteria);
    w.Str(s.l1Criterion); // 23
    w.Str(s.psCriterion);
    w.Str(s.sysCriterion);
    w.Str(s.errCriterion);
    w.Count(s.findL1Sets.size()); // 24
    for (const auto& [name, modules] : s.findL1Sets) {
        w.Str(name);
        w.L1Modules(modules);
    }
    w.Count(s.findPsSets.size());
    for (const auto& [name, set] : s.findPsSets) {
        w.Str(name);
        w.PsModules(set.psModules);
        w.Saps(set.psSaps);
    }
    w.StrList(s.l1CriterionNames); // 25
    w.StrList(s.psCriterionNames);
    w.StrList(s.sysCriterionNames);
    w.StrList(s.errCriterionNames);
    w.NamedCriteria(s.l1NamedCriteria); // 26
    w.NamedCriteria(s.psNamedCriteria);
    w.NamedCriteria(s.errNamedCriteria);
    w.NamedCriteria(s.sysNamedCriteria);
    w.Ints(s.gdiColumns); // 27
    w.I32(s.gdiViewSplit);
    w.I32(s.optionA1); // 28
    w.I32(s.optionA2);
    w.I32(s.optionA3);
    w.StrList(s.stringsA);
    w.I32(s.optionB1); // 29
    w.I32(s.optionB2);
    w.I32(s.optionB3);
    w.StrList(s.stringsB);
    w.I32(s.razeOption); // 30
    w.I32(s.optionC2);
    w.I32(s.optionC3);
    w.StrList(s.stringsC);
    w.I32(s.optionC4);
    w.Ints(s.psKeyColumns);              // 31
    w.Maps(s.emViewMaps);                // 32
    w.PsModules(s.extraPsModuleFilters); // 33
    w.Saps(s.extraSapFilters);
    w.I32(s.l1ComPort); // 34
    w.I32(s.l1BaudRate);
    w.I32(s.l1FlowControl);
    w.I32(s.autoClearBarShown);
    w.I32(s.autoDumpBarShown);
    w.I32(s.autoReadStatistics);
    w.I32(s.connMode);      // 35
    w.EmGraphs(s.emGraphs); // 36
    w.I32(s.qbrConnectNotify);
    w.I32(s.relayConnectNotify);
    w.I32(s.autoSaveAbnormalEventInfo); // 37
    w.I32(s.mailrunMaster);             // 38
    w.I32(s.mailrunArm);
    w.I32(s.mailrunFcore);
    w.I32(s.mailrunL2Copro);
    w.Str(s.mailrunArmTrace);
    w.Str(s.mailrunFcoreTrace);
    w.Str(s.l2CoproTraceList);
    w.U8(s.timePanelShown); // 39
    // GSM and UMTS flags alternate, one pair per instance, and no count is stored. The array size
    // is therefore part of the layout, and changing it would shift everything after it.
    for (size_t i = 0; i < s.gsmInstanceShown.size(); ++i) {
        w.U8(s.gsmInstanceShown[i]);
        w.U8(s.umtsInstanceShown[i]);
    }
    w.I32(s.dumpOption); // 40
    w.I32(s.psFindLostRecords);
    w.I32(s.l1FindLostRecords);
    w.I32(s.psFindCaseOption);
    w.I32(s.l1FindCaseOption);
    w.I32(s.sysFindCaseOption);
    w.I32(s.errFindCaseOption);
    w.I32(s.usbReconnectSamePort);
    w.U8(s.busMonitorParseOption); // 41
    w.I32(s.addThroughputInfo);
    w.I32(s.autoSaveEnabled); // 42
    w.Str(s.autoSaveBase);
    w.I32(s.autoSaveMinutes);
    w.U8(s.enableAllEmInfo); // 43
    w.I32(s.remoteModemCommands);
}

// ------------------------------------------------------------------ reading

// The reader of one file: every helper does nothing once the reader failed.
class WorkspaceReader {
public:
    // shortLastIndex: read the last named filter's index as one digit where
    // two would also make an index (see FilterIndex).
    WorkspaceReader(ByteReader& in, int32_t version, bool shortLastIndex)
        : in_(in), v_(version), shortLastIndex_(shortLastIndex) {}
    // The last named filter's index was "1" and a digit, read as one number.
    bool LastIndexAmbiguous() const { return lastIndexAmbiguous_; }
    bool Ok() const { return in_.Ok(); }
    bool Failed() const { return in_.Failed(); }
    void Fail() { in_.Fail(); }
    int32_t Version() const { return v_; }
    // Tests whether the file's layout is at least the given one. Files without a version number
    // are read as version 0 and so fail all these tests.
    bool From(int32_t version) const { return v_ >= version; }

    int32_t I32() { return in_.I32(); }
    // Assigns only after a successful read, so a field keeps its earlier value when the data ends;
    // the overload without an argument leaves that test to its caller.
    void I32(int32_t& v) {
        const int32_t read = in_.I32();
        if (in_.Ok())
            v = read;
    }
    void U8(uint8_t& v) {
        const uint8_t read = in_.U8();
        if (in_.Ok())
            v = read;
    }
    // A count of 0 to 1024; anything else fails the reader (0 is returned).
    int32_t Count() {
        // Zero is returned on failure so that a loop over the count simply does not run.
        const int32_t n = in_.I32();
        if (in_.Failed() || n < 0 || n > kMaxSettingsStreamCount) {
            in_.Fail();
            return 0;
        }
        return n;
    }
    void Str(std::string& s) { ReadCStringFromStream(in_, s); }
    // The test comes before the clear, so a reader that has already failed leaves the list as it
    // was. The other container helpers here follow the same pattern.
    void StrList(std::vector<std::string>& list) {
        if (Failed())
            return;
        list.clear();
        const int32_t n = Count();
        for (int32_t i = 0; i < n && Ok(); ++i) {
            std::string s;
            Str(s);
            if (Ok())
                list.push_back(std::move(s));
        }
    }
    void Ints(std::vector<int32_t>& v) { ReadIntVector(in_, v); }
    // Sets flag i only where the vector already has one; a count of 0 or
    // below reads nothing, one above 1024 fails the reader.
    void Flags(std::vector<bool>& flags) { ReadFlagVectorFromStream(in_, flags); }
    template <class Value> void IntMap(std::map<int32_t, Value>& map) {
        if (Failed())
            return;
        map.clear();
        const int32_t n = Count();
        for (int32_t i = 0; i < n && Ok(); ++i) {
            const int32_t key = in_.I32();
            const int32_t value = in_.I32();
            // With emplace the first of two equal keys wins; a repeated key in the file does not
            // overwrite the earlier value.
            if (Ok())
                map.emplace(key, static_cast<Value>(value));
        }
    }
    void IntVectorMap(std::map<int32_t, std::vector<int32_t>>& map) {
        if (Failed())
            return;
        map.clear();
        const int32_t n = Count();
        for (int32_t i = 0; i < n && Ok(); ++i) {
            const int32_t key = in_.I32();
            std::vector<int32_t> values;
            Ints(values);
            if (Ok())
                map.emplace(key, std::move(values));
        }
    }
    void Placement(ViewPlacement& p) { ReadViewPlacement(in_, p, v_); }
    void Map(WindowMap& map) { ReadViewPlacementMap(in_, map, v_); }
    // An entry is appended only when it was read completely, so a failure midway leaves whole
    // worksheets in the list and no half-filled one.
    void Maps(std::vector<WindowMap>& maps) {
        if (Failed())
            return;
        maps.clear();
        const int32_t n = Count();
        for (int32_t i = 0; i < n && Ok(); ++i) {
            WindowMap m;
            Map(m);
            if (Ok())
                maps.push_back(std::move(m));
        }
    }
    void PsModules(PsModuleMap& map) { ReadPsModules(in_, map, 5, 0); }
    void Saps(PsSapMap& map) { ReadPsSaps(in_, map, 5, 0); }
    void L1Modules(std::vector<L1ModuleEntry>& modules) { ReadL1Modules(in_, modules, 5, 0); }
    // The caller says whether this is the last filter, because only then can the text after the
    // index be mistaken for part of it.
    void NamedFilter(FilterSetting& f, bool last) {
        L1Modules(f.l1Modules);
        PsModules(f.psModules);
        Saps(f.psSaps);
        Str(f.name);
        FilterIndex(f.viewSlot, last);
    }
    // Decimal text with no terminator, so the next item follows directly.
    // Digits are taken only while the number stays a filter index (0 to 19,
    // nothing after a leading 0), so that a following count whose first byte
    // happens to be a digit is left where it is; no digit (a sign included)
    // makes the file damaged. Every filter but the last is followed by
    // "LLEN"; after the last one, "1" and a digit may be the index 1 and a
    // count, or an index from 10 to 19: the first reading takes two digits,
    // the second (shortLastIndex) one.
    void FilterIndex(int32_t& index, bool last) {
        if (Failed())
            return;
        int32_t value = 0;
        int digits = 0;
        while (in_.Remaining() > 0) {
            const uint8_t c = *in_.Current();
            // The last test ends the number after a leading 0: of "05" only the 0 is taken and the
            // 5 stays for the next item.
            if (c < '0' || c > '9' || (digits > 0 && value == 0))
                break;
            const int32_t next = value * 10 + (c - '0');
            // A "2" followed by a "7" would make 27, so the index is 2 and the "7" is left as the
            // first byte of what follows.
            if (next > kMaxFilterIndex)
                break;
            // With "1" and then "4", both readings are possible: index 14, or index 1 followed by
            // a count of 52, whose first byte is the character "4". The first pass takes 14 and
            // notes the doubt; the second stops at 1.
            if (digits == 1 && last) {
                if (shortLastIndex_)
                    break;
                lastIndexAmbiguous_ = true;
            }
            value = next;
            ++digits;
            in_.Skip(1);
        }
        // The index is assigned only when there was at least one digit; otherwise the filter keeps
        // its slot and the reader fails.
        if (digits == 0) {
            in_.Fail();
            return;
        }
        index = value;
    }
    // The version is passed on, as the list reader takes it too. Of two lists with the same name
    // the first one stays.
    void NamedCriteria(std::map<std::string, NamedStringList>& map) {
        if (Failed())
            return;
        map.clear();
        const int32_t n = Count();
        for (int32_t i = 0; i < n && Ok(); ++i) {
            NamedStringList list;
            ReadNamedStringList(in_, list, v_);
            if (Ok())
                map.emplace(list.name, std::move(list));
        }
    }
    void EmGraphs(std::map<int32_t, EmGraphConfig>& graphs) {
        if (Failed())
            return;
        graphs.clear();
        const int32_t n = Count();
        for (int32_t i = 0; i < n && Ok(); ++i) {
            const int32_t key = in_.I32();
            EmGraphConfig graph;
            const int32_t items = Count();
            // A bad item count fails the reader and gives 0, so the loop is skipped and the graph
            // is dropped by the Ok() test below.
            for (int32_t k = 0; k < items && Ok(); ++k) {
                EmGraphItem item;
                item.itemId = in_.I32();
                item.shape = in_.I32();
                item.lineStyle = in_.I32();
                // Items equal in id, shape and line style merge in the set, so a graph may end up
                // with fewer items than its count.
                if (Ok())
                    graph.items.insert(item);
            }
            graph.zoom = in_.F32();
            if (Ok())
                graphs.emplace(key, std::move(graph));
        }
    }
    // Files before version 104 still have to be walked through this block, or the items after it
    // would be read from the wrong place; the table itself stays untouched.
    void L1Params(L1ParamTable& table) {
        if (From(104)) {
            ReadL1ParamSets(in_, table);
            return;
        }
        // The older form, read and dropped: count x {name, int vector}.
        const int32_t n = Count();
        for (int32_t i = 0; i < n && Ok(); ++i) {
            std::string name;
            Str(name);
            std::vector<int32_t> values;
            Ints(values);
        }
    }

private:
    ByteReader& in_;
    const int32_t v_;
    const bool shortLastIndex_;
    bool lastIndexAmbiguous_ = false;
};

// A position past the end is pulled back to it: inserting at 1 into an empty list appends the
// width instead of running out of range.
void InsertColumn(std::vector<int32_t>& columns, size_t position, int32_t width) {
    columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(std::min(position, columns.size())), width);
}

// "0", "1", ... one per criterion.
std::vector<std::string> IndexTexts(size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
        names.push_back(std::to_string(i));
    return names;
}

// Letters become their alphabet indices; false when the result no longer
// fits a stored string.
bool ConvertCriterion(std::string& text) {
    // The conversion can change the text's length, so the length rule for stored strings has to be
    // tested again afterwards.
    ConvertLettersToIndices(text);
    return IsStorableSettingsString(text);
}

// The part of a database path before its last separator, when that stands
// past the first character.
void DeriveDatabaseFolder(RegData& s) {
    // For example "/data/db/base.mdb" gives "/data/db". A path without a separator, or with its
    // only one at the start as in "/base.mdb", leaves the folder unchanged.
    const size_t cut = s.databasePath.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0)
        s.databaseFolder = s.databasePath.substr(0, cut);
}

// Items 5 to 7 and the lists the older layouts imply.
void ReadWorksheetLists(WorkspaceReader& r, RegData& s) {
    // The lists are replaced, not merged, so worksheets held before the read do not remain beside
    // those of the file.
    s.viewMaps.clear();
    s.listViewMaps.clear();
    s.auxViewMaps.clear();
    if (!r.From(115)) {
        // One worksheet: one map each for lists 1 and 2; list 4 gets its map
        // (filled with the one placement these files keep) further on.
        s.viewMaps.emplace_back();
        r.Map(s.viewMaps.back());
        s.listViewMaps.emplace_back();
        r.Map(s.listViewMaps.back());
        // This empty entry must exist: item 18 of these layouts puts its placement into the front
        // of the list.
        s.auxViewMaps.emplace_back();
        return;
    }
    // Names are stored in this list only, which is why it is read by hand here while the other two
    // go through Maps.
    const int32_t n = r.Count();
    for (int32_t i = 0; i < n && r.Ok(); ++i) {
        WindowMap m;
        r.Str(m.name);
        r.Map(m);
        if (r.Ok())
            s.viewMaps.push_back(std::move(m));
    }
    r.Maps(s.listViewMaps);
    r.Maps(s.auxViewMaps);
}

// There is at least one worksheet for files before version 115: filled from the single map that
// versions 111 to 114 store, empty for still older ones.
void ReadEmWorksheets(WorkspaceReader& r, RegData& s) {
    s.emViewMaps.clear();
    if (r.From(115)) {
        r.Maps(s.emViewMaps);
        return;
    }
    s.emViewMaps.emplace_back();
    if (r.From(111))
        r.Map(s.emViewMaps.back());
}

// Items 3 to 39 up to the fitting of the placements, then 40 to 43.
bool ReadItems(WorkspaceReader& r, RegData& s, const RegData& running, ClientSize client) {
    // Reads the items in stored order, each guarded by the version that introduced it. An item
    // missing from an older file keeps its value in s or gets one derived from other data. The
    // failure tests in between only end the work sooner, since the reader's helpers do nothing
    // after a failure. New items belong at the end, behind a test for their own version.
    ReadWorksheetLists(r, s); // 5 to 7
    r.I32(s.comPort);         // 8
    r.I32(s.baudRate);
    if (r.Version() > 100)
        r.I32(s.flowControl);
    if (r.Failed())
        return false;
    r.I32(s.fontSize); // 9
    r.Str(s.fontName);
    r.I32(s.windowArrangement);
    r.I32(s.listOption2);
    r.I32(s.listOption3);
    if (r.Failed())
        return false;
    r.Str(s.databasePath); // 10
    if (r.From(123))
        r.Str(s.databasePath2);
    // Files before version 122 do not store the folder, so it is derived from the path, which must
    // have been read by then.
    if (r.From(122))
        r.Str(s.databaseFolder);
    else
        DeriveDatabaseFolder(s);
    if (r.Failed())
        return false;
    r.IntMap(s.colorTable);     // 11
    r.StrList(s.l1FindStrings); // 12
    r.StrList(s.psFindStrings);
    r.StrList(s.mscFindStrings);
    if (r.From(124))
        r.StrList(s.auxFindStrings);
    r.Flags(s.psFindFlags); // 13
    r.Flags(s.mscFindFlags);
    if (r.Failed())
        return false;
    if (r.From(124))
        r.Flags(s.l2CoproFindFlags);
    if (r.From(125)) {
        // Stored flags {off, off, off, on} give flag 0 on and flag 1 on. Flag 0 is switched on
        // whatever the file says, and files before version 117 leave both as they were.
        r.Flags(s.l1FindFlags);
    } else if (r.From(117)) {
        // Four flags, read into clear ones; the fourth is today's flag 1.
        std::vector<bool> stored(4, false);
        r.Flags(stored);
        s.l1FindFlags[0] = true;
        s.l1FindFlags[1] = stored[3];
    }
    if (r.From(125))
        r.I32(s.l1FindValue);
    r.IntVectorMap(s.traceClassColors.colors); // 14
    r.IntMap(s.sapColors.colors);
    r.L1Params(s.l1Params); // 15
    if (r.Failed())
        return false;
    r.L1Modules(s.savedL1Filters); // 16
    r.PsModules(s.savedPsModuleFilters);
    r.Saps(s.savedSapFilters);
    r.Ints(s.l1Columns); // 17
    r.Ints(s.sysColumns);
    r.Ints(s.errColumns);
    r.Ints(s.psColumns);
    r.Ints(s.treeColumns);
    if (r.Failed())
        return false;
    // Older files lack columns that were added later. Widths {60, 200} of a version 99 file become
    // {60, 50, 200}, so that the stored widths stay with their own columns.
    if (r.Version() < 100)
        InsertColumn(s.psColumns, 1, 50);
    if (r.Version() < 103) {
        InsertColumn(s.sysColumns, 0, 100);
        InsertColumn(s.l1Columns, 0, 100);
        InsertColumn(s.errColumns, 0, 100);
    }
    r.I32(s.psViewSplit); // 18
    r.I32(s.detailExpandLevel);
    // In files of a single worksheet this one placement sits between the split values and the bar
    // flags. It goes under view id 3 into the map that ReadWorksheetLists created.
    if (!r.From(115)) {
        ViewPlacement p;
        r.Placement(p);
        s.auxViewMaps.front().views.emplace(3, p);
    }
    r.I32(s.atCommandBarShown);
    r.I32(s.commandBarShown);
    if (r.From(103)) { // 19
        r.Ints(s.commentColumns);
        r.I32(s.commentViewSplit);
    }
    if (r.From(104)) { // 20
        r.I32(s.multiFilterMode);
        s.namedFilters.clear();
        const int32_t n = r.Count();
        // The index n - 1 marks the last filter, the only one whose slot number can run into a
        // following count.
        for (int32_t i = 0; i < n && r.Ok(); ++i) {
            FilterSetting f;
            r.NamedFilter(f, i == n - 1);
            if (r.Ok())
                s.namedFilters.push_back(std::move(f));
        }
        if (r.Failed())
            return false;
    }
    if (r.From(105)) {
        r.StrList(s.errFindStrings); // 21
        r.StrList(s.sysFindStrings);
        r.StrList(s.l1Criteria); // 22
        r.StrList(s.psCriteria);
        r.StrList(s.errCriteria);
        r.StrList(s.sysCriteria);
        r.Str(s.l1Criterion); // 23
        r.Str(s.psCriterion);
        r.Str(s.sysCriterion);
        r.Str(s.errCriterion);
    }
    // Find sets and criterion names share one version. Sets with a repeated name keep the first; a
    // set is entered only once all its parts have been read.
    if (r.From(127)) { // 24
        s.findL1Sets.clear();
        int32_t n = r.Count();
        for (int32_t i = 0; i < n && r.Ok(); ++i) {
            std::string name;
            std::vector<L1ModuleEntry> modules;
            r.Str(name);
            r.L1Modules(modules);
            if (r.Ok())
                s.findL1Sets.emplace(std::move(name), std::move(modules));
        }
        s.findPsSets.clear();
        n = r.Count();
        for (int32_t i = 0; i < n && r.Ok(); ++i) {
            std::string name;
            PsFindSet set;
            r.Str(name);
            r.PsModules(set.psModules);
            r.Saps(set.psSaps);
            if (r.Ok())
                s.findPsSets.emplace(std::move(name), std::move(set));
        }
        r.StrList(s.l1CriterionNames); // 25
        r.StrList(s.psCriterionNames);
        r.StrList(s.sysCriterionNames);
        r.StrList(s.errCriterionNames);
    } else {
        // Earlier files have criteria without names, so three criteria get the names "0", "1" and
        // "2". This must follow the reading of the criteria lists, whose sizes it uses.
        s.l1CriterionNames = IndexTexts(s.l1Criteria.size());
        s.psCriterionNames = IndexTexts(s.psCriteria.size());
        s.sysCriterionNames = IndexTexts(s.sysCriteria.size());
        s.errCriterionNames = IndexTexts(s.errCriteria.size());
    }
    if (r.From(105)) { // 26
        r.NamedCriteria(s.l1NamedCriteria);
        r.NamedCriteria(s.psNamedCriteria);
        r.NamedCriteria(s.errNamedCriteria);
        r.NamedCriteria(s.sysNamedCriteria);
    }
    if (r.Failed())
        return false;
    // Criteria texts of files before version 126 still use letters where indices are now expected.
    // Both the current criteria and the named lists are converted; the names stay as they are.
    if (!r.From(126)) {
        // The conversion stands on the left of the "and" so that it runs for each text, even after
        // one has turned out too long. One text that does not fit makes the file damaged.
        bool fits = true;
        for (std::string* c : {&s.l1Criterion, &s.psCriterion, &s.sysCriterion, &s.errCriterion})
            fits = ConvertCriterion(*c) && fits;
        for (auto* map : {&s.l1NamedCriteria, &s.psNamedCriteria, &s.errNamedCriteria, &s.sysNamedCriteria}) {
            for (auto& [name, list] : *map)
                fits = ConvertCriterion(list.text) && fits;
        }
        if (!fits) {
            r.Fail();
            return false;
        }
    }
    if (r.From(106)) { // 27
        r.Ints(s.gdiColumns);
        r.I32(s.gdiViewSplit);
    }
    if (r.From(107)) { // 28
        r.I32(s.optionA1);
        r.I32(s.optionA2);
        r.I32(s.optionA3);
        r.StrList(s.stringsA);
    }
    if (r.From(108)) { // 29
        r.I32(s.optionB1);
        r.I32(s.optionB2);
        r.I32(s.optionB3);
        r.StrList(s.stringsB);
    }
    if (r.From(109)) { // 30
        // Before version 118 the values 0 to 2 meant what 1 to 3 mean now, hence the step up by
        // one; any other old value leaves the default in place.
        const int32_t raze = r.I32();
        if (r.From(118))
            s.razeOption = raze;
        else if (raze >= 0 && raze <= 2)
            s.razeOption = raze + 1;
        r.I32(s.optionC2);
        r.I32(s.optionC3);
        r.StrList(s.stringsC);
        if (r.From(116))
            r.I32(s.optionC4);
    }
    if (r.From(110)) // 31
        r.Ints(s.psKeyColumns);
    // Called for all versions, because files without this item still need their one empty
    // worksheet.
    ReadEmWorksheets(r, s); // 32
    if (r.From(112)) {      // 33
        r.PsModules(s.extraPsModuleFilters);
        r.Saps(s.extraSapFilters);
    }
    if (r.From(113)) { // 34
        r.I32(s.l1ComPort);
        r.I32(s.l1BaudRate);
        r.I32(s.l1FlowControl);
        r.I32(s.autoClearBarShown);
        r.I32(s.autoDumpBarShown);
        // The number is read for all versions from 113 on, as it takes up space in the file, but
        // used only from 134 on.
        const int32_t stored = r.I32();
        if (r.From(134))
            s.autoReadStatistics = stored;
    }
    // For older files the running program's value is kept, not the default of the fresh settings
    // object.
    if (!r.From(134))
        s.autoReadStatistics = running.autoReadStatistics;
    if (r.From(114)) { // 35
        r.I32(s.connMode);
        // Up to version 134 the modes 5 and 8 are stored for what is now 1 and 2. Newer files are
        // taken as they are, so a 5 there stays 5.
        if (r.Version() <= 134 && s.connMode == 5)
            s.connMode = 1;
        else if (r.Version() <= 134 && s.connMode == 8)
            s.connMode = 2;
    }
    if (r.From(120)) { // 36
        r.EmGraphs(s.emGraphs);
        r.I32(s.qbrConnectNotify);
        if (r.From(126))
            r.I32(s.relayConnectNotify);
    }
    if (r.From(121)) // 37
        r.I32(s.autoSaveAbnormalEventInfo);
    if (r.From(122)) { // 38
        r.I32(s.mailrunMaster);
        r.I32(s.mailrunArm);
        r.I32(s.mailrunFcore);
        r.I32(s.mailrunL2Copro);
        r.Str(s.mailrunArmTrace);
        r.Str(s.mailrunFcoreTrace);
        r.Str(s.l2CoproTraceList);
    }
    if (r.From(128)) { // 39
        r.U8(s.timePanelShown);
        // No count precedes the pairs; the loop must run exactly as often as the one in
        // WriteItems.
        for (size_t i = 0; i < s.gsmInstanceShown.size(); ++i) {
            r.U8(s.gsmInstanceShown[i]);
            r.U8(s.umtsInstanceShown[i]);
        }
    }
    if (r.Failed())
        return false;
    // The fitting has to wait until here, when all four worksheet lists it scales are read. Files
    // before version 129 do not store a client size, so there is nothing to compare with.
    if (r.From(129) && s.clientWidth > 0 && s.clientHeight > 0)
        FitPlacementsToClient(s, client);
    if (r.From(130)) { // 40
        r.I32(s.dumpOption);
        r.I32(s.psFindLostRecords);
        r.I32(s.l1FindLostRecords);
        r.I32(s.psFindCaseOption);
        r.I32(s.l1FindCaseOption);
        r.I32(s.sysFindCaseOption);
        r.I32(s.errFindCaseOption);
        r.I32(s.usbReconnectSamePort);
    }
    if (r.From(131)) // 41
        r.U8(s.busMonitorParseOption);
    if (r.From(132))
        r.I32(s.addThroughputInfo);
    if (r.From(133)) { // 42
        r.I32(s.autoSaveEnabled);
        r.Str(s.autoSaveBase);
        r.I32(s.autoSaveMinutes);
    }
    if (r.From(135)) // 43
        r.U8(s.enableAllEmInfo);
    if (r.From(136))
        r.I32(s.remoteModemCommands);
    return r.Ok();
}

// The non-UI part that a file saved without it leaves as the program has it.
void KeepRunningNonUiSettings(RegData& s, const RegData& running) {
    // These fields are always present in the file and have been read like the others, because the
    // layout does not depend on the flag. Copying the running values over them afterwards is what
    // discards the stored ones.
    s.loggingMode = running.loggingMode;
    s.comPort = running.comPort;
    s.baudRate = running.baudRate;
    s.flowControl = running.flowControl;
    s.databasePath = running.databasePath;
    s.databasePath2 = running.databasePath2;
    s.databaseFolder = running.databaseFolder;
    s.savedL1Filters = running.savedL1Filters;
    s.savedPsModuleFilters = running.savedPsModuleFilters;
    s.savedSapFilters = running.savedSapFilters;
    s.l1ComPort = running.l1ComPort;
    s.l1BaudRate = running.l1BaudRate;
    s.l1FlowControl = running.l1FlowControl;
    s.connMode = running.connMode;
}

// Rounds toward zero: 101 at a ratio of 0.5 gives 50, and -7 gives -3.
int32_t Scale(int32_t value, double ratio) {
    return static_cast<int32_t>(std::trunc(static_cast<double>(value) * ratio));
}

} // namespace

const char* WorkspaceStatusText(WorkspaceStatus status) {
    switch (status) {
    case WorkspaceStatus::Ok:
        return "";
    case WorkspaceStatus::CannotOpen:
        return "Failed to open workspace.";
    case WorkspaceStatus::NotAWorkspace:
        return "The file is not a workspace file.";
    case WorkspaceStatus::VersionTooNew:
        return "The workspace file version doesn't match. Please use the latest Lumbrix.";
    case WorkspaceStatus::Damaged:
        return "The workspace file is damaged.";
    case WorkspaceStatus::CannotSave:
        return "Failed to save workspace.";
    }
    // Reached only by a value that is none of the named states.
    return "";
}

// Writes the 44 bytes of the window placement and five more 32-bit values, 64 bytes in all. The
// order is the file layout and must match ReadViewPlacement.
void WriteViewPlacement(ByteWriter& out, const ViewPlacement& p) {
    const WindowPlacement& w = p.placement;
    out.U32(w.length);
    out.U32(w.flags);
    out.U32(w.showCmd);
    out.I32(w.minX);
    out.I32(w.minY);
    out.I32(w.maxX);
    out.I32(w.maxY);
    out.I32(w.left);
    out.I32(w.top);
    out.I32(w.right);
    out.I32(w.bottom);
    out.I32(p.splitA);
    out.I32(p.splitB);
    out.I32(p.showState);
    out.I32(p.splitC);
    out.I32(p.splitD);
}

ByteReader& ReadViewPlacement(ByteReader& in, ViewPlacement& p, int32_t version) {
    if (in.Failed())
        return in;
    // Up to version 118 a record ends after showState; splitC and splitD then
    // keep what the record held.
    ViewPlacement r = p;
    // The values go into a copy that replaces p only when the whole record was read, so a record
    // cut short changes nothing.
    WindowPlacement& w = r.placement;
    w.length = in.U32();
    w.flags = in.U32();
    w.showCmd = in.U32();
    w.minX = in.I32();
    w.minY = in.I32();
    w.maxX = in.I32();
    w.maxY = in.I32();
    w.left = in.I32();
    w.top = in.I32();
    w.right = in.I32();
    w.bottom = in.I32();
    r.splitA = in.I32();
    r.splitB = in.I32();
    r.showState = in.I32();
    // The record is 56 bytes up to version 118 and 64 after it; a wrong version here would put all
    // later records out of step.
    if (version > 118) {
        r.splitC = in.I32();
        r.splitD = in.I32();
    }
    if (in.Ok())
        p = r;
    return in;
}

// The size is tested before anything is written, so a refused map adds no bytes.
bool WriteViewPlacementMap(ByteWriter& out, const WindowMap& map) {
    if (!IsStorableCount(map.views.size()))
        return false;
    out.I32(static_cast<int32_t>(map.views.size()));
    for (const auto& [id, placement] : map.views) {
        out.I32(id);
        WriteViewPlacement(out, placement);
    }
    return true;
}

ByteReader& ReadViewPlacementMap(ByteReader& in, WindowMap& map, int32_t version) {
    if (in.Failed())
        return in;
    map.views.clear();
    // A count of 0 or less is an empty map; above 1024 the file is damaged.
    const int32_t n = in.I32();
    // Unlike WorkspaceReader::Count, a negative number is accepted here and simply gives an empty
    // map.
    if (in.Failed() || n > kMaxSettingsStreamCount) {
        in.Fail();
        return in;
    }
    for (int32_t i = 0; i < n && in.Ok(); ++i) {
        const int32_t id = in.I32();
        ViewPlacement p;
        p.showState = kShowStateHidden;
        ReadViewPlacement(in, p, version);
        if (in.Ok())
            map.views.emplace(id, p);
    }
    return in;
}

// Horizontal values take the width ratio and vertical ones the height ratio; splitC counts as
// horizontal, splitB and splitD as vertical. The minimised and maximised positions, splitA and the
// show state are left alone.
void ScaleWorksheetPlacements(std::vector<WindowMap>& worksheets, double xRatio, double yRatio) {
    for (WindowMap& sheet : worksheets) {
        for (auto& [id, p] : sheet.views) {
            p.placement.left = Scale(p.placement.left, xRatio);
            p.placement.right = Scale(p.placement.right, xRatio);
            p.splitC = Scale(p.splitC, xRatio);
            p.placement.top = Scale(p.placement.top, yRatio);
            p.placement.bottom = Scale(p.placement.bottom, yRatio);
            p.splitB = Scale(p.splitB, yRatio);
            p.splitD = Scale(p.splitD, yRatio);
        }
    }
}

void FitPlacementsToClient(RegData& s, ClientSize current) {
    // Zero or negative sizes on either side are ruled out first, which also keeps the divisions
    // below from dividing by zero.
    if (s.clientWidth <= 0 || s.clientHeight <= 0 || current.width <= 0 || current.height <= 0)
        return;
    if (current.width == s.clientWidth && current.height == s.clientHeight)
        return;
    const double xRatio = static_cast<double>(current.width) / s.clientWidth;
    const double yRatio = static_cast<double>(current.height) / s.clientHeight;
    // Placements are only ever shrunk, and only when both directions got smaller. From 1920 x 1080
    // to 960 x 540 a right edge of 800 becomes 400; to 960 x 1080 the height ratio is 1 and
    // nothing changes.
    if (xRatio >= 1 || yRatio >= 1)
        return;
    for (auto* list : {&s.viewMaps, &s.listViewMaps, &s.emViewMaps, &s.auxViewMaps})
        ScaleWorksheetPlacements(*list, xRatio, yRatio);
}

// Appends a complete workspace to whatever the buffer already holds, always in the current
// version; earlier layouts are only read.
bool WriteWorkspace(ByteWriter& out, const RegData& settings) {
    const size_t start = out.Size();
    out.Bytes(kWorkspaceMagic, kMagicLength); // 1
    out.I32(kWorkspaceVersion);               // 2
    WorkspaceWriter w(out);
    WriteItems(w, settings);
    if (!w.Ok()) {
        // Cuts off what was appended, magic included, so a refused write leaves the buffer as the
        // caller passed it.
        out.Buffer().resize(start);
        return false;
    }
    return true;
}

namespace {

// One complete pass over the stream with a fixed choice for the last filter's index. On failure s
// may be partly filled, so callers must not use it then.
WorkspaceStatus ReadWorkspaceOnce(ByteReader& in, RegData& s, const RegData& running, ClientSize client,
                                  bool shortLastIndex, bool& lastIndexAmbiguous) {
    // Data shorter than the magic counts as a foreign file, not a damaged one.
    const std::string_view magic = in.View(kMagicLength);
    if (in.Failed() || magic != std::string_view(kWorkspaceMagic, kMagicLength)) {
        in.Fail();
        return WorkspaceStatus::NotAWorkspace;
    }
    int32_t version = in.I32();
    int32_t mode = version;
    if (in.Failed())
        return WorkspaceStatus::Damaged;
    // The oldest layout has no version: its first number is the logging mode itself. It is read as
    // version 0, and mode keeps the number already fetched; in later layouts the mode follows the
    // version.
    if (version < kWorkspaceFirstVersion) {
        version = 0;
        s.saveAllSettings = 1;
    } else {
        // A newer layout cannot be walked, since the places and kinds of its items are unknown
        // here; it gets its own status so the user can be told.
        if (version > kWorkspaceVersion) {
            in.Fail();
            return WorkspaceStatus::VersionTooNew;
        }
        mode = in.I32();
    }
    WorkspaceReader r(in, version, shortLastIndex);
    // A mode the program does not know leaves the default.
    s.SetLoggingMode(mode);
    // Older files were saved without the flag and count as complete, so nothing of the running
    // settings is put back for them below.
    if (r.From(129)) {
        r.U8(s.saveAllSettings);
        r.I32(s.clientWidth);
        r.I32(s.clientHeight);
    } else {
        s.saveAllSettings = 1;
    }
    const bool ok = ReadItems(r, s, running, client);
    // Reported even when the pass failed, because that is the case in which ReadWorkspace needs
    // it.
    lastIndexAmbiguous = r.LastIndexAmbiguous();
    if (!ok) {
        in.Fail();
        return WorkspaceStatus::Damaged;
    }
    // Done last, after the items have overwritten these fields.
    if (s.saveAllSettings == 0)
        KeepRunningNonUiSettings(s, running);
    return WorkspaceStatus::Ok;
}

} // namespace

// Reads the stream at most twice. The running settings supply values the file does not decide and
// must be a different object from s, which is overwritten along the way.
WorkspaceStatus ReadWorkspace(ByteReader& in, RegData& s, const RegData& running, ClientSize client) {
    if (in.Failed())
        return WorkspaceStatus::Damaged;
    // Both the reader's position with its failure state and the settings as passed in are kept, so
    // that a second pass starts from exactly the same point.
    const ByteReader start = in;
    const RegData initial = s;
    bool ambiguous = false;
    const WorkspaceStatus status = ReadWorkspaceOnce(in, s, running, client, false, ambiguous);
    // A second pass makes sense only if the first failed and the last index could be read in two
    // ways. A first pass that succeeds is final, with the two-digit index.
    if (status != WorkspaceStatus::Damaged || !ambiguous)
        return status;
    // The last filter's index taken as one digit instead.
    in = start;
    s = initial;
    return ReadWorkspaceOnce(in, s, running, client, true, ambiguous);
}

// Reads into a default object, so items an older file lacks come out as defaults and not as the
// caller's current values, apart from those taken from running. On any failure the caller's
// settings stay unchanged.
WorkspaceStatus LoadWorkspaceBytes(const void* data, size_t size, RegData& settings, ClientSize client) {
    ByteReader in(data, size);
    RegData read;
    const WorkspaceStatus status = ReadWorkspace(in, read, settings, client);
    if (status == WorkspaceStatus::Ok)
        settings = read;
    return status;
}

WorkspaceStatus LoadWorkspaceFile(const std::string& path, RegData& settings, ClientSize client) {
    // Only a regular file: a FIFO or a device named as a workspace would
    // block the open for good.
    std::string reason;
    std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFile(path, &reason), &std::fclose);
    if (!file) {
        OutputDebugString("Workspace: " + reason + "\n");
        return WorkspaceStatus::CannotOpen;
    }
    // The size is found by seeking to the end, so the rewind below is needed before the bytes are
    // read.
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return WorkspaceStatus::CannotOpen;
    const long size = std::ftell(file.get());
    // The limit is tested before the buffer is allocated, so an oversized file costs no memory; it
    // is reported as damaged, a failed size query as not opened.
    if (size < 0 || size > kMaxWorkspaceFileSize)
        return size < 0 ? WorkspaceStatus::CannotOpen : WorkspaceStatus::Damaged;
    std::string bytes(static_cast<size_t>(size), '\0');
    std::rewind(file.get());
    // A short read, for instance because the file shrank meanwhile, is an error and not parsed as
    // a shorter file.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return WorkspaceStatus::CannotOpen;
    const WorkspaceStatus status = LoadWorkspaceBytes(bytes.data(), bytes.size(), settings, client);
    // The path is recorded only after a successful load, once the settings have been replaced as a
    // whole.
    if (status == WorkspaceStatus::Ok)
        settings.SetWorkspaceFile(path);
    return status;
}

// The whole workspace is built in memory first, so settings that cannot be stored are refused
// before the file at path is touched.
bool SaveWorkspaceFile(const std::string& path, const RegData& settings) {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    if (!WriteWorkspace(out, settings))
        return false;
    return WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
}
