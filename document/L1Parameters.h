#pragma once
// The user's values of the L1 parameters that the target database describes
// (groups of named parameters with a default value each), kept in the
// settings as group name -> L1ParamData. Every time a database is taken into
// the engine the table is rebuilt on the database's groups: a parameter that
// still exists keeps its whole stored list, a new one gets the one-value list
// of its default, and groups and parameters the database no longer has are
// dropped.
#include <string>
#include <utility>

#include "L1ParamSets.h" // FindL1ParamData
#include "SettingsTypes.h"
#include "TraceFilterSet.h"

// One parameter with its values, as inserted into an L1ParamData.
using L1ParamBlock = std::pair<std::string, IntVec>;
// One group with its values, as inserted into an L1ParamTable.
using L1ParamEntry = std::pair<std::string, L1ParamData>;

L1ParamBlock MakeParamBlock(std::string name, IntVec values);
L1ParamEntry MakeL1ParamEntry(std::string name, L1ParamData data);

// The table for the groups of a filter model (the engine's master one), in
// database order; stored values are taken from table. A group name or a
// parameter name that occurs twice keeps its first occurrence.
L1ParamTable BuildL1Parameters(const TraceFilterSet& master, const L1ParamTable& stored);
// Replaces table with BuildL1Parameters(master, table).
void RebuildL1Parameters(const TraceFilterSet& master, L1ParamTable& table);
