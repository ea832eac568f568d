/*
 * Fills a tree view with a custom entry and two branches of known card files, SIM and USIM. Each
 * branch is a flat list in which a folder stands before its contents and a depth number gives the
 * nesting; BuildBranch turns that list into nodes and full paths. AddTreeItem attaches a record to
 * every entry that is not a folder. The first InitTree creates these records, and later ones hand
 * them out again purely by position, so the entries must be added in the same order each time.
 */
#include "SimFileTree.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace {

using SimTreeFiles = std::initializer_list<std::pair<const char*, const char*>>;

// Appends the entries of one branch: folders and lists of files, each with
// its depth below the branch's top-level entry.
class SimBranchWriter {
public:
    // The depth is stored unchecked. It may be at most one more than that of the folder it belongs
    // under, and the contents must follow their folder before any sibling of it is added.
    SimBranchWriter& Folder(int depth, const char* text, const char* id) {
        entries.push_back({depth, text, id, true});
        return *this;
    }
    SimBranchWriter& Files(int depth, SimTreeFiles files) {
        // The whole list shares one depth, so the files become siblings under the latest folder
        // that is one level higher.
        for (const auto& [text, id] : files)
            entries.push_back({depth, text, id, false});
        return *this;
    }
    std::vector<SimTreeEntry> entries;
};

// The files and folders of a GSM SIM.
std::vector<SimTreeEntry> MakeSimBranch() {
    // The list reads from top to bottom like the opened tree. The files at depth 2 after MExE
    // return to [DF]GSM, because a smaller depth closes the deeper folders, and the two at depth 1
    // sit directly below the SIM entry. Folders such as IRIDIUM, followed at once by another of
    // the same depth, stay empty.
    SimBranchWriter w;
    w.Folder(1, "[DF]GSM", "7F20")
        .Folder(2, "[DF]IRIDIUM", "5F30")
        .Folder(2, "[DF]GLOBST", "5F31")
        .Folder(2, "[DF]ICO", "5F32")
        .Folder(2, "[DF]ACeS", "5F33")
        .Folder(2, "[DF]ETA/TAT-553", "5F40")
        .Folder(2, "[DF]CTS", "5F60")
        .Folder(2, "[DF]SoLSA", "5F70")
        .Files(3, {{"SAI", "4F30"}, {"SLL", "4F31"}})
        .Folder(2, "[DF]MExE", "5F3C")
        .Files(3, {{"MExE-ST", "4F40"}, {"ORPK", "4F41"}, {"ARPK", "4F42"}, {"TPRPK", "4F43"}})
        .Files(2, {{"LP", "6F05"},       {"IMSI", "6F07"},      {"KC", "6F20"},       {"DCK", "6F2C"},
                   {"PLMNsel", "6F30"},  {"HPPLMN", "6F31"},    {"CNL", "6F32"},      {"ACMmax", "6F37"},
                   {"SST", "6F38"},      {"ACM", "6F39"},       {"GID1", "6F3E"},     {"GID2", "6F3F"},
                   {"PUCT", "6F41"},     {"CBMI", "6F45"},      {"SPN", "6F46"},      {"CBMID", "6F48"},
                   {"BCCH", "6F74"},     {"ACC", "6F78"},       {"FPLMN", "6F7B"},    {"LOCI", "6F7E"},
                   {"AD", "6FAD"},       {"PHASE", "6FAE"},     {"VGCS", "6FB1"},     {"VGCSS", "6FB2"},
                   {"VBS", "6FB3"},      {"VBSS", "6FB4"},      {"eMLPP", "6FB5"},    {"AAeM", "6FB6"},
                   {"ECC", "6FB7"},      {"CBMIR", "6F50"},     {"NIA", "6F51"},      {"KcGPRS", "6F52"},
                   {"LOCIGPRS", "6F53"}, {"SUME", "6F54"},      {"CMI", "6F58"},      {"PLMNwAcT", "6F60"},
                   {"OPLMNwAcT", "6F61"}, {"HPLMNAcT", "6F62"}, {"CPBCCH", "6F63"},   {"INVSCAN", "6F64"},
                   {"PNN", "6FC5"},      {"OPL", "6FC6"},       {"MBDN", "6FC7"},     {"EXT6", "6FC8"},
                   {"MBI", "6FC9"},      {"MWIS", "6FCA"},      {"CFIS", "6FCB"},     {"EXT7", "6FCC"},
                   {"SPDI", "6FCD"},     {"MMSN", "6FCE"},      {"EXT3", "6FCF"},     {"MMSICP", "6FD0"},
                   {"MMSUP", "6FD1"},    {"MMSUCP", "6FD2"}})
        .Folder(1, "[DF]TELECOM", "7F10")
        .Folder(2, "[DF]GRAPHICS", "5F50")
        .Files(3, {{"IMG", "4F20"}})
        .Files(2, {{"ADN", "6F3A"},
                   {"FDN", "6F3B"},
                   {"SMS", "6F3C"},
                   {"CCP", "6F3D"},
                   {"MSISDN", "6F40"},
                   {"SMSP", "6F42"},
                   {"SMSS", "6F43"},
                   {"LND", "6F44"},
                   {"SMSR", "6F47"},
                   {"SDN", "6F49"},
                   {"EXT1", "6F4A"},
                   {"EXT2", "6F4B"},
                   {"EXT3", "6F4C"},
                   {"BDN", "6F4D"},
                   {"EXT4", "6F4E"},
                   {"ECCP", "6F4F"}})
        .Files(1, {{"ICCID", "2FE2"}, {"ELP", "2F05"}});
    return w.entries;
}

