#pragma once
// The two databases message instances are laid out by in the instance tests
// (the target's with 4-byte pointers, the PC's with the host's), with the
// instance structures of the sample database and a few of the tests' own,
// a store and a value parser over them, and a builder that does what cinst
// does without an interpreter.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "InstanceValueParser.h"
#include "LumbrixTran.h"
#include "MessageInstanceTypes.h"
#include "MsgInstanceList.h"
#include "TestTargetDb.h"

class InstanceTestDb {
public:
    // hostPointers: the PC layout's pointers are host addresses (else 4 bytes).
    explicit InstanceTestDb(bool hostPointers = true) {
        TestTargetDb db;
        if (hostPointers)
            db.Secondary().SetBasicTypes(HostPointerTypes());
        for (TestTypeDb* side : {static_cast<TestTypeDb*>(&db), &db.Secondary()}) {
            DeclareMessageInstanceTypes(*side);
            side->Struct("vt_scalar_struct", "int a; inst_point_struct *p; unsigned char no_p; unsigned char *q")
                .Struct("vt_array_struct", "int a[3]")
                .Struct("vt_blocks_struct", "inst_inner_struct a[2]")
                .Struct("vt_nested_struct", "inst_inner_struct a; int d")
                .Struct("vt_fields_struct", "short half; signed char trio[3]; unsigned char small; unsigned short pad; "
                                            "inst_inner_struct inner; char s4[4]; char s3[3]; int whole")
                .Struct("vt_ptrs_struct", "unsigned char *p1; unsigned char *p2; unsigned char *p3")
                .Struct("tf_inner_struct", "short b")
                .Struct("tf_golden_struct", "int a; tf_inner_struct s")
                .Struct("tf_chars_struct", "char c1; char c2; char c3; short pair[2]; inst_inner_struct two[2]; "
                                           "inst_choice_union u")
                .Struct("tf_sel_struct", "unsigned char kind; inst_choice_union u")
                .Struct("vt_counted_struct", "unsigned char no_data; unsigned char dataLen; unsigned char *data; "
                                             "inst_point_struct *p; unsigned char no_p")
                .Struct("vt_octs_only_struct", "unsigned char *octs")
                .Struct("vt_holder_struct", "inst_point_struct inner; int arr[2]; inst_point_struct pts[2]")
                .Struct("peer_buff_ps_dscr_data_struct", "unsigned short len; unsigned char type")
                // Codec structure ids: upper case, lower case, one past 16 bits.
                .Enum("vt_struct_ids", "STRUCT_ID_INST_POINT_STRUCT = 7, STRUCT_ID_vt_array_struct = 9, "
                                       "STRUCT_ID_vt_blocks_struct = 70000, STRUCT_ID_INST_OCTS_STRUCT = 8");
        }
        loaded = db.LoadInto(target, &pc);
        list.SetDatabases({&target, &pc, &engine});
    }

    // A new instance of the structure (zeroed images), as cinst makes it.
    std::unique_ptr<MsgInstance> NewInstance(const std::string& name, const std::string& structName,
                                             const std::string& text) const {
        const DataFormat* t = target.FindStruct(structName, false);
        const DataFormat* p = pc.FindStruct(structName, false);
        return std::make_unique<MsgInstance>(name, std::vector<uint8_t>(t ? t->byteSize : 0, 0), text, structName,
                                             "", std::vector<uint8_t>(p ? p->byteSize : 0, 0), false, &target);
    }

    // Parses text into a new instance; true when the parse did not fail.
    bool Parse(MsgInstance& instance) {
        parser.context = {&instance, target.FindStruct(instance.struct_name, false),
                          pc.FindStruct(instance.struct_name, false), nullptr, nullptr, instance.value_text};
        parser.ParseInstanceValue();
        return !parser.ParseFailed();
    }

    // Builds and stores an instance; false (nothing stored) when the parse
    // fails.
    bool Build(const std::string& name, const std::string& structName, const std::string& text) {
        auto instance = NewInstance(name, structName, text);
        if (!Parse(*instance))
            return false;
        list.Delete(name);
        list.Add(std::move(instance));
        return true;
    }

    // A field's bytes in an instance's target (or PC) image.
    std::vector<uint8_t> FieldBytes(const MsgInstance& instance, const std::string& path, bool pcSide = false) const {
        const TargetTypeDB& db = pcSide ? pc : target;
        FieldFormat f;
        const int32_t o = db.GetFieldOffset(path, instance.struct_name, 0);
        if (o < 0 || !db.FindFieldByPath(path, instance.struct_name, f, 0))
            return {};
        const std::vector<uint8_t>& image = pcSide ? instance.pc_data : instance.data;
        return {image.begin() + o, image.begin() + o + f.byteSize};
    }

    // A scalar field's value (-1 when the path does not resolve).
    int64_t Value(const MsgInstance& instance, const std::string& path, bool pcSide = false) const {
        const std::vector<uint8_t> bytes = FieldBytes(instance, path, pcSide);
        if (bytes.empty())
            return -1;
        int64_t v = 0;
        for (size_t i = bytes.size(); i-- > 0;)
            v = v * 256 + bytes[i];
        return v;
    }

    TargetTypeDB target;
    TargetTypeDB pc;
    LumbrixTran engine;
    bool loaded = false;
    MsgInstanceList list;
    std::atomic<int32_t> counter{0};
    InstanceValueParser parser{list, &target, &pc, &counter};
};
