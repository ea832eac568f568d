/*
 * Parses wait expressions into entries and matches stored records against them. A match prints a
 * console line, keeps the record as an "ilmessage" instance or GPS sentence, and wakes the script
 * or queues a handler line. A wait enters through AddWaitFromExpression and AddEntry, which hooks
 * the list to the record store. Record indices come back through OnRecordIndex, which reads the
 * record and calls Match; Match holds the list's lock while OnMatched reports and stores the hit.
 * The GPS sentence has its own lock because it is written while the list's lock is held.
 */
#include "TclWaitList.h"

#include <algorithm>
#include <cctype>

#include "DecodedRecords.h"
#include "LoggingDB.h"
#include "MsgInstanceList.h"
#include "PS_Trc_PrimDB.h"
#include "ScriptorState.h"
#include "TargetTypeDB.h"
#include "TclThread.h"
#include "TypedValue.h"

namespace {
// Returns whether what occurred at all, which the parser uses as its syntax check. The search
// resumes behind the inserted text, so a replacement is not searched again. what must not be
// empty: an empty string is found at every position and the loop would not end.
bool ReplaceAllWith(std::string& text, const std::string& what, const std::string& with) {
    bool found = false;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
        found = true;
    }
    return found;
}

// Writes value into the field of "ilmessage" at path; false when the path
// does not resolve.
bool WaitSetIlmField(const TargetTypeDB& db, std::vector<uint8_t>& image, const char* path, TypedValue value,
                     FieldFormat* field = nullptr, int32_t* offset = nullptr) {
    FieldFormat f;
    const int32_t o = db.GetFieldOffset(path, "ilmessage", 0);
    if (o < 0 || !db.FindFieldByPath(path, "ilmessage", f, 0))
        return false;
    SetFieldValueAt(f, image.data(), image.size(), o, value);
    if (field)
        *field = f;
    if (offset)
        *offset = o;
    return true;
}

// The id is turned back into a signed number, so that a code such as kGps without a name reads
// "-200" and not 4294967096.
std::string MessageName(const TargetTypeDB* db, uint32_t msgId, bool numberWhenUnnamed) {
    std::string name;
    const EnumContent* messages = db ? db->GetMsgTypeEnum() : nullptr;
    if (messages && messages->GetName(static_cast<int32_t>(msgId), name))
        return name;
    return numberWhenUnnamed ? std::to_string(static_cast<int32_t>(msgId)) : std::string();
}
} // namespace

// Works by erasing the fixed parts: "(msgcode == MSG_A)" loses "==", "msgcode", brackets and
// blanks and leaves "MSG_A". That rest stays in condition because the console line and the
// instance name are built from it later.
int ParseWaitCondition(std::string& condition, const TargetTypeDB* db, std::string& error) {
    const bool equals = ReplaceAllWith(condition, "==", " ");
    const bool code = equals && ReplaceAllWith(condition, "msgcode", " ");
    if (!equals || !code) {
        error += "Condition Syntax Error! Usage: msgcode == MSGID_NAME\r\n";
        return -1;
    }
    std::erase_if(condition, [](char c) { return c == '(' || c == ')' || c == ' '; });
    // A leading digit means a numeric code, which needs no database. A minus sign is not a digit,
    // so "-100" goes to the name lookup and cannot pass for kAny.
    if (!condition.empty() && std::isdigit(static_cast<unsigned char>(condition[0]))) {
        int64_t value = 0;
        // Clamping at every digit keeps the 64-bit value from overflowing however long the number
        // is: 9999999999 ends as 2147483647.
        for (size_t i = 0; i < condition.size() && std::isdigit(static_cast<unsigned char>(condition[i])); ++i)
            value = std::min<int64_t>(value * 10 + (condition[i] - '0'), INT32_MAX);
        return static_cast<int>(value);
    }
    // The keywords come before the enumerators, so a message named ANY or GPS can be awaited only
    // by its number.
    if (condition == "ANY")
        return TclWaitEntry::kAny;
    if (condition == "GPS")
        return TclWaitEntry::kGps;
    int32_t value = 0;
    const EnumContent* messages = db ? db->GetMsgTypeEnum() : nullptr;
    if (messages && messages->GetValue(condition, value))
        return value;
    error += condition + " is an invalid Msg_ID Name\r\n";
    return -1;
}

