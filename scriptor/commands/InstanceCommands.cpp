/*
 * Implements the Tcl commands that build, show, compare, change and delete named message
 * instances, and that read fields out of instances, byte streams and the last database record.
 * Commands that need the databases call PrepareStore, so that the shared store works with what is
 * handed over at that moment. Finish turns a text and a success flag into the Tcl result. Cinst
 * builds the instances; its value text can queue further cinst lines, which run before the outer
 * instance is stored. Code that looks up an instance pointer in the store holds the store's mutex
 * while using it.
 */
#include "InstanceCommands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CommandHelpers.h"
#include "DbReadBuffer.h"
#include "DecodedFieldPrinting.h"
#include "InstanceValueParser.h"
#include "LibraryInstanceCodec.h"
#include "LumbrixTran.h"
#include "MsgInstanceList.h"
#include "ScriptorState.h"
#include "TargetTypeDB.h"
#include "TclThread.h"

namespace {
MsgInstanceList& Messages() {
    return InstanceStores::Instance().msg_inst_list;
}

// The store's databases as handed over now; null when none is. The codec
// library the main program handed over packs the store's instances; when it
// handed over none (or took its library back), nothing is packable and no
// entry point of an unloaded library is ever called.
std::shared_ptr<const ScriptorHandOver> PrepareStore() {
    auto handOver = ScriptorState::Instance().HandOver();
    const CodecEntryPoints codec = ScriptorState::Instance().Codec();
    // Without a hand-over both steps are skipped and the store keeps the codec and databases it
    // had.
    if (handOver)
        Messages().SetCodec(std::make_shared<LibraryInstanceCodec>(codec, handOver->pcDb));
    if (handOver)
        Messages().SetDatabases({handOver->primaryDb, handOver->pcDb, handOver->engine,
                                 handOver->capability[TargetCapability::kAutoAllocPeerHeaderTailData] != 0});
    return handOver;
}

// Gives a copy, so the text outlives any change Tcl makes to the object's string form.
std::string Word(Tcl_Obj* obj) {
    return Tcl_GetString(obj);
}

// The command's result: the texts, and the code.
int Finish(Tcl_Interp* interp, const std::string& text, bool ok) {
    // The text is delivered in both cases; with TCL_ERROR it serves as the error message.
    AppendResult(interp, text);
    return ok ? TCL_OK : TCL_ERROR;
}

// The optional index word (-1 when absent); false with the text when it is
// no integer.
bool OptionalIndex(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int at, int32_t& index) {
    index = -1;
    if (objc <= at)
        return true;
    int value = 0;
    // With a null interpreter Tcl writes no message of its own, so the command's own text is the
    // one reported.
    if (Tcl_GetIntFromObj(nullptr, objv[at], &value) != TCL_OK) {
        Tcl_ResetResult(interp);
        AppendResult(interp, "Invalid index number\r\n");
        return false;
    }
    index = value;
    return true;
}

// The GPD and BD index words of the segmented peer buffer commands (objv 1
// and 2): false with the text in the result.
bool SegmentIndexes(Tcl_Interp* interp, Tcl_Obj* const objv[], int& bd) {
    int gpd = 0;
    const char* refused = nullptr;
    // Both words are parsed before either range is looked at: "1 x" reports the BD word, "1 0" the
    // GPD number. A BD index of -1 passes, -2 does not.
    if (Tcl_GetIntFromObj(nullptr, objv[1], &gpd) != TCL_OK)
        refused = "Invalid GPD index number\r\n";
    else if (Tcl_GetIntFromObj(nullptr, objv[2], &bd) != TCL_OK)
        refused = "Invalid BD index number\r\n";
    else if (gpd != 0)
        refused = "Currently only support 0 for GPD index number.\r\n";
    else if (bd < -1)
        refused = "Invalid BD index number. It should be larger than -1.\r\n";
    if (refused)
        AppendResult(interp, refused);
    return !refused;
}

// Works off the cinst lines the parser queued, in order, until one fails;
// the rest is then dropped. The outer cinst succeeds all the same, so the
// failing line and its error go to the console: the outer instance then
// refers to a sub-instance that does not exist.
void RunDeferredInstanceCommands(Tcl_Interp* interp, InstanceValueParser& parser, TclThread& thread) {
    while (!parser.DeferredCommandQueue.empty()) {
        // Copied and taken off before it runs: the line is itself a cinst, whose parse can queue
        // more lines here, and the loop goes on until those are done too.
        const std::string line = parser.DeferredCommandQueue.front();
        parser.DeferredCommandQueue.pop_front();
        if (Tcl_EvalEx(interp, line.c_str(), -1, 0) != TCL_OK) {
            thread.PrintToConsole("cinst: Error in the sub-instance command: " + line + "\r\n" +
                                  Tcl_GetStringResult(interp));
            parser.DeferredCommandQueue.clear();
            break;
        }
    }
}
} // namespace

