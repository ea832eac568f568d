#pragma once
// The PS output of Lmg2Txt: every PS record of the log becomes a header line
// (trace, primitive, error, variable or memory read, GPS sentence, drop
// indicator) and, for primitives and variables, the decoded local parameter
// and peer buffer (FieldPrinters.h, MessageCodecLibrary.h), then an empty
// line.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Lmg2TxtProgram.h"
#include "TextWriters.h"

class LmgFile;
class LumbrixTran;
class PS_Trc_Prim;

// Writes the PS output into outputName (standard output with "-std");
// false when the file cannot be created. bchsModuleId: the id of
// "MOD_BCHS" (FindBchsModuleId).
bool WritePsOutput(const std::string& outputName, LmgFile& lmg, LumbrixTran& engine, int32_t bchsModuleId,
                   const TextOutputOptions& options);

// Prepares the run state of a PS output (message ids, options, the codec's
// entry points) without a log, for a caller that writes records itself.
void BeginPsOutput(LumbrixTran& engine, int32_t bchsModuleId, const TextOutputOptions& options);
// Ends it: releases the codec results and the container work buffer.
void EndPsOutput();
// One record (BeginPsOutput first).
void WritePsRecord(FILE* out, LumbrixTran& engine, const PS_Trc_Prim& record);

// The hooks of the full converter: the codec binding and the PS output.
Lmg2TxtHooks ConverterHooks();
