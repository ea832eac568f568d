// The grammar of instance value texts and its actions. Each parse function
// starts in the state where its first symbol is to be read; Shift and Goto
// keep the count of the LALR parser's stack (the state 0 entry, then one
// per symbol), and a token is read (Peek) only where that parser reads one,
// so that an inline block's recording holds exactly the tokens it would.
#include "InstanceValueParser.h"

#include <utility>

#include "MsgInstanceList.h"
#include "TargetTypeDB.h"

namespace {
// Recognises an instance value text by recursive descent and performs the grammar's actions while
// it reads, so what was written before an error stays written. ParseInstanceValue resets the state
// and enters ParseTop; the Parse methods take tokens through Peek and Take and call the On
// methods, which call the writers. The back of PathStack holds the path of the assignment being
// parsed, Mode tells how the last looked-up field takes its value, and Kind is the kind of the
// last value. ReduceFirstPathComponent pushes a path frame and the OnAssign methods pop it, so the
// two must stay paired.
bool IsValueToken(int kind) {
    return kind == ValueToken::kNull || kind == ValueToken::kIdentifier || kind == ValueToken::kNumber ||
           kind == ValueToken::kString || kind == ValueToken::kChar;
}
// After the identifier that opens a brace, one of these tokens means a field path, while ',' or
// '}' means a value; this one token of lookahead tells {a=1;} from {a,b}.
bool StartsPathTail(int kind) {
    return kind == '=' || kind == '.' || kind == '[';
}
} // namespace

// A null counter selects the process-wide one, so parsers on different threads draw distinct names
// from it. The store and the databases are borrowed, not owned, and have to stay alive while the
// parser uses them.
InstanceValueParser::InstanceValueParser(MsgInstanceList& store, const TargetTypeDB* targetDb,
                                         const TargetTypeDB* pcDb, std::atomic<int32_t>* counter)
    : store_(store), targetDb_(targetDb), pcDb_(pcDb),
      counter_(counter ? counter : &InstanceStores::Instance().specialInstanceCounter) {}

void InstanceValueParser::SetDatabases(const TargetTypeDB* targetDb, const TargetTypeDB* pcDb) {
    targetDb_ = targetDb;
    pcDb_ = pcDb;
}

// The line is the scanner's current one, so an error found after a lookahead may name the line of
// the following token. This marks the parse as failed; a warning that must not do so is appended
// to messages_ directly, as PutString does.
void InstanceValueParser::ReportValueError(const std::string& text) {
    messages_ += text + ", line " + std::to_string(lexer.LineCount()) + " in this command.\r\n";
    parseFailed_ = true;
}

void InstanceValueParser::ResetValueScanner() {
    lexer.Reset({});
    hasPeek_ = false;
}

// Clears what an earlier parse may have left behind after an error, such as a half-built path or
// pointer list. DeferredCommandQueue is not touched, so commands queued before remain for the
// caller to run.
void InstanceValueParser::ResetValueParser() {
    // The scanner reads context.valueText through a view, so the string must not change until the
    // parse has returned.
    lexer.Reset(context.valueText); // line count 0, no capture
    parseFailed_ = false;
    PointerByteList.clear();
    ValueOnlyList.clear();
    PointerNameList.clear();
    PointedStructName.clear();
    PathStack.clear();
    messages_.clear();
    hasPeek_ = false;
    // State 0 takes one of the 500 entries, which leaves 499 for symbols.
    depth_ = 1;
    abandoned_ = false;
    errorReported_ = false;
}

int InstanceValueParser::ParseInstanceValue() {
    ResetValueParser();
    // The result is dropped because it is false for a syntax error as well as for an overflow, and
    // the return code tells of the overflow alone.
    ParseTop();
    hasPeek_ = false;
    return abandoned_ ? 1 : 0;
}

// ------------------------------------------------------------ stack

const ValueToken& InstanceValueParser::Peek() {
    // The read is put off until a token is needed because lexer.Next() also appends the token to a
    // running capture; reading earlier or later would change what the recording holds.
    if (!hasPeek_) {
        peek_ = lexer.Next();
        hasPeek_ = true;
    }
    return peek_;
}

ValueToken InstanceValueParser::Take() {
    Peek();
    hasPeek_ = false;
    return std::move(peek_);
}

