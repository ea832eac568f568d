/*
 * Answers lookups in a target type database and keeps the derived tables behind them in step with
 * the stored maps. Changes that affect an index mark it stale, and the next structure, alias or
 * identifier-enumeration lookup rebuilds it; the structure index draws on the typedef index, which
 * has its own guard. Union and ordinary enumeration lookups search their maps directly and consult
 * the aliases only on a miss. The indexes hold views and pointers into map nodes, so a copied
 * database builds its own instead of taking them over. Reverse tables of enumerations are separate
 * and exist only after an explicit build.
 */
#include "TargetTypeDB.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "DebugOutput.h"

namespace {
// The largest value an enumeration's reverse table can index.
constexpr int32_t kReverseTableMax = 65535;
} // namespace

// ---------------------------------------------------------------- DataFormat

const FieldFormat* DataFormat::FindField(std::string_view fieldName) const {
    for (const FieldFormat& f : fields) {
        if (f.fieldName == fieldName)
            return &f;
    }
    return nullptr;
}

// The pointer refers into the fields vector, so adding or removing members invalidates it.
const FieldFormat* DataFormat::GetFieldAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        return nullptr;
    return &fields[static_cast<size_t>(index)];
}

// Only the two lists are emptied; name, sizes, attributes and the pointer member count keep their
// values.
void DataFormat::Clear() {
    fields.clear();
    values.clear();
}

// --------------------------------------------------------------- EnumContent

bool EnumContent::GetName(int32_t value, std::string& name) const {
    const std::string* found = NameOf(value);
    if (!found)
        return false;
    name = *found;
    return true;
}

// With a reverse table the list is not searched at all, so the table must be built again or
// cleared after the public enumerators list has been edited.
const std::string* EnumContent::NameOf(int32_t value) const {
    if (!reverse_.empty()) {
        // A negative value turns into an unsigned number of at least 2^31, beyond the largest
        // possible table, so the one upper-bound test rejects it too. A slot of -1 is a gap
        // between enumerator values.
        const auto index = static_cast<uint32_t>(value);
        if (index >= reverse_.size() || reverse_[index] < 0)
            return nullptr;
        return &enumerators[static_cast<size_t>(reverse_[index])].name;
    }
    uint32_t mask = 0;
    if (byteSize == 1)
        mask = 0xFFu;
    else if (byteSize == 2)
        mask = 0xFFFFu;
    // For a one-byte enumeration a sign-extended -1 becomes 0xFF here and so finds an enumerator
    // stored as 255.
    const auto masked = static_cast<int32_t>(static_cast<uint32_t>(value) & mask);
    for (const Enumerator& e : enumerators) {
        // Other byte sizes leave the mask at 0 and the masked value at 0; without the mask test an
        // enumerator of value 0 would then match every number. Either form of match counts, so the
        // earliest enumerator in the list wins even if a later one matches exactly.
        if (e.value == value || (mask != 0 && e.value == masked))
            return &e.name;
    }
    return nullptr;
}

bool EnumContent::GetValue(std::string_view name, int32_t& value) const {
    for (const Enumerator& e : enumerators) {
        if (e.name == name) {
            value = e.value;
            return true;
        }
    }
    return false;
}

void EnumContent::BuildReverseTable() {
    // Dropping the old table first means that each early return below leaves no table, and NameOf
    // falls back to searching the list.
    reverse_.clear();
    if (enumerators.empty())
        return;
    int32_t largest = std::numeric_limits<int32_t>::min();
    for (const Enumerator& e : enumerators) {
        // A negative value cannot be a table index, so a single one rules out the table for the
        // whole enumeration.
        if (e.value < 0)
            return;
        largest = std::max(largest, e.value);
    }
    if (largest > kReverseTableMax) {
        // The name as a C string would show it (up to its first NUL).
        const std::string_view first(enumerators.front().name.c_str());
        std::string text = "Failed in building the reverse ENUM talbe(";
        text += first;
        text += ")! Entries over " + std::to_string(kReverseTableMax) + "!\n";
        OutputDebugString(text);
        return;
    }
    // One slot per value from 0 to the largest, at most 65536. Enumerators with the values 0, 2, 2
    // give three slots holding 0, -1 and 1.
    reverse_.assign(static_cast<size_t>(largest) + 1, -1);
    for (size_t i = 0; i < enumerators.size(); ++i) {
        int32_t& slot = reverse_[static_cast<size_t>(enumerators[i].value)];
        // Filling only free slots keeps the first of several enumerators with the same value, as
        // the list search does.
        if (slot < 0)
            slot = static_cast<int32_t>(i);
    }
}

// ----------------------------------------------------------------- EnumTable

