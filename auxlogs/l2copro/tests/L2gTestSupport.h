#pragma once
// A reader of the tests: a host that keeps its messages and information
// lines and answers with a database declaring "DntUl2CoproVersion", and the
// stand-in plug-in loaded in place of the one beside the executable.
#include <memory>
#include <string>
#include <vector>

#include "L2CoproPluginStandinPaths.h"
#include "L2gFileReader.h"
#include "SharedLibrary.h"
#include "TestTargetDb.h"

struct L2gHostLog {
    std::vector<std::string> messages;
    std::vector<std::string> info;
};

class FakeL2gHost : public L2CoproReaderHost {
public:
    FakeL2gHost(L2gHostLog& log, const TargetTypeDB* db) : log_(log), db_(db) {}
    void ShowMessage(const std::string& text) override { log_.messages.push_back(text); }
    void LogInfo(const std::string& text) override { log_.info.push_back(text); }
    const TargetTypeDB* TargetDatabase() override { return db_; }

private:
    L2gHostLog& log_;
    const TargetTypeDB* db_;
};

struct L2gRig {
    explicit L2gRig(const char* plugin = LUMBRIX_L2COPRO_PLUGIN_FULL,
                    const std::string& versions = "UL2_COPRO_VERSION_2, UL2_COPRO_VERSION_3")
        : reader(std::make_unique<FakeL2gHost>(log, &types.Db())) {
        if (!versions.empty())
            types.Enum("DntUl2CoproVersion", versions);
        reader.SetDllPath(plugin);
    }
    L2gHostLog log;
    TestTypeDb types;
    L2gFileReader reader;
};

// The stand-in's own view of what it was given (the library the reader
// loaded: the same path gives the same instance).
class StandinProbe {
public:
    explicit StandinProbe(const char* path = LUMBRIX_L2COPRO_PLUGIN_FULL) : library_(LoadSharedLibrary(path)) {}
    ~StandinProbe() { FreeSharedLibrary(library_); }
    StandinProbe(const StandinProbe&) = delete;
    StandinProbe& operator=(const StandinProbe&) = delete;
    template <class Fn> Fn Get(const char* name) const { return SharedLibraryFunction<Fn>(library_, name); }
    std::string Config() const { return Get<const char* (*)()>("L2StandinConfig")(); }
    int Commands() const { return Get<int (*)()>("L2StandinCommands")(); }
    int DescriptionCalls() const { return Get<int (*)()>("L2StandinDescriptionCalls")(); }
    uint32_t LastParseSize() const { return Get<uint32_t (*)()>("L2StandinLastParseSize")(); }
    std::vector<uint8_t> LastCommand() const {
        std::vector<uint8_t> out(600);
        const int n = Get<int (*)(uint8_t*, int)>("L2StandinLastCommand")(out.data(), 600);
        out.resize(static_cast<size_t>(n > 0 && n <= 600 ? n : 0));
        return out;
    }
    // The last setting block and how many were given.
    int Setting(std::vector<uint8_t>& block) const {
        block.assign(1024, 0);
        return Get<int (*)(uint8_t*)>("L2StandinSetting")(block.data());
    }

private:
    SharedLibraryHandle library_;
};