bool TclWaitList::AddWaitFromExpression(const std::string& expression, int kind, int id, const std::string& handler,
                                        int sleep, std::string& error) {
    const auto handOver = ScriptorState::Instance().HandOver();
    const TargetTypeDB* db = handOver ? handOver->primaryDb : nullptr;
    auto entry = std::make_unique<TclWaitEntry>();
    // The part behind the operator becomes the first condition, the part before it the second:
    // "msgcode == A || msgcode == B" gives firstText "B" and secondText "A". Both sides are parsed
    // even when one fails, so error can collect the texts of both.
    auto split = [&](size_t at, int combination) {
        entry->combination = combination;
        entry->firstText = expression.substr(at + 2);
        entry->secondText = expression.substr(0, at);
        entry->firstCode = ParseWaitCondition(entry->firstText, db, error);
        entry->secondCode = ParseWaitCondition(entry->secondText, db, error);
    };
    if (const size_t at = expression.find("||"); at != std::string::npos) {
        split(at, 1);
    } else if (const size_t both = expression.find("&&"); both != std::string::npos) {
        split(both, 2);
    } else {
        entry->firstText = expression;
        entry->firstCode = ParseWaitCondition(entry->firstText, db, error);
    }
    // ANY on either side makes the entry match every record, whatever the operator. The other side
    // must still parse, since a -1 there refuses the wait below.
    if (entry->firstCode == TclWaitEntry::kAny || entry->secondCode == TclWaitEntry::kAny) {
        entry->combination = 3;
        if (kind == TclWaitEntry::kDwait)
            owner_.PrintToConsole("Use keyword ANY with dwait! Remeber to kill the dwait.\r\n");
    }
    // Without an operator secondCode keeps its default 0, so the first code alone decides here.
    if (entry->firstCode == -1 || entry->secondCode == -1) {
        error += "Wait Expression Error!\r\n";
        return false;
    }
    entry->kind = kind;
    entry->id = id;
    entry->handler = handler;
    entry->sleep = sleep;
    AddEntry(std::move(entry));
    return true;
}

// The entry is added before the store is looked up. Without a store it stays registered but hears
// nothing, and the next AddEntry tries to hook up again because listening_ is still false.
void TclWaitList::AddEntry(std::unique_ptr<TclWaitEntry> entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    if (listening_)
        return;
    const auto handOver = ScriptorState::Instance().HandOver();
    if (!handOver || !handOver->store)
        return;
    PS_Trc_PrimDB& store = handOver->store->GetPsDB();
    // The callback holds a bare pointer to the owner, so it must be gone before the owner is; the
    // list's destructor removes it through StopListening.
    TclThread* thread = &owner_;
    // The store's thread only queues the indices.
    if (store.AddNewRecordCallback(
            [thread](const PS_Trc_Prim&, int64_t first, int64_t end) {
                // The range is half open: first 5 and end 8 queue the indices 5, 6 and 7.
                for (int64_t i = first; i < end; ++i)
                    thread->OnNewPsRecord(i);
            },
            callbackId_)) {
        listening_ = true;
        listenedStore_ = &store;
    }
}

// A second call has no effect, since the first one clears both fields. The entries stay, and the
// next AddEntry hooks the list up anew.
void TclWaitList::StopListening() {
    std::lock_guard lock(mutex_);
    if (listening_ && listenedStore_)
        listenedStore_->RemoveNewRecordCallback(callbackId_);
    listening_ = false;
    listenedStore_ = nullptr;
}

bool TclWaitList::Listening() const {
    std::lock_guard lock(mutex_);
    return listening_;
}