const EnumContent* EnumTable::FindEnum(std::string_view name) const {
    auto it = enums.find(name);
    return it == enums.end() ? nullptr : &it->second;
}

EnumContent* EnumTable::FindEnumMutable(std::string_view name) {
    auto it = enums.find(name);
    return it == enums.end() ? nullptr : &it->second;
}

bool EnumTable::FindValue(std::string_view enumeratorName, int32_t& value) const {
    auto it = enumerators.find(enumeratorName);
    if (it == enumerators.end())
        return false;
    value = it->second;
    return true;
}

// Does not enter the content's enumerators into the shared enumerator map; FindValue sees them
// only after separate InsertEnumerator calls.
bool EnumTable::InsertEnum(std::string name, EnumContent content) {
    return enums.try_emplace(std::move(name), std::move(content)).second;
}

// Enumerator names share one map across all enumerations, so a name used in two of them keeps the
// value inserted first.
bool EnumTable::InsertEnumerator(std::string name, int32_t value) {
    return enumerators.try_emplace(std::move(name), value).second;
}

void EnumTable::Clear() {
    enums.clear();
    enumerators.clear();
}

// -------------------------------------------------------------- TypedefTable

TypedefTable::TypedefTable(const TypedefTable& other) : entries_(other.entries_) {
    guard_.MarkStale();
}

TypedefTable& TypedefTable::operator=(const TypedefTable& other) {
    if (this != &other) {
        entries_ = other.entries_;
        // Assigning the entries may have destroyed the nodes that the old index refers to, so
        // nothing may be looked up in it before the rebuild.
        resolved_.clear();
        guard_.MarkStale();
    }
    return *this;
}

const FieldFormat* TypedefTable::Find(std::string_view alias) const {
    auto it = entries_.find(alias);
    return it == entries_.end() ? nullptr : &it->second;
}

const FieldFormat* TypedefTable::Resolve(std::string_view alias, bool /*useCache*/) const {
    guard_.Ensure([this] { RebuildIndex(); });
    auto it = resolved_.find(alias);
    return it == resolved_.end() ? nullptr : it->second;
}

// Runs under the guard's lock from Resolve. The stored keys and pointers refer to nodes of
// entries_, which stay in place while other entries are inserted.
void TypedefTable::RebuildIndex() const {
    resolved_.clear();
    resolved_.reserve(entries_.size());
    // Each alias is walked once: a walk stops at an entry that is no alias, a
    // missing name, an alias already settled, or an alias already on its own
    // path (a loop); everything on the path then gets that answer.
    enum State : uint8_t { kOpen, kOnPath, kDone };
    std::unordered_map<std::string_view, State, TransparentStringHash, std::equal_to<>> state;
    state.reserve(entries_.size());
    std::vector<std::string_view> path;
    for (const auto& [alias, target] : entries_) {
        // A first access through the brackets creates the state as zero, which is kOpen.
        if (state[alias] == kDone)
            continue;
        path.clear();
        const FieldFormat* result = nullptr;
        std::string_view current = alias;
        for (;;) {
            auto entry = entries_.find(current);
            if (entry == entries_.end())
                break; // leads nowhere
            const std::string_view key = entry->first;
            State& st = state[key];
            // Joins a chain settled by an earlier walk. A settled alias without an entry in
            // resolved_ led to a loop or a missing name, so this path gets null as well.
            if (st == kDone) {
                auto known = resolved_.find(key);
                result = known == resolved_.end() ? nullptr : known->second;
                break;
            }
            // With A naming B and B naming A, the third step meets A again. The result stays null
            // and both are settled without an index entry.
            if (st == kOnPath)
                break; // a loop
            // An entry that is no alias resolves to its own record, not to a definition; callers
            // use that record's type name to find the definition.
            if (!entry->second.IsTypedef()) {
                st = kDone;
                resolved_.emplace(key, &entry->second);
                result = &entry->second;
                break;
            }
            st = kOnPath;
            path.push_back(key);
            current = entry->second.typeName;
        }
        // With A to B to C, where C is no alias, the path holds A and B and both receive C's
        // record. Settling them together lets later walks stop at the first alias they share.
        for (std::string_view step : path) {
            state[step] = kDone;
            if (result != nullptr)
                resolved_.emplace(step, result);
        }
    }
}

bool TypedefTable::Insert(std::string alias, FieldFormat target) {
    // The hinted try_emplace returns only an iterator, so the change in size tells whether the
    // alias was new. A wrong hint costs time but not correctness.
    const size_t before = entries_.size();
    // Streams come in key order, so the end is the right hint.
    entries_.try_emplace(entries_.end(), std::move(alias), std::move(target));
    guard_.MarkStale();
    return entries_.size() != before;
}