// The files and folders of a USIM card.
std::vector<SimTreeEntry> MakeUsimBranch() {
    // An id has meaning only below its parent: 5F3B is MULTIMEDIA under 7F10 but GSM-ACCESS under
    // 7FFF, and 4F41 is ORPK under MExE but Pseudo under WLAN. Names recur as well, so entries are
    // told apart by path. Even that fails for 4FXX, which is no hexadecimal number: IAP and ADN in
    // the first PHONEBOOK both get 7F105F3A4FXX.
    SimBranchWriter w;
    w.Folder(1, "[DF]TELECOM", "7F10")
        .Folder(2, "[DF]GRAPHICS", "5F50")
        .Files(3, {{"IMG", "4F20"}, {"IIDFn", "4FXX"}})
        .Folder(2, "[DF]PHONEBOOK", "5F3A")
        .Files(3, {{"PBR", "4F30"},
                   {"IAP", "4FXX"},
                   {"ADN", "4FXX"},
                   {"EXT1", "4FXX"},
                   {"PBC", "4FXX"},
                   {"GRP", "4FXX"},
                   {"AAS", "4FXX"},
                   {"GAS", "4FXX"},
                   {"ANR", "4FXX"},
                   {"ANE", "4FXX"},
                   {"CCP1", "4FXX"},
                   {"UID", "4FXX"},
                   {"PSC", "4F22"},
                   {"CC", "4F23"},
                   {"PUID", "4F24"},
                   {"EMAIL", "4FXX"}})
        .Folder(2, "[DF]MULTIMEDIA", "5F3B")
        .Files(3, {{"MML", "4F47"}, {"MMDF", "4F48"}})
        .Files(2, {{"ARR", "6F06"},
                   {"ADN", "6F3A"},
                   {"FDN", "6F3B"},
                   {"SMS", "6F3C"},
                   {"ECCP", "6F4F"},
                   {"MSISDN", "6F40"},
                   {"SMSP", "6F42"},
                   {"SMSS", "6F43"},
                   {"LND", "6F44"},
                   {"SMSR", "6F47"},
                   {"SDN", "6F49"},
                   {"EXT1", "6F4A"},
                   {"EXT2", "6F4B"},
                   {"EXT3", "6F4C"},
                   {"BDN", "6F4D"},
                   {"EXT4", "6F4E"},
                   {"SUME", "6F54"}})
        .Folder(1, "[DF]USIM", "7FFF")
        .Folder(2, "[DF]PHONEBOOK", "5F3A")
        .Files(3, {{"UID", "4FXX"},
                   {"PSC", "4F22"},
                   {"CC", "4F23"},
                   {"PUID", "4F24"},
                   {"PBR", "4F30"},
                   {"CCP1", "4FXX"},
                   {"IAP", "4FXX"},
                   {"ADN", "4FXX"},
                   {"EXT1", "4FXX"},
                   {"PBC", "4FXX"},
                   {"GRP", "4FXX"},
                   {"AAS", "4FXX"},
                   {"GAS", "4FXX"},
                   {"ANR", "4FXX"},
                   {"SNE", "4FXX"},
                   {"EMAIL", "4FXX"}})
        .Folder(2, "[DF]GSM-ACCESS", "5F3B")
        .Files(3, {{"Kc", "4F20"}, {"KcGPRS", "4F52"}, {"CPBCCH", "4F63"}, {"invSCAN", "4F64"}})
        .Folder(2, "[DF]MExE", "5F3C")
        .Files(3, {{"MExE-ST", "4F40"}, {"ORPK", "4F41"}, {"ARPK", "4F42"}, {"TRPK", "4F43"}, {"TKCDF", "4FXX"}})
        .Folder(2, "[DF]SoLSA", "5F70")
        .Files(3, {{"SAT", "4F30"}, {"SLL", "4F31"}})
        .Folder(2, "[DF]WLAN", "5F40")
        .Files(3, {{"Pseudo", "4F41"},
                   {"UPLMNWLAN", "4F42"},
                   {"0PLMNWLAN", "4F43"},
                   {"USSIDL", "4F44"},
                   {"OSSIDL", "4F45"},
                   {"WRI", "4F46"}})
        .Files(2, {{"LI", "6F05"},        {"ARR", "6F06"},       {"IMSI", "6F07"},      {"Keys", "6F08"},
                   {"KeysPS", "6F09"},    {"DCK", "6F2C"},       {"HPPLMN", "6F31"},    {"CNL", "6F32"},
                   {"ACMmax", "6F37"},    {"UST", "6F38"},       {"ACM", "6F39"},       {"FDN", "6F3B"},
                   {"SMS", "6F3C"},       {"GID1", "6F3E"},      {"GID2", "6F3F"},      {"MSISDN", "6F40"},
                   {"PUCT", "6F41"},      {"SMSP", "6F42"},      {"SMSS", "6F43"},      {"CBMI", "6F45"},
                   {"SPN", "6F46"},       {"SMSR", "6F47"},      {"CBMID", "6F48"},     {"SDN", "6F49"},
                   {"EXT2", "6F4B"},      {"EXT3", "6F4C"},      {"BDN", "6F4D"},       {"EXT5", "6F4E"},
                   {"CBMIR", "6F50"},     {"EXT4", "6F55"},      {"EST", "6F56"},       {"ACL", "6F57"},
                   {"CMI", "6F58"},       {"START-HFN", "6F5B"}, {"THRESHOLD", "6F5C"}, {"PLMNwAcT", "6F60"},
                   {"OPLMNwAcT", "6F61"}, {"HPLMNwAcT", "6F62"}, {"PSLOCI", "6F73"},    {"ACC", "6F78"},
                   {"FPLMN", "6F7B"},     {"LOCI", "6F7E"},      {"ICI", "6F80"},       {"OCI", "6F81"},
                   {"ICT", "6F82"},       {"OCT", "6F83"},       {"AD", "6FAD"},        {"eMLPP", "6FB5"},
                   {"AAeM", "6FB6"},      {"ECC", "6FB7"},       {"Hiddenkey", "6FC3"}, {"NETPAR", "6FC4"},
                   {"PNN", "6FC5"},       {"OPL", "6FC6"},       {"MBDN", "6FC7"},      {"EXT6", "6FC8"},
                   {"MBI", "6FC9"},       {"MWIS", "6FCA"},      {"CFIS", "6FCB"},      {"EXT7", "6FCC"},
                   {"SPDI", "6FCD"},      {"MMSN", "6FCE"},      {"EXT8", "6FCF"},      {"MMSICP", "6FD0"},
                   {"MMSUP", "6FD1"},     {"MMSUCP", "6FD2"},    {"NIA", "6FD3"},       {"CCP2", "6F4F"},
                   {"VGCS", "6FB1"},      {"VGCSS", "6FB2"},     {"VBS", "6FB3"},       {"VBSS", "6FB4"},
                   {"VGCSCA", "6FD4"},    {"VBSCA", "6FD5"},     {"GBAP", "6FD6"},      {"MSK", "6FD7"},
                   {"MUK", "6FD8"},       {"GBANL", "6FDA"}})
        .Files(1, {{"DIR", "2F00"}, {"PL", "2F05"}, {"ARR", "2F06"}, {"ICCID", "2FE2"}});
    return w.entries;
}

} // namespace

