#pragma once
// The application's binding of the target build's message codec library:
// which copy belongs to the open document, its private copy, loading, the
// version check against the document's database, and handing the module to
// the trees (SetRuzIruModule) and the script console.
//
// Code that a log or dump carries runs only by the user's choice: such a
// library is copied and loaded only after the host's AllowCarriedLibrary
// said yes for that file (loading runs its initialisers). Copies live in a
// private temporary folder (mode 0700) that Shutdown removes.
// "get_ruziru_verno" is the first entry point called; a carried library
// without it is refused, and a refused library is unloaded (before
// "qln_init" ever runs) and its copy removed. A library the user named
// (source 3) is never deleted.
#include <cstdint>
#include <string>
#include <vector>

#include "CodecLibraryCheck.h"

class TargetTypeDB;

// What the binding needs of the application and its document.
class RuzIruHost {
public:
    virtual ~RuzIruHost() = default;
    virtual bool HasDocument() const = 0;
    // The log file, or the database file in the logging modes.
    virtual std::string DocumentPath() const = 0;
    // The log file that may carry a library, and the library it carries
    // (false: none, or it cannot be read whole).
    virtual std::string LogFilePath() const = 0;
    virtual bool ReadLogLibrary(std::vector<uint8_t>& bytes) const = 0;
    // The document's main type database (null: none).
    virtual const TargetTypeDB* Database() const = 0;
    // Asks the user whether the library carried by that log or dump may run.
    virtual bool AllowCarriedLibrary(const std::string& carrierPath) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The PS views let go of the old library / bind the new one.
    virtual void ReleaseDetailDecoders() = 0;
    virtual void RebindDetailDecoders() = 0;
    // The script console's CTclDocument::ResetRUZIRU.
    virtual void ResetScriptConsole(void* /*module*/, const std::string& /*errorText*/) {}
};

enum RuzIruSource { kRuzIruAuto = 0, kRuzIruFromLog = 1, kRuzIruFromFolder = 2, kRuzIruFromPath = 3 };

inline constexpr char kQlnInitMissing[] = "Error when calling qln_init().";
// The refusals of the check shared with the converter (CodecLibraryCheck.h).
inline constexpr const char* kVersionCallFailed = kCodecVersionCallFailed;
inline constexpr const char* kVersionCallMissing = kCodecVersionCallMissing;
inline constexpr size_t kRuzIruVersionBuffer = 50;
inline constexpr char kDumpDatabaseName[] = "Lumbrix_DB.tmp";
inline constexpr char kDumpLibraryName[] = "ruziru.so";

class RuzIruLibrary {
public:
    explicit RuzIruLibrary(RuzIruHost& host);
    ~RuzIruLibrary();
    RuzIruLibrary(const RuzIruLibrary&) = delete;
    RuzIruLibrary& operator=(const RuzIruLibrary&) = delete;

    // Chooses, copies, loads and checks the library for the current document
    // (source and path are the "RUZIRU Options").
    void LoadRUZIRU(int source, const std::string& givenPath);
    // The library the document's log carries, written to the library path.
    bool CopyRUZIRUFromLog();
    // The library beside the database or log, copied to the library path.
    bool CopyRUZIRUFromFolder(const std::string& documentPath);
    // Extracts the database (and the library) from a dump's extension block.
    bool CheckDumpFileVersion(const std::string& dumpPath, std::string& databasePath);
    // The dump temporaries' folder (created) and the two names in it.
    void GetDumpTempPaths(std::string& databasePath, std::string& libraryPath);
    void RemoveDumpTempFiles();
    // Frees the library and removes the private folder with every copy.
    void Shutdown();

    void* Module() const { return module_; }
    const std::string& LibraryPath() const { return libraryPath_; }
    const std::string& ErrorText() const { return errorText_; }
    // The private folder ("" until first needed).
    const std::string& PrivateFolder() const { return folder_; }

    // The library file name found beside a document (the naming rules).
    static std::string FolderLibraryName(const std::string& documentPath, bool (*exists)(const std::string&));

private:
    bool EnsureFolder();
    bool IsPrivateCopy(const std::string& path) const;
    void Unload(bool removeCopy);
    bool CheckVersion(bool carried);

    RuzIruHost& host_;
    void* module_ = nullptr;
    std::string libraryPath_;
    std::string errorText_;
    std::string folder_;
    std::string dumpFolder_;
    // The copy came from a log or dump.
    bool carried_ = false;
};
