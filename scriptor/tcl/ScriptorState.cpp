/*
 * Keeps in one process-wide object what the main program hands to the script side. Setters replace
 * a value and getters return a copy, both under one mutex, so a reader works on its copy with no
 * lock held. The status flags are public members that callers also set directly, without that
 * mutex. Assert details follow another rule: the first report stays until ResetAssert.
 */
#include "ScriptorState.h"

#include <algorithm>
#include <cctype>

#include "AEvent.h"

// Created at the first call; the language makes that safe when several threads call at once.
ScriptorState& ScriptorState::Instance() {
    static ScriptorState state;
    return state;
}

// The returned pointer keeps its hand-over alive after SetHandOver or Reset has replaced it.
std::shared_ptr<const ScriptorHandOver> ScriptorState::HandOver() const {
    std::lock_guard lock(mutex_);
    return handOver_;
}

void ScriptorState::SetHandOver(std::shared_ptr<const ScriptorHandOver> handOver) {
    std::lock_guard lock(mutex_);
    handOver_ = std::move(handOver);
}

CodecEntryPoints ScriptorState::Codec() const {
    std::lock_guard lock(mutex_);
    return codec_;
}

void ScriptorState::SetCodec(CodecEntryPoints codec) {
    std::lock_guard lock(mutex_);
    codec_ = std::move(codec);
}

void ScriptorState::SetBasicTypes(const BasicTypeTables& master, const BasicTypeTables& slave,
                                  std::vector<std::string> traceClassNames) {
    std::lock_guard lock(mutex_);
    master_ = master;
    slave_ = slave;
    traceClassNames_ = std::move(traceClassNames);
}

BasicTypeTables ScriptorState::MasterTypes() const {
    std::lock_guard lock(mutex_);
    return master_;
}

BasicTypeTables ScriptorState::SlaveTypes() const {
    std::lock_guard lock(mutex_);
    return slave_;
}

std::vector<std::string> ScriptorState::TraceClassNames() const {
    std::lock_guard lock(mutex_);
    return traceClassNames_;
}

std::string ScriptorState::AssertText() const {
    std::lock_guard lock(mutex_);
    return assertText_;
}

std::string ScriptorState::AssertFileName() const {
    std::lock_guard lock(mutex_);
    return assertFileName_;
}

// Finds the first word ending in ".c", in lower case: "Assert in Main.C 42" is cut to "assert in
// main.c" and gives "main.c". Text without such a word gives an empty name.
std::string AssertFileNameFromText(const std::string& assertText) {
    // The added space lets a name at the very end of the text match ".c " too.
    std::string text = assertText + " ";
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t match = text.find(".c ");
    if (match == std::string::npos)
        return {};
    // Everything up to and including ".c", then its last word.
    text.resize(text.find(' ', match));
    const size_t space = text.rfind(' ');
    return space == std::string::npos ? text : text.substr(space + 1);
}

void ScriptorState::SetAssert(const std::string& text) {
    std::lock_guard lock(mutex_);
    // Tested under the lock, so of two asserts reported at once one is kept whole and the other is
    // dropped.
    if (assertFlag.load())
        return;
    assertFlag = true;
    assertText_ = text;
    // A name already set through SetAssertFileName wins over the one found in the text.
    if (!text.empty() && assertFileName_.empty())
        assertFileName_ = AssertFileNameFromText(text);
}

void ScriptorState::SetAssertFileName(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (assertFileName_.empty())
        assertFileName_ = name;
}

// Lets the next assert and file name be recorded again.
void ScriptorState::ResetAssert() {
    std::lock_guard lock(mutex_);
    assertFlag = false;
    assertText_.clear();
    assertFileName_.clear();
}

std::string ScriptorState::LogFileName() const {
    std::lock_guard lock(mutex_);
    return logFileName_;
}

void ScriptorState::SetLogFileName(const std::string& name) {
    std::lock_guard lock(mutex_);
    logFileName_ = name;
}

std::shared_ptr<AEvent> ScriptorState::MemoryDumpEvent() const {
    std::lock_guard lock(mutex_);
    return memoryDumpEvent_;
}

void ScriptorState::SetMemoryDumpEvent(std::shared_ptr<AEvent> event) {
    std::lock_guard lock(mutex_);
    memoryDumpEvent_ = std::move(event);
}

void ScriptorState::Reset() {
    std::lock_guard lock(mutex_);
    handOver_.reset();
    codec_ = {};
    master_ = {};
    slave_ = {};
    traceClassNames_.clear();
    assertText_.clear();
    assertFileName_.clear();
    logFileName_.clear();
    memoryDumpEvent_.reset();
    connected = false;
    assertFlag = false;
    dumping = false;
    dumpError = false;
}
