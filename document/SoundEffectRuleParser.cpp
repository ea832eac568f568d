/*
 * Turns sound settings entries into rules, each made of bracketed conditions followed by an on/off
 * word and a sound file name. ParseSoundEffectRules walks the sections and passes each entry to
 * ParseSoundEffectRuleValue, which resolves the IDs against the names it is given. Both build
 * their result in a local object and move it to the caller only at the end, so a failure leaves
 * the caller's rules as they were.
 */
#include "SoundEffectRuleParser.h"

#include <algorithm>

#include "IniFile.h"
#include "TargetTypeDB.h"
#include "TextFormat.h"

namespace {

std::string TrimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

int32_t LookUpId(const std::string& id, int32_t* kind, const SoundRuleNames& names) {
    // Stays the result when no trace name matches or the table needed for the ID is absent.
    int32_t value = SoundCondition::kUnknownId;
    if (id.compare(0, 7, "MSG_ID_") == 0) {
        *kind = 1;
        if (names.messageTypes)
            names.messageTypes->GetValue(id, value);
        return value;
    }
    *kind = 0;
    if (names.traces) {
        for (const auto& [traceId, definition] : *names.traces) {
            if (EqualsNoCase(definition.name, id))
                return traceId;
        }
    }
    return value;
}

std::string WithKey(const char* format, const std::string& key) {
    return FillFirstString(format, key);
}

} // namespace

bool ParseSoundEffectRuleValue(const std::string& key, const std::string& value, const std::string& soundFolder,
                               const SoundRuleNames& names, SoundEffectRule* rule, std::string* error) {
    SoundEffectRule parsed;
    parsed.name = key;
    size_t pos = 0;
    // For "[MSG_ID_A, abc] TRUE ding" the one pass yields ID "MSG_ID_A" and value "abc", and pos
    // ends just after the bracket, leaving " TRUE ding" for the steps below.
    for (size_t open = value.find('['); open != std::string::npos; open = value.find('[', pos)) {
        const size_t close = value.find(']', open + 1);
        if (close == std::string::npos) {
            *error = WithKey("Lost [ID, Value] setting in %s.", key);
            return false;
        }
        const std::string inside = value.substr(open + 1, close - open - 1);
        const size_t comma = inside.find(',');
        SoundCondition condition;
        // Without a comma, substr gets npos as its length and takes the whole text as the ID; the
        // condition's value is then not set here.
        condition.id = TrimSpaces(inside.substr(0, comma));
        if (comma != std::string::npos)
            condition.value = TrimSpaces(inside.substr(comma + 1));
        condition.idValue = LookUpId(condition.id, &condition.kind, names);
        parsed.conditions.push_back(std::move(condition));
        pos = close + 1;
    }
    std::string rest = value.substr(pos);
    // When rest is empty or all spaces the search returns npos, and min limits the erase to the
    // whole text.
    rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
    const size_t space = rest.find(' ');
    // With no space there is only one word at most, so the message depends on whether that word is
    // the switch or something else.
    if (space == std::string::npos) {
        *error = WithKey(rest == "TRUE" || rest == "FALSE" ? "Lost SoundFile name in %s"
                                                             : "Lost Check of SoundFile setting in %s.",
                         key);
        return false;
    }
    // Only "TRUE" in capitals switches the rule on; another word here gives 0 without an error.
    parsed.on = rest.compare(0, space, "TRUE") == 0 ? 1 : 0;
    parsed.soundFile = TrimSpaces(rest.substr(space + 1));
    parsed.soundPath = soundFolder + parsed.soundFile + ".wav";
    *rule = std::move(parsed);
    return true;
}

bool ParseSoundEffectRules(const IniFile& file, const std::string& soundFolder, const SoundRuleNames& names,
                           SoundRuleSet* out, std::string* error) {
    SoundRuleSet parsed;
    for (const std::string& section : file.SectionNames()) {
        std::vector<SoundEffectRule>* target = nullptr;
        if (EqualsNoCase(section, "Trace"))
            target = &parsed.traceRules;
        else if (EqualsNoCase(section, "Event"))
            target = &parsed.eventRules;
        else
            continue;
        for (const auto& [key, value] : file.Section(section)) {
            SoundEffectRule rule;
            // The first malformed entry ends the whole parse, dropping the rules already gathered
            // from both sections.
            if (!ParseSoundEffectRuleValue(key, value, soundFolder, names, &rule, error))
                return false;
            target->push_back(std::move(rule));
        }
    }
    *out = std::move(parsed);
    return true;
}
