/*
 * Keeps the process-wide feature flags, fills them from the target database and chooses a
 * channel's flow control scheme from version entries of the same database. A flag has no name of
 * its own: its index is the position of its name in the built-in list, which ReadFromDatabase
 * splits and looks up one by one. Until that has run, or after it finds no enumeration, every flag
 * loaded from a database reads as unsupported. The scheme choice does not use the flags.
 */
#include "TargetCapability.h"

#include "TargetTypeDB.h"

namespace {
// The order is fixed: name i belongs to flag i and to the Feature constant of value i, so a name
// inserted in the middle would shift the meaning of the flags behind it. The closing name is index
// 40 and has no flag.
const char kFeatureList[] = "Lumbrix_Info_Enum_Begin\n"
                            "LUMBRIX_L1_TIMESTAMP\n"
                            "LUMBRIX_NEW_DESCR_INFO_STRUCT\n"
                            "LUMBRIX_STATISTICS_STRING_REPLACING\n"
                            "LUMBRIX_ENGINEERING_MODE_INDEPENDENT_UPDATE\n"
                            "LUMBRIX_TST_END_REDUMP_TRACE\n"
                            "LUMBRIX_SW_TRACER_ENABLE\n"
                            "LUMBRIX_SW_TRACER_DISABLE\n"
                            "FORCE_LUMBRIX_XON\n"
                            "LUMBRIX_UL1_TIMESTAMP\n"
                            "LUMBRIX_RAZE_NEW_CLOCK_ENABLE\n"
                            "LUMBRIX_RAZE_EMI_QUERY_ENABLE\n"
                            "LUMBRIX_R5R6_CPHY_CONTAINER_STRUCT\n"
                            "LUMBRIX_RAZE_RARU_DYNAMIC_ENABLE\n"
                            "LUMBRIX_FCORE_MEMORY_DUMP_ENABLE\n"
                            "LUMBRIX_GDI_LAYER_BYTES_PER_PIXEL_INFO\n"
                            "LUMBRIX_DB_ON_MD_ARM\n"
                            "LUMBRIX_DB_ON_FCORE\n"
                            "LUMBRIX_RAZE_RARU_DYNAMIC_DISABLE\n"
                            "LUMBRIX_DB_FOR_TDD\n"
                            "LUMBRIX_AST_FAST_MEMORY_DUMP\n"
                            "LUMBRIX_R7_CPHY_CONTAINER_STRUCT\n"
                            "LUMBRIX_PS_NO_FN\n"
                            "LUMBRIX_L1_TIMESTAMP_SIM1\n"
                            "LUMBRIX_PS_NO_CHECK_SUM_ENABLED\n"
                            "LUMBRIX_MEMORY_DUMP_DIAGNOSIS\n"
                            "LUMBRIX_L1_NO_CHECK_SUM_ENABLED\n"
                            "LUMBRIX_AUTO_ALLOC_PEER_HEADER_TAIL_DATA\n"
                            "LUMBRIX_PRIORITY_TRACING_ENABLED\n"
                            "LUMBRIX_MINI_LOG_SUPPORT\n"
                            "LUMBRIX_ASSERT_CALLBACK_ENABLE\n"
                            "LUMBRIX_TCL_FILTER_NOT_SAVE_NVRAM\n"
                            "LUMBRIX_TARSK_ENABLED\n"
                            "LUMBRIX_BUS_MONITOR_WORKAROUND\n"
                            "LUMBRIX_SP_CONFIG_SUPPORT\n"
                            "LUMBRIX_TARSK_RAM_RAZE_SWITCH\n"
                            "LUMBRIX_TARSK_BUS_MONITOR\n"
                            "LUMBRIX_TARSK_RARU_HEADER\n"
                            "LUMBRIX_L1VORNAK\n"
                            "LUMBRIX_RARU_NEW_TIME_SCALE\n"
                            "Lumbrix_Info_Enum_End";
} // namespace

