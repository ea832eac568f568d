#pragma once
// The default filters: ready-made filters kept one per section, in the filter
// text form, in the default-filter file "Lumbrix.ini" and in the files the
// user imports. The program's own file is read twice: first for the names
// only (the entries hold nothing else; each stands for the starting filter
// with every layer-1 and PS module switched off), then, once the user chose,
// for the content of the chosen entries; imported files are read whole at
// once.
//
// Names: the section name without a leading "DefaultFilter_"; "LumbrixAlias"
// renames; "OnlyInTool" naming another tool than Lumbrix hides the filter
// (and keeps the alias from applying); an imported file's filters are named
// "#" + the file's name + "_" + name. A name holding "@" after its first
// character is never listed: N + "@" + V stands in for N when the database
// lists the variant V in "lumbrix_default_filter_info" (the first variant in
// enumeration order that has such a filter wins).
//
//   DefaultFilterList list(app.defaultFilters);
//   list.SetDocument(&database, &doc.importedDefaultFilterFiles);
//   list.SetFilterSources(&ps, &saps, &slavePs, &slaveSaps, &l1);
//   list.LoadDefaultFilters();              // names for the dialog
//   list.Confirm({2, 5});                   // or list.ApplyDefaultFilter("A")
//   list.Result();                          // the united five parts
#include <functional>
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "FilterTextSection.h"

class TargetTypeDB;

extern const char kDefaultFilterFileName[]; // "Lumbrix.ini"
// Shown when the default-filter file is found nowhere.
extern const char kDefaultFilterMissingMessage[];

// Finds "Lumbrix.ini": in the program folder (first seeded there from the
// defaults beside the executable when missing), else beside the executable;
// never through PATH or the working directory. "" and the message given to
// onMissing, once, when there is none.
std::string FindDefaultFilterFile(const FilterTextErrorFn& onMissing);

// The name a section gives its filter from its entries (keys compared
// without case; the first of duplicate keys counts).
std::string DefaultFilterName(const std::string& section, const std::vector<std::string>& keys,
                              const std::vector<std::string>& values);

// Where the dialog lists a filter: "(MMI)..." under "MMI", "(PS)..." under
// "PS", another "(" at the top level, "#..." under "Import", others under
// "Others"; a name holding "@" after its first character nowhere.
enum class DefaultFilterGroup { Hidden, TopLevel, Mmi, Ps, Others, Import };
DefaultFilterGroup GroupOfDefaultFilter(const std::string& name);

// The dialog's selected-names text: each name followed by two blanks.
std::string SelectedDefaultFiltersText(const std::vector<std::string>& names);
// The information line of a confirmed choice: "Set default filter:", two
// blanks before each name, and ".".
std::string SetDefaultFilterLine(const std::vector<std::string>& names);

// The database's variant names ("lumbrix_default_filter_info", in
// enumeration order); none without a database or the enumeration.
std::vector<std::string> DefaultFilterVariants(const TargetTypeDB* database);

class DefaultFilterList {
public:
    // filters: the application's list of default filters (rebuilt by every
    // use; not owned).
    explicit DefaultFilterList(std::vector<FilterSetting>& filters) : filters_(filters) {}

    // The current document: its master database and its list of imported
    // default-filter files (both null: no document). Not owned.
    void SetDocument(const TargetTypeDB* database, std::vector<std::string>* importedFiles);
    bool HasDocument() const { return importedFiles_ != nullptr; }
    // Where messages go (message boxes in the windows); may be empty.
    void SetMessageSink(FilterTextErrorFn sink) { message_ = std::move(sink); }
    // The information log of a confirmed choice (CLumbrixApp::LogLumInfo).
    void SetLogSink(std::function<void(const std::string&)> sink) { log_ = std::move(sink); }