// Counts one more stack entry but consumes no token; the caller does that with Take. With depth_
// at 500 the push fails, and the false result unwinds through the callers to ParseTop.
bool InstanceValueParser::Shift() {
    if (depth_ >= kStackEntries) {
        ReportValueError("yacc stack overflow");
        abandoned_ = true;
        return false;
    }
    ++depth_;
    return true;
}

// Performs a reduction: the rule's symbols leave the stack and its left side enters. For
// field_path "=" value ";" popped is 4 and the depth falls by 3; popped 0 stands for an empty rule
// and adds one entry. The number has to match the symbols shifted for the rule, or the overflow
// comes at another depth.
bool InstanceValueParser::Goto(int popped) {
    depth_ -= popped;
    return Shift();
}

// Returns false so that callers can return it directly. After an overflow it does nothing: the
// rest is not read and no second message is added.
bool InstanceValueParser::SyntaxError() {
    if (abandoned_)
        return false;
    if (!errorReported_) {
        ReportValueError("syntax error");
        errorReported_ = true;
    }
    while (Peek().kind != ValueToken::kEnd)
        Take();
    return false;
}

bool InstanceValueParser::ExpectChar(char c) {
    if (Peek().kind != c)
        return SyntaxError();
    return ShiftPeeked();
}

bool InstanceValueParser::ShiftPeeked() {
    if (!Shift())
        return false;
    Take();
    return true;
}

bool InstanceValueParser::ExpectEnd() {
    return Peek().kind == ValueToken::kEnd || SyntaxError();
}

// Turns a shifted value token into a ParsedValue and records its kind in Kind, which
// BuildPointerEntry switches on later. Goto(1) exchanges the token's stack entry for the value's,
// so the token must have been shifted before.
bool InstanceValueParser::ReduceValue(const ValueToken& token, ParsedValue& value) {
    switch (token.kind) {
    case ValueToken::kNumber:
        value = {ValueKind::Number, token.number, {}};
        break;
    case ValueToken::kChar:
        // text[1] is the character after the opening quote, so 'A' gives 65. The cast through
        // signed char makes bytes from 0x80 up negative whatever the sign of the host's plain
        // char: 0xFF gives -1.
        value = {ValueKind::Char, static_cast<int32_t>(static_cast<signed char>(token.text[1])), {}};
        break;
    case ValueToken::kNull:
        // Null carries the number 0, so a field that is not a pointer is written as zero.
        value = {ValueKind::Null, 0, {}};
        break;
    case ValueToken::kString:
        value = {ValueKind::String, 0, token.text};
        break;
    default:
        value = {ValueKind::Identifier, 0, token.text};
        break;
    }
    Kind = value.kind;
    return Goto(1);
}

// ------------------------------------------------------------ grammar

bool InstanceValueParser::ParseTop() {
    // kFloat is not among the value tokens, so a float constant ends in a syntax error here and in
    // the lists and assignments below.
    if (IsValueToken(Peek().kind)) { // instance_value: value
        ParsedValue v;
        if (!Shift() || !ReduceValue(Take(), v) || !Goto(1))
            return false;
        // The side is chosen by which variable type the caller has set; without a target type the
        // value goes to the PC side.
        if (context.targetValueOnly)
            WriteValueOnly(TargetSide(), v);
        else
            WriteValueOnly(PcSide(), v);
        return ExpectEnd();
    }
    if (Peek().kind != '{')
        return SyntaxError();
    if (!ShiftPeeked())
        return false;
    const int next = Peek().kind;
    // An empty block is accepted and writes no field.
    if (next == '}') { // struct_block: "{" "}" ";"
        if (!ShiftPeeked())
            return false;
        if (!ExpectChar(';') || !Goto(3))
            return false;
    } else if (next == ValueToken::kIdentifier || IsValueToken(next)) {
        if (!Shift())
            return false;
        const ValueToken first = Take();
        // The token after the first one is read here only if that one is an identifier, because a
        // number, string, character or null cannot start a path and needs no lookahead.
        if (first.kind == ValueToken::kIdentifier && StartsPathTail(Peek().kind)) {
            // struct_block: "{" assignments "}" ";"
            if (!ReduceFirstPathComponent(first.text) || !ParseAssignmentRest() || !Goto(1))
                return false;
            // Goto(2) folds the assignments so far and the new one into a single symbol, so the
            // depth does not grow with the number of assignments in the block.
            for (;;) {
                const int k = Peek().kind;
                if (k == ValueToken::kIdentifier) {
                    if (!Shift() || !ReduceFirstPathComponent(Take().text) || !ParseAssignmentRest() || !Goto(2))
                        return false;
                    continue;
                }
                if (k != '}')
                    return SyntaxError();
                if (!ShiftPeeked())
                    return false;
                if (!ExpectChar(';') || !Goto(4))
                    return false;
                break;
            }
        } else {
            // value_list_block ";"
            if (first.kind == ValueToken::kIdentifier && Peek().kind != ',' && Peek().kind != '}')
                return SyntaxError();
            ParsedValue v;
            if (!ReduceValue(first, v) || !Goto(1))
                return false;
            OnListValue(v);
            return Goto(1) && ParseValueListRest();
        }
    } else {
        return SyntaxError();
    }
    // instance_value: struct_block
    if (!Goto(1))
        return false;
    // OnAssignNested ends a capture when a pointer's block closes. One still running here was not
    // closed that way, for example when an unknown field follows p=name; and so started a capture
    // without a block.
    if (lexer.CaptureActive) {
        ReportValueError("Error when processing pointer to struct!");
        lexer.CaptureActive = false;
    }
    return ExpectEnd();
}

