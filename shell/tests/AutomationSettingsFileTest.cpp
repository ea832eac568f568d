/*
 * Checks the parser that turns the [Lumbrix] section of a settings file into stored settings, a
 * connect flag and a list of dump files. Its result string steers the caller: empty for logging, a
 * mode word or "OpenDump" for other work, and otherwise an error text. Most checks are rows of one
 * table, each written to a fresh settings file in a temporary folder tree and parsed with a fixed
 * port list and a fake workspace opener. The remaining tests cover connect modes, very long
 * values, real port enumeration and the folder walk that gathers dump files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AutomationSettingsFile.h"
#include "RegData.h"
#include "SerialPorts.h"
#include "TempDir.h"

namespace {

const std::string kParseFailed = "Failed to parse setting file.\n";
// Replaces the machine's real ports, so the port rows give the same result everywhere: COM1000
// exists, COM7 does not.
const std::vector<int> kPorts = {0, 1000, 3005};

// Everything one parse can change. autoConnect starts as true, so a false can only come from the
// file.
struct Outcome {
    std::string result;
    RegData settings;
    bool autoConnect = true;
    AutomationSettingsOutput out;
    std::vector<std::string> opened; // workspaces the callback was asked to open
};

class AutomationSettingsFileTest : public testing::Test {
protected:
    // Parents are made before their children, as mkdir creates one level at a time. The tree mixes
    // extensions and letter case (A.DMP, note.txt, x.ptd) to show what a folder walk leaves out.
    void SetUp() override {
        const std::string d = temp.Path();
        for (const char* folder : {"/my dumps", "/tree", "/tree/a", "/long", "/my db"})
            ASSERT_EQ(::mkdir((d + folder).c_str(), 0700), 0) << folder;
        for (const char* file :
             {"/db.sdb", "/my db/main.sdb", "/one.ptd", "/my dumps/a b.dmp", "/tree/A.DMP", "/tree/a/c.dmp",
              "/tree/a/x.ptd", "/tree/b.dmp", "/tree/note.txt", "/tree/z.dmp"})
            ASSERT_TRUE(WriteWholeFile(d + file, "x")) << file;
        ASSERT_TRUE(WriteWholeFile(d + "/ws.csw", "workspace"));
        // The content, not the name, makes the fake opener refuse this file.
        ASSERT_TRUE(WriteWholeFile(d + "/broken.csw", "broken"));
    }

    // Text with every "$D" replaced by the temporary folder.
    std::string Expand(std::string text) const {
        // The search goes on from the place just replaced, so several "$D" in one text are all
        // expanded; this relies on the folder's own path holding no "$D".
        for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D", at))
            text.replace(at, 2, temp.Path());
        return text;
    }

    // Parses a settings file holding the [Lumbrix] section with body.
    Outcome Parse(const std::string& body, const std::function<void(RegData&)>& prepare = {}) {
        // Every call overwrites the same bench.ini, so a test must finish with one outcome's file
        // before parsing the next.
        const std::string path = temp.File("bench.ini");
        EXPECT_TRUE(WriteWholeFile(path, "; bench settings\n[Lumbrix]\n" + Expand(body)));
        return ParseAt(path, prepare);
    }

    // Takes a path as it is, which lets tests pass a missing file or a folder.
    Outcome ParseAt(const std::string& path, const std::function<void(RegData&)>& prepare = {}) {
        Outcome o;
        // Runs before the parse, to play the part of settings stored earlier.
        if (prepare)
            prepare(o.settings);
        AutomationSettingsInput input;
        input.path = path;
        input.existingPorts = kPorts;
        // Records each request before answering, so a refused workspace is listed too. The
        // reference to o is used only while ParseSettingFile runs below.
        input.openWorkspace = [&o](const std::string& ws) {
            o.opened.push_back(ws);
            return ReadWholeFile(ws) != "broken";
        };
        o.result = ParseSettingFile(input, o.settings, o.autoConnect, o.out);
        return o;
    }

    TempDir temp;
};

TEST_F(AutomationSettingsFileTest, SettingsFileItself) {
    // A missing file gets its own text without the common prefix; a folder exists but cannot be
    // read, so it gets the prefix.
    EXPECT_EQ(ParseAt(temp.File("missing.ini")).result, "The setting file doesn't exist.");
    EXPECT_EQ(ParseAt(temp.File("tree")).result, kParseFailed + "The setting file cannot be read.");
}

TEST_F(AutomationSettingsFileTest, TableOfFiles) {
    const RegData defaults;
    // One row of the table. An empty check compares the result string only, and an empty prepare
    // starts from default settings.
    struct Case {
        const char* name;
        std::string body;
        std::string result;
        std::function<void(const Outcome&)> check = nullptr;
        std::function<void(RegData&)> prepare = nullptr;
    };
    const Case cases[] = {
        // Database and workspace.
        {"only a database is logging", "Database=$D/db.sdb\n", "",
         [&](const Outcome& o) {
             EXPECT_TRUE(o.autoConnect);
             EXPECT_EQ(o.settings.databasePath, Expand("$D/db.sdb"));
             // The folder is the path up to its last slash, without the slash.
             EXPECT_EQ(o.settings.databaseFolder, temp.Path());
             EXPECT_FALSE(o.out.workspaceChosen);
             EXPECT_FALSE(o.out.conversionType.has_value());
         }},
        {"braced database with a space", "Database={$D/my db/main.sdb}\n", "",
         [&](const Outcome& o) {
             // Braces are taken off and the space inside is kept.
             EXPECT_EQ(o.settings.databasePath, Expand("$D/my db/main.sdb"));
             EXPECT_EQ(o.settings.databaseFolder, Expand("$D/my db"));
         }},
        {"database missing", "Database=$D/nothing.sdb\nConnect=false\n",
         kParseFailed + "The Database doesn't exist.",
         [&](const Outcome& o) {
             // The error comes before Connect is applied: the file says false, yet autoConnect is
             // still true, and the missing path is not stored.
             EXPECT_TRUE(o.settings.databasePath.empty());
             EXPECT_TRUE(o.autoConnect);
         }},
        {"database is a folder", "Database=$D/tree\n", kParseFailed + "The Database doesn't exist."},
        {"no database, no dump list", "Connect=true\n", kParseFailed + "Please set Database path."},
        {"workspace missing", "Workspace=$D/none.csw\nDatabase=$D/db.sdb\n",
         kParseFailed + "The Workspace file doesn't exist.",
         [&](const Outcome& o) {
             // Existence is tested before the opener is called, so a missing workspace neither
             // reaches it nor counts as chosen.
             EXPECT_TRUE(o.opened.empty());
             EXPECT_FALSE(o.out.workspaceChosen);
         }},
        {"workspace unreadable", "Workspace=$D/broken.csw\nDatabase=$D/db.sdb\nConnect=false\n",
         kParseFailed + "The Workspace file cannot be read.",
         [&](const Outcome& o) {
             EXPECT_EQ(o.opened, std::vector<std::string>{Expand("$D/broken.csw")});
             // Chosen is set although opening failed, unlike for a missing file.
             EXPECT_TRUE(o.out.workspaceChosen);
             EXPECT_TRUE(o.settings.databasePath.empty()) << "the rest of the file is not read";
             EXPECT_TRUE(o.autoConnect);
         }},
        {"braced workspace opened first", "Workspace={$D/ws.csw}\nDatabase=$D/db.sdb\n", "",
         [&](const Outcome& o) {
             EXPECT_EQ(o.opened, std::vector<std::string>{Expand("$D/ws.csw")});
             EXPECT_TRUE(o.out.workspaceChosen);
             EXPECT_EQ(o.settings.databasePath, Expand("$D/db.sdb"));
         }},
        // Connect.
        {"FALSE in capitals", "Database=$D/db.sdb\nConnect=FALSE\n", "",
         [](const Outcome& o) { EXPECT_FALSE(o.autoConnect); }},
        {"other connect value", "Database=$D/db.sdb\nConnect=no\n", "",
         [](const Outcome& o) { EXPECT_TRUE(o.autoConnect); }},
        // Ports.
        {"PS port by number", "Database=$D/db.sdb\nPort=COM1000\n", "",
         [](const Outcome& o) { EXPECT_EQ(o.settings.comPort, 1000); }},
        {"usb auto connect any case", "Database=$D/db.sdb\nPort=usb auto connect\n", "",
         [](const Outcome& o) { EXPECT_EQ(o.settings.comPort, 0); }, [](RegData& r) { r.comPort = 1000; }},
        {"lower-case com refused", "Database=$D/db.sdb\nPort=com1000\n",
         kParseFailed + "The COM port setting is wrong."},
        {"PS port missing", "Database=$D/db.sdb\nPort=COM7\n", kParseFailed + "The COM port doesn't exist."},
        {"L1 port by number", "Database=$D/db.sdb\nPort_L1=COM3005\n", "",
         [](const Outcome& o) { EXPECT_EQ(o.settings.l1ComPort, 3005); }},
        {"L1 port has no auto connect", "Database=$D/db.sdb\nPort_L1=USB Auto Connect\n",
         kParseFailed + "The COM port setting is wrong."},
        {"L1 port missing", "Database=$D/db.sdb\nPort_L1=COM1001\n",
         kParseFailed + "The COM port doesn't exist."},
        {"GPS port", "Database=$D/db.sdb\nGPS Port=COM0\n", "",
         [](const Outcome& o) { EXPECT_EQ(o.settings.gpsComPort, 0); }},
        {"GPS port wrong", "Database=$D/db.sdb\nGPS Port=/dev/ttyS0\n",
         kParseFailed + "The GPS COM port setting is wrong."},
        {"GPS port missing", "Database=$D/db.sdb\nGPS Port=COM1\n",
         kParseFailed + "The GPS COM port doesn't exist."},
        // Baud rates and flow control.
        {"baud rates", "Database=$D/db.sdb\nBaud Rate=1500000\nBaud Rate_L1=2400\n", "",
         [](const Outcome& o) {
             // The rate must match an accepted one in full: 1500000 and 2400 pass, while 38400 and
             // "115200x" are refused in the rows below.
             EXPECT_EQ(o.settings.baudRate, 1500000);
             EXPECT_EQ(o.settings.l1BaudRate, 2400);
         }},
        {"baud rate wrong", "Database=$D/db.sdb\nBaud Rate=38400\n",
         kParseFailed + "The Baud Rate setting is wrong."},
        {"L1 baud rate wrong", "Database=$D/db.sdb\nBaud Rate_L1=115200x\n",
         kParseFailed + "The Baud Rate setting is wrong."},
        {"flow controls", "Database=$D/db.sdb\nFlow Control=Software\nFlow Control_L1=Hardware\n", "",
         [](const Outcome& o) {
             // Software is stored as 2 and Hardware as 1. The words must match in case, so
             // "hardware" is an error.
             EXPECT_EQ(o.settings.flowControl, 2);
             EXPECT_EQ(o.settings.l1FlowControl, 1);
         }},
        {"flow control case-sensitive", "Database=$D/db.sdb\nFlow Control=hardware\n",
         kParseFailed + "The Flow Ctrl setting is wrong."},
        {"L1 flow control wrong", "Database=$D/db.sdb\nFlow Control_L1=None\n",
         kParseFailed + "The Flow Ctrl setting is wrong."},
        {"connect mode wrong", "Database=$D/db.sdb\nConnect Mode=none\n",
         kParseFailed + "The Connect Mode setting is wrong."},
        // Earlier settings stay when a later key is wrong.
        {"stored settings survive an error",
         "Database=$D/db.sdb\nConnect=False\nPort=COM1000\nBaud Rate=9600\nFlow Control=Sideways\nGPS "
         "Port=COM0\n",
         kParseFailed + "The Flow Ctrl setting is wrong.",
         [&](const Outcome& o) {
             // Settings are stored one by one and not rolled back: everything up to the baud rate
             // stays when Flow Control is found wrong.
             EXPECT_EQ(o.settings.databasePath, Expand("$D/db.sdb"));
             EXPECT_FALSE(o.autoConnect);
             EXPECT_EQ(o.settings.comPort, 1000);
             EXPECT_EQ(o.settings.baudRate, 9600);
             EXPECT_EQ(o.settings.gpsComPort, defaults.gpsComPort) << "keys after the error are not read";
         }},
        // Slave database and trace flags.
        {"slave database and flags",
         "Database=$D/db.sdb\nSlaveDatabase=$D/nowhere.sdb\nDNTTraceFcore=TRUE\n"
         "DNTTraceL2Coprocessor=true\n",
         "",
         [&](const Outcome& o) {
             // No file of this name exists in the tree; unlike Database, the slave path is stored
             // without that check.
             EXPECT_EQ(o.settings.databasePath2, Expand("$D/nowhere.sdb"));
             // Both TRUE and true set a flag to 1.
             EXPECT_EQ(o.settings.mailrunFcore, 1);
             EXPECT_EQ(o.settings.mailrunL2Copro, 1);
         }},
        {"flags are never cleared", "Database=$D/db.sdb\nDNTTraceFcore=false\nDNTTraceL2Coprocessor=yes\n",
         "",
         [](const Outcome& o) {
             // The flag was 1 beforehand and "false" does not reset it; "yes" does not set the
             // other one either.
             EXPECT_EQ(o.settings.mailrunFcore, 1);
             EXPECT_EQ(o.settings.mailrunL2Copro, 0);
         },
         [](RegData& r) { r.mailrunFcore = 1; }},
        // Mode words.
        {"dnt skips the dump list", "Database=$D/db.sdb\nMode=dnt\nDump File=$D/tree\nConversion Type=PS\n",
         "DNT",
         [](const Outcome& o) {
             // The mode word ends the parse before the dump keys, so neither the list nor the
             // conversion type is filled although both are in the file.
             EXPECT_TRUE(o.out.dumpFiles.empty());
             EXPECT_FALSE(o.out.conversionType.has_value());
         }},
        {"unit test mode", "Database=$D/db.sdb\nMode=UNITTESTONTARGET\n", "UnitTestonTarget"},
        {"L1 validation mode", "Database=$D/db.sdb\nMode=l1validation\n", "L1Validation"},
        {"unknown mode ignored", "Database=$D/db.sdb\nMode=Replay\n", ""},
        // Dump lists.
        {"braced file then a folder",
         "Dump File={$D/my dumps/a b.dmp} $D/tree  $D/one.ptd\nConversion Type=L1\n", "OpenDump",
         [&](const Outcome& o) {
             // Items keep the order of the list, and a folder is replaced in place by the .dmp
             // files below it. A.DMP, note.txt and x.ptd are left out of the walk, but one.ptd
             // counts because it is named directly. The double space adds no empty item.
             EXPECT_EQ(o.out.dumpFiles,
                       (std::vector<std::string>{Expand("$D/my dumps/a b.dmp"), Expand("$D/tree/a/c.dmp"),
                                                 Expand("$D/tree/b.dmp"), Expand("$D/tree/z.dmp"),
                                                 Expand("$D/one.ptd")}));
             EXPECT_TRUE(o.out.unlistedDumpItems.empty());
             // L1 gives 2 and PS gives 1; another word, the lower-case "ps" or no key gives 0.
             EXPECT_EQ(o.out.conversionType, 2);
             // A dump list needs no Database, so this row passes without one.
             EXPECT_TRUE(o.settings.databasePath.empty());
         }},
        {"odd items", "Dump File={} {$D/tree/a} $D/none.dmp {$D/tree/b.dmp\n", "OpenDump",
         [&](const Outcome& o) {
             // "{}" is skipped silently, and the braced folder yields its single .dmp file.
             EXPECT_EQ(o.out.dumpFiles, std::vector<std::string>{Expand("$D/tree/a/c.dmp")});
             // A missing path is reported, not treated as an error. The unclosed brace runs to the
             // end of the value and is reported with a closing brace added, even though b.dmp
             // exists.
             EXPECT_EQ(o.out.unlistedDumpItems,
                       (std::vector<std::string>{Expand("$D/none.dmp"), Expand("{$D/tree/b.dmp")}));
         }},
        {"empty dump list is logging", "Database=$D/db.sdb\nDump File=\n", ""},
        // A NUL byte ends the value (a folder behind it was walked for ever).
        {"dump list with a NUL byte", std::string("Dump File=$D/tree/a \0$D/tree\n", 29), "OpenDump",
         [&](const Outcome& o) {
             // The body is built with its length, 29, because a plain literal would end at the
             // NUL. Only the folder before the NUL may be walked; $D/tree behind it would add
             // b.dmp and z.dmp.
             EXPECT_EQ(o.out.dumpFiles, std::vector<std::string>{Expand("$D/tree/a/c.dmp")});
             EXPECT_TRUE(o.out.unlistedDumpItems.empty());
         }},
        {"conversion type PS", "Dump File=$D/one.ptd\nConversion Type=PS\n", "OpenDump",
         [](const Outcome& o) { EXPECT_EQ(o.out.conversionType, 1); }},
        {"conversion type other", "Dump File=$D/one.ptd\nConversion Type=ps\n", "OpenDump",
         [](const Outcome& o) { EXPECT_EQ(o.out.conversionType, 0); }},
        {"conversion type absent", "Dump File=$D/one.ptd\n", "OpenDump",
         [](const Outcome& o) { EXPECT_EQ(o.out.conversionType, 0); }},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same check lines.
        SCOPED_TRACE(c.name);
        const Outcome o = Parse(c.body, c.prepare);
        EXPECT_EQ(o.result, c.result);
        if (c.check)
            c.check(o);
    }
}

TEST_F(AutomationSettingsFileTest, EveryConnectMode) {
    // Two names lead to kind 2, so the stored number cannot be turned back into one certain name.
    const std::pair<const char*, int> modes[] = {
        {"None", 0},
        {"Split L1/PS", 1},
        {"Smart Phone Logging", 2},
        {"Smart Phone USB Logging (MD 1)", 2},
        {"Smart Phone USB Logging (MD 2)", 3},
        {"Smart Phone USB Logging (MD 2 external modem)", 4},
        {"Kiva Mode Logging (MD 1)", 5},
        {"Kiva Mode Logging (MD 2)", 6},
    };
    for (const auto& [name, kind] : modes) {
        SCOPED_TRACE(name);
        const Outcome o = Parse(std::string("Database=$D/db.sdb\nConnect Mode=") + name + "\n");
        EXPECT_EQ(o.result, "");
        EXPECT_EQ(o.settings.connMode, kind);
    }
}

TEST_F(AutomationSettingsFileTest, LongDumpListIsReadCompletely) {
    std::string list;
    std::vector<std::string> expected;
    // Goes on until the list passes 3000 characters, so a reader with a smaller fixed buffer would
    // lose or cut the last items.
    for (int i = 0; list.size() < 3000; ++i) {
        const std::string path =
            temp.File("long/capture_with_a_rather_long_name_" + std::to_string(i) + ".dmp");
        ASSERT_TRUE(WriteWholeFile(path, "x"));
        list += "{" + path + "} ";
        expected.push_back(path);
    }
    const Outcome o = Parse("Dump File=" + list + "\n");
    EXPECT_EQ(o.result, "OpenDump");
    // Compares names and order, so a path cut in the middle fails as surely as a missing one.
    EXPECT_EQ(o.out.dumpFiles, expected);
}

TEST_F(AutomationSettingsFileTest, OverlongDatabasePathIsRefused) {
    std::string path = temp.Path();
    // Each round adds 41 characters and creates that folder at once, because the next mkdir needs
    // its parent. The loop stops at the first length above the limit.
    while (path.size() <= kMaxSettingsStringLength) {
        path += "/deeper_folder_name_to_make_the_path_long";
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    }
    path += "/db.sdb";
    // The file really exists, so the refusal can only come from the length and not from the
    // existence check.
    ASSERT_TRUE(WriteWholeFile(path, "x"));
    const Outcome o = Parse("Database=" + path + "\n");
    EXPECT_EQ(o.result, kParseFailed + "The Database path is too long.");
    EXPECT_TRUE(o.settings.databasePath.empty());

    // The short database path passes first, which lets the parse reach SlaveDatabase and its own
    // length check.
    const Outcome slave = Parse("Database=$D/db.sdb\nSlaveDatabase=" + path + "\n");
    EXPECT_EQ(slave.result, kParseFailed + "The SlaveDatabase path is too long.");
}

TEST_F(AutomationSettingsFileTest, OpenPseudoTerminalIsAnExistingPort) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    const int port = DeviceToComPort(::ptsname(master));
    std::vector<int> ports;
    EnumComPorts(ports);
    // Skips where the device has no port number or is not enumerated, as the parser could not find
    // it there either. The master stays open until after the parse, since the slave device goes
    // away with it.
    if (port < 0 || std::find(ports.begin(), ports.end(), port) == ports.end()) {
        ::close(master);
        GTEST_SKIP() << "the enumeration does not list pseudo-terminals here";
    }
    ASSERT_TRUE(WriteWholeFile(temp.File("pty.ini"), Expand("[Lumbrix]\nDatabase=$D/db.sdb\nPort=COM" +
                                                            std::to_string(port) + "\n")));
    AutomationSettingsInput input; // the ports come from the enumeration
    input.path = temp.File("pty.ini");
    RegData settings;
    bool autoConnect = true;
    AutomationSettingsOutput out;
    EXPECT_EQ(ParseSettingFile(input, settings, autoConnect, out), "");
    EXPECT_EQ(settings.comPort, port);
    ::close(master);
}

TEST_F(AutomationSettingsFileTest, CollectDumpFilesWalksTheTreeInNameOrder) {
    std::vector<std::string> files;
    // A missing path and a plain file both return false and add nothing; only a folder can be
    // walked.
    EXPECT_FALSE(CollectDumpFiles(temp.File("none"), files));
    EXPECT_FALSE(CollectDumpFiles(temp.File("tree/b.dmp"), files));
    EXPECT_TRUE(files.empty());

    // A link to a folder is not followed (no loops); a link to a dump file counts.
    ASSERT_EQ(::symlink(temp.Path().c_str(), temp.File("tree/a/up").c_str()), 0);
    ASSERT_EQ(::symlink(temp.File("tree/b.dmp").c_str(), temp.File("tree/a/linked.dmp").c_str()), 0);
    // The trailing slash must not show up as a double slash in the collected paths.
    EXPECT_TRUE(CollectDumpFiles(temp.File("tree/"), files));
    // The linked file is listed under the link's own path. Folder a is walked before b.dmp because
    // entries are taken in name order.
    EXPECT_EQ(files, (std::vector<std::string>{temp.File("tree/a/c.dmp"), temp.File("tree/a/linked.dmp"),
                                               temp.File("tree/b.dmp"), temp.File("tree/z.dmp")}));
}

TEST_F(AutomationSettingsFileTest, CollectDumpFilesGoesOnAfterAClosedFolder) {
    // Root can read a folder of mode 0, so the failure this test needs would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    ASSERT_EQ(::mkdir(temp.File("tree/closed").c_str(), 0), 0);
    std::vector<std::string> files;
    // False here means incomplete, not empty: the files collected from the readable folders are
    // still handed back.
    EXPECT_FALSE(CollectDumpFiles(temp.File("tree"), files));
    EXPECT_EQ(files, (std::vector<std::string>{temp.File("tree/a/c.dmp"), temp.File("tree/b.dmp"),
                                               temp.File("tree/z.dmp")}))
        << "the other folders are still searched";
    ::chmod(temp.File("tree/closed").c_str(), 0700);
}

} // namespace
