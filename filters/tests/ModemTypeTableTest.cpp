// The layer-1 modules by modem type, from the database.
#include <gtest/gtest.h>

#include "FilterItems.h"
#include "ModemTypeTable.h"
#include "TargetTypeDB.h"

namespace {

TEST(ModemTypeTable, FromTheDatabase) {
    const std::vector<L1ModuleEntry> part = {L1Module("L1_B", 1, {}), L1Module("L1_A", 1, {})};
    ModemTypeTable table;

    // No document: FT mode, nothing.
    table["stale"] = {"x"};
    EXPECT_TRUE(BuildModemTypeTable(nullptr, part, table));
    EXPECT_TRUE(table.empty());

    // No "@modem_type": every module of the part, in its order, under "@others".
    TargetTypeDB none;
    EXPECT_TRUE(BuildModemTypeTable(&none, part, table));
    EXPECT_EQ(table, (ModemTypeTable{{"@others", {"L1_B", "L1_A"}}}));
    EXPECT_TRUE(BuildModemTypeTable(&none, {}, table));
    EXPECT_TRUE(table.empty());

    // Only "@others_modem": FT mode too.
    TargetTypeDB others;
    AddEnum(others, "@modem_type", {"@others_modem"});
    AddEnum(others, "@modem_type_@others", {"L1_A"});
    EXPECT_TRUE(BuildModemTypeTable(&others, part, table));
    EXPECT_EQ(table, (ModemTypeTable{{"@others", {"L1_A"}}}));

    // Two values: not FT mode; "@modem_type_" + key lists the key's modules.
    TargetTypeDB two;
    AddEnum(two, "@modem_type", {"gsm_modem", "@others_modem"});
    AddEnum(two, "@modem_type_gsm", {"L1_A", "L1_B"});
    EXPECT_FALSE(BuildModemTypeTable(&two, part, table));
    EXPECT_EQ(table, (ModemTypeTable{{"@others", {}}, {"gsm", {"L1_A", "L1_B"}}}));

    // One value that is not "@others_modem": not FT mode.
    TargetTypeDB one;
    AddEnum(one, "@modem_type", {"lte_modem"});
    EXPECT_FALSE(BuildModemTypeTable(&one, part, table));
    EXPECT_EQ(table, (ModemTypeTable{{"lte", {}}}));
}

} // namespace