// Entered with "{" and the first value already on the stack. A comma before the closing brace is
// allowed, so {1,2,}; gives the same list as {1,2};. The values are written after the ";" has been
// read, so a list that breaks off earlier writes nothing.
bool InstanceValueParser::ParseValueListRest() {
    for (;;) {
        const int k = Peek().kind;
        if (k == ',') {
            if (!ShiftPeeked())
                return false;
            const int n = Peek().kind;
            if (n == '}') {
                if (!ShiftPeeked())
                    return false;
                if (!Goto(4))
                    return false;
                break;
            }
            if (!IsValueToken(n))
                return SyntaxError();
            ParsedValue v;
            if (!Shift() || !ReduceValue(Take(), v) || !Goto(1))
                return false;
            OnListValue(v);
            if (!Goto(3))
                return false;
            continue;
        }
        if (k != '}')
            return SyntaxError();
        if (!ShiftPeeked())
            return false;
        if (!Goto(3))
            return false;
        break;
    }
    if (!ExpectChar(';') || !Goto(2))
        return false;
    if (context.targetValueOnly)
        WriteValueList(TargetSide());
    else
        WriteValueList(PcSide());
    return ExpectEnd();
}

// Opens a frame for a new assignment. Inside a nested block the back frame holds the enclosing
// path, so x within a[0] becomes a[0].x; at the top level the identifier stands alone.
bool InstanceValueParser::ReduceFirstPathComponent(const std::string& identifier) {
    if (!Goto(1))
        return false;
    const std::string path = PathStack.empty() ? identifier : BackPath() + "." + identifier;
    PathStack.push_back({0, path, false});
    OnFieldPath(path);
    return true;
}

// Extends the path in the back frame up to "=", then reads the value. OnFieldPath runs for each
// longer prefix: a.b[2]=5; looks up a, a.b and a.b[2], and the last lookup decides the Mode the
// value is written with.
bool InstanceValueParser::ParseAssignmentRest() {
    for (;;) {
        const int k = Peek().kind;
        if (k == '.') {
            if (!ShiftPeeked())
                return false;
            if (Peek().kind != ValueToken::kIdentifier)
                return SyntaxError();
            if (!Shift())
                return false;
            const ValueToken id = Take();
            if (!Goto(3))
                return false;
            BackPath() += "." + id.text;
            OnFieldPath(BackPath());
            continue;
        }
        if (k == '[') {
            if (!ShiftPeeked())
                return false;
            if (Peek().kind != ValueToken::kNumber)
                return SyntaxError();
            if (!Shift())
                return false;
            const ValueToken n = Take();
            if (!ExpectChar(']') || !Goto(4))
                return false;
            BackPath() += '[';
            BackPath() += std::to_string(n.number);
            BackPath() += ']';
            OnFieldPath(BackPath());
            continue;
        }
        if (k != '=')
            return SyntaxError();
        if (!ShiftPeeked())
            return false;
        break;
    }
    const int k = Peek().kind;
    if (IsValueToken(k)) { // field_path "=" value ";"
        ParsedValue v;
        // The ";" is demanded before OnAssignValue runs, so a single value without it is not
        // written.
        if (!Shift() || !ReduceValue(Take(), v) || !ExpectChar(';') || !Goto(4))
            return false;
        OnAssignValue(v);
        return true;
    }
    if (k != '{')
        return SyntaxError();
    if (!ShiftPeeked())
        return false;
    bool nested = false;
    // Reading the ";" before OnAssignNested also puts it into a running capture, so the recorded
    // block ends in "};", the form ParseTop requires when the queued cinst parses it.
    if (!ParseBraceValue(nested) || !ExpectChar(';') || !Goto(4))
        return false;
    if (nested)
        OnAssignNested();
    else
        OnAssignArray();
    return true;
}