namespace InstanceCommands {

// Turns a comma-separated list of hex bytes into area; gives 0, or 1 with a text added to out.
// With length 2, "0x1f, 0xA" becomes the digits "1f0a" and then the bytes 0x1F and 0x0A. Nothing
// is written to area until every check has passed, so a refused text leaves the old bytes in
// place.
int ParsePeerRawData(const std::string& raw, uint8_t* area, int32_t length, const std::string& instName, bool header,
                     std::string& out) {
    const std::string label = header ? "peer header" : "peer tail";
    auto trim = [](const std::string& t) {
        const size_t a = t.find_first_not_of(' ');
        if (a == std::string::npos)
            return std::string();
        return t.substr(a, t.find_last_not_of(' ') - a + 1);
    };
    const std::string text = trim(raw);
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    static const char kDigits[] = "0123456789abcdef";
    std::string digits;
    // An empty or all-blank text yields no digits and so fits only a length of 0.
    if (!text.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t comma = text.find(',', start);
            std::string token = trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // Folded first, so "0X1F" reads like "0x1f" and the tests below need only the letters
            // a to f.
            for (char& c : token)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // An empty token fails here too, so a trailing comma or two commas in a row are
            // refused.
            if (token.size() < 2 || token.compare(0, 2, "0x") != 0) {
                out += "Error: The data of " + label + " buffer data should be lowercase hex (0x] in ilm " + instName +
                       ":\r\n" + token;
                return 1;
            }
            const std::string hex = token.substr(2);
            if (!std::all_of(hex.begin(), hex.end(), isHex)) {
                out += "Error: The data of " + label + " buffer data is invalid (should be all 0~9 a~f) in ilm " +
                       instName + ":\r\n0x" + hex;
                return 1;
            }
            // Only the low byte of each token counts.
            const std::string low = hex.size() > 2 ? hex.substr(hex.size() - 2) : hex;
            // "0x" with nothing after it counts as 0. Each token adds exactly two digits: "0x5"
            // gives "05" and "0x1234" gives "34".
            const unsigned value = low.empty() ? 0 : static_cast<unsigned>(std::stoul(low, nullptr, 16));
            digits += kDigits[(value >> 4) & 15];
            digits += kDigits[value & 15];
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // A negative length becomes 0, since the cast to size_t would otherwise make it huge.
    length = std::max(length, 0);
    if (static_cast<size_t>(length) * 2 != digits.size()) {
        out += "Error: The length " + std::to_string(length) + " and data of " + label +
               " buffer data are not matched in ilm " + instName + ":\r\n" + raw;
        return 1;
    }
    if (length == 0)
        return 0;
    // Tested after length 0 has returned, so a null area is refused only when there are bytes to
    // store.
    if (!area) {
        out += "Error: The " + label + " buffer data is NULL but the length is " + std::to_string(length) +
               " in ilm " + instName + ":\r\n" + raw;
        return 1;
    }
    std::fill(area, area + length, 0);
    for (int32_t i = 0; i < length; ++i) {
        // The digits all come from kDigits, so two ranges suffice: '7' gives 7 and 'c' gives 12.
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        area[i] = static_cast<uint8_t>(nibble(digits[2 * i]) << 4 | nibble(digits[2 * i + 1]));
    }
    return 0;
}

namespace {
// Shared body of the two commands; header selects the length and the area. Without the capability
// the text comes back with TCL_OK, even before the words are counted, so a script is not stopped
// by it.
int SetIlmPeerData(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], bool header) {
    const char* command = header ? "set_ilm_peer_header_data" : "set_ilm_peer_tail_data";
    const auto handOver = PrepareStore();
    if (!handOver || !handOver->capability[TargetCapability::kAutoAllocPeerHeaderTailData])
        return Finish(interp, "Not support LUMBRIX_AUTO_ALLOC_PEER_HEADER_TAIL_DATA.\r\n", true);
    if (!TclThread::EnterCommand(interp, objc, objv, 3,
                                 header ? "<InstName> <PeerHeaderRawData>" : "<InstName> <PeerTailRawData>"))
        return TCL_ERROR;
    MsgInstanceList& list = Messages();
    const std::string name = Word(objv[1]);
    // Looked up under the mutex it is used under: another thread may delete it.
    std::lock_guard lock(list.Mutex());
    MsgInstance* inst = list.FindLocked(name);
    if (!inst || inst->DataLen() == 0)
        return Finish(interp, std::string(command) + ": Error! Msg Instance " + name + " is not defined.\r\n", false);
    const int32_t length = header ? list.GetPeerHeaderLen(name) : list.GetPeerTailLen(name);
    std::vector<uint8_t>& area = header ? inst->peer_header_data : inst->peer_tail_data;
    // The area cinst allocated for the length (a length changed later has none).
    uint8_t* bytes = area.size() >= static_cast<size_t>(std::max(length, 0)) && !area.empty() ? area.data() : nullptr;
    std::string out;
    // bytes is null when the area is empty or shorter than the length, say 2 bytes allocated and a
    // length of 4 now; the parser then refuses the data instead of writing past the end.
    const int r = ParsePeerRawData(Word(objv[2]), bytes, length, name, header, out);
    return Finish(interp, out, r == 0);
}
} // namespace

int SetIlmPeerHeaderData(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetIlmPeerData(interp, objc, objv, true);
}

int SetIlmPeerTailData(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    return SetIlmPeerData(interp, objc, objv, false);
}

// Checks the names against both databases, parses the value text into an instance this call still
// owns, then hands it to the store; an early return before that frees it. The parser belongs to
// the thread and also serves the nested cinst lines evaluated from here, so its state has to be
// saved or put back around them.
int Cinst(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    if (objc != 4 && objc != 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "<instName> <structName> [<fillFromInstName>] <Value>");
        return TCL_ERROR;
    }
    const auto handOver = PrepareStore();
    MsgInstanceList& list = Messages();
    const std::string name = Word(objv[1]);
    const std::string structName = Word(objv[2]);
    const std::string baseName = objc == 5 ? Word(objv[3]) : std::string();
    // The old instance of this name goes before the other checks, so a cinst that fails later does
    // not bring it back.
    if (list.GetDataLen(name) > 0)
        list.Delete(name);
    if (objc == 5 && list.GetDataLen(baseName) == 0)
        return Finish(interp, "cinst: Error! Base Msg Instance " + baseName + " is not defined.\r\n", false);
    const TargetTypeDB* targetDb = handOver ? handOver->primaryDb : nullptr;
    const TargetTypeDB* pcDb = handOver ? handOver->pcDb : nullptr;
    // The structure must be in both databases, because the instance carries one buffer sized for
    // the target and one sized for the PC side.
    const DataFormat* targetStruct = targetDb ? targetDb->FindStruct(structName, false) : nullptr;
    if (!targetStruct)
        return Finish(interp, "cinst: Error! The Structure Name " + structName + " is invalid.\r\n", false);
    const DataFormat* pcStruct = pcDb ? pcDb->FindStruct(structName, false) : nullptr;
    if (!pcStruct) {
        thread->ShowMessage("Internal Error, Can't get the Pc side DataFormat for this structure.");
        return TCL_ERROR;
    }
    // Both buffers start as zeros, and a negative byteSize counts as 0. The value text is the last
    // word: objv[3] without a base instance, objv[4] with one.
    auto instance = std::make_unique<MsgInstance>(
        name, std::vector<uint8_t>(static_cast<size_t>(std::max(targetStruct->byteSize, 0)), 0),
        Word(objv[objc - 1]), structName, baseName,
        std::vector<uint8_t>(static_cast<size_t>(std::max(pcStruct->byteSize, 0)), 0), false, targetDb);
    instance->packable = list.IsCodecStructure(structName);
    if (objc == 5 && !list.FillFromBase(*instance, baseName))
        return Finish(interp, "cinst: Error! The structure type of these two Msg Istances are different.\r\n", false);