size_t TclWaitList::Count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// Entries are tried in the order of their registration. Waits that stay registered let the search
// go on, while the first one-shot wait that matches ends it. With dwait A, wait A and cwait A
// registered in that order, a record A serves the first two and does not reach the cwait.
int TclWaitList::Match(const PS_Trc_Prim& record, int64_t index) {
    std::lock_guard lock(mutex_);
    const auto handOver = ScriptorState::Instance().HandOver();
    const TargetTypeDB* db = handOver ? handOver->primaryDb : nullptr;
    int sleep = 0;
    bool matched = false;
    const int code = static_cast<int>(record.msgId);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        TclWaitEntry& e = **it;
        bool hit = false;
        std::string condition = e.firstText;
        switch (e.combination) {
        case 0:
            hit = e.firstCode == code;
            break;
        case 1:
            hit = e.firstCode == code || e.secondCode == code;
            // The text must follow the side that matched, because it names the message in the
            // console line and the instance; if both sides match, the first is used.
            if (e.firstCode != code)
                condition = e.secondText;
            break;
        case 2:
            hit = e.firstCode == code && e.secondCode == code;
            break;
        default:
            hit = true;
            condition = MessageName(db, record.msgId, true);
            break;
        }
        if (!hit)
            continue;
        const bool done = OnMatched(e, record, condition, index);
        // Read before the erase below destroys the entry. Of several matching entries the last one
        // with a positive sleep decides the pause.
        if (e.sleep > 0)
            sleep = e.sleep;
        matched = true;
        if (done) {
            entries_.erase(it);
            break;
        }
    }
    // The index is added to the name, as in "MSG_A(17)"; a message without a name leaves just
    // "(17)".
    if (checkUnexpectedOutput_ && !matched && testModules_.count(record.srcModId))
        unexpected_.push_back(MessageName(db, record.msgId, false) + "(" + std::to_string(index) + ")");
    // RemoveWait and Clear leave the store's callback in place, so an empty list lets go of it
    // here, on the next record. While a pause is due the callback stays, so that records stored
    // meanwhile are still queued.
    if (entries_.empty() && listening_ && sleep <= 0) {
        if (listenedStore_)
            listenedStore_->RemoveNewRecordCallback(callbackId_);
        listening_ = false;
        listenedStore_ = nullptr;
    }
    return sleep;
}

// True makes Match erase the entry. The record is stored before the event is set or the handler
// queued, so that the script finds it when it runs on.
bool TclWaitList::OnMatched(TclWaitEntry& e, const PS_Trc_Prim& record, const std::string& condition,
                            int64_t index) {
    const std::string base = std::string("waitMsg") + condition;
    // The line is printed before the script is woken or the handler
    // queued, so that the console shows it ahead of what they print.
    const std::string got = "Got " + condition + " (index: " + std::to_string(index) + ")";
    if (e.kind == TclWaitEntry::kXwait) {
        // The xwaits share this counter, so it numbers their hits across entries. It restarts at 1
        // in Clear or when RemoveWait takes the last entry, but not when Match does.
        const int order = waitOrderCounter_++;
        owner_.PrintToConsole(got + " (waited order: " + std::to_string(order) + ") \r\n");
        AddWaitMsgToDB(base + "_" + std::to_string(order), record);
        owner_.PushCommand(e.handler);
        return true;
    }
    owner_.PrintToConsole(got + "\r\n");
    switch (e.kind) {
    case TclWaitEntry::kWait:
        // For a plain wait a GPS record is kept as its sentence only, without an instance.
        if (static_cast<int32_t>(record.msgId) == TclWaitEntry::kGps)
            SetGpsSentence(record.text);
        else
            AddWaitMsgToDB("waitMsg", record);
        waitEvent_.Set();
        return true;
    case TclWaitEntry::kBwait:
        AddWaitMsgToDB(base, record);
        owner_.PushCommand(e.handler);
        return true;
    case TclWaitEntry::kDwait:
        // The name is the same at every hit, so a dwait keeps only its latest record.
        AddWaitMsgToDB(base + "_d", record);
        owner_.PushCommand(e.handler);
        return false;
    default:
        // The entry counts its own hits, so the records stay side by side: "waitMsgMSG_A_1", then
        // "waitMsgMSG_A_2".
        AddWaitMsgToDB(base + "_" + std::to_string(e.hitCount++), record);
        owner_.PushCommand(e.handler);
        return false;
    }
}

