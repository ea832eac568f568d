#pragma once
// Builds target databases for tests from compact C-like declarations, so that
// no test writes database bytes by hand.
//
//   TestTargetDb db;
//   db.Declare({
//       {TestDecl::Typedef, "kal_uint8", "unsigned char"},
//       {TestDecl::Enum, "msg_type", "MSG_ID_A = 0x10, MSG_ID_B"},
//       {TestDecl::Struct, "hdr_struct", "kal_uint8 type; unsigned short len; char name[2][3]"},
//       {TestDecl::Typedef, "hdr_t", "hdr_struct"},
//       {TestDecl::Message, "MSG_ID_A", "hdr_struct"},
//       {TestDecl::Global, "g_counter", "unsigned int id=7 offset=0x100 code=2"},
//   });
//   TargetTypeDB loaded;
//   db.LoadInto(loaded);                    // written and read back as a stream
//   auto block = TestTargetDb::BlockFromContent(db.TypeDbContent());
//
// Members are laid out with natural alignment from the database's basic-type
// tables (pointer size and alignment: entry 8); "@ n" after a member places it
// at offset n. Types: the C basic types (signed/unsigned char, short, int,
// long, long long, float, double, long double, void for pointers), "struct X",
// "union X", "enum X", or a declared name (typedef first, then structure,
// union, enumeration); then "*"s and "[n]" dimensions. A member whose type is
// an alias of a structure or union carries the typedef bit and the alias name
// (the field-path code resolves it); an alias of a basic type or enumeration
// gives the resolved kind bits under the alias name. Everything must be
// declared before it is used. A malformed declaration throws
// std::invalid_argument.
//
// The class is the whole database content: processor 0's types (this object),
// processor 1's (Secondary()), the global variables, the layer-1 trace groups
// and the trace-message definitions. Further content parts join as members
// with their own declarations and stream writers beside GlobalsStream().
//
// Layer-1 groups and trace messages are declared the same way:
//
//   db.Declare({
//       {TestDecl::Enum, "timer_state", "T_IDLE, T_RUN"},
//       {TestDecl::L1Group, "L1_TIMER", "id=3 strings=IDLE|\"NOT IDLE\""},
//       {TestDecl::L1Trace, "L1_TIMER.TIM_START", "d2 -8x4 s e1:timer_state class=0x12 kind=1",
//        "Start %d at %x: %s %s"},
//       {TestDecl::PsTrace, "TRC_START", "id=0x100 module=5 -08x +5d e1:timer_state s",
//        "Start %x %d %s %s"},
//   });
//
// Words are separated by blanks; double quotes group blanks into a word (and
// are dropped). Words with '=' are options, the others describe arguments.
//
// L1Group options: id= (default: the group's index), flags=a,b,c,d,e (the four
// flag bytes and the further byte), strings=A|B, strings2=A|B, values=A:1,B:2.
// Groups are numbered in declaration order (module id n = group n).
//
// L1Trace: name "GROUP.MESSAGE" (an undeclared group is added); messages are
// numbered in declaration order. Arguments: [-][width]kind[:enum][@offset],
// '-' meaning text first (alignment 1); kinds c (type 0), d1-d4 / u1-u4 /
// x1-x4 (types 1-4, signed, unsigned, hexadecimal), s (type 5), e4 / e1 / e2
// (types 6 / 7 / 8), tN (type N). Options: class=, kind=, len= (default: the
// arguments' bytes), comment=. The format text is the declaration's text.
// Comments, enumeration names and offsets are kept in the special
// enumerations of processor 0's database, as the block writer stores them.
//
// PsTrace: the trace's name. Arguments: [flags -+#0][width]conversion[:name],
// conversions c d u o X x (classes 0-5), e4 e1 e2 (6, 15, 16), s (8), b (9),
// hd hu ho hX hx (10-14), tN (class N). Options: id= (default: one above the
// previous trace's, the first 0), module= (a number or an enumerator), len=
// (default: the arguments' bytes, a string counting 1), word= (first word).
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "L1TraceGroupTable.h"
#include "TargetTypeDB.h"
#include "TraceMessageDef.h"