    InstanceValueParser& parser = thread->ValueParser();
    parser.SetDatabases(targetDb, pcDb);
    parser.context = {instance.get(), targetStruct, pcStruct, nullptr, nullptr, instance->value_text};
    // False when this call was itself started from the queue. Only the outermost call works the
    // queue off, so nested lines run one after another instead of each starting a loop of its own.
    const bool outermost = !parser.deferredRunning;
    parser.ParseInstanceValue();
    // Copied now, as the queued lines below are parsed with this same parser.
    const std::string messages = parser.Messages();
    if (parser.ParseFailed()) {
        if (outermost) // what the failed text queued builds nothing
            parser.DeferredCommandQueue.clear();
        return Finish(interp, messages + "cinst: Error in Parsing Msg Instance:" + name + ".\r\n", false);
    }
    if (outermost) {
        parser.deferredRunning = true;
        RunDeferredInstanceCommands(interp, parser, *thread);
        parser.deferredRunning = false;
        // The nested commands pointed the context at their own instances, so it is set back to the
        // outer one.
        parser.context.instance = instance.get();
        // Drops what the nested commands left in the result; the outer one reports just its own
        // messages.
        Tcl_ResetResult(interp);
    }
    // Kept only for comparing addresses: after Add the store owns the instance, and another thread
    // may delete or replace it before the lock below is taken.
    MsgInstance* stored = instance.get();
    list.Add(std::move(instance));
    if (handOver && handOver->capability[TargetCapability::kAutoAllocPeerHeaderTailData]) {
        std::lock_guard lock(list.Mutex());
        // The lengths are looked up by name, so this has to follow Add. The zeroed areas are the
        // ones SetIlmPeerData fills later; a length of 0 or less leaves an area empty.
        const int32_t header = list.GetPeerHeaderLen(name);
        const int32_t tail = list.GetPeerTailLen(name);
        if (MsgInstance* inst = list.FindLocked(name); inst == stored) {
            inst->peer_header_data.assign(static_cast<size_t>(std::max(header, 0)), 0);
            inst->peer_tail_data.assign(static_cast<size_t>(std::max(tail, 0)), 0);
        }
    }
    return Finish(interp, messages, true);
}