const std::vector<SimTreeEntry>& SimBranchEntries() {
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid and each opening sees the same order.
    static const std::vector<SimTreeEntry> entries = MakeSimBranch();
    return entries;
}

const std::vector<SimTreeEntry>& UsimBranchEntries() {
    // The same order at each call matters here too, as the records of this branch continue where
    // those of the SIM branch end.
    static const std::vector<SimTreeEntry> entries = MakeUsimBranch();
    return entries;
}

void SimFileTree::InitTree(SimTreeSink& sink) {
    // Handing out starts again at the first record. Without this a second reopening would begin
    // past the end and attach null records.
    cursor_ = 0;
    // This entry is no folder, so it takes record 0 and has to be added before both branches. Its
    // path starts out empty and not fixed.
    SimTreeSink::Node custom = AddTreeItem(sink, nullptr, kCustomEntry, "", false, false);
    if (custom)
        sink.Select(custom);
    // SIM must stay before USIM, since both draw on the same cursor_. Swapping them on a later
    // opening would give each file another file's record.
    BuildSimTree(sink);
    BuildUsimTree(sink);
    // Cleared only after both branches are in; clearing it earlier would leave the remaining files
    // without records of their own.
    firstOpening_ = false;
}

SimTreeSink::Node SimFileTree::AddTreeItem(SimTreeSink& sink, SimTreeSink::Node parent, const std::string& text,
                                           const std::string& path, bool isFolder, bool pathFixed) {
    SimFileItem* item = nullptr;
    // Folders get a null record and do not move the cursor. In the SIM branch SAI therefore takes
    // record 1, although eight folders come before it.
    if (!isFolder) {
        if (firstOpening_) {
            records_.push_back(std::make_unique<SimFileItem>(path, pathFixed));
            // The record is allocated on its own, so this pointer stays good when records_ grows.
            // SimFileTree owns it, and the sink receives a plain pointer.
            item = records_.back().get();
        } else if (cursor_ < records_.size()) {
            // On a later opening path and pathFixed are ignored: the record comes back as it was
            // left. An entry beyond the stored records gets null.
            item = records_[cursor_++].get();
        }
    }
    // The record is taken before the insertion, so a node the sink fails to add still uses up its
    // place and the later entries keep theirs.
    return sink.Append(parent, text, isFolder, item);
}

