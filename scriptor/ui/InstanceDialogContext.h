#pragma once
// What the instance dialogs work on: the two instance stores, the engine and
// the primary target database handed over to Scriptor, the injection of a
// composed message, and the Tcl document (messages, file choices, the
// console). FromScriptor fills it from the running console's state.
#include <string>

#include "MsgInstanceList.h"

class CTclDocument;
class LumbrixTran;
class TargetTypeDB;

struct InstanceDialogContext {
    MsgInstanceList* messages = nullptr;
    MsgInstanceList* variables = nullptr;
    LumbrixTran* engine = nullptr;
    const TargetTypeDB* db = nullptr;
    InjectSender inject;
    CTclDocument* document = nullptr;

    static InstanceDialogContext FromScriptor(CTclDocument* document);
};

// The skeleton of a cinst command the "Insert a New Msg" dialog writes: the
// head, then one "\tfield=   ;" line per field of the structure's
// definition, then the closing brace; without a definition only the head
// and an empty value, so that the text stays one valid command.
std::string BuildCinstSkeleton(const TargetTypeDB* db, const std::string& instName, const std::string& baseStruct,
                               const std::string& parent);