// Without a name all instances are shown. The store's text comes back with TCL_OK whatever it
// says; only a stopped thread or a wrong word count is an error.
int DisplayMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    std::string out;
    if (objc == 1) {
        Messages().DisplayAll(out);
    } else if (objc == 2) {
        Messages().Display(Word(objv[1]), out);
    } else {
        return Finish(interp, "displaymsg:Wrong Argument, should be \"displaymsg [<instName>]\" \r\n", false);
    }
    return Finish(interp, out, true);
}

// An unknown name gives a text but still TCL_OK, so a script may delete without checking first.
int DeleteMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<instName>"))
        return TCL_ERROR;
    if (!Messages().Delete(Word(objv[1])))
        AppendResult(interp, "The Instance is not defined.\r\n");
    return TCL_OK;
}

// Defined means at least one data byte, so an instance of a zero-size structure gives "0" like a
// missing one.
int CheckMsg(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<instName>"))
        return TCL_ERROR;
    return Finish(interp, Messages().GetDataLen(Word(objv[1])) >= 1 ? "1" : "0", true);
}

// Further words are ignored. The message store is shared, but the unexpected output cleared here
// is that of the calling thread's own wait list.
int DeleteAll(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    Messages().DeleteAll();
    thread->WaitList().ClearUnexpectedOutput();
    return TCL_OK;
}

