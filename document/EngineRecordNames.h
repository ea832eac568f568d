#pragma once
// The engine's names as the PS store writes them into the text of a record:
// module, SAP, trace-class and message names. The store's text search looks
// through that text, so a find by filter for "MOD_RRC" or a message name
// finds the records whose cells show it. Read on the find-all worker too:
// the name tables change only when a database is loaded.
#include <cstdint>
#include <string>

#include "RecordRedecoder.h"

class LumbrixTran;

class EngineRecordNames : public PsNameMaps, public PsMessageNames {
public:
    explicit EngineRecordNames(const LumbrixTran& engine) : engine_(engine) {}

    bool ModuleName(uint32_t moduleId, std::string& name) const override;
    bool SapName(uint32_t sapId, std::string& name) const override;
    bool TraceClassName(uint32_t traceClass, std::string& name) const override;
    // The class name the list shows for a raw-data record of a known module.
    bool RawDataName(uint32_t moduleId, uint32_t index, std::string& name) const override;
    bool MessageName(uint32_t msgId, std::string& name) const override;

private:
    const LumbrixTran& engine_;
};
