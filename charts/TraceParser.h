#pragma once
// The event pattern file "evv.pd" and the matcher of the event view.
//
// Line L of the file is the pattern of event id L: every token on the line
// (the event's name and any colour suffix included) must match the
// beginning of a layer-1 text, token by token. From line 2 on, the first
// word of a line names the event; an integer after the line's first ';'
// gives its colour index (modulo 8, sign kept), else (L - 2) modulo 8. The
// names end at the first line without a word.
//
// The patterns are kept as a state table: lines with a common beginning
// share their first transitions, so the file becomes a tree walked from
// state 1. A transition where a line ends keeps that line's event id beside
// its next state, so a line that is the beginning of another line still
// matches on its own: Classify takes the longest pattern that matches and
// falls back to the shorter one. A line repeating an earlier one matches with
// the earlier id. The table holds at most 49 states; a file needing more
// does not load (TableFull).
//
//   TraceParser parser;                       // "evv.pd" in the program folder
//   if (parser.LoadPatternFile()) {
//       int32_t id = 0;
//       if (parser.Classify(text, &id)) ... parser.Events().at(id).name ...
//   }
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "EvvScanner.h"

struct Transition {
    EvvTokenKind kind = EvvTokenKind::Character;
    int32_t integer = 0;
    double real = 0;
    std::string text;
    char character = 0;
    int32_t eventId = 0;   // the line that made it
    int32_t nextState = 0; // 0: no line continues through it
    int32_t endEventId = 0; // the first line that ends here; 0 none
};

class StateTable {
public:
    explicit StateTable(int32_t capacity) : lists_(static_cast<size_t>(capacity)) {}

    int32_t Capacity() const { return static_cast<int32_t>(lists_.size()); }
    int32_t StatesInUse() const { return inUse_; }
    // Makes state usable; false when it lies at or beyond the capacity - 1.
    bool Reserve(int32_t state);
    std::vector<Transition>& List(int32_t state) { return lists_[static_cast<size_t>(state)]; }
    const std::vector<Transition>& List(int32_t state) const { return lists_[static_cast<size_t>(state)]; }

private:
    std::vector<std::vector<Transition>> lists_;
    int32_t inUse_ = 1;
};

// The first transition of state with the token's kind and an equal value
// (texts compared without regard to case, wildcards by kind alone), else a
// new one at the end of the list carrying eventId. Its index in the list.
size_t FindOrAddTransition(StateTable& table, int32_t state, const EvvToken& token, int32_t eventId);

// The state table of a pattern file's content, or null when it needs more
// states than capacity allows (the message goes to standard error).
std::unique_ptr<StateTable> PMCreateStateTable(std::string_view content, int32_t capacity);

class TraceParser {
public:
    static constexpr int32_t kCapacity = 50;
    static constexpr const char* kFileName = "evv.pd";
    static constexpr const char* kTableFullText = "PMCreateStateTable(), fatal error: state table full";

    struct Event {
        std::string name;
        int32_t colour = 0;
    };
    // Where a file name without a path is found ("" when absent).
    using FileSearch = std::function<std::string(const std::string& name)>;

    // search: the program folder, then beside the executable.
    explicit TraceParser(FileSearch search = {});

    // Finds the pattern file, builds its state table and reads its names.
    // False when it is not found or cannot be read. A file needing too many
    // states loads with no table and no events (TableFull).
    bool LoadPatternFile();
    // The same over a file's content (the file name stays).
    void LoadPatterns(std::string_view content);
    bool TableFull() const { return tableFull_; }
    const std::string& FileName() const { return fileName_; }

    // The names and colours of content's lines 2 on.
    void ReadEventNames(std::string_view content);

    // The text's event; false for none.
    bool Classify(std::string_view text, int32_t* eventId);
    // The event's colour index; 0 without an entry.
    int32_t GetEvent(int32_t eventId) const;
    const std::map<int32_t, Event>& Events() const { return events_; }
    const StateTable* Table() const { return table_.get(); }

    // Whether a transition accepts a token of a text.
    static bool MatchToken(const Transition& transition, const EvvToken& token);

private:
    FileSearch search_;
    std::string fileName_ = kFileName;
    std::unique_ptr<StateTable> table_;
    bool tableFull_ = false;
    std::map<int32_t, Event> events_;
};