int DeleteAllWaitMsg(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    // The number DeleteWaitMsgs returns becomes the command's result.
    return Finish(interp, std::to_string(Messages().DeleteWaitMsgs()), true);
}

int CompInst(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc < 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "<instName1> <instName2> [local/peer]");
        return TCL_ERROR;
    }
    PrepareStore();
    // Only the exact word "peer" as the last of three arguments sets the flag.
    const bool peer = objc == 4 && Word(objv[3]) == "peer";
    std::string out;
    const bool ok = Messages().Compare(Word(objv[1]), Word(objv[2]), peer, out);
    return Finish(interp, out, ok);
}

// Reads the enum table of the hand-over directly, so the store needs no preparing. A missing
// hand-over or database gives the same error as an unknown name.
int GetSymbolValue(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<Enum ID>"))
        return TCL_ERROR;
    const auto handOver = ScriptorState::Instance().HandOver();
    const std::string name = Word(objv[1]);
    int32_t value = 0;
    if (handOver && handOver->primaryDb && handOver->primaryDb->Enums().FindValue(name, value))
        return Finish(interp, std::to_string(value), true);
    return Finish(interp, name + ": enum is invalid", false);
}

// Turns hex digits into a comma-separated list: "1a 2b" becomes "0x1a, 0x2b, ", with a separator
// after the last byte too. Blanks and line ends are removed before the check, so they may stand
// anywhere; upper-case digits are refused.
int BytestreamToText(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<peer byte stream>"))
        return TCL_ERROR;
    std::string text = Word(objv[1]);
    if (text.find('$') != std::string::npos)
        return Finish(interp, "This is not a peer buffer!", false);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
    // At most the 40,000 bytes the command holds; the digits after them are
    // not read.
    constexpr size_t kMaxBytes = 40000;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f')))
            return Finish(interp, "Wrong Chars Input!", false);
    // The digits are checked lower-case hex already: each pair is written as it stands.
    for (size_t i = 0; i + 1 < text.size() && i / 2 < kMaxBytes; i += 2) {
        out += "0x";
        out.append(text, i, 2);
        out += ", ";
    }
    return Finish(interp, out, true);
}

int GetFldValue(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc != 4 && objc != 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "<instName> <fldName> <structName> [index]");
        return TCL_ERROR;
    }
    // Stays -1 when the index word is absent, and is handed to the store that way.
    int32_t index = -1;
    if (!OptionalIndex(interp, objc, objv, 4, index))
        return TCL_ERROR;
    PrepareStore();
    std::string out;
    const bool ok = Messages().GetFieldValue(Word(objv[1]), Word(objv[2]), Word(objv[3]), index, out);
    return Finish(interp, out, ok);
}

int SetFldValue(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 5, "<instName> <fldName> <structName> <value>"))
        return TCL_ERROR;
    int value = 0;
    // Tcl's integer forms are accepted, so "0x10" sets 16; a word that is no integer is refused
    // before the store is touched.
    if (Tcl_GetIntFromObj(nullptr, objv[4], &value) != TCL_OK)
        return Finish(interp, "Invalid value number\r\n", false);
    PrepareStore();
    std::string out;
    const bool ok = Messages().SetFieldValue(Word(objv[1]), Word(objv[2]), Word(objv[3]), value, out);
    return Finish(interp, out, ok);
}

int SetFldString(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 5, "<instName> <fldName> <structName> <string>"))
        return TCL_ERROR;
    PrepareStore();
    std::string out;
    const bool ok = Messages().SetFieldString(Word(objv[1]), Word(objv[2]), Word(objv[3]), Word(objv[4]), out);
    return Finish(interp, out, ok);
}

