/*
 * Checks how rule lines become conditions, a flag and a sound path, how records are matched
 * against the rules, and how rules are imported, exported and played. Names supplies small message
 * and trace tables for looking up ids. The parser is tested directly through a table of values,
 * while SoundRig wraps SoundEffects with a temporary folder and a list of the messages shown.
 * Rules must be imported before a record can match, and playing also needs the play flag switched
 * on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CWave.h"
#include "DecodedRecords.h"
#include "IniFile.h"
#include "SoundEffectRuleParser.h"
#include "SoundEffects.h"
#include "TargetTypeDB.h"
#include "TempDir.h"
#include "WaveTestSupport.h"

namespace {

constexpr int32_t kAttachReq = 0x1234;

struct Names {
    Names() {
        messages.enumerators = {{"MSG_ID_ATTACH_REQ", kAttachReq}, {"MSG_ID_DETACH_REQ", 0x1235}};
        traces[9].name = "TR_CELL_CHANGE";
        traces[3].name = "tr_cell_change"; // lower id, same name ignoring case: wins
        traces[5].name = "TR_POWER";
    }
    // Returns pointers to the members, so this object has to outlive whatever uses the result.
    SoundRuleNames Get() const { return {&messages, &traces}; }
    EnumContent messages;
    TraceMessageDefMap traces;
};

struct ParseCase {
    const char* value;
    const char* error; // "" when it parses
    // Each condition holds the name as written, the id found, a flag and the Value. In the table
    // the flag is 1 for names starting with MSG_ID_ and 0 for the others, even when the lookup
    // fails, so it follows the name and not the table that knows it.
    std::vector<SoundCondition> conditions;
    int on;
    const char* soundFile;
};

// GoogleTest finds this by argument lookup and prints the rule text for a failing case in place of
// raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << '"' << c.value << '"';
}

class RuleValues : public testing::TestWithParam<ParseCase> {};

TEST_P(RuleValues, ParseIntoConditionsFlagAndSoundFile) {
    const ParseCase& c = GetParam();
    Names names;
    SoundEffectRule rule;
    std::string error;
    const bool ok = ParseSoundEffectRuleValue("Alarm", c.value, "/snd/", names.Get(), &rule, &error);
    // An empty expected error stands for success; on a mismatch the parser's own message is shown.
    ASSERT_EQ(ok, *c.error == '\0') << error;
    if (!ok) {
        EXPECT_EQ(error, c.error);
        return;
    }
    EXPECT_EQ(rule.name, "Alarm");
    EXPECT_EQ(rule.conditions, c.conditions);
    EXPECT_EQ(rule.on, c.on);
    EXPECT_EQ(rule.soundFile, c.soundFile);
    // The path is plain joining: "my sound" becomes "/snd/my sound.wav".
    EXPECT_EQ(rule.soundPath, std::string("/snd/") + c.soundFile + ".wav");
}

// Spaces around names, Values and the sound name are trimmed, and only the first comma splits:
// "[NO_SUCH_TRACE, y, z]" has the Value "y, z". Trace names are found ignoring case but kept as
// written, so tr_power gets id 5. An unknown name is no error and gets -99. The flag word is
// case-sensitive: "true chime" parses, but with the flag 0. A line without conditions is valid,
// while a missing flag, sound name or closing bracket each has its own error.
INSTANTIATE_TEST_SUITE_P(
    Table, RuleValues,
    testing::Values(
        ParseCase{"[MSG_ID_ATTACH_REQ] TRUE chime", "", {{"MSG_ID_ATTACH_REQ", kAttachReq, 1, ""}}, 1, "chime"},
        ParseCase{"[ MSG_ID_ATTACH_REQ ,  cause 3 ] FALSE  bell ",
                  "",
                  {{"MSG_ID_ATTACH_REQ", kAttachReq, 1, "cause 3"}},
                  0,
                  "bell"},
        ParseCase{"[TR_CELL_CHANGE, to 7][tr_power] TRUE alarm",
                  "",
                  {{"TR_CELL_CHANGE", 3, 0, "to 7"}, {"tr_power", 5, 0, ""}},
                  1,
                  "alarm"},
        ParseCase{"[MSG_ID_UNKNOWN, x][NO_SUCH_TRACE, y, z] TRUE a",
                  "",
                  {{"MSG_ID_UNKNOWN", -99, 1, "x"}, {"NO_SUCH_TRACE", -99, 0, "y, z"}},
                  1,
                  "a"},
        ParseCase{"TRUE my sound", "", {}, 1, "my sound"},
        ParseCase{"true chime", "", {}, 0, "chime"},
        ParseCase{"[MSG_ID_ATTACH_REQ, x]", "Lost Check of SoundFile setting in Alarm.", {}, 0, ""},
        ParseCase{"[MSG_ID_ATTACH_REQ] chime", "Lost Check of SoundFile setting in Alarm.", {}, 0, ""},
        ParseCase{"TRUE", "Lost SoundFile name in Alarm", {}, 0, ""},
        ParseCase{"[A, B] FALSE", "Lost SoundFile name in Alarm", {}, 0, ""},
        ParseCase{"[MSG_ID_ATTACH_REQ, x TRUE chime", "Lost [ID, Value] setting in Alarm.", {}, 0, ""}));

PS_Trc_Prim Record(int32_t kind, uint32_t id, const std::string& text) {
    PS_Trc_Prim r;
    r.kind = kind;
    // Only one of the two ids is set, the one that matching reads for this kind; the other keeps
    // its default.
    if (kind == kPsTrace || kind == kPsInternalTrace || kind == kPsBriefTrace)
        r.traceId = id;
    else
        r.msgId = id;
    r.text = text;
    return r;
}

// The document side of the sound alerts over a settings file of a temporary
// folder, with the messages it shows recorded.
struct SoundRig {
    SoundRig() : effects([this](const std::string& text) { messages.push_back(text); }, [this] { return names.Get(); },
                         [] { return std::make_unique<NullSoundOutput>(); }) {
        effects.SetSoundFolder(dir.Path() + "/");
    }
    bool Import(const std::string& text) {
        // A new name for each import (rules1.ini, rules2.ini), so a test can import several times
        // without overwriting an earlier file.
        const std::string path = dir.File("rules" + std::to_string(++files) + ".ini");
        EXPECT_TRUE(WriteWholeFile(path, text));
        return effects.Import(path);
    }
    std::string Sound(const std::string& file) const { return dir.File(file + ".wav"); }

    TempDir dir;
    Names names;
    std::vector<std::string> messages;
    int files = 0;
    // Declared last on purpose: its callbacks reach names and messages through this, so those must
    // be built before it and destroyed after it.
    SoundEffects effects;
};

TEST(SoundRules, MatchingFollowsTheRulesOfBothSections) {
    SoundRig rig;
    ASSERT_TRUE(rig.Import("[Trace]\n"
                           "Off = [MSG_ID_ATTACH_REQ] FALSE never\n"
                           "Cell = [TR_CELL_CHANGE, to 7] TRUE cell\n"
                           "Attach = [MSG_ID_ATTACH_REQ] TRUE attach\n"
                           "Unknown = [SOMETHING] TRUE unknown\n"
                           "[Other]\n"
                           "Junk = no check here\n"
                           "[Event]\n"
                           "Detach = [MSG_ID_DETACH_REQ, Cause] TRUE detach\n"
                           "AttachToo = [MSG_ID_ATTACH_REQ] TRUE event_attach\n"))
        << (rig.messages.empty() ? "" : rig.messages.back());
    const SoundRuleSet rules = rig.effects.Rules();
    // The section [Other] is skipped whole; its malformed line does not even fail the import. None
    // of the sound files named here exists, which does not stop it either.
    ASSERT_EQ(rules.traceRules.size(), 4u);
    ASSERT_EQ(rules.eventRules.size(), 2u);

    struct Case {
        PS_Trc_Prim record;
        std::string sound;
    };
    const std::vector<Case> cases = {
        // Empty Value: every record of the message, whatever its text; the
        // trace rule wins over the event rule; the FALSE rule never plays.
        {Record(kPsPrimitive, kAttachReq, ""), rig.Sound("attach")},
        {Record(kPsException, kAttachReq, "anything at all"), rig.Sound("attach")},
        // The trace name was matched ignoring case, at the lowest trace id.
        {Record(kPsTrace, 3, "moved to 7 now"), rig.Sound("cell")},
        {Record(kPsBriefTrace, 3, "moved to 7"), rig.Sound("cell")},
        {Record(kPsTrace, 3, "moved to 8"), ""},
        {Record(kPsTrace, 9, "moved to 7"), ""},
        // A trace record is compared by its trace id, not its message id.
        {[] {
             PS_Trc_Prim r = Record(kPsTrace, 77, "");
             r.msgId = kAttachReq;
             return r;
         }(),
         ""},
        // The Value is a case-sensitive part of the text.
        {Record(kPsPrimitive, 0x1235, "Cause 5"), rig.Sound("detach")},
        {Record(kPsPrimitive, 0x1235, "cause 5"), ""},
        // An unknown name is -99 and matches only records of that id.
        {Record(kPsPrimitive, static_cast<uint32_t>(-99), ""), rig.Sound("unknown")},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rig.effects.MatchRecord(cases[i].record), cases[i].sound) << "case " << i;

    // Flags taken back from the dialog switch the trace rule off: the event
    // rule of the same message plays.
    rig.effects.SetRuleFlags({false, true, false, true}, {true, true});
    EXPECT_EQ(rig.effects.MatchRecord(Record(kPsPrimitive, kAttachReq, "")), rig.Sound("event_attach"));
}

TEST(SoundRules, AMalformedFileKeepsTheRulesLoadedBefore) {
    SoundRig rig;
    ASSERT_TRUE(rig.Import("[Trace]\nA = [MSG_ID_ATTACH_REQ] TRUE a\n[Event]\nB = TRUE b\n"));
    // A copy, so it still shows the old rules after the imports below.
    const SoundRuleSet before = rig.effects.Rules();
    const std::string goodPath = rig.effects.SettingsPath();

    struct Case {
        const char* text;
        const char* message;
    };
    // The second case has a good line ahead of the bad one: the good rule must not be taken over
    // on its own.
    for (const Case& c : {Case{"[Trace]\nX = [MSG_ID_ATTACH_REQ, x]\n", "Lost Check of SoundFile setting in X."},
                          Case{"[Event]\nOk = TRUE a\nY = TRUE\n", "Lost SoundFile name in Y"},
                          Case{"[Trace]\nZ = [MSG_ID_ATTACH_REQ TRUE a\n", "Lost [ID, Value] setting in Z."}}) {
        rig.messages.clear();
        EXPECT_FALSE(rig.Import(c.text));
        ASSERT_EQ(rig.messages.size(), 1u);
        EXPECT_EQ(rig.messages[0], c.message);
        EXPECT_EQ(rig.effects.Rules(), before);
        EXPECT_EQ(rig.effects.SettingsPath(), "") << "a failed import empties the settings path";
    }
    // A file that cannot be read: no message, the rules stay.
    rig.messages.clear();
    EXPECT_FALSE(rig.effects.Import(rig.dir.File("missing.ini")));
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_EQ(rig.effects.Rules(), before);
    (void)goodPath;
}

TEST(SoundRules, ASoundThatCannotBeReadRejectsTheFileAndAMissingOneDoesNot) {
    SoundRig rig;
    WaveImage good;
    ASSERT_TRUE(WriteWholeFile(rig.Sound("good"), good.Bytes()));
    // Both rules are kept although the second sound is absent. It was tried last, so its path is
    // the one remembered.
    ASSERT_TRUE(rig.Import("[Trace]\nA = [MSG_ID_ATTACH_REQ] TRUE good\nB = [MSG_ID_ATTACH_REQ] TRUE absent\n"));
    EXPECT_EQ(rig.effects.Rules().traceRules.size(), 2u);
    EXPECT_EQ(rig.effects.LastTriedPath(), rig.Sound("absent"));

    WaveImage broken;
    // A block align of 0 makes the wave loader refuse the file, so this sound is present but
    // unreadable.
    broken.blockAlign = 0;
    ASSERT_TRUE(WriteWholeFile(rig.Sound("broken"), broken.Bytes()));
    // The bad sound stands between two good ones, and a single message names it. One unreadable
    // sound rejects the whole import.
    EXPECT_FALSE(rig.Import("[Event]\nC = TRUE good\nD = TRUE broken\nE = TRUE good\n"));
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0], "Can't play " + rig.Sound("broken") + ".");
    EXPECT_EQ(rig.effects.Rules().traceRules.size(), 2u) << "the rules before stay";
}

TEST(SoundRules, PlayingHandsTheMatchedSoundToThePlayerOnlyWhileSwitchedOn) {
    SoundRig rig;
    ASSERT_TRUE(WriteWholeFile(rig.Sound("chime"), WaveImage{}.Bytes()));
    ASSERT_TRUE(rig.Import("[Trace]\nA = [MSG_ID_ATTACH_REQ] TRUE chime\n"));
    const PS_Trc_Prim attach = Record(kPsPrimitive, kAttachReq, "");
    rig.effects.PlaySoundForRecord(attach);
    // The player works on its own thread, so the count means something only once it is idle; read
    // earlier, 0 could just mean not yet started.
    ASSERT_TRUE(rig.effects.Player().WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(rig.effects.Player().SoundsStarted(), 0u) << "the play flag is off";

    rig.effects.SetPlaying(true);
    PS_Trc_Prim announcement = attach;
    // The message id still matches the rule, so the kind alone keeps this record silent.
    announcement.kind = kPsScreenImage;
    rig.effects.PlaySoundForRecord(announcement);
    ASSERT_TRUE(rig.effects.Player().WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(rig.effects.Player().SoundsStarted(), 0u) << "kind 11 never plays";

    rig.effects.PlaySoundForRecord(attach);
    ASSERT_TRUE(rig.effects.Player().WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(rig.effects.Player().SoundsStarted(), 1u);

    rig.effects.ResetRules();
    EXPECT_EQ(rig.effects.MatchRecord(attach), "");
}

TEST(SoundRules, ExportWritesTheSettingsFormByteForByte) {
    SoundRuleSet rules;
    SoundEffectRule bare;
    bare.name = "N";
    bare.on = 1;
    bare.soundFile = "F";
    rules.traceRules.push_back(bare);
    SoundEffectRule two = bare;
    two.name = "M";
    two.on = 0;
    two.conditions = {{"A", 1, 0, "B"}, {"C", 2, 0, ""}};
    rules.eventRules.push_back(two);
    EXPECT_EQ(FormatSoundEffectRule(bare), "N = TRUE F");
    // An empty Value still writes its comma and space, "[C, ]", and one blank line parts the
    // sections.
    EXPECT_EQ(FormatSoundEffectRules(rules), "[Trace]\nN = TRUE F\n\n[Event]\nM = [A, B] [C, ] FALSE F\n");

    // What is written reads back into the same rules.
    TempDir dir;
    ASSERT_TRUE(SaveSoundEffectRules(dir.File("out.ini"), rules));
    Names names;
    SoundRuleSet back;
    std::string error;
    ASSERT_TRUE(ParseSoundEffectRules(IniFile::Load(dir.File("out.ini")), "", names.Get(), &back, &error));
    ASSERT_EQ(back.eventRules.size(), 1u);
    // The texts are compared, not the rule sets: A and C have the made-up ids 1 and 2 here, but
    // Names knows neither, so they read back as -99. The written form carries no ids.
    EXPECT_EQ(FormatSoundEffectRules(back), FormatSoundEffectRules(rules));
    // Saving does not create missing folders; it reports failure.
    EXPECT_FALSE(SaveSoundEffectRules(dir.File("no/such/folder/out.ini"), rules));
}

} // namespace
