#pragma once
// Reads a sound settings file into rule vectors (SoundEffectRule.h): the
// entries of its "[Trace]" and "[Event]" sections, each a rule named after its
// key. An ID beginning with "MSG_ID_" takes its value from the database's
// message-type enumeration; any other ID is the trace id of the first trace
// definition, in ascending id order, whose name equals it ignoring case.
#include <string>

#include "SoundEffectRule.h"
#include "TraceMessageDef.h"

class EnumContent;
class IniFile;

// The names of the loaded target database; either may be absent.
struct SoundRuleNames {
    const EnumContent* messageTypes = nullptr;
    const TraceMessageDefMap* traces = nullptr;
};

// Parses every entry of the two sections; sound paths are soundFolder +
// sound file + ".wav". On a malformed entry returns false with the user's
// message in *error ("Lost [ID, Value] setting in %s.", "Lost SoundFile name
// in %s", "Lost Check of SoundFile setting in %s." with the key) and leaves
// *out untouched.
bool ParseSoundEffectRules(const IniFile& file, const std::string& soundFolder, const SoundRuleNames& names,
                           SoundRuleSet* out, std::string* error);
// One entry's value into rule (name and section already decided); false with
// the message as above.
bool ParseSoundEffectRuleValue(const std::string& key, const std::string& value, const std::string& soundFolder,
                               const SoundRuleNames& names, SoundEffectRule* rule, std::string* error);
