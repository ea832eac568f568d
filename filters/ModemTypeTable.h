#pragma once
// The layer-1 modules grouped by modem type, as the database lists them: the
// enumeration "@modem_type" names the modem types (each value a key and six
// further characters, "@others_modem" for the modules of no particular type)
// and "@modem_type_" + key lists the modules of that type. The layer-1 filter
// page shows its tree by this table; the filter text readers apply modem-type
// lines through it.
#include <vector>

#include "FilterTextSection.h" // ModemTypeTable
#include "TraceFilterSet.h"

class TargetTypeDB;

// The key of the modules of no particular modem type, and its caption.
inline constexpr const char kOtherModemTypeKey[] = "@others";
inline constexpr const char kOtherModemTypeCaption[] = "Other Modem Type";

// Fills table from the master database and the active layer-1 part and
// returns the FT mode (the database has no modem types of its own):
// - without a database: true, the table empty;
// - without "@modem_type": true; the table empty for an empty layer-1 part,
//   else every module of the part, in its order, under "@others";
// - with it: one key per value (the name less its last six characters), each
//   with the values of "@modem_type_" + key when that enumeration exists;
//   true only when the enumeration's single value is "@others_modem".
bool BuildModemTypeTable(const TargetTypeDB* database, const std::vector<L1ModuleEntry>& l1Part,
                         ModemTypeTable& table);
