/*
 * Decides whether a PS record satisfies a find operand, which may be a field comparison, a saved
 * filter or plain text. MatchOperand fetches and sorts out the operand on each call, while
 * MatchOperandIn keeps the sorted operand by index and can search a text the caller has ready.
 * Field and filter tests first go through Load, which keeps the last record read, so several
 * operands tried on one record read it once. Field comparisons run from MatchElement through
 * MatchField or MatchPeerElement and mostly end in PsValueMatches, which compares numbers as text.
 */
#include "PsFindMatch.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "FilterSetting.h"
#include "IniFile.h"
#include "PsGpdBuffers.h"
#include "PsRecordSource.h"
#include "PsRowFormat.h"
#include "TextCase.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// "[n]" at the start of text: n, and text after it; false otherwise.
bool TakeIndex(std::string_view& text, size_t& n) {
    if (text.empty() || text[0] != '[')
        return false;
    const size_t close = text.find(']');
    // Empty brackets are refused here, and the text is left unchanged on every failure. "[12].a"
    // gives 12 and leaves ".a".
    if (close == std::string_view::npos || close == 1)
        return false;
    const std::string_view digits = text.substr(1, close - 1);
    // The whole content must be a number: "[1x]" stops early and "[-1]" does not parse as
    // unsigned, so both fail.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size())
        return false;
    text.remove_prefix(close + 1);
    return true;
}

const PsModuleItem* FindModule(const FilterSetting& filter, uint32_t id) {
    const auto it = filter.psModules.find(static_cast<int32_t>(id));
    return it == filter.psModules.end() ? nullptr : &it->second;
}

} // namespace

bool PsValueMatches(uint64_t raw, int32_t size, std::string_view value) {
    // A size outside 1 to 8 is treated as a full 64-bit value.
    if (size <= 0 || size > 8)
        size = 8;
    // Size 8 is handled apart because shifting a 64-bit value by 64 bits is undefined. Size 2
    // gives the mask 0xFFFF.
    const uint64_t mask = size == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * size)) - 1;
    raw &= mask;
    char text[40];
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        // The comparison is on text, so leading zeros count: 10 matches "0xA" and "0xa" but not
        // "0x0A". A hex value is not tried as a signed number.
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(raw));
        return EqualsNoCase(text, value);
    }
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(raw));
    if (value == text)
        return true;
    // The same bytes read as a signed number.
    int64_t signedValue = static_cast<int64_t>(raw);
    // When the top bit of the field is set, the bits above it are filled with ones. A one-byte
    // 0xFF therefore matches both "255" and "-1".
    if (size < 8 && (raw >> (8 * size - 1)) & 1)
        signedValue = static_cast<int64_t>(raw | ~mask);
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(signedValue));
    return value == text;
}

PsFindMatcher::PsFindMatcher(PsRecordSource& source, PsFindMatchSettings settings)
    : source_(source), settings_(std::move(settings)) {}

bool PsFindMatcher::Load(int64_t record) {
    if (record < 0)
        return false;
    if (record == loaded_)
        return true;
    // The mark is cleared before reading, because a read that fails or throws may leave record_
    // half filled, and it must not pass for a loaded record later.
    loaded_ = -1;
    current_ = &record_;
    try {
        if (!source_.ReadRecord(record, record_))
            return false;
    } catch (...) {
        // A read that throws counts as an unreadable record, so a search can go on to the next
        // one.
        return false;
    }
    loaded_ = record;
    return true;
}

bool PsFindMatcher::SplitElementOperand(std::string_view operand, bool& local, std::string_view& path,
                                        std::string_view& value) {
    // "L,T.a,5" gives local true, path "T.a" and value "5"; "P" in place of "L" selects the peer
    // side. Path and value are views into the operand, which must stay alive while they are used.
    if (operand.size() < 2 || operand[1] != ',')
        return false;
    if (operand[0] == 'L')
        local = true;
    else if (operand[0] == 'P')
        local = false;
    else
        return false;
    const std::string_view rest = operand.substr(2);
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos)
        return false;
    path = rest.substr(0, comma);
    // Everything after the second comma belongs to the value, further commas included.
    value = rest.substr(comma + 1);
    return true;
}

bool PsFindMatcher::MatchOperand(int64_t record, int32_t operandIndex) {
    std::string operand;
    if (!settings_.operandAt || !settings_.operandAt(operandIndex, operand))
        return false;
    // A comma in second place settles the kind: "a,b" is refused as a malformed element operand
    // and not searched for as text.
    if (operand.size() >= 2 && operand[1] == ',') {
        bool local = false;
        std::string_view path, value;
        if (!SplitElementOperand(operand, local, path, value))
            return false;
        return MatchElement(record, local, path, value) != -1;
    }
    if (operand.rfind(kSavedFilterPrefix, 0) == 0) {
        const FilterSetting* filter = settings_.savedFilter ? settings_.savedFilter(operand) : nullptr;
        return filter && MatchFilter(record, *filter) == record;
    }
    return MatchTextOperand(record, operand);
}