void SimFileTree::BuildSimTree(SimTreeSink& sink) {
    // Uses cursor_ as it stands; after the first opening it gives the right records only when
    // called from InitTree's sequence.
    BuildBranch(sink, "SIM", SimBranchEntries());
}

void SimFileTree::BuildUsimTree(SimTreeSink& sink) {
    BuildBranch(sink, "USIM", UsimBranchEntries());
}

// Walks the entries keeping the open folder of each depth; an entry's path
// is its parent's path and its own id. As in the tree control, a null parent
// (a folder whose insertion failed) stands for the root.
void SimFileTree::BuildBranch(SimTreeSink& sink, const char* top, const std::vector<SimTreeEntry>& entries) {
    struct Open {
        SimTreeSink::Node node;
        std::string path;
    };
    // open[0] is the branch's top entry. Its path is empty, so the paths begin with the first id
    // below it: ICCID is just 2FE2.
    std::vector<Open> open{{AddTreeItem(sink, nullptr, top, "", true, true), ""}};
    for (const SimTreeEntry& e : entries) {
        // Keeps the folders at depths 0 to depth - 1, leaving the parent last. After SLL at depth
        // 3 the list holds SIM, GSM and SoLSA; MExE at depth 2 cuts it to SIM and GSM. Depth 0
        // would leave no parent for back(), and a skipped level would be padded with a null node
        // and an empty path.
        open.resize(static_cast<size_t>(e.depth));
        // For SAI this joins 7F20, 5F70 and 4F30 to 7F205F704F30.
        const std::string path = open.back().path + e.id;
        // Compares the text, not the pointers. Only the entry's own id counts, and the outcome
        // matters just for files, as folders have no record to keep it in.
        const bool fixed = std::string_view(e.id) != kUnfixedId;
        SimTreeSink::Node node = AddTreeItem(sink, open.back().node, e.text, path, e.folder, fixed);
        // Only folders are pushed, so a file can never become a parent. The folder is kept even
        // when its node is null, so the paths below it stay complete.
        if (e.folder)
            open.push_back({node, path});
    }
}