    // The starting filter (not owned; kept until replaced); every result
    // part becomes a copy of its source.
    void SetFilterSources(const PsModuleMap* psModules, const PsSapMap* psSaps, const PsModuleMap* slavePsModules,
                          const PsSapMap* slaveSaps, const std::vector<L1ModuleEntry>* l1Modules);

    // Rebuilds the list: the names of "Lumbrix.ini", then every imported
    // file whole, in the order of import. False, with nothing read, without
    // the five sources or a document.
    bool LoadDefaultFilters();
    // Reads one default-filter file into the list. The names-only pass of
    // the program's own file (import off, namesOnly on) appends name-only
    // entries; an import (both on) appends whole filters; the content pass
    // (both off) fills the entries of resolvedIndices whose section still
    // gives their name.
    void ReadDefaultFilterFile(const std::string& path, bool import, bool namesOnly);
    // "&Import...": appends the path to the document's imported files and
    // reads it; the position of its first new filter (the list's old size).
    size_t ImportFile(const std::string& path);

    // The filter used for the one at position: the first variant of the
    // database that has an entry named exactly its name + "@" + variant,
    // else position itself.
    int ResolveVariant(int position, const std::vector<std::string>& variants) const;
    // "&Set": ticked are the positions of the ticked filters in tree order.
    // False, with nothing changed but the two index lists, when none is
    // ticked. Otherwise logs the information line, fills the chosen entries
    // and unites them into the result (the first entry's parts, then each
    // further one merged in).
    bool Confirm(const std::vector<int>& ticked);
    // Fills the result from the default filter of that name (a variant
    // first, then the name itself); false when there is none.
    bool ApplyDefaultFilter(const std::string& name);

    // The listed filters. An entry of the program's own file holds its name
    // only until a content pass fills it; FilterAt gives its content.
    const std::vector<FilterSetting>& Filters() const { return filters_; }
    // The whole filter at position: an imported or filled entry as held;
    // otherwise built from its section of the program's own file (the
    // starting filter with every module off and the section's lines applied
    // when the section still gives the entry's name). Empty when out of
    // range.
    FilterSetting FilterAt(int position) const;
    // The five result parts (name and view slot unused).
    const FilterSetting& Result() const { return result_; }
    const std::vector<int>& SelectedIndices() const { return selected_; }
    const std::vector<int>& ResolvedIndices() const { return resolved_; }
    void SetSelectedIndices(std::vector<int> selected) { selected_ = std::move(selected); }

private:
    // Which section of which file made an entry and whether the entry holds
    // its content (kept beside the list).
    struct Origin {
        bool ownFile = false;
        bool whole = false;
        size_t section = 0;
    };
    bool HasSources() const;
    FilterSetting StartingRecord() const;
    void Report(const std::string& message) const;
    int FindByName(const std::string& name) const;
    void ReadOwnFileContent();
    void Append(FilterSetting entry, Origin origin);
    const Origin* OriginAt(int position) const;
    // The names-only pass over the program's own file.
    void ReadNames(const std::string& text);
    // The content of the own file's entries at positions, from the file's
    // text (one per position; empty for a position out of range).
    std::vector<FilterSetting> BuildOwnEntries(const std::string& text, const std::vector<int>& positions) const;

    std::vector<FilterSetting>& filters_;
    std::vector<Origin> origins_;
    const TargetTypeDB* database_ = nullptr;
    std::vector<std::string>* importedFiles_ = nullptr;
    FilterTextErrorFn message_;
    std::function<void(const std::string&)> log_;
    const PsModuleMap* sourcePsModules_ = nullptr;
    const PsSapMap* sourcePsSaps_ = nullptr;
    const PsModuleMap* sourceSlavePsModules_ = nullptr;
    const PsSapMap* sourceSlaveSaps_ = nullptr;
    const std::vector<L1ModuleEntry>* sourceL1Modules_ = nullptr;
    FilterSetting result_;
    std::vector<int> selected_;
    std::vector<int> resolved_;
};