// Reads what follows the "{" of an assigned value: element blocks, plain element values, or the
// assignments of a nested structure. The result in nested tells the caller whether OnAssignNested
// or OnAssignArray has to close the assignment.
bool InstanceValueParser::ParseBraceValue(bool& nested) {
    const int k = Peek().kind;
    nested = false;
    if (k == '{') { // element: element_start nested_block
        if (!ParseElementBlock() || !Goto(1))
            return false;
        OnElementDone();
        return ParseElementsRest();
    }
    if (!IsValueToken(k))
        return SyntaxError();
    if (!Shift())
        return false;
    const ValueToken first = Take();
    if (first.kind == ValueToken::kIdentifier && StartsPathTail(Peek().kind)) { // nested_block
        nested = true;
        return ReduceFirstPathComponent(first.text) && ParseAssignmentRest() && Goto(1) && ParseNestedAssignments();
    }
    // Checked before the value is reduced, so OnElementValue does not run for an identifier
    // followed by a wrong token.
    if (first.kind == ValueToken::kIdentifier && Peek().kind != ',' && Peek().kind != '}')
        return SyntaxError();
    ParsedValue v;
    if (!ReduceValue(first, v) || !Goto(1))
        return false;
    OnElementValue(v);
    if (!Goto(1))
        return false;
    OnElementDone();
    return ParseElementsRest();
}

bool InstanceValueParser::ParseElementBlock() {
    // Goto(0) counts the empty element_start rule. Its action must come before the block's fields
    // are read, because OnElementStart puts the index into the path to which they are appended.
    if (!Goto(0))
        return false;
    OnElementStart();
    if (!ShiftPeeked() || !ParseNestedBlockBody() || !Goto(2))
        return false;
    OnElementBlockDone();
    return true;
}

bool InstanceValueParser::ParseNestedBlockBody() {
    if (Peek().kind != ValueToken::kIdentifier)
        return SyntaxError();
    return Shift() && ReduceFirstPathComponent(Take().text) && ParseAssignmentRest() && Goto(1) &&
           ParseNestedAssignments();
}

// Expects the "{" and the first assignment on the stack. A comma before the closing brace makes
// four symbols to pop instead of three. A ";" after the brace is left to the caller, since element
// blocks of an array have none.
bool InstanceValueParser::ParseNestedAssignments() {
    for (;;) {
        const int k = Peek().kind;
        if (k == ValueToken::kIdentifier) {
            if (!Shift() || !ReduceFirstPathComponent(Take().text) || !ParseAssignmentRest() || !Goto(2))
                return false;
            continue;
        }
        if (k == '}') {
            return ShiftPeeked() && Goto(3);
        }
        if (k != ',')
            return SyntaxError();
        if (!ShiftPeeked())
            return false;
        return ExpectChar('}') && Goto(4);
    }
}

// Goto(3) folds the list, the comma and the new element into one symbol, so a long list needs no
// more stack than a short one.
bool InstanceValueParser::ParseElementsRest() {
    for (;;) {
        const int k = Peek().kind;
        if (k == '}') {
            return ShiftPeeked() && Goto(3);
        }
        if (k != ',')
            return SyntaxError();
        if (!ShiftPeeked())
            return false;
        const int n = Peek().kind;
        if (n == '}') {
            return ShiftPeeked() && Goto(4);
        }
        if (n == '{') {
            if (!ParseElementBlock())
                return false;
        } else if (IsValueToken(n)) {
            ParsedValue v;
            if (!Shift() || !ReduceValue(Take(), v) || !Goto(1))
                return false;
            OnElementValue(v);
        } else {
            return SyntaxError();
        }
        if (!Goto(3))
            return false;
        OnElementDone();
    }
}

// ------------------------------------------------------------ actions

