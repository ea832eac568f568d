/*
 * Loads sound rules from a settings file and picks the sound to play for each stored record.
 * Loading parses the file, test-loads the sounds and then swaps the rules in under the lock;
 * matching takes the same lock, so it sees either the old set or the new one. The play flag is an
 * atomic read before the lock is taken, so records cost little while sounds are off. The sound
 * folder must be set before a load, because the rules' full paths are built during parsing.
 */
#include "SoundEffects.h"

#include <unistd.h>

#include <filesystem>
#include <utility>

#include "DecodedRecords.h"
#include "IniFile.h"
#include "ProgramFolder.h"

namespace {

// The field a rule's id value is compared with: the trace id of a trace
// record, the message id of any other.
int32_t RecordId(const PS_Trc_Prim& record) {
    switch (record.kind) {
    case kPsTrace:
    case kPsInternalTrace:
    case kPsBriefTrace:
        return static_cast<int32_t>(record.traceId);
    default:
        return static_cast<int32_t>(record.msgId);
    }
}

// The first enabled rule in list order wins, and one matching condition is enough. A condition
// needs the same id and, if it has a value, that text somewhere in the record, with case
// respected. A rule without conditions matches nothing.
const SoundEffectRule* FirstMatch(const std::vector<SoundEffectRule>& rules, int32_t id, const std::string& text) {
    for (const SoundEffectRule& rule : rules) {
        if (!rule.on)
            continue;
        for (const SoundCondition& condition : rule.conditions) {
            if (condition.idValue == id && (condition.value.empty() || text.find(condition.value) != std::string::npos))
                return &rule;
        }
    }
    return nullptr;
}

// Flags pair with rules by position: with 3 rules and 2 flags the third rule keeps its state, and
// surplus flags are ignored.
void ApplyFlags(std::vector<SoundEffectRule>& rules, const std::vector<bool>& flags) {
    for (size_t i = 0; i < rules.size() && i < flags.size(); ++i)
        rules[i].on = flags[i] ? 1 : 0;
}

} // namespace

SoundEffects::SoundEffects(MessageFunction showMessage, NamesFunction names, SoundOutputFactory makeOutput)
    : showMessage_(std::move(showMessage)), names_(std::move(names)), player_(std::move(makeOutput)) {}

SoundEffects::~SoundEffects() = default;

void SoundEffects::SetSoundFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(lock_);
    soundFolder_ = folder;
}

std::string SoundEffects::SoundFolder() const {
    std::lock_guard<std::mutex> guard(lock_);
    return soundFolder_;
}

void SoundEffects::SetSettingsPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    settingsPath_ = path;
}

std::string SoundEffects::SettingsPath() const {
    std::lock_guard<std::mutex> guard(lock_);
    return settingsPath_;
}

std::string SoundEffects::LastTriedPath() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastTried_;
}

void SoundEffects::UseProgramFolder() {
    SeedProgramFile("Sound");
    SetSoundFolder(ProgramFilePath("Sound") + "/");
    // A settings path already set means its rules are kept and Sound.ini is not loaded over them.
    if (!SettingsPath().empty())
        return;
    SeedProgramFile("Sound.ini");
    const std::string path = FindProgramFile("Sound.ini");
    if (!path.empty())
        Import(path);
}

bool SoundEffects::CheckSoundFiles(const SoundRuleSet& rules, std::string* failedPath) {
    for (const std::vector<SoundEffectRule>* list : {&rules.traceRules, &rules.eventRules}) {
        for (const SoundEffectRule& rule : *list) {
            // Written before each test, so after a failure it names the failing file and after
            // success the last rule's path, even if that file does not exist.
            if (failedPath)
                *failedPath = rule.soundPath;
            std::error_code ec;
            // A missing file is passed over and does not fail the check.
            if (!std::filesystem::exists(rule.soundPath, ec))
                continue;
            CWave wave;
            if (!wave.LoadFile(rule.soundPath))
                return false;
        }
    }
    return true;
}

bool SoundEffects::LoadSoundEffectRules() {
    // The path and folder are copied out so that no lock is held during the file work below, which
    // would otherwise hold up the threads matching records.
    const std::string path = SettingsPath();
    const std::string folder = SoundFolder();
    const SoundRuleNames names = names_ ? names_() : SoundRuleNames{};
    // A file that cannot be read loads nothing and keeps the rules.
    if (access(path.c_str(), R_OK) != 0)
        return false;
    SoundRuleSet parsed;
    std::string error;
    const bool read = ParseSoundEffectRules(IniFile::Load(path), folder, names, &parsed, &error);
    std::string tried;
    if (read && !CheckSoundFiles(parsed, &tried))
        error = "Can't play " + tried + ".";
    {
        // The tried path is recorded once parsing succeeds, even if a sound then fails; the rules
        // are replaced only when there is no error at all.
        std::lock_guard<std::mutex> guard(lock_);
        if (read)
            lastTried_ = tried;
        if (error.empty())
            rules_ = std::move(parsed);
    }
    // Called after the lock is released, since std::mutex is not recursive and the callback may
    // use this object.
    if (!error.empty() && showMessage_)
        showMessage_(error);
    return error.empty();
}

void SoundEffects::PlaySoundForRecord(const PS_Trc_Prim& record) {
    if (!IsPlaying() || record.kind == kPsScreenImage)
        return;
    // MatchRecord returns a copy of the path, so the player is called without the lock and a
    // reload cannot change the text in use.
    std::string path = MatchRecord(record);
    if (!path.empty())
        player_.PlayFile(path);
}

std::string SoundEffects::MatchRecord(const PS_Trc_Prim& record) const {
    const int32_t id = RecordId(record);
    std::lock_guard<std::mutex> guard(lock_);
    const SoundEffectRule* rule = FirstMatch(rules_.traceRules, id, record.text);
    if (!rule)
        rule = FirstMatch(rules_.eventRules, id, record.text);
    return rule ? rule->soundPath : std::string();
}

void SoundEffects::ResetRules() {
    std::lock_guard<std::mutex> guard(lock_);
    rules_ = SoundRuleSet{};
}

void SoundEffects::SetPlaying(bool on) {
    // The flag goes down before the player is stopped, so records checked from then on do not
    // start a new sound.
    playFlag_.store(on, std::memory_order_relaxed);
    if (!on)
        player_.StopPlaying();
}

SoundRuleSet SoundEffects::Rules() const {
    std::lock_guard<std::mutex> guard(lock_);
    return rules_;
}

// The flags follow the order of the vectors that Rules returns; a load in between would pair them
// with different rules.
void SoundEffects::SetRuleFlags(const std::vector<bool>& traceFlags, const std::vector<bool>& eventFlags) {
    std::lock_guard<std::mutex> guard(lock_);
    ApplyFlags(rules_.traceRules, traceFlags);
    ApplyFlags(rules_.eventRules, eventFlags);
}

bool SoundEffects::Import(const std::string& path) {
    // Stored first because LoadSoundEffectRules reads the path from the member.
    SetSettingsPath(path);
    if (LoadSoundEffectRules())
        return true;
    // A failed import leaves the path empty, not the previous one, while the previous rules stay
    // in force. UseProgramFolder will then try Sound.ini again.
    SetSettingsPath("");
    return false;
}