// Both id and kind must agree, otherwise nothing is removed.
bool TclWaitList::RemoveWait(int id, int kind) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& e) { return e->id == id && e->kind == kind; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    if (entries_.empty()) {
        waitOrderCounter_ = 1;
        SetGpsSentence("");
    }
    return true;
}

void TclWaitList::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    waitOrderCounter_ = 1;
    SetGpsSentence("");
}

std::string TclWaitList::GpsSentence() const {
    std::lock_guard lock(gpsMutex_);
    return gpsSentence_;
}

void TclWaitList::SetGpsSentence(const std::string& text) {
    std::lock_guard lock(gpsMutex_);
    gpsSentence_ = text;
}

std::vector<std::string> TclWaitList::UnexpectedOutput() {
    std::lock_guard lock(mutex_);
    return unexpected_;
}

// Switching the check off keeps the texts collected so far; ClearUnexpectedOutput drops them.
void TclWaitList::SetCheckUnexpectedOutput(bool on) {
    std::lock_guard lock(mutex_);
    checkUnexpectedOutput_ = on;
}

void TclWaitList::SetTestModules(std::set<uint32_t> modules) {
    std::lock_guard lock(mutex_);
    testModules_ = std::move(modules);
}

void TclWaitList::ClearUnexpectedOutput() {
    std::lock_guard lock(mutex_);
    unexpected_.clear();
}

