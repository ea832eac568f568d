/*
 * Builds the modem-type table from database enumerations, falling back to the layer-1 part when
 * the type enumeration is absent. The return value tells the caller whether the types are missing
 * or hold just the catch-all value.
 */
#include "ModemTypeTable.h"

#include "TargetTypeDB.h"

namespace {
constexpr const char kModemTypeEnum[] = "@modem_type";
constexpr const char kOthersModemValue[] = "@others_modem";
constexpr size_t kModemSuffixLength = 6; // "_modem"
} // namespace

bool BuildModemTypeTable(const TargetTypeDB* database, const std::vector<L1ModuleEntry>& l1Part,
                         ModemTypeTable& table) {
    table.clear();
    if (!database)
        return true;
    const EnumContent* types = database->FindEnum(kModemTypeEnum);
    if (!types) {
        if (l1Part.empty())
            return true;
        std::vector<std::string>& others = table[kOtherModemTypeKey];
        for (const L1ModuleEntry& entry : l1Part)
            others.push_back(entry.name);
        return true;
    }
    int32_t unused = 0;
    // The lookup matters for whether the value exists; the number it yields is not used.
    const bool ftMode = types->enumerators.size() == 1 && types->GetValue(kOthersModemValue, unused);
    for (const Enumerator& value : types->enumerators) {
        // The suffix is cut by length without comparing it: "@others_modem" has 13 characters and
        // gives "@others". A name of six characters or fewer gets the empty key.
        const std::string key = value.name.size() > kModemSuffixLength
                                    ? value.name.substr(0, value.name.size() - kModemSuffixLength)
                                    : std::string();
        // Indexing creates the key even when no module list exists for it, so such a type still
        // appears with no modules.
        std::vector<std::string>& modules = table[key];
        if (const EnumContent* list = database->FindEnum(std::string(kModemTypeEnum) + "_" + key)) {
            for (const Enumerator& module : list->enumerators)
                modules.push_back(module.name);
        }
    }
    return ftMode;
}
