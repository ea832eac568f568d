// Primitives a message wait stores as "waitMsg" instances, with arbitrary
// local parameters and peer buffers (free header and tail spaces included):
// the PDU taken out of the peer bytes always lies inside them, whatever
// their length fields claim.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "FuzzSeeds.h"
#include "MessageInstanceTypes.h"
#include "MsgInstanceList.h"
#include "ScriptorState.h"
#include "TargetTypeDB.h"
#include "TclThread.h"
#include "TclWaitList.h"

namespace {
struct WaitFuzzWorld {
    WaitFuzzWorld() {
        LoadMessageInstanceDatabases(target, pc);
        auto handOver = std::make_shared<ScriptorHandOver>();
        handOver->primaryDb = &target;
        handOver->pcDb = &pc;
        ScriptorState::Instance().SetHandOver(handOver);
    }
    TargetTypeDB target;
    TargetTypeDB pc;
    TclThread owner{ReceiverRef{}};
    TclWaitList waits{owner};
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        // Local length 2, then a peer buffer: its 6-byte header (free header
        // space 1, free tail space 1), then the bytes.
        write("header_and_tail", std::string("\x02\x09\x08\x00\x00\x00\x00\x01\x01\x0a\x0b\x0c\x0d", 13));
        write("claims_more_space", std::string("\x00\x00\x00\x00\x00\xff\xff\x0a", 8));
        write("short_peer", std::string("\x00\x01\x02", 3));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static WaitFuzzWorld world;
    if (size == 0)
        return 0;
    // Byte 0: the local parameter's length; then its bytes; the rest is the
    // peer buffer.
    const size_t local = std::min<size_t>(data[0], size - 1);
    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    record.msgId = 0x100;
    if (local)
        record.SetLocalParam(data + 1, static_cast<uint16_t>(local));
    const size_t peer = std::min<size_t>(size - 1 - local, 0xFFFF);
    if (peer)
        record.SetPeerMsg(data + 1 + local, static_cast<uint16_t>(peer));
    world.waits.AddWaitMsgToDB("waitMsg", record);
    world.owner.TakeOutput();
    MsgInstanceList& list = InstanceStores::Instance().msg_inst_list;
    std::lock_guard lock(list.Mutex());
    const MsgInstance* inst = list.FindLocked("waitMsg");
    fuzz_seeds::Check(inst && inst->target_ptrs.size() == 2);
    const PointerBuffer& pdu = inst->target_ptrs[1];
    fuzz_seeds::Check(pdu.data.size() <= peer && static_cast<int32_t>(pdu.data.size()) == pdu.len);
    fuzz_seeds::Check(inst->target_ptrs[0].data.size() == local);
    return 0;
}