// The image holds only the fixed structure; the local parameters and the PDU travel beside it as
// two PointerBuffers, in that order. The old instance is deleted first, so a failure on the way
// leaves no instance of that name.
void TclWaitList::AddWaitMsgToDB(const std::string& name, const PS_Trc_Prim& record) {
    MsgInstanceList& list = InstanceStores::Instance().msg_inst_list;
    // The old instance is replaced under one hold of the store's mutex:
    // another thread never finds the name missing in between.
    std::lock_guard storeLock(list.Mutex());
    list.Delete(name);
    const auto handOver = ScriptorState::Instance().HandOver();
    const TargetTypeDB* db = handOver ? handOver->primaryDb : nullptr;
    const DataFormat* ilm = db ? db->FindStruct("ilmessage", false) : nullptr;
    if (!ilm) {
        owner_.ShowMessage("Fatal Error! Can't get the ilmessage structure.");
        return;
    }
    std::vector<uint8_t> image(static_cast<size_t>(std::max(ilm->byteSize, 0)), 0);
    auto u32 = [](uint32_t v) { return TypedValue(TypedValue::kInt32, v); };
    WaitSetIlmField(*db, image, "src_mod_id", u32(record.srcModId));
    WaitSetIlmField(*db, image, "dest_mod_id", u32(record.destModId));
    WaitSetIlmField(*db, image, "sap_id", u32(record.sapId));
    WaitSetIlmField(*db, image, "msg_id", u32(record.msgId));

    // The length counts only when there are bytes, so nothing is copied from a null pointer.
    const uint16_t localLen = record.localParam ? record.localLen : 0;
    const TypedValue localValue(TypedValue::kUInt16, localLen);
    if (!WaitSetIlmField(*db, image, "local_params.no_local_params_ptr", localValue)) {
        owner_.PrintToConsole("Internal Error in TclWaitList::AddWaitMsgToDB, Can;t get the no.local_parame_ptr");
        return;
    }
    PointerBuffer local;
    // The pointer field receives the length, not an address. The format and offset kept in the
    // PointerBuffer tie the field to its bytes.
    if (!WaitSetIlmField(*db, image, "local_params.local_params_ptr", localValue, &local.ptr_field, &local.offset))
        return;
    local.len = localLen;
    if (localLen > 0)
        local.data.assign(record.localParam.get(), record.localParam.get() + localLen);

    // The PDU of the peer buffer: behind its header and free header space,
    // before its free tail space; every read stays inside the peer bytes.
    const uint8_t* peer = record.peerMsg ? record.peerMsg.get() : nullptr;
    const int64_t peerLen = peer ? record.peerLen : 0;
    int64_t headerSpace = 0, tailSpace = 0, headerSize = 0;
    if (peerLen > 0) {
        const DataFormat* peerStruct = db->FindStruct("peer_buff_struct", false);
        const FieldFormat* head = peerStruct ? peerStruct->FindField("free_header_space") : nullptr;
        const FieldFormat* tail = peerStruct ? peerStruct->FindField("free_tail_space") : nullptr;
        // A field that is missing or cannot be read counts as 0, and so does a negative value,
        // which would otherwise move the PDU start backwards.
        auto readSpace = [&](const FieldFormat* f) -> int64_t {
            TypedValue v;
            if (!f || !GetFieldValueAt(*f, peer, static_cast<size_t>(peerLen), f->offset, v))
                return 0;
            return std::max<int64_t>(v.ToInt32(), 0);
        };
        // Without the structure or its header field all sizes stay 0 and the whole peer buffer is
        // taken as the PDU.
        if (!peerStruct) {
            owner_.PrintToConsole("Error:Can't get the peerbuffer header length from peer_buff_struct");
        } else if (!head) {
            owner_.PrintToConsole("Error:Can't get the peer_buff_struct.free_header_space");
        } else {
            headerSize = std::max(peerStruct->byteSize, 0);
            headerSpace = readSpace(head);
            if (!tail)
                owner_.PrintToConsole("Error:Can't get the peer_buff_struct.free_tail_space");
            tailSpace = readSpace(tail);
        }
    }
    // With 100 peer bytes, a header of 8, 12 free bytes before and 10 behind, the PDU starts at 20
    // and has 70 bytes. Capping the start keeps the upper bound of the clamp from going negative:
    // a free header space of 500 gives start 100 and length 0.
    const int64_t pduStart = std::min(headerSize + headerSpace, peerLen);
    const int64_t pduLen = std::clamp<int64_t>(peerLen - tailSpace - headerSpace - headerSize, 0, peerLen - pduStart);
    const TypedValue pduValue(TypedValue::kInt32, static_cast<uint32_t>(pduLen));
    PointerBuffer pdu;
    if (!WaitSetIlmField(*db, image, "peer_buff.no_peer_buff_ptr", pduValue) ||
        !WaitSetIlmField(*db, image, "peer_buff.peer_buff_ptr", pduValue, &pdu.ptr_field, &pdu.offset))
        return;
    pdu.len = static_cast<int32_t>(pduLen);
    if (pduLen > 0)
        pdu.data.assign(peer + pduStart, peer + pduStart + pduLen);

    auto inst = std::make_unique<MsgInstance>(name, std::move(image), kWaitMsgValueText, "ilmessage", "",
                                              std::vector<uint8_t>(), false, db);
    inst->frame_number = static_cast<int32_t>(record.frameNumber);
    inst->target_ptrs.push_back(std::move(local));
    inst->target_ptrs.push_back(std::move(pdu));
    list.Add(std::move(inst));
}

void TclWaitList::OnRecordIndex(int64_t index) {
    const auto handOver = ScriptorState::Instance().HandOver();
    if (!handOver || !handOver->store)
        return;
    PS_Trc_Prim record;
    if (!handOver->store->GetPsDB().ReadRecord(index, record, DecodeWorkArea::kLive))
        return;
    if (record.kind == kPsPrimitive) {
        // Each primitive overwrites the pause, with 0 when none is asked for. TakePause reads it
        // on the same thread, so it needs no lock.
        pendingPause_ = Match(record, index);
        return;
    }
    if (record.kind == kPsStoredKind10) {
        // The pseudo code lets the record pass through Match like a message, since a GPS wait
        // holds the same -200.
        record.msgId = static_cast<uint32_t>(TclWaitEntry::kGps);
        std::string text = record.text;
        if (text.empty() && record.localParam)
            text.assign(reinterpret_cast<const char*>(record.localParam.get()), record.localLen);
        record.text = text;
        // Other sentences end here and do not reach even an ANY wait.
        if (text.compare(0, 6, "$GPRMC") == 0)
            Match(record, index);
    }
}