bool PsFindMatcher::MatchTextOperand(int64_t record, const std::string& operand) {
    // A record that cannot be loaded is still put to the store by number, but then without a GPD
    // suffix.
    if (!Load(record))
        return source_.MatchRecordText(operand, record, settings_.caseSensitive, AllColumns(), {}) != -1;
    std::string suffix;
    if (settings_.gpdMessageId >= 0) {
        PsRowFormatter formatter(source_);
        suffix = formatter.GetGpdSuffix(*current_, settings_.gpdMessageId);
    }
    return source_.MatchHeldRecordText(operand, record, *current_, settings_.caseSensitive, AllColumns(),
                                       suffix) != -1;
}

const PsFindMatcher::Operand* PsFindMatcher::OperandOf(int32_t index) {
    // Indexes outside the kept range get null, and MatchOperandIn then falls back to MatchOperand,
    // which keeps nothing.
    if (index < 0 || index >= kKeptOperands)
        return nullptr;
    // Growing the list may move its elements, so a returned pointer should not be kept across
    // another call.
    if (static_cast<size_t>(index) >= operands_.size())
        operands_.resize(static_cast<size_t>(index) + 1);
    Operand& o = operands_[static_cast<size_t>(index)];
    // An operand is fetched and sorted once, a missing one included. Later changes to what
    // operandAt returns are not seen here.
    if (o.kind != Operand::Kind::Unknown)
        return &o;
    if (!settings_.operandAt || !settings_.operandAt(index, o.text)) {
        o.kind = Operand::Kind::Missing;
    } else if (o.text.size() >= 2 && o.text[1] == ',') {
        o.kind = Operand::Kind::Element;
    } else if (o.text.rfind(kSavedFilterPrefix, 0) == 0) {
        o.kind = Operand::Kind::SavedFilter;
    } else {
        o.kind = Operand::Kind::Text;
        o.needle = o.text;
        // The needle is folded to upper case only here, so without case sensitivity the text given
        // to MatchOperandIn must already be in upper case.
        if (!settings_.caseSensitive)
            ToUpperAscii(o.needle);
    }
    return &o;
}

bool PsFindMatcher::MatchOperandIn(int64_t record, int32_t operandIndex, const std::string* text) {
    const Operand* o = OperandOf(operandIndex);
    if (!o)
        return MatchOperand(record, operandIndex);
    switch (o->kind) {
    case Operand::Kind::Element: {
        bool local = false;
        std::string_view path, value;
        if (!SplitElementOperand(o->text, local, path, value))
            return false;
        return MatchElement(record, local, path, value) != -1;
    }
    case Operand::Kind::SavedFilter: {
        // Only the operand text is kept; the filter itself is looked up again for each record.
        const FilterSetting* filter = settings_.savedFilter ? settings_.savedFilter(o->text) : nullptr;
        return filter && MatchFilter(record, *filter) == record;
    }
    case Operand::Kind::Text:
        // An empty text never matches, not even an empty needle, which would otherwise be found at
        // position 0.
        if (text)
            return !text->empty() && text->find(o->needle) != std::string::npos;
        return MatchTextOperand(record, o->text);
    default:
        return false;
    }
}

int PsFindMatcher::MatchField(std::string_view typeName, const uint8_t* bytes, size_t length,
                              std::string_view path, std::string_view value) {
    int32_t offset = 0, size = 0;
    // The field must lie wholly inside the buffer: offset 6 and size 4 end at 10, so a length of 8
    // is refused. Both are widened before adding so that the sum cannot overflow. An empty path,
    // meaning the type name alone, is no match.
    if (path.empty() || !source_.FieldLayout(typeName, path, offset, size) || offset < 0 || size <= 0 ||
        size > 8 || !bytes || static_cast<size_t>(offset) + static_cast<size_t>(size) > length)
        return -1;
    uint64_t raw = 0;
    // The lowest byte comes first: the bytes 34 12 become 0x1234, whatever the byte order of the
    // machine.
    for (int32_t i = 0; i < size; ++i)
        raw |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
    return PsValueMatches(raw, size, value) ? 1 : -1;
}