// Built on the first call, with all flags 0 from the constructor; the language makes that first
// construction happen once even when threads call together.
TargetCapability& TargetCapability::Global() {
    static TargetCapability instance;
    return instance;
}

TargetCapability::TargetCapability() {
    Clear();
}

int TargetCapability::Set(uint32_t index) {
    if (index >= static_cast<uint32_t>(kCount))
        return -1;
    // Relaxed order is enough for a flag read by itself; it gives no ordering for other data or
    // between flags.
    flags_[index].store(1, std::memory_order_relaxed);
    return 0;
}

void TargetCapability::Clear() {
    for (auto& f : flags_)
        f.store(0, std::memory_order_relaxed);
}

// The bytes are loaded one at a time, so a copy taken while another thread changes flags can mix
// old and new values.
void TargetCapability::CopyTo(uint8_t (&out)[kCount]) const {
    for (int i = 0; i < kCount; ++i)
        out[i] = flags_[static_cast<size_t>(i)].load(std::memory_order_relaxed);
}

void TargetCapability::Assign(const uint8_t (&in)[kCount]) {
    // Values are stored as given. IsSupported accepts only 1, so a byte of 2 would be copied out
    // again as 2 but count as unsupported.
    for (int i = 0; i < kCount; ++i)
        flags_[static_cast<size_t>(i)].store(in[i], std::memory_order_relaxed);
}

const char* TargetCapability::BuiltInList() {
    return kFeatureList;
}

std::vector<std::string> TargetCapability::FeatureNames() {
    std::vector<std::string> names;
    std::string cur;
    for (const char* p = kFeatureList;; ++p) {
        // The closing NUL counts as a separator, so the last name is added although no newline
        // follows it. Runs of separators add no empty names.
        if (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r' || *p == '\0') {
            if (!cur.empty())
                names.push_back(cur);
            cur.clear();
            if (*p == '\0')
                break;
        } else {
            cur += *p;
        }
    }
    return names;
}

int TargetCapability::ReadFromDatabase(const TargetTypeDB& primaryDb) {
    // Clearing comes before the lookup so that flags of a previously loaded database do not
    // survive, even when this one has no such enumeration.
    Clear();
    const EnumContent* info = primaryDb.FindEnum("Lumbrix_Version_Info_Enum");
    if (!info)
        return -1;
    const std::vector<std::string> names = FeatureNames();
    // Stops at kCount, so the closing name of the list is not looked up.
    for (int i = 0; i < kCount && i < static_cast<int>(names.size()); ++i) {
        int32_t value;
        // Only the presence of the name matters; the value is fetched because GetValue needs
        // somewhere to put it, and an enumerator of value 0 sets its flag too.
        if (info->GetValue(names[static_cast<size_t>(i)], value))
            Set(static_cast<uint32_t>(i));
    }
    return 0;
}

const std::vector<std::string>& LegacyChipModelCodes() {
    // Built once and returned by reference, which stays valid until the process ends.
    static const std::vector<std::string> codes = {"KV6205", "KV6208", "KV6217", "KV6218", "KV6219",
                                                   "KV6223", "KV6225", "KV6226", "KV6227", "KV6228"};
    return codes;
}

uint8_t SelectFlowControlScheme(const TargetTypeDB& primaryDb, bool softwareFlowControl) {
    if (!softwareFlowControl)
        return 0;
    // The version text is the name of the field found under this typedef, not a number. Without
    // the entry the scheme is 1.
    const FieldFormat* hw = primaryDb.Typedefs().Find("TARGET_HW_VERSION_FOR_LUMBRIX");
    if (!hw)
        return 1;
    // A code may stand anywhere in the text: a name such as "KV6225_X" contains "KV6225" and gives
    // 1.
    for (const std::string& code : LegacyChipModelCodes())
        if (hw->fieldName.find(code) != std::string::npos)
            return 1;
    // Scheme 2 needs both version entries and a hardware text without a legacy code; if the
    // software entry is absent the result is 1.
    return primaryDb.Typedefs().Find("TARGET_SW_VERSION_FOR_LUMBRIX") ? 2 : 1;
}
