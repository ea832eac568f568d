/*
 * Gathers the stores, engine and database for the instance dialogs, and writes the text of a new
 * cinst command.
 */
#include "InstanceDialogContext.h"

#include <cstdio>

#include "LumbrixTran.h"
#include "ScriptorState.h"
#include "TargetTypeDB.h"

InstanceDialogContext InstanceDialogContext::FromScriptor(CTclDocument* document) {
    InstanceDialogContext context;
    InstanceStores& stores = InstanceStores::Instance();
    context.messages = &stores.msg_inst_list;
    context.variables = &stores.var_inst_list;
    context.document = document;
    if (auto handOver = ScriptorState::Instance().HandOver()) {
        context.engine = handOver->engine;
        context.db = handOver->primaryDb;
    }
    // The sender captures the pointer by value because context itself is returned; with no engine
    // it reports false.
    LumbrixTran* engine = context.engine;
    context.inject = [engine](const uint8_t* bytes, int length) {
        return engine && engine->InjectMessage(bytes, length);
    };
    return context;
}

std::string BuildCinstSkeleton(const TargetTypeDB* db, const std::string& instName, const std::string& baseStruct,
                               const std::string& parent) {
    std::string text = "cinst " + instName + " " + baseStruct + " " + parent + " ";
    const DataFormat* def = db ? db->FindStruct(baseStruct, false) : nullptr;
    // For name a, structure B and parent c this gives cinst a B c "{};" on one line.
    if (!def)
        return text + "\"{};\" \n";
    // The quote opened here is closed after the last field, which keeps the lines between one
    // argument.
    text += "\"{\n";
    for (const FieldFormat& field : def->fields)
        text += "\t" + field.fieldName + "=   ;\n";
    text += "};\" \n";
    return text;
}