// Decodes the field straight from the byte-stream text with the target database; no stored
// instance is involved.
int GetFldValFromStreamLocal(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc != 4 && objc != 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "<target_byteStream> <fldName> <structName> [index]");
        return TCL_ERROR;
    }
    int32_t index = -1;
    if (!OptionalIndex(interp, objc, objv, 4, index))
        return TCL_ERROR;
    const auto handOver = PrepareStore();
    std::string out;
    const bool ok = PrintStreamField(handOver ? handOver->primaryDb : nullptr, Word(objv[1]), Word(objv[2]),
                                     Word(objv[3]), index, out);
    return Finish(interp, out, ok);
}

// Peer streams are packed, so this one goes through the codec and the PC-side database, where the
// local variant reads the target layout directly.
int GetFldValFromStreamPeer(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc != 4 && objc != 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "<Packed_byteStream> <fldName> <structName> [index]");
        return TCL_ERROR;
    }
    int32_t index = -1;
    if (!OptionalIndex(interp, objc, objv, 4, index))
        return TCL_ERROR;
    const auto handOver = PrepareStore();
    // The shared pointer keeps this codec alive through the call, even if another thread's
    // PrepareStore puts a new one in the store.
    const std::shared_ptr<InstanceCodec> codec = Messages().Codec();
    std::string out;
    const bool ok = PrintStreamFieldUnpacked(handOver ? handOver->pcDb : nullptr, codec.get(),
                                             UnionTablesOf(handOver ? handOver->engine : nullptr), Word(objv[1]),
                                             Word(objv[2]), Word(objv[3]), index, out);
    return Finish(interp, out, ok);
}

int GetFldValFromInstPeer(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::CurrentUnlessStopped();
    if (!thread)
        return TCL_ERROR;
    if (objc != 4 && objc != 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "<instName> <fldName> <structName> [local/peer]");
        return TCL_ERROR;
    }
    // Peer is the default and only the word "local" switches it off; GetFldValFromInstLocal is the
    // mirror image, where only "peer" changes the choice.
    const bool peer = !(objc == 5 && Word(objv[4]) == "local");
    PrepareStore();
    std::string out, box;
    // A structure field is shown as its structure text here.
    const bool ok =
        Messages().PrintInstFieldUnpacked(Word(objv[1]), Word(objv[2]), Word(objv[3]), peer, true, out, box);
    // Shown whether or not the read succeeded, and kept out of the Tcl result.
    if (!box.empty())
        thread->ShowMessage(box);
    return Finish(interp, out, ok);
}

int GetFldValFromDbReadBuf(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 3, "<fldName> <structName>"))
        return TCL_ERROR;
    PrepareStore();
    std::string out;
    // Data gives a copy, so a dbreadtobuf on another thread cannot change the record while the
    // field is read.
    const bool ok =
        Messages().PrintDbReadBufferField(DbReadBuffer::Instance().Data(), Word(objv[1]), Word(objv[2]), out);
    return Finish(interp, out, ok);
}

int GetFldValFromInstLocal(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc != 4 && objc != 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "<instName> <fldName> <structName> [local/peer]");
        return TCL_ERROR;
    }
    // Kind 1 reads the local buffer and 2 the peer buffer; the segmented variant below passes 3
    // together with a BD index, for which -1 stands here.
    const int kind = objc == 5 && Word(objv[4]) == "peer" ? 2 : 1;
    PrepareStore();
    std::string out;
    const bool ok = Messages().PrintInstBufferField(Word(objv[1]), Word(objv[2]), Word(objv[3]), kind, -1, out);
    return Finish(interp, out, ok);
}

int GetFldValFromInstR8PeerSegBuf(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 6, "<GPD_index> <BD_index> <instName> <fldName> <structName>"))
        return TCL_ERROR;
    int bd = 0;
    if (!SegmentIndexes(interp, objv, bd))
        return TCL_ERROR;
    PrepareStore();
    std::string out;
    const bool ok = Messages().PrintInstBufferField(Word(objv[3]), Word(objv[4]), Word(objv[5]), 3, bd, out);
    return Finish(interp, out, ok);
}

