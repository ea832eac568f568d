/*
 * Turns sound alert rules into their settings-file text and saves it, the whole-set formatter
 * joining the single-rule lines section by section.
 */
#include "SoundEffectRule.h"

#include "IniFile.h"

// Only name, conditions, switch and file name go into the line; idValue, kind and soundPath are
// left out.
std::string FormatSoundEffectRule(const SoundEffectRule& rule) {
    std::string line = rule.name + " = ";
    for (const SoundCondition& condition : rule.conditions)
        line += "[" + condition.id + ", " + condition.value + "] ";
    line += rule.on ? "TRUE " : "FALSE ";
    line += rule.soundFile;
    return line;
}

std::string FormatSoundEffectRules(const SoundRuleSet& rules) {
    std::string text = "[Trace]\n";
    for (const SoundEffectRule& rule : rules.traceRules)
        text += FormatSoundEffectRule(rule) + "\n";
    text += "\n[Event]\n";
    for (const SoundEffectRule& rule : rules.eventRules)
        text += FormatSoundEffectRule(rule) + "\n";
    return text;
}

// An empty path fails before any text is built.
bool SaveSoundEffectRules(const std::string& path, const SoundRuleSet& rules) {
    return !path.empty() && WriteFileAtomically(path, FormatSoundEffectRules(rules));
}