struct TestDecl {
    enum Kind { Struct, Union, Enum, Typedef, Message, Global, L1Group, L1Trace, PsTrace };
    Kind kind;
    // The declared name; for a message its identifier (a number or an
    // enumerator declared before).
    std::string name;
    // Struct/Union: "type name[dims] [@ offset]; ..."; Enum: "A = 1, B, C = -2";
    // Typedef: a type; Message: the local parameter's type ("" for none);
    // Global: a type, then optional id=, offset=, code=, module=, size=, ptrs=a,b;
    // L1Group, L1Trace, PsTrace: options and arguments as above.
    std::string body;
    // L1Trace, PsTrace: the format text.
    std::string text = {};
};

// The basic types of the codec's structures on this host: the defaults with
// 8-byte pointers (size and alignment).
BasicTypeTables HostPointerTypes();

// One processor's type database under construction.
class TestTypeDb {
public:
    explicit TestTypeDb(int32_t processorKind = 0);

    TestTypeDb& SetBasicTypes(const BasicTypeTables& tables);
    TestTypeDb& SetByteOrder(int32_t byteOrder);
    TestTypeDb& SetIdentifierEnumNames(const std::string& moduleType, const std::string& sapType,
                                       const std::string& msgType);

    TestTypeDb& Struct(const std::string& name, const std::string& members);
    TestTypeDb& Union(const std::string& name, const std::string& members);
    // byteSize 1 or 2 select the masked name lookup; the base type follows it.
    TestTypeDb& Enum(const std::string& name, const std::string& enumerators, uint8_t byteSize = 4);
    TestTypeDb& Typedef(const std::string& alias, const std::string& type);
    // A typedef whose field name carries a text (the target's version typedefs).
    TestTypeDb& TypedefWithText(const std::string& alias, const std::string& type, const std::string& text);
    // "TARGET_HW_VERSION_FOR_LUMBRIX" and "TARGET_SW_VERSION_FOR_LUMBRIX".
    TestTypeDb& VersionTypedefs(const std::string& hardware, const std::string& software);
    TestTypeDb& Message(int32_t messageId, const std::string& localParamType);
    TestTypeDb& MessageWithoutLocalParam(int32_t messageId);

    // The tst command layer: the struct "tst_command_header_struct"
    // (headerMembers), the enumeration "tst_command_type" of the commands
    // (values 0, 1, ... in order) and for each command its payload struct,
    // named after it in lower case + "_struct" (members as given; "" gives
    // one reserved byte), with a typedef of the same name.
    static constexpr const char* kTstHeaderMembers = "unsigned short command_type; unsigned short cmd_len";
    TestTypeDb& TstCommands(const std::vector<std::pair<std::string, std::string>>& commands,
                            const std::string& headerMembers = kTstHeaderMembers);
    // A command's payload struct name: "TST_X_CMD" -> "tst_x_cmd_struct".
    static std::string TstCommandStructName(const std::string& command);

    // Records taken as they are, for odd layouts.
    TestTypeDb& AddStruct(const std::string& name, DataFormat format);
    TestTypeDb& AddUnion(const std::string& name, DataFormat format);
    TestTypeDb& AddEnum(const std::string& name, EnumContent content);
    TestTypeDb& AddTypedef(const std::string& alias, FieldFormat target);
    TestTypeDb& AddMessage(int32_t messageId, FieldFormat localParam);

    // The table form (Global entries need a TestTargetDb).
    virtual TestTypeDb& Declare(std::initializer_list<TestDecl> decls);

    // The type record a declaration's type text stands for (size, alignment,
    // flags, dimensions), with an empty field name.
    FieldFormat TypeOf(const std::string& type) const;

    const TargetTypeDB& Db() const { return db_; }
    // The database's stream form.
    std::vector<uint8_t> Stream() const;
    // Writes the stream and reads it into db under block version 5.
    bool LoadInto(TargetTypeDB& db) const;

