/*
 * Builds a tree of token patterns from a text file and walks it to find which pattern begins a
 * given text. Loading reads the content twice: once through the scanner for the state table, once
 * line by line for names and colours. The two halves meet only in the event id, which both count
 * by line, so a change to the line counting in one must be made in the other. Classify needs the
 * table alone; GetEvent needs the names alone.
 */
#include "TraceParser.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include "ProgramFolder.h"

namespace {

// Only the letters A to Z are folded, so the result does not depend on the locale and other bytes
// must be identical.
bool PatternTextEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The kinds are compared first, so an integer 1 and a real 1.0 differ; reals must be exactly
// equal, with no tolerance.
bool SameValue(const Transition& t, const EvvToken& token) {
    if (t.kind != token.kind)
        return false;
    switch (t.kind) {
    case EvvTokenKind::Integer:
        return t.integer == token.integer;
    case EvvTokenKind::Real:
        return t.real == token.real;
    case EvvTokenKind::QuotedString:
    case EvvTokenKind::Identifier:
        return PatternTextEqual(t.text, token.text);
    case EvvTokenKind::Character:
        return t.character == token.character;
    default:
        return true; // the wildcards
    }
}

bool IsPatternBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

// States are handed out in order, and inUse_ is one past the highest. With 50 lists, state 49
// raises it to 50 and state 50 is refused; list 0 stays empty because a nextState of 0 means the
// end.
bool StateTable::Reserve(int32_t state) {
    if (state < inUse_)
        return true;
    if (state + 1 > Capacity())
        return false;
    inUse_ = state + 1;
    return true;
}

// Returns an index and not a reference, since a later push_back can move the elements of the list.
size_t FindOrAddTransition(StateTable& table, int32_t state, const EvvToken& token, int32_t eventId) {
    std::vector<Transition>& list = table.List(state);
    for (size_t i = 0; i < list.size(); ++i) {
        if (SameValue(list[i], token))
            return i;
    }
    Transition t;
    t.kind = token.kind;
    t.integer = token.integer;
    t.real = token.real;
    t.text.assign(token.text);
    t.character = token.character;
    t.eventId = eventId;
    list.push_back(std::move(t));
    return list.size() - 1;
}

std::unique_ptr<StateTable> PMCreateStateTable(std::string_view content, int32_t capacity) {
    auto table = std::make_unique<StateTable>(capacity);
    EvvScanner scanner(content, true);
    std::vector<EvvToken> line;
    int32_t id = 1;
    // One line's tokens into the table; false when the table is full.
    auto addLine = [&]() {
        int32_t state = 1;
        int32_t previousState = -1;
        size_t previousIndex = 0;
        for (size_t k = 0; k < line.size(); ++k) {
            if (!table->Reserve(state))
                return false;
            // The link is written only after Reserve has accepted the state, so a transition never
            // points past the table.
            if (previousState >= 0)
                table->List(previousState)[previousIndex].nextState = state;
            const size_t index = FindOrAddTransition(*table, state, line[k], id);
            Transition& t = table->List(state)[index];
            if (k + 1 == line.size() && t.endEventId == 0)
                t.endEventId = id;
            // After "A B", the line "A C" finds A in state 1, follows its link to state 2 and adds
            // C beside B, using no new state. A transition without a link gets the next free
            // state, but only once another token follows.
            if (t.nextState != 0) {
                state = t.nextState;
                previousState = -1;
            } else {
                previousState = state;
                previousIndex = index;
                state = table->StatesInUse();
            }
        }
        return true;
    };
    EvvToken token;
    while (scanner.Next(token)) {
        if (token.kind == EvvTokenKind::LineEnd) {
            if (!addLine())
                return nullptr;
            line.clear();
            // The id rises for a line without tokens as well, which keeps ids equal to line
            // numbers.
            ++id;
            continue;
        }
        line.push_back(token);
    }
    // The last line may lack a line end; if it had one, the line is empty here and adds nothing.
    if (!addLine())
        return nullptr;
    return table;
}

TraceParser::TraceParser(FileSearch search) : search_(std::move(search)) {}

bool TraceParser::LoadPatternFile() {
    try {
        const std::string path = search_ ? search_(kFileName) : FindProgramFile(kFileName);
        if (path.empty())
            return false;
        fileName_ = path;
        std::ifstream in(path, std::ios::binary);
        // A file that was found but does not open drops the earlier patterns, whereas a search
        // that finds nothing leaves them in place.
        if (!in) {
            table_.reset();
            events_.clear();
            tableFull_ = false;
            return false;
        }
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return false;
        LoadPatterns(content);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TraceParser::LoadPatterns(std::string_view content) {
    table_ = PMCreateStateTable(content, kCapacity);
    tableFull_ = !table_;
    if (tableFull_)
        events_.clear();
    else
        ReadEventNames(content);
}

void TraceParser::ReadEventNames(std::string_view content) {
    events_.clear();
    // Whole lines, whatever their length: line L is the pattern of event L.
    size_t start = content.find('\n');
    for (int32_t i = 0; start != std::string_view::npos; ++i) {
        ++start;
        const size_t end = content.find('\n', start);
        const std::string_view line =
            content.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end;
        size_t p = 0;
        while (p < line.size() && IsPatternBlank(line[p]))
            ++p;
        size_t q = p;
        while (q < line.size() && !IsPatternBlank(line[q]))
            ++q;
        if (q == p)
            break;
        int32_t colour = i % 8;
        const size_t semicolon = line.find(';');
        if (semicolon != std::string_view::npos) {
            size_t v = semicolon + 1;
            while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
                ++v;
            // The digit is looked for after an optional sign, but the number is read from v so
            // that the sign counts: 10 gives colour 2 and -11 gives -3. Without a digit the colour
            // from the line's position stays.
            size_t d = v < line.size() && (line[v] == '+' || line[v] == '-') ? v + 1 : v;
            if (d < line.size() && line[d] >= '0' && line[d] <= '9') {
                // strtol needs a terminated string, which a view into the content is not, hence
                // the short copy.
                const std::string digits(line.substr(v, 40));
                colour = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10)) % 8;
            }
        }
        events_.emplace(i + 2, Event{std::string(line.substr(p, q - p)), colour});
    }
}

// A wildcard accepts its one kind with any value, so the integer wildcard refuses a real number.
// Everything else must be equal in value.
bool TraceParser::MatchToken(const Transition& transition, const EvvToken& token) {
    switch (transition.kind) {
    case EvvTokenKind::AnyInteger:
        return token.kind == EvvTokenKind::Integer;
    case EvvTokenKind::AnyDouble:
        return token.kind == EvvTokenKind::Real;
    case EvvTokenKind::AnyString:
        return token.kind == EvvTokenKind::QuotedString;
    case EvvTokenKind::AnyKeyword:
        return token.kind == EvvTokenKind::Identifier;
    default:
        return SameValue(transition, token);
    }
}

// The walk never returns to try a later transition of a state, so the order of lines in the file
// decides between a wildcard and a literal that both accept a token. With lines "A B" and "A B C",
// the text "A B D" stops at D and yields the first line's id. eventId is left untouched when
// nothing matches.
bool TraceParser::Classify(std::string_view text, int32_t* eventId) {
    if (!table_)
        return false;
    EvvScanner scanner(text, false);
    EvvToken token;
    int32_t state = 1;
    int32_t matched = 0;
    // The first accepting transition of each state; the last line ending on
    // the way is the match when the walk stops before a longer line ends.
    while (state != 0 && scanner.Next(token)) {
        const Transition* taken = nullptr;
        for (const Transition& t : table_->List(state)) {
            if (MatchToken(t, token)) {
                taken = &t;
                break;
            }
        }
        if (!taken)
            break;
        if (taken->endEventId != 0)
            matched = taken->endEventId;
        state = taken->nextState;
    }
    if (matched == 0)
        return false;
    if (eventId)
        *eventId = matched;
    return true;
}

int32_t TraceParser::GetEvent(int32_t eventId) const {
    const auto it = events_.find(eventId);
    return it == events_.end() ? 0 : it->second.colour;
}
