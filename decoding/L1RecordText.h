#pragma once
// The record text of the layer-1 store (L1_TraceDB::GetRecordText, before
// case folding) of a record read with its note (null: the record has none).
#include <string>

class L1_Trace;

void L1RecordTextOf(const L1_Trace& record, const std::string* note, std::string& out);
