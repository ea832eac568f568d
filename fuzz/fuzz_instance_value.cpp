// The instance value language on arbitrary texts: the scanner and the
// parser with its writers fill an instance of one of the sample structures
// (chosen by the first byte) in both layouts; no crash, no exit, no leak,
// whatever the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "InstanceValueParser.h"
#include "MessageInstanceTypes.h"
#include "MsgInstanceList.h"
#include "TargetTypeDB.h"

namespace {
// Built once and shared by all runs, so loading the two type databases is paid for a single time.
// Declaration order matters: the parser is initialised with references to the list, the databases
// and the counter, so those members must stand before it, and they are destroyed after it.
struct InstanceFuzzWorld {
    InstanceFuzzWorld() {
        LoadMessageInstanceDatabases(target, pc);
        list.SetDatabases({&target, &pc, nullptr});
    }
    void AddFixtures() {
        // The first letter picks the structure: "pt" gets inst_point_struct, the other name
        // inst_inner_struct. Both layouts are filled with bytes of 1, each sized from its own
        // database.
        for (const char* name : {"pt", "default_inst_inner_struct"}) {
            const char* structName = name[0] == 'p' ? "inst_point_struct" : "inst_inner_struct";
            list.Add(std::make_unique<MsgInstance>(
                name, std::vector<uint8_t>(target.FindStruct(structName, false)->byteSize, 1), "", structName, "",
                std::vector<uint8_t>(pc.FindStruct(structName, false)->byteSize, 1), false, &target));
        }
    }
    TargetTypeDB target;
    TargetTypeDB pc;
    MsgInstanceList list;
    std::atomic<int32_t> counter{0};
    InstanceValueParser parser{list, &target, &pc, &counter};
};

const char* const kStructures[] = {"ilmessage", "inst_sample_struct", "inst_point_struct", "inst_octs_struct",
                                   "peer_buff_struct"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InstanceFuzzWorld world;
    if (size == 0)
        return 0;
    // The first byte serves twice: 0x82 is 130, and 130 % 5 gives entry 0, "ilmessage", while its
    // top bit sets the instance's flag below.
    const char* structName = kStructures[data[0] % std::size(kStructures)];
    // The list outlives the run, so it is emptied and refilled to start each input from the same
    // two fixtures.
    world.list.DeleteAll();
    world.AddFixtures();
    const DataFormat* t = world.target.FindStruct(structName, false);
    const DataFormat* p = world.pc.FindStruct(structName, false);
    MsgInstance instance("m", std::vector<uint8_t>(t->byteSize, 0),
                         std::string(reinterpret_cast<const char*>(data) + 1, size - 1), structName, "",
                         std::vector<uint8_t>(p->byteSize, 0), (data[0] & 0x80) != 0, &world.target);
    // The context points at this run's local instance and must be set again before every parse.
    world.parser.context = {&instance, t, p, nullptr, nullptr, instance.value_text};
    world.parser.ParseInstanceValue();
    // The parser is shared too; commands left queued would carry over into the next input.
    world.parser.DeferredCommandQueue.clear();
    std::string out;
    world.list.Display("m", out);
    return 0;
}