void TypedefTable::Clear() {
    entries_.clear();
    resolved_.clear();
    // An empty index already matches empty entries, so no rebuild is needed.
    guard_.MarkFresh();
}

// -------------------------------------------------------------- MessageTable

const FieldFormat* MessageTable::GetLocalParamType(int32_t messageId) const {
    auto it = entries.find(messageId);
    if (it == entries.end())
        return nullptr;
    // Both fields must match the marker made by NoLocalParam; a record with only one of these
    // values is returned as a normal type.
    if (it->second.byteSize == -1 && it->second.alignment == -2)
        return nullptr;
    return &it->second;
}

// A NoLocalParam marker occupies its identifier too, so a later insert of a real type for that
// message returns false.
bool MessageTable::Insert(int32_t messageId, FieldFormat localParam) {
    return entries.try_emplace(messageId, std::move(localParam)).second;
}

FieldFormat MessageTable::NoLocalParam() {
    FieldFormat f;
    f.byteSize = -1;
    f.alignment = -2;
    return f;
}

// -------------------------------------------------------------- TargetTypeDB

uint64_t TargetTypeDB::NextGeneration() {
    static std::atomic<uint64_t> counter{0};
    // Relaxed order is enough, since the counter only has to hand out distinct numbers, starting
    // at 1, and orders no other data.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

TargetTypeDB::TargetTypeDB() : basic_(BasicTypeTables::Defaults()) {}

TargetTypeDB::TargetTypeDB(const TargetTypeDB& other) {
    *this = other;
}

// The generation and the index are not taken over: this database draws a fresh number and rebuilds
// the index over its own maps, since the other's index points into the other's nodes.
TargetTypeDB& TargetTypeDB::operator=(const TargetTypeDB& other) {
    if (this == &other)
        return *this;
    processorKind_ = other.processorKind_;
    basic_ = other.basic_;
    structs_ = other.structs_;
    unions_ = other.unions_;
    enums_ = other.enums_;
    typedefs_ = other.typedefs_;
    messages_ = other.messages_;
    for (int i = 0; i < 3; ++i) {
        names_[i] = other.names_[i];
        defaulted_[i].store(other.defaulted_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    MarkStale();
    return *this;
}

TargetTypeDB::~TargetTypeDB() = default;

void TargetTypeDB::ResetNames() {
    for (int i = 0; i < 3; ++i) {
        names_[i].clear();
        // A flag left set would make StoredName report the default for a name that was just
        // emptied.
        defaulted_[i].store(false, std::memory_order_relaxed);
    }
}

void TargetTypeDB::Clear() {
    structs_.clear();
    unions_.clear();
    enums_.Clear();
    typedefs_.Clear();
    messages_.Clear();
    processorKind_ = 0;
    ResetNames();
    MarkStale();
}

const char* TargetTypeDB::DefaultName(int which) {
    // The order must follow the Identifier enumeration: module 0, SAP 1, message 2.
    static const char* const kNames[3] = {kDefaultModuleTypeName, kDefaultSapTypeName, kDefaultMsgTypeName};
    return kNames[which];
}

// Gives the name used for lookups, where an empty one always counts as the default. StoredName
// shows that default only once the flag is set. The view refers to names_ and ends with the next
// change of the names.
std::string_view TargetTypeDB::EffectiveName(int which) const {
    return names_[which].empty() ? std::string_view(DefaultName(which)) : std::string_view(names_[which]);
}

std::string TargetTypeDB::StoredName(int which) const {
    if (names_[which].empty() && defaulted_[which].load(std::memory_order_relaxed))
        return DefaultName(which);
    return names_[which];
}

void TargetTypeDB::SetIdentifierEnumNames(std::string moduleType, std::string sapType, std::string msgType) {
    ResetNames();
    names_[kModule] = std::move(moduleType);
    names_[kSap] = std::move(sapType);
    names_[kMsg] = std::move(msgType);
    MarkStale();
}

// The index is marked stale when the reference is handed out, not when the table is changed
// through it. Finish the changes before the next lookup, or call this again for further ones.
EnumTable& TargetTypeDB::MutableEnums() {
    MarkStale();
    return enums_;
}

TypedefTable& TargetTypeDB::MutableTypedefs() {
    MarkStale();
    return typedefs_;
}

bool TargetTypeDB::InsertStruct(std::string name, DataFormat format) {
    MarkStale();
    const size_t before = structs_.size();
    structs_.try_emplace(structs_.end(), std::move(name), std::move(format));
    return structs_.size() != before;
}

bool TargetTypeDB::InsertUnion(std::string name, DataFormat format) {
    // Unions are not part of the index, so only the generation moves and no rebuild is forced.
    generation_.store(NextGeneration(), std::memory_order_release);
    const size_t before = unions_.size();
    unions_.try_emplace(unions_.end(), std::move(name), std::move(format));
    return unions_.size() != before;
}

void TargetTypeDB::EnsureIndex() const {
    indexGuard_.Ensure([this] { RebuildIndex(); });
}

// Runs while the index lock is held, so nothing called from here may reach EnsureIndex; it would
// lock the same mutex again. Resolve and FindEnum take at most the typedef table's own lock, which
// is always the inner one.
void TargetTypeDB::RebuildIndex() const {
    // Structures by their own names first, then every alias whose chain ends
    // in a record marked as a structure whose type name is in the struct map.
    index_.structs.clear();
    index_.structs.reserve(structs_.size() + typedefs_.Entries().size());
    for (const auto& [name, format] : structs_)
        index_.structs.emplace(name, &format);
    for (const auto& [alias, target] : typedefs_.Entries()) {
        const FieldFormat* end = typedefs_.Resolve(alias, false);
        if (end == nullptr || !end->IsStruct())
            continue;
        auto it = structs_.find(end->typeName);
        // An emplace does not replace, so a structure's own name wins over an alias spelled the
        // same.
        if (it != structs_.end())
            index_.structs.emplace(alias, &it->second);
    }
    for (int i = 0; i < 3; ++i)
        index_.identifiers[i] = FindEnum(EffectiveName(i));
}

const DataFormat* TargetTypeDB::FindStruct(std::string_view name, bool /*useCache*/) const {
    EnsureIndex();
    auto it = index_.structs.find(name);
    return it == index_.structs.end() ? nullptr : it->second;
}

const DataFormat* TargetTypeDB::FindUnion(std::string_view name) const {
    auto it = unions_.find(name);
    if (it != unions_.end())
        return &it->second;
    const FieldFormat* alias = typedefs_.Resolve(name, false);
    if (alias == nullptr)
        return nullptr;
    // The alias's record is not checked for its kind; finding its type name in the union map
    // decides.
    it = unions_.find(alias->typeName);
    return it == unions_.end() ? nullptr : &it->second;
}

const EnumContent* TargetTypeDB::FindEnum(std::string_view name) const {
    if (const EnumContent* e = enums_.FindEnum(name))
        return e;
    const FieldFormat* alias = typedefs_.Resolve(name, false);
    if (alias == nullptr)
        return nullptr;
    return enums_.FindEnum(alias->typeName);
}

EnumContent* TargetTypeDB::FindEnumMutable(std::string_view name) {
    if (EnumContent* e = enums_.FindEnumMutable(name))
        return e;
    const FieldFormat* alias = typedefs_.Resolve(name, false);
    if (alias == nullptr)
        return nullptr;
    return enums_.FindEnumMutable(alias->typeName);
}

const EnumContent* TargetTypeDB::IdentifierEnum(int which) const {
    // Reading before writing spares concurrent lookups a store to shared memory once the flag is
    // set. The flag affects only what StoredName reports, not which enumeration is found.
    if (!defaulted_[which].load(std::memory_order_relaxed))
        defaulted_[which].store(true, std::memory_order_relaxed);
    EnsureIndex();
    return index_.identifiers[which];
}

const EnumContent* TargetTypeDB::GetMsgTypeEnum() const {
    return IdentifierEnum(kMsg);
}

const EnumContent* TargetTypeDB::GetSapTypeEnum() const {
    return IdentifierEnum(kSap);
}

const EnumContent* TargetTypeDB::GetModuleTypeEnum() const {
    return IdentifierEnum(kModule);
}

// Looks the enumerations up directly instead of through the index. The build changes only the
// reverse table inside an existing map node, so index pointers to that enumeration remain valid.
void TargetTypeDB::BuildIdentifierReverseTables() {
    for (int which : {kModule, kMsg, kSap}) {
        defaulted_[which].store(true, std::memory_order_relaxed);
        if (EnumContent* e = FindEnumMutable(EffectiveName(which)))
            e->BuildReverseTable();
    }
}

void TargetTypeDB::PublishBasicTypes() const {
    ::PublishBasicTypes(processorKind_, basic_);
}

bool TargetTypeDB::operator==(const TargetTypeDB& other) const {
    if (this == &other)
        return true;
    for (int i = 0; i < 3; ++i) {
        // Names are compared as reported, so a stored "msg_type" equals an empty name that a
        // getter has defaulted. Indexes and generations take no part in the comparison.
        if (StoredName(i) != other.StoredName(i))
            return false;
    }
    return processorKind_ == other.processorKind_ && basic_ == other.basic_ && structs_ == other.structs_ &&
           unions_ == other.unions_ && enums_ == other.enums_ && typedefs_ == other.typedefs_ &&
           messages_ == other.messages_;
}
