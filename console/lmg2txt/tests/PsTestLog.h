#pragma once
// The PS output's test database and log: messages with every kind of field
// (structures, unions with and without a selector rule, counted arrays,
// enumerations with invalid values, typedefs, pointers), the special
// messages (container request, GPD indication, database dumps, MPAL data),
// the codec's result structures and identifier enumerations (for the
// stand-ins in testing/codec_standin), and PS records of every line form.
#include <cstdint>
#include <string>
#include <vector>

#include "ConverterLogFixture.h"
#include "DecodedRecords.h"

class LumbrixTran;

struct PsTestDatabaseOptions {
    // The codec version texts the database carries (empty: none).
    std::string hardwareVersion = "HW0001";
    std::string softwareVersion = "SW_STANDIN_1";
};

// Fills the engine with the test database (features 12 and 21 on, so the
// container request walks its optional groups).
void FillPsTestDatabase(LumbrixTran& engine, const PsTestDatabaseOptions& options = {});
// Records of every line form of the PS output.
std::vector<PS_Trc_Prim> PsLineFormRecords();
// A "LUML" 4.0 log of those records (database filled as above); codecCopy is
// the body of extension entry 1 (the stored codec library; empty: none).
Bytes PsLineFormLog(LumbrixTran& engine, const Bytes& codecCopy = {},
                    const PsTestDatabaseOptions& options = {});
