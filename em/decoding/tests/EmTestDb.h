#pragma once
// A loaded database with the engineering-mode types, and decoders bound to it.
#include <memory>

#include "EMInfoDecoder.h"
#include "EmReportBuilder.h"
#include "TestTargetDb.h"

struct EmTestDb {
    explicit EmTestDb(bool oldTbf = false) {
        DeclareEmReportTypes(decl, oldTbf);
        decl.LoadInto(db);
    }
    TestTargetDb decl;
    TargetTypeDB db;
};

// Modules 10 and 11 are SIM 1's, 20 SIM 2's.
constexpr uint32_t kSim1Module = 10;
constexpr uint32_t kSim2Module = 20;

inline std::unique_ptr<EMInfoDecoder> BoundDecoder(const TargetTypeDB& db, int sim = 0) {
    auto d = std::make_unique<EMInfoDecoder>();
    d->SetSourceModules(sim, sim == 0 ? std::vector<int32_t>{11, 10} : std::vector<int32_t>{20});
    d->SetDatabase(&db);
    return d;
}