void InstanceValueParser::OnListValue(const ParsedValue& value) {
    // A refused value is reported but not stored, and the parse goes on, so later ones are
    // reported too. Null is stored as 0 and a character as its code.
    if (value.kind == ValueKind::String || value.kind == ValueKind::Identifier)
        ReportValueError("syntax error in array!");
    else
        ValueOnlyList.push_back(value.number);
}

// Moves the path to the next element: a[0] becomes a[1], and m[2][0] becomes m[2][1], as just the
// last bracket is replaced. The path must already end in the element's own index; in a[0].b the
// cut would fall at the outer bracket.
void InstanceValueParser::AdvanceElement(PathFrame& frame) {
    ++frame.index;
    const size_t bracket = frame.path.rfind('[');
    if (bracket != std::string::npos)
        frame.path.resize(bracket);
    frame.path += '[';
    frame.path += std::to_string(frame.index);
    frame.path += ']';
}

void InstanceValueParser::OnElementValue(const ParsedValue& value) {
    if (Mode == FieldMode::PointerField) {
        if (value.kind == ValueKind::String || value.kind == ValueKind::Identifier) {
            // In a pointer's list, a name with data in the store is kept as a reference to that
            // instance; other names are taken as enumerators and give one byte.
            if (store_.GetDataLen(value.text) > 0)
                PointerNameList.push_back(value.text);
            else
                PointerByteList.push_back(EnumByteValue(value.text));
        } else {
            // Cut to the low byte, so 300 is stored as 44.
            PointerByteList.push_back(static_cast<uint8_t>(value.number));
        }
        return;
    }
    if (PathStack.empty())
        return;
    // Index 0 means that no element is finished yet, so the first index is added here; later ones
    // come from AdvanceElement. For b={7,8}; the writes go to b[0] and b[1].
    if (PathStack.back().index == 0)
        BackPath() += "[0]";
    WriteTargetField(BackPath(), value);
    WritePcField(BackPath(), value);
}

void InstanceValueParser::OnElementDone() {
    // OnElementBlockDone has already advanced the path of a block element, and doing it again
    // would skip an index. A pointer's list is gathered as bytes or names and needs no index.
    if (PathStack.empty() || PathStack.back().block_elements || Mode == FieldMode::PointerField)
        return;
    AdvanceElement(PathStack.back());
}

void InstanceValueParser::OnElementStart() {
    if (PathStack.empty())
        return;
    if (PathStack.back().index == 0)
        BackPath() += "[0]";
    PathStack.back().block_elements = true;
    OnFieldPath(BackPath());
}

void InstanceValueParser::OnElementBlockDone() {
    if (PathStack.empty())
        return;
    AdvanceElement(PathStack.back());
    // Looking up the next element sets Mode anew. The fields inside the block had changed it, and
    // OnAssignArray reads it at the end of the list.
    OnFieldPath(BackPath());
}

void InstanceValueParser::OnAssignValue(const ParsedValue& value) {
    if (PathStack.empty())
        return;
    // A number given to a pointer field is written into the field like a scalar. Null and names
    // become pointer entries, while characters and strings are refused by BuildPointerEntry.
    if (Mode == FieldMode::PointerField && value.kind != ValueKind::Number) {
        WriteTargetPointer(BackPath(), value, {});
        WritePcPointer(BackPath(), value, {});
    } else {
        WriteTargetField(BackPath(), value);
        WritePcField(BackPath(), value);
    }
    PathStack.pop_back();
}

void InstanceValueParser::OnAssignArray() {
    if (PathStack.empty())
        return;
    if (Mode == FieldMode::PointerField) {
        if (!PointerByteList.empty()) {
            std::vector<uint8_t> bytes;
            // The swap leaves the member empty for the next pointer, while both sides are given
            // the same bytes.
            std::swap(bytes, PointerByteList);
            // Kind still describes the last element, for example Identifier after an enumerator;
            // BuildPointerEntry would then look for an instance name instead of using the bytes.
            Kind = ValueKind::Number;
            const ParsedValue v{ValueKind::Number, 0, {}};
            WriteTargetPointer(BackPath(), v, bytes);
            WritePcPointer(BackPath(), v, bytes);
        } else if (PointerNameList.empty()) {
            Kind = ValueKind::Null;
            const ParsedValue v{ValueKind::Null, 0, {}};
            WriteTargetPointer(BackPath(), v, {});
            WritePcPointer(BackPath(), v, {});
        } else {
            // The target writer leaves PointerNameList as it is because the PC writer needs the
            // same names after it.
            WriteTargetPointerArray(BackPath());
            WritePcPointerArray(BackPath());
            PointerNameList.clear();
        }
    }
    PathStack.pop_back();
}

