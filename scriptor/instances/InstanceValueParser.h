#pragma once
// The parser of instance value texts: a brace block of field assignments, a
// brace list of values, or one bare value. While it recognises each rule it
// has the value written into the instance being built, at the field the
// assignment names, in both images (the target's layout and the PC's); for
// an inline block given to a pointer to a structure it records the block's
// text and queues a cinst command that builds the sub-instance afterwards.
//
// A hand-written parser that performs the grammar's actions in the order an
// LALR(1) parser of the grammar does, reading a token only where that parser
// needs one (which decides what an inline block's recording holds). Its
// state and value stacks count as 500 entries each: a deeper text is
// abandoned with "yacc stack overflow". The first syntax error is reported
// and the rest of the text is discarded.
//
// One object per Tcl thread; all state is its own. Not reentrant: a queued
// cinst runs after the parse that queued it has returned.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <atomic>

#include "FieldFormat.h"
#include "InstanceValueLexer.h"
#include "MsgInstance.h"

class DataFormat;
class MsgInstance;
class MsgInstanceList;
class TargetTypeDB;

// What the calling command sets before a parse.
struct ValueParseContext {
    MsgInstance* instance = nullptr;
    const DataFormat* targetStruct = nullptr;
    const DataFormat* pcStruct = nullptr;
    // The variable's type on one side (writegv); null for cinst.
    const FieldFormat* targetValueOnly = nullptr;
    const FieldFormat* pcValueOnly = nullptr;
    std::string valueText;
};

struct PathFrame {
    int32_t index = 0;
    std::string path;
    bool block_elements = false;
};

enum class FieldMode { Plain = 0, StructField = 1, PointerField = 2 };
enum class ValueKind { Char = 0, Number = 1, Null = 2, String = 3, Identifier = 4 };

// A value as the grammar hands it to the writers.
struct ParsedValue {
    ValueKind kind = ValueKind::Number;
    int32_t number = 0;
    // String (with its quotes) and Identifier.
    std::string text;
};

class InstanceValueParser {
public:
    static constexpr int kStackEntries = 500;

    // The store the instance names are looked up in and special instances
    // go to, the two databases, and the counter of special instance names.
    // counter: the special instance names' counter (null: the process-wide
    // one of InstanceStores).
    InstanceValueParser(MsgInstanceList& store, const TargetTypeDB* targetDb, const TargetTypeDB* pcDb,
                        std::atomic<int32_t>* counter = nullptr);
    void SetDatabases(const TargetTypeDB* targetDb, const TargetTypeDB* pcDb);

    ValueParseContext context;

    // 0 when the input was accepted (also after a syntax error), 1 when it
    // was abandoned (stack overflow). Judge the parse by ParseFailed().
    int ParseInstanceValue();
    bool ParseFailed() const { return parseFailed_; }
    // The texts of the parse (errors and warnings), in order.
    const std::string& Messages() const { return messages_; }
    // The cinst commands queued for sub-instances, each a Tcl list.
    std::deque<std::string> DeferredCommandQueue;
    // Set while the outermost cinst works the queue off.
    bool deferredRunning = false;
    // Frees the scanner's state (the end of the Tcl thread).
    void ResetValueScanner();

    // Exposed for the writers' tests.
    void ReportValueError(const std::string& text);
    uint8_t EnumByteValue(const std::string& name);
    const FieldFormat* ResolveTargetTypedef(const FieldFormat& field) const;
    const FieldFormat* ResolvePcTypedef(const FieldFormat& field) const;

private:
    // ---- grammar (InstanceValueParser.cpp)
    void ResetValueParser();
    const ValueToken& Peek();
    ValueToken Take();
    bool Shift();
    // Shifts the token Peek read.
    bool ShiftPeeked();
    bool Goto(int popped);
    bool SyntaxError();
    bool ParseTop();
    bool ExpectEnd();
    bool ExpectChar(char c);
    bool ReduceValue(const ValueToken& token, ParsedValue& value);
    bool ParseAssignmentRest();
    bool ParseBraceValue(bool& nested);
    bool ParseNestedAssignments();
    bool ParseNestedBlockBody();
    // element: element_start nested_block, from the "{" peeked.
    bool ParseElementBlock();
    bool ParseElementsRest();
    bool ParseValueListRest();
    bool ReduceFirstPathComponent(const std::string& identifier);

    // ---- actions
    void OnFieldPath(const std::string& path);
    void FinishInlineInstance(const std::string& path);
    void OnListValue(const ParsedValue& value);
    void OnElementValue(const ParsedValue& value);
    void OnElementDone();
    void OnElementStart();
    void OnElementBlockDone();
    void OnAssignValue(const ParsedValue& value);
    void OnAssignArray();
    void OnAssignNested();
    std::string& BackPath() { return PathStack.back().path; }
    void AdvanceElement(PathFrame& frame);

    // ---- writers (InstanceValueWriters.cpp)
    // One image's side: its database, structure, image, pointer list and
    // value-only field.
    struct Side {
        bool target = true;
        const TargetTypeDB* db = nullptr;
        const DataFormat* format = nullptr;
        std::vector<uint8_t>* image = nullptr;
        std::vector<PointerBuffer>* ptrs = nullptr;
        const FieldFormat* valueOnly = nullptr;
        std::string StructName() const;
    };
    Side MakeSide(bool target);
    Side TargetSide() { return MakeSide(true); }
    Side PcSide() { return MakeSide(false); }
    bool FindSideField(const Side& side, const std::string& path, int32_t& offset, FieldFormat& field);
    void WriteField(const Side& side, const std::string& path, const ParsedValue& value);
    void WriteValueOnly(const Side& side, const ParsedValue& value);
    void WriteValueList(const Side& side);
    // The entry a pointer value makes (by ValueKind) and its length value
    // (a referenced instance's data_len); false after an error text.
    bool BuildPointerEntry(const Side& side, const std::string& path, const ParsedValue& value,
                           const std::vector<uint8_t>& bytes, int32_t offset, const FieldFormat& field,
                           PointerBuffer& entry, int32_t& length);
    void WriteTargetPointer(const std::string& path, const ParsedValue& value, const std::vector<uint8_t>& bytes);
    void WritePcPointer(const std::string& path, const ParsedValue& value, const std::vector<uint8_t>& bytes);
    void WriteTargetPointerArray(const std::string& path);
    void WritePcPointerArray(const std::string& path);
    bool LinkInlineInstance(const Side& side, const std::string& path, const std::string& name);
    void WriteLengthField(const Side& side, const std::string& path, int32_t length, PointerBuffer* entry);
    void WritePcAddress(const FieldFormat& field, int32_t offset, const void* address);
    std::string NextSpecialInstanceName();

public:
    void WriteTargetField(const std::string& path, const ParsedValue& value);
    void WritePcField(const std::string& path, const ParsedValue& value);

    // Parser state, readable by tests.
    std::deque<PathFrame> PathStack;
    FieldMode Mode = FieldMode::Plain;
    ValueKind Kind = ValueKind::Number;
    std::string PointedStructName;
    std::vector<int32_t> ValueOnlyList;
    std::vector<uint8_t> PointerByteList;
    std::vector<std::string> PointerNameList;
    InstanceValueLexer lexer;

private:
    MsgInstanceList& store_;
    const TargetTypeDB* targetDb_;
    const TargetTypeDB* pcDb_;
    std::atomic<int32_t>* counter_;
    std::string messages_;
    bool parseFailed_ = false;
    bool abandoned_ = false;
    bool errorReported_ = false;
    int depth_ = 0;
    bool hasPeek_ = false;
    ValueToken peek_;
};