// The entry check takes no word count, so the words are counted here, after it has passed.
int InjectMsgCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = EnterConnectedCommand(interp);
    if (!thread)
        return TCL_ERROR;
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "<instName>");
        return TCL_ERROR;
    }
    const auto handOver = PrepareStore();
    LumbrixTran* engine = handOver ? handOver->engine : nullptr;
    ComposeTexts texts;
    // A missing engine counts as a failed send, so the script gets the same error text as for an
    // invalid instance or a failed connection.
    const bool ok = Messages().InjectMsg(
        Word(objv[1]),
        [engine](const uint8_t* bytes, int length) { return engine && engine->InjectMessage(bytes, length); },
        texts);
    if (!texts.console.empty())
        thread->PrintToConsole(texts.console);
    if (!ok)
        texts.result += "The Msg Instance is invalid! or the Connection failed\r\n";
    return Finish(interp, texts.result, ok);
}

int DisplayMsgHex(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<instName>"))
        return TCL_ERROR;
    PrepareStore();
    std::string out;
    // The return code is TCL_OK whatever DisplayHex finds; a script has to look at the text.
    Messages().DisplayHex(Word(objv[1]), true, false, out);
    return Finish(interp, out, true);
}

int DisplayMsgPackStream(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    TclThread* thread = TclThread::EnterCommand(interp, objc, objv, 2, "<instName>");
    if (!thread)
        return TCL_ERROR;
    PrepareStore();
    MsgInstanceList& list = Messages();
    // Held until the text is built, because inst and packed are plain pointers obtained from the
    // store, and a delete on another thread could leave them dangling.
    std::lock_guard lock(list.Mutex());
    MsgInstance* inst = list.FindLocked(Word(objv[1]));
    if (!inst)
        return Finish(interp, "The Instance is not defined.\r\n", true);
    const std::vector<uint8_t>* packed = list.PackedFormOf(*inst);
    // No packed form is not an error: the notice goes to the console and the command returns
    // TCL_OK.
    if (!packed) {
        thread->PrintToConsole("No Pack Function for the msg instance!");
        return TCL_OK;
    }
    static const char kDigits[] = "0123456789abcdef";
    // Bytes 0x0A and 0x1F come out as "{0x0a, 0x1f, }"; the last one keeps its comma, and no bytes
    // give "{}".
    std::string out = "{";
    for (uint8_t b : *packed) {
        out += "0x";
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        out += ", ";
    }
    out += "}";
    return Finish(interp, out, true);
}

namespace {
// A descriptor header of a byte-stream text (three characters a byte) at
// character pos: its length (16-bit little-endian) and its type.
void StreamSegmentHeader(const std::string& stream, size_t pos, int32_t& length, int32_t& type) {
    // The caller must have made sure that 12 characters follow pos, as substr throws when its
    // start lies past the end.
    auto byteAt = [&](size_t k) {
        return static_cast<int32_t>(std::strtol(stream.substr(pos + 3 * k, 2).c_str(), nullptr, 16) & 0xFF);
    };
    // For "0a 01 02 00 " the length is 10 + 256 = 266 and the type 2; the fourth byte is not read.
    length = byteAt(0) | byteAt(1) << 8;
    type = byteAt(2);
}

// Walks one segment (header, then its bytes) at pos: false with the text
// when the header or the bytes run past the stream or the type is wrong.
bool WalkStreamSegment(const std::string& stream, size_t& pos, const std::string& what, int32_t wantType,
                       std::string& bytes, std::string& out) {
    // Cannot wrap below zero: pos starts within the stream and moves only after the length test
    // below.
    const size_t left = stream.size() - pos;
    const std::string leftBytes = std::to_string(left / 3);
    if (left < 12) {
        out += "Error! 4 bytes " + what + " header exceeds the gotten left buffer length " + leftBytes + ".\r\n";
        return false;
    }
    int32_t length = 0, type = 0;
    StreamSegmentHeader(stream, pos, length, type);
    // The length leaves out the header, and each byte takes three characters, the stream's last
    // byte included: a length of 2 needs 12 + 6 = 18.
    if (left < 3 * static_cast<size_t>(length) + 12) {
        out += "Error! Gotten " + what + " length " + std::to_string(length) +
               " (+4 bytes header) exceeds the gotten left buffer length " + leftBytes + ".\r\n";
        return false;
    }
    if (type != wantType) {
        out += "Error! Gotten " + what + " type " + std::to_string(type) + " is not " + std::to_string(wantType) +
               ".\r\n";
        return false;
    }
    bytes = stream.substr(pos + 12, 3 * static_cast<size_t>(length));
    // Moves to the next segment's header only on success; a failed walk leaves pos where it was.
    pos += 12 + 3 * static_cast<size_t>(length);
    return true;
}
} // namespace