int PsFindMatcher::MatchPeerElement(std::string_view rest, std::string_view value) {
    const uint8_t* peer = current_->peerMsg.get();
    // Without a buffer the length counts as 0, whatever the record says.
    const size_t peerLength = peer ? current_->peerLen : 0;
    if (settings_.gpdMessageId >= 0 && static_cast<int32_t>(current_->msgId) == settings_.gpdMessageId) {
        PsGpdBuffers gpd;
        if (!ParsePsGpdBuffers(peer, peerLength, gpd))
            return -1;
        std::string_view tail = rest;
        size_t n = 0;
        if (StartsWithNoCase(tail, "data")) {
            tail.remove_prefix(4);
            // Nothing may follow the index: "data[3]" is accepted, "data[3].x" is not.
            if (!TakeIndex(tail, n) || !tail.empty())
                return -1;
            return MatchPsGpdData(gpd, n, value) ? 1 : -1;
        }
        const PsGpdSpan* span = nullptr;
        std::string typeName;
        if (StartsWithNoCase(tail, "umts_dl_gpd")) {
            // The number removed is the length of the name just matched, 11 here and 10 for the
            // descriptor, and must change along with the literal.
            tail.remove_prefix(11);
            span = &gpd.header;
            typeName = "umts_dl_gpd";
        } else if (StartsWithNoCase(tail, "umts_dl_bd")) {
            tail.remove_prefix(10);
            if (!TakeIndex(tail, n) || n >= gpd.descriptors.size())
                return -1;
            span = &gpd.descriptors[n];
            typeName = "umts_dl_bd";
        } else {
            return -1;
        }
        // With no field named, the whole structure is compared as hex digits, and a leading "0x"
        // in the value is ignored.
        if (tail.empty()) {
            std::string_view v = value;
            if (v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
                v.remove_prefix(2);
            return EqualsNoCase(PsHexText(span->bytes, span->length), v) ? 1 : -1;
        }
        if (tail[0] != '.')
            return -1;
        tail.remove_prefix(1);
        return MatchField(typeName, span->bytes, span->length, tail, value);
    }
    int64_t field = 0;
    if (!source_.PeerMessageField(*current_, rest, field))
        return -1;
    // The field arrives widened to 64 bits, so it is compared at that width: a field of -1 matches
    // "-1" but not "255".
    return PsValueMatches(static_cast<uint64_t>(field), 8, value) ? 1 : -1;
}

int PsFindMatcher::MatchElement(int64_t record, bool local, std::string_view path, std::string_view value) {
    if (!Load(record))
        return -1;
    if (current_->kind != kPsPrimitive && current_->kind != kPsEmPrimitive)
        return -1;
    if (IsHiddenModuleRecord(*current_, source_.HiddenModuleId()))
        return -1;
    if (!local && !path.empty() && path[0] == '[') {
        // "[n]": one byte of the peer buffer as two uppercase hex digits.
        std::string_view tail = path;
        size_t n = 0;
        if (!TakeIndex(tail, n) || !tail.empty() || !current_->peerMsg || n >= current_->peerLen)
            return -1;
        // The value must have both digits and no prefix: a byte of 10 matches "0A" but neither "A"
        // nor "0xA".
        return EqualsNoCase(PsHexText(current_->peerMsg.get() + n, 1), value) ? 1 : -1;
    }
    const std::string typeName = source_.LocalParamTypeName(static_cast<int32_t>(current_->msgId));
    // The path starts with the local parameter type's name, even for a peer element. "T.a[2]"
    // splits into "T" and "a[2]", while "T[1].b" keeps its bracket and leaves "[1].b".
    const size_t split = path.find_first_of(".[");
    const std::string_view head = path.substr(0, split);
    if (typeName.empty() || !EqualsNoCase(head, typeName))
        return -1;
    std::string_view rest = split == std::string_view::npos ? std::string_view() : path.substr(split);
    if (!rest.empty() && rest[0] == '.')
        rest.remove_prefix(1);
    if (local)
        return MatchField(typeName, current_->localParam.get(), current_->localParam ? current_->localLen : 0, rest,
                          value);
    return MatchPeerElement(rest, value);
}

bool PsFindMatcher::MatchFilter(const PS_Trc_Prim& r, const FilterSetting& filter) {
    const PsModuleItem* src = FindModule(filter, r.srcModId);
    const PsModuleItem* dest = FindModule(filter, r.destModId);
    if (IsPsTraceKind(r.kind)) {
        const unsigned cls = r.traceClass;
        // Classes 0 to 15 index the switches of each module, and either end of the record may let
        // it through. Class 255 has no switch and needs only its source module on; the classes
        // between match nothing.
        if (cls < 16)
            return (src && src->on && src->classOn[cls]) || (dest && dest->on && dest->classOn[cls]);
        return cls == 255 && src && src->on;
    }
    switch (r.kind) {
    case kPsPrimitive:
    case kPsException:
    case kPsStatistics:
    case kPsRawData:
    case kPsStoredKind10: {
        const auto sap = filter.psSaps.find(static_cast<int32_t>(r.sapId));
        // One of the three lowest flag bits is enough: flags of 5 let the SAP through, flags of 8
        // do not. A SAP absent from the filter counts as off, even when both modules are on.
        const bool sapOn = sap != filter.psSaps.end() && (sap->second.flags & 7) != 0;
        return sapOn && ((src && src->on) || (dest && dest->on));
    }
    default:
        return false;
    }
}

int64_t PsFindMatcher::MatchFilter(int64_t record, const FilterSetting& filter) {
    if (!Load(record))
        return -1;
    // A match returns the record number itself, which callers compare with the number they passed
    // in.
    return MatchFilter(*current_, filter) ? record : -1;
}
