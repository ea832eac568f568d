// The binding of RAZE parsing plug-ins: code chosen by a log's header, so the
// name is checked before anything is looked up or loaded.
#include <cstdio>

#include "McuJobList.h"
#include "ProgramFolder.h"

namespace {

constexpr const char* kNoPath = "Failed to get the path of DLL.";
constexpr const char* kMissingFormat = "DLL doesn't exist. (%s)";
constexpr const char* kLoadFailed = "Failed to load DLL.";
constexpr const char* kInitFailed = "Failed to init DLL functions.";
constexpr const char* kTarskFailed = "Failed to init DLL functions (Parsing_Info_TARSK, Parsing_Header_TARSK).";
constexpr const char* kStandardFailed = "Failed to init DLL functions (Parsing_Info).";

// Accepts one to eight ASCII letters, digits or underscores. Since '.' and '/' are refused, a name
// such as "../x" cannot steer the path out of the External folder.
bool IsPluginName(const std::string& name) {
    if (name.empty() || name.size() > 8)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Clears only the pointers. The library itself must be freed first, because its handle is lost
// here.
void ForgetEntryPoints(ExtraParsingInfo& item) {
    item.module = nullptr;
    item.Init_Config = nullptr;
    item.Get_InfoNum = nullptr;
    item.Parsing_Info = nullptr;
    item.Parsing_Info_TARSK = nullptr;
    item.Parsing_Header_TARSK = nullptr;
}

} // namespace

// The configuration folder wins over the program's own folder. An empty result means only that the
// name was refused; when neither file exists the first path is returned, so that the caller can
// report a missing file instead.
std::string McuJobList::GetParsingDllPath(const std::string& name) const {
    if (!IsPluginName(name))
        return {};
    const std::string file = "/External/" + name + ".so";
    const std::string inConfig = GetProgramFolder() + file;
    if (FileExist(inConfig))
        return inConfig;
    const std::string besideProgram = GetExecutableFolder() + file;
    if (FileExist(besideProgram))
        return besideProgram;
    return inConfig;
}

bool McuJobList::InitParsingDllFunc(ExtraParsingInfo& item, const std::string& name) {
    const std::string path = GetParsingDllPath(name);
    if (path.empty()) {
        ShowMessage(kNoPath);
        return false;
    }
    if (!FileExist(path)) {
        // The longest accepted name has 8 characters, which makes 29 characters and a terminator,
        // so 64 bytes are enough.
        char text[64];
        std::snprintf(text, sizeof text, kMissingFormat, name.c_str());
        ShowMessage(text);
        return false;
    }
    SharedLibraryHandle module = LoadSharedLibrary(path);
    if (!module) {
        ShowMessage(kLoadFailed);
        return false;
    }
    // Works on the local handle, since ForgetEntryPoints sets item.module to null.
    auto fail = [&](const char* text) {
        ShowMessage(text);
        FreeSharedLibrary(module);
        ForgetEntryPoints(item);
        return false;
    };
    item.module = module;
    item.Init_Config = SharedLibraryFunction<RazeInitConfigFn>(module, "Init_Config");
    item.Get_InfoNum = SharedLibraryFunction<RazeGetInfoNumFn>(module, "Get_InfoNum");
    if (!item.Init_Config || !item.Get_InfoNum)
        return fail(kInitFailed);
    // tarskMode must already be set for this log, as ReadHeader does before it reads the items.
    // Only the functions of the current mode are required.
    if (tarskMode) {
        item.Parsing_Info_TARSK = SharedLibraryFunction<RazeParsingInfoTarskFn>(module, "Parsing_Info_TARSK");
        item.Parsing_Header_TARSK = SharedLibraryFunction<RazeParsingHeaderTarskFn>(module, "Parsing_Header_TARSK");
        if (!item.Parsing_Info_TARSK || !item.Parsing_Header_TARSK)
            return fail(kTarskFailed);
    } else {
        item.Parsing_Info = SharedLibraryFunction<RazeParsingInfoFn>(module, "Parsing_Info");
        if (!item.Parsing_Info)
            return fail(kStandardFailed);
    }
    return true;
}

// The items stay in the list with null handles, so a second call does not pass on an old handle.
// Call this before clearing infoItems, or the handles are lost.
void McuJobList::ReleaseParsingModules() {
    for (ExtraParsingInfo& item : infoItems) {
        FreeSharedLibrary(item.module);
        ForgetEntryPoints(item);
    }
}