// Reads a field from a segmented peer buffer given as text. The stream starts with a GPD segment
// of type 0; each BD then takes two segments, a descriptor of type 1 and its raw data of type 2.
// Every segment has a 4-byte header. A BD index of -1 decodes the GPD's own bytes, 0 or more those
// of that BD.
int GetFldValFromStreamR8PeerSegBuf(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::CurrentUnlessStopped())
        return TCL_ERROR;
    if (objc != 6 && objc != 7) {
        Tcl_WrongNumArgs(interp, 1, objv, "<GPD_index> <BD_index> <target_byteStream> <fldName> <structName> [index]");
        return TCL_ERROR;
    }
    int bd = 0;
    if (!SegmentIndexes(interp, objv, bd))
        return TCL_ERROR;
    int32_t index = -1;
    if (!OptionalIndex(interp, objc, objv, 6, index))
        return TCL_ERROR;
    const std::string stream = Word(objv[3]);
    const std::string field = Word(objv[4]);
    const std::string total = std::to_string(stream.size() / 3);
    // Has to come before the header is read, which needs all 12 characters.
    if (stream.size() < 12)
        return Finish(interp, "Error! 4 bytes GPD header exceeds the gotten buffer length " + total + ".\r\n", false);
    int32_t length = 0, type = 0;
    StreamSegmentHeader(stream, 0, length, type);
    if (stream.size() < 3 * static_cast<size_t>(length) + 12)
        return Finish(interp, "Error! Gotten GPD length " + std::to_string(length) +
                                  " (+4 bytes header) exceeds the gotten buffer length " + total + ".\r\n",
                      false);
    if (type != 0)
        return Finish(interp, "Error! Gotten GPD type " + std::to_string(type) + " is not 0.\r\n", false);
    std::string bytes = stream.substr(12, 3 * static_cast<size_t>(length));
    if (bd >= 0) {
        size_t pos = 12 + 3 * static_cast<size_t>(length);
        std::string raw;
        std::string out;
        // Each round overwrites bytes and raw, so they end up holding the wanted BD: with bd 1
        // four segments are walked and the last two kept. The first bad segment ends the command
        // with its text.
        for (int k = 0; k <= bd; ++k)
            if (!WalkStreamSegment(stream, pos, "BD", 1, bytes, out) ||
                !WalkStreamSegment(stream, pos, "BD raw data", 2, raw, out))
                return Finish(interp, out, false);
        const std::string suffix = "data_buffer_ptr";
        // A field name with this ending asks for the data itself: the raw segment is returned as
        // it stands in the stream, and the structure name, index and database are not used.
        if (field.size() >= suffix.size() && field.compare(field.size() - suffix.size(), suffix.size(), suffix) == 0)
            return Finish(interp, raw, true);
    }
    const auto handOver = PrepareStore();
    std::string out;
    const bool ok = PrintStreamField(handOver ? handOver->primaryDb : nullptr, bytes, field, Word(objv[5]), index, out);
    return Finish(interp, out, ok);
}

int GetFrameNum(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (!TclThread::EnterCommand(interp, objc, objv, 2, "<Wait MSG Instance Name>"))
        return TCL_ERROR;
    // Whatever number the store gives for the name is returned with TCL_OK, so an unknown name
    // does not stop the script here.
    return Finish(interp, std::to_string(Messages().GetFrameNumber(Word(objv[1]))), true);
}

} // namespace InstanceCommands
