#pragma once
// The sound alerts of a document: the trace and event rules of the sound
// settings file, the play flag, and the player. Records are matched on the
// thread that stores them (PlaySoundForRecord): that only reads the rules and
// hands the sound path to the player's thread, which loads and plays it.
// Loading, importing and switching rules happen on the user-interface thread;
// the rules are guarded by a lock of their own.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "CWaveOut.h"
#include "SoundEffectRule.h"
#include "SoundEffectRuleParser.h"

class PS_Trc_Prim;

class SoundEffects final : public SoundEffectSettings {
public:
    using MessageFunction = std::function<void(const std::string& text)>;
    using NamesFunction = std::function<SoundRuleNames()>;

    // showMessage tells the user of a file that cannot be used; names gives
    // the loaded target database's names at each load.
    SoundEffects(MessageFunction showMessage, NamesFunction names, SoundOutputFactory makeOutput = MakeSoundOutput);
    ~SoundEffects() override;

    // The folder of the sound files, ending in '/'.
    void SetSoundFolder(const std::string& folder);
    std::string SoundFolder() const;
    void SetSettingsPath(const std::string& path);
    std::string SettingsPath() const;

    // Before the sound effects dialog opens: the sound folder becomes the
    // program folder's "Sound/", and without a settings path the program
    // folder's "Sound.ini" is loaded when there is one (both seeded from the
    // defaults beside the executable when missing).
    void UseProgramFolder();
    // Reads the settings path into new rule vectors and checks their sound
    // files; they replace the current rules only when both succeed. False,
    // with the message shown, otherwise ("Lost ... in %s", "Can't play %s.").
    bool LoadSoundEffectRules();
    // Loads every rule's sound file that exists; false at the first one that
    // is not a sound this reader takes, with its path in *failedPath.
    static bool CheckSoundFiles(const SoundRuleSet& rules, std::string* failedPath);
    // The path tried last by the check.
    std::string LastTriedPath() const;

    // A new PS record: when the play flag is set and the record is not a
    // target-file announcement (kind 11), the first matching trace rule, else
    // the first matching event rule, gives the sound the player plays. No
    // file is touched here; returns at once whatever the device does.
    void PlaySoundForRecord(const PS_Trc_Prim& record);
    // The sound path of the rule matching the record ("" when none).
    std::string MatchRecord(const PS_Trc_Prim& record) const;
    // Empties both rule vectors (a fresh capture).
    void ResetRules();

    CWaveOut& Player() { return player_; }

    // SoundEffectSettings
    bool IsPlaying() const override { return playFlag_.load(std::memory_order_relaxed); }
    void SetPlaying(bool on) override;
    SoundRuleSet Rules() const override;
    void SetRuleFlags(const std::vector<bool>& traceFlags, const std::vector<bool>& eventFlags) override;
    bool Import(const std::string& path) override;

private:
    MessageFunction showMessage_;
    NamesFunction names_;
    std::atomic<bool> playFlag_{false};
    mutable std::mutex lock_;
    SoundRuleSet rules_;
    std::string soundFolder_;
    std::string settingsPath_;
    std::string lastTried_;
    CWaveOut player_;
};
