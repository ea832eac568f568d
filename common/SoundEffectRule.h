#pragma once
// The rules of the sound alerts: each names a sound and the records it
// sounds for. A settings file ("Sound.ini") holds them in two sections,
// "[Trace]" and "[Event]", one rule per entry:
//
//   name = [ID, Value] [ID, Value] ... CHECK SOUNDFILE
//
// CHECK is "TRUE" (the rule is on) or anything else (off). The document reads
// the file (SoundEffectRuleParser.h); the sound effects dialog switches rules
// and writes them back in the same form.
#include <cstdint>
#include <string>
#include <vector>

// One [ID, Value] condition. kind 1: the ID names a protocol message
// ("MSG_ID_..."), 0: a trace definition; id value -99 when the name is not
// known to the loaded target database.
struct SoundCondition {
    static constexpr int32_t kUnknownId = -99;
    std::string id;
    int32_t idValue = kUnknownId;
    int32_t kind = 0;
    std::string value;
    bool operator==(const SoundCondition&) const = default;
};

struct SoundEffectRule {
    int on = 0;
    std::string name;
    std::string soundFile; // without folder and extension, as written in the file
    std::string soundPath; // the sound folder + the sound file + ".wav"
    std::vector<SoundCondition> conditions;
    bool operator==(const SoundEffectRule&) const = default;
};

struct SoundRuleSet {
    std::vector<SoundEffectRule> traceRules;
    std::vector<SoundEffectRule> eventRules;
    bool operator==(const SoundRuleSet&) const = default;
};

// The document's sound alerts as the sound effects dialog sees them. The
// rules are matched on the record threads, so the dialog works on copies and
// hands its changes back through these calls.
class SoundEffectSettings {
public:
    virtual ~SoundEffectSettings() = default;
    // The play flag ("&Start Play" sets it, "Stop &Play" clears it).
    virtual bool IsPlaying() const = 0;
    virtual void SetPlaying(bool on) = 0;
    // A copy of both rule vectors.
    virtual SoundRuleSet Rules() const = 0;
    // Rule i of each vector takes flag i (rules beyond a list keep theirs).
    virtual void SetRuleFlags(const std::vector<bool>& traceFlags, const std::vector<bool>& eventFlags) = 0;
    // The file becomes the settings path and its rules are loaded; on failure
    // (the user was told why) the settings path is emptied and false returned.
    virtual bool Import(const std::string& path) = 0;
};

// The settings-file text of the rules: "[Trace]", a line per trace rule, an
// empty line, "[Event]", a line per event rule; every line ends with "\n".
std::string FormatSoundEffectRules(const SoundRuleSet& rules);
// One rule's line without its line end: the name, " = ", "[ID, Value] " per
// condition, "TRUE " or "FALSE ", the sound file.
std::string FormatSoundEffectRule(const SoundEffectRule& rule);
// Writes the text above to path through a temporary file and a rename; false
// when it could not be written (the old file is then untouched).
bool SaveSoundEffectRules(const std::string& path, const SoundRuleSet& rules);