void InstanceValueParser::OnAssignNested() {
    if (PathStack.empty())
        return;
    // The inner assignments have popped their own frames by now, so BackPath is again the path of
    // the pointer itself.
    if (!PointedStructName.empty() && lexer.CaptureActive) {
        lexer.CaptureActive = false;
        FinishInlineInstance(BackPath());
    }
    PathStack.pop_back();
}

// Classifies the field a path names and sets Mode for the value to come. A path unknown to the
// target database is not reported here: after a pointer to a structure it starts a capture,
// otherwise the writers report it when they look it up.
void InstanceValueParser::OnFieldPath(const std::string& path) {
    if (!context.targetStruct || !targetDb_) {
        ReportValueError("This variable is not a structure type. Please check the varinst");
        return;
    }
    Mode = FieldMode::Plain;
    const std::string& structName = context.targetStruct->name;
    FieldFormat f;
    if (targetDb_->GetFieldOffset(path, structName, 0) != -1 && targetDb_->FindFieldByPath(path, structName, f, 0)) {
        PointedStructName.clear();
        if (lexer.CaptureActive) {
            ReportValueError("Error when processing pointer to struct!");
            lexer.CaptureActive = false;
            return;
        }
        auto pointTo = [&](const std::string& typeName) {
            Mode = FieldMode::PointerField;
            // For a pointer to a type that is no known structure the name stays empty, so no
            // capture can start for it.
            if (targetDb_->FindStruct(typeName, false))
                PointedStructName = typeName;
        };
        if (f.GetPointerLevel() == 1) {
            pointTo(f.typeName);
        } else if (f.GetPointerLevel() > 1) {
            ReportValueError("Only Single Pointer is supported");
        } else if (const FieldFormat* r = ResolveTargetTypedef(f)) {
            if (r->GetPointerLevel() == 1) {
                pointTo(r->typeName);
            } else if (r->IsStruct()) {
                Mode = FieldMode::StructField;
                // A structure field first receives the instance named default_ plus its type name,
                // if the store has one. For a field s of type T, s={x=1;}; embeds default_T and
                // then writes x over it.
                const std::string defaultName = "default_" + f.typeName;
                if (store_.GetDataLen(defaultName) > 0) {
                    Kind = ValueKind::Identifier;
                    const ParsedValue v{ValueKind::Identifier, 0, defaultName};
                    WriteTargetField(path, v);
                    WritePcField(path, v);
                }
            } else if (r->GetPointerLevel() > 1) {
                ReportValueError("Only Single Layer Pointer is supported");
            }
        }
        return;
    }
    if (!PointedStructName.empty() && !lexer.CaptureActive) {
        // The identifier and the token after it were read before the capture began, so they are
        // put in by hand. With p={x=1;}; and p.x not found, the text starts as {x= and has grown
        // to {x=1;}; when the block closes.
        lexer.CaptureActive = true;
        const size_t dot = path.rfind('.');
        lexer.CaptureText = "{" + (dot == std::string::npos ? path : path.substr(dot + 1)) + "=";
    }
}

void InstanceValueParser::FinishInlineInstance(const std::string& path) {
    const std::string name = NextSpecialInstanceName();
    // Built before CaptureText and PointedStructName are cleared, since it uses both.
    std::string line = MergeTclWords({"cinst", name, PointedStructName, lexer.CaptureText});
    lexer.CaptureText.clear();
    PointedStructName.clear();
    // The command is queued only if both images got their link; when the target side fails, the PC
    // side is not tried.
    if (LinkInlineInstance(TargetSide(), path, name) && LinkInlineInstance(PcSide(), path, name))
        DeferredCommandQueue.push_back(std::move(line));
}

std::string InstanceValueParser::NextSpecialInstanceName() {
    // fetch_add returns the value before the increment, so a counter at 7 gives a name ending in
    // 7. Being atomic, it hands two parsers that share the counter different numbers.
    return "Lumbrix_SpeMsgInst_" + std::to_string(counter_->fetch_add(1));
}