    virtual ~TestTypeDb() = default;

protected:
    void DeclareOne(const TestDecl& d);
    TargetTypeDB& MutableDb() { return db_; }
    int32_t ResolveMessageId(const std::string& text) const;

private:
    struct TypeInfo;
    TypeInfo ParseType(const std::string& text) const;
    FieldFormat ParseMember(const std::string& text, TypeInfo* info) const;
    void Aggregate(const std::string& name, const std::string& members, bool isUnion);

    TargetTypeDB db_;
    std::map<std::string, int32_t> alignOf_; // structures and unions
};

// The whole database content: processor 0 (this), processor 1, globals.
class TestTargetDb : public TestTypeDb {
public:
    TestTargetDb();

    TestTypeDb& Secondary() { return secondary_; }
    const TestTypeDb& Secondary() const { return secondary_; }

    // A global variable; its byte size defaults to its type's.
    TestTargetDb& Global(const std::string& name, const std::string& type, int32_t id, int32_t offset = 0,
                         uint8_t typeCode = 0, int32_t moduleId = -1, std::vector<int32_t> pointers = {});
    TestTargetDb& AddGlobal(NamedTypeDef def);
    TestTargetDb& Declare(std::initializer_list<TestDecl> decls) override;

    // A layer-1 group, added after the others.
    TestTargetDb& L1Group(const std::string& name, const std::string& options = "");
    // A layer-1 message of a group ("" args: none).
    TestTargetDb& L1Trace(const std::string& group, const std::string& name, const std::string& format,
                          const std::string& argsAndOptions = "");
    // A trace-message definition.
    TestTargetDb& PsTrace(const std::string& name, const std::string& format,
                          const std::string& argsAndOptions = "");
    // Records taken as they are (the group's definitions included).
    TestTargetDb& AddL1Group(L1TraceGroup group);
    TestTargetDb& AddL1Trace(const std::string& group, L1TraceDef def);
    TestTargetDb& AddTraceMessage(int32_t traceId, TraceMessageDef def);

    const NamedTypeDefMap& Globals() const { return globals_; }
    const L1TraceGroupTable& L1Groups() const { return l1Groups_; }
    const TraceMessageDefMap& TraceMessages() const { return traceMessages_; }
    std::vector<uint8_t> GlobalsStream() const;
    // The layer-1 table part ("LLEN" form) and the trace-message map part.
    std::vector<uint8_t> L1GroupsStream() const;
    std::vector<uint8_t> TraceMessagesStream() const;
    // Reads the layer-1 table part under block version 5 and loads its extra
    // information from processor 0's enumerations (as declared, or as given).
    bool LoadL1Into(L1TraceGroupTable& table, const EnumTable* enums = nullptr) const;
    bool LoadTraceMessagesInto(TraceMessageDefMap& map) const;
    // Processor 0's stream followed by processor 1's (how a block's content begins).
    std::vector<uint8_t> TypeDbContent() const;
    // Loads both processors (secondary when given) and the globals (when given)
    // through their streams under block version 5.
    bool LoadInto(TargetTypeDB& primary, TargetTypeDB* secondary = nullptr,
                  NamedTypeDefMap* globals = nullptr) const;

    // A database block around content: the header, then for version 5 the
    // stored length, the stored (compressed, enciphered) bytes and the plain
    // length; below version 5 the content itself.
    static std::vector<uint8_t> BlockFromContent(const std::vector<uint8_t>& content, int32_t version = 5,
                                                 int32_t subVersion = 0);

private:
    L1TraceGroup& GroupNamed(const std::string& name);
    // Stores the groups' extra information into processor 0's enumerations.
    void SyncL1ExtraInfo();

    TestTypeDb secondary_;
    NamedTypeDefMap globals_;
    L1TraceGroupTable l1Groups_;
    TraceMessageDefMap traceMessages_;
};
