// The trace filter commands: the user's filter set turned into the target's
// module, trace-class, SAP-level and layer-1 filter payloads.
#include <cstring>

#include "TstPayload.h"

namespace {

constexpr uint32_t kSapFilterIndexTag = 0x2454E677;

enum class FilterKind { Module, TraceClass, SapLevel };

// The trace-class bitmap and the SAP levels both go into a field called "sap_filter", each in the
// struct of its own command.
const char* FieldOf(FilterKind kind) {
    return kind == FilterKind::Module ? "mod_filter" : "sap_filter";
}

// Fills the filter field of p (cleared first) from set; SAP levels from saps.
bool FillFilter(TstPayload& p, FilterKind kind, const TraceFilterSet& set) {
    const char* field = FieldOf(kind);
    const int at = p.OffsetOf(field);
    if (at < 0)
        return false;
    const FieldFormat* f = p.Find(field);
    uint8_t* bytes = p.StructArea() + at;
    const size_t size = static_cast<size_t>(f->byteSize);
    std::memset(bytes, 0, size);
    bool fits = false;
    switch (kind) {
    case FilterKind::Module:
        fits = set.BuildModuleBitmap(bytes, size);
        break;
    case FilterKind::TraceClass:
        fits = set.BuildTraceClassBitmap(bytes, size);
        break;
    case FilterKind::SapLevel:
        // The level is the low three bits of the flags and may be 0 to 4. Flags of 12 give level 4
        // and pass, while 13 gives 5 and drops the whole command. All entries are checked before
        // the levels are built, so one bad SAP keeps the others from being sent too.
        for (const auto& [id, sap] : set.psSaps) {
            if ((sap.flags & 7) > 4) {
                p.Engine().ReportMessage("Incorrect level value for sap.");
                return false;
            }
        }
        fits = set.BuildSapLevels(bytes, size);
        break;
    }
    if (!fits)
        p.Engine().ReportMessage(std::string("The trace filter does not fit \"") + field + "\" of struct " +
                                 p.StructName() + ".");
    return fits;
}

// The first copy (primary database, filterSet) and, by connection type and
// slaveCopy, the second one.
bool SendFilter(LumbrixTran& e, const std::string& command, FilterKind kind, bool slaveCopy, bool indexFlag,
                int* out) {
    // One exchange spans both copies, so it must be declared outside the inner block that builds
    // the first.
    TstExchange exchange(e, {});
    bool result = false;
    {
        TstPayload p(e, e.primaryDb, command);
        if (!HeaderGoesOn(p.Header(), out, result) || !p.Struct() || !FillFilter(p, kind, e.filterSet))
            return result;
        // Only the first copy of the SAP filter sets the index: 0 with indexFlag, the tag
        // otherwise. If that fails, neither copy is sent.
        if (kind == FilterKind::SapLevel &&
            !p.SetOptional("index", indexFlag ? U32(0) : U32(kSapFilterIndexTag)))
            return false;
        result = e.SendTstFrame(e.frameType, p.Length(), false);
    }
    // Connection type 2 gets a second copy even when slaveCopy is false. A failed send of the
    // first copy does not stop the second, but the final result needs both.
    const bool third = e.connectionType == 2;
    if (!third && !slaveCopy)
        return result;
    // The second copy, laid out by the other processor's database; its SAP
    // filter carries no index.
    const TargetTypeDB& db = third ? e.secondaryDb : e.slavePrimaryDb;
    // The slave's own filter set is used only for the module and trace-class filters of a slave
    // copy. SAP levels, and everything for type 2, come from filterSet.
    const TraceFilterSet& set = third || kind == FilterKind::SapLevel ? e.filterSet : e.slaveFilterSet;
    TstPayload p(e, db, command);
    bool second = false;
    if (!HeaderGoesOn(p.Header(), out, second))
        return second;
    if (!p.Struct() || !FillFilter(p, kind, set))
        return false;
    second =
        third ? e.SendRawTstFrame(e.frameType, p.Length()) : e.SendTstFrame(e.frameType, p.Length(), true);
    return result && second;
}

} // namespace

bool LumbrixTran::SetPrimModFilter(bool slaveCopy, int* out) {
    return SendFilter(*this, "TST_SET_PRIM_MOD_FILTER", FilterKind::Module, slaveCopy, false, out);
}

bool LumbrixTran::SetPsTraceFilter(bool slaveCopy, int* out) {
    return SendFilter(*this, "TST_SET_PS_TRC_FILTER", FilterKind::TraceClass, slaveCopy, false, out);
}

bool LumbrixTran::SetPrimSapFilter(bool slaveCopy, bool indexFlag, int* out) {
    return SendFilter(*this, "TST_SET_PRIM_SAP_FILTER", FilterKind::SapLevel, slaveCopy, indexFlag, out);
}

bool LumbrixTran::SendL1TraceFilter(int* out) {
    static const std::string command = "TST_SET_L1_TRC_FILTER";
    TstExchange exchange(*this, {});
    // Each module takes five mask bytes, so 7 modules need 35. The product is 64-bit so that a
    // long list cannot overflow before the limit checks.
    const int64_t bytes = 5 * int64_t(filterSet.l1Modules.size());
    int unused = 0;
    // A length above the limit is passed to the header as 0. That header is not sent, because the
    // room check further down refuses the same length.
    const int header = BuildOwnTstHeader(*this, primaryDb, command, false,
                                         bytes <= kTstMaxPayload ? static_cast<int>(bytes) : 0, unused);
    if (header == -1)
        ReportMessage("Construct tst_command_header_struct for " + command + " failed.");
    bool result = false;
    if (!HeaderGoesOn(header, out, result))
        return result;
    // The masks follow the header directly, in the order of l1Modules. Nothing is sent unless
    // every mask could be built; with no modules the command is the header alone.
    uint8_t* at = PayloadArea() + header;
    if (bytes > PayloadRoom(at) || header + bytes > kTstMaxPayload) {
        ReportMessage("Construct layer 1 trace filter setting failed.");
        return false;
    }
    for (const L1ModuleEntry& module : filterSet.l1Modules) {
        if (!module.BuildClassMask(at)) {
            ReportMessage("Construct layer 1 trace filter setting failed.");
            return false;
        }
        at += 5;
    }
    return SendTstFrame(frameType, header + static_cast<int>(bytes), false);
}
