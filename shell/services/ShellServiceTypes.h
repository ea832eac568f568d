#pragma once
// Names shared by the interfaces through which the shell and the trace views
// reach their neighbours (trace filters, engineering-mode decoding and pages,
// charts, target tools, auxiliary logs, Scriptor, Loadscope, Traceloom,
// Pathwatch). Declarations only: each interface takes these by pointer or
// reference.
//
// A window of a neighbour that the shell holds (a view inside one of the
// shell's frames, a pane) is an opaque handle declared by that neighbour's
// interface. The shell keeps it and hands it back; the neighbour's window
// side maps it to its widget. A handle stays valid until the neighbour's
// DestroyView for it.
//
// Every operation of these interfaces has a neutral default (nothing shown,
// nothing changed, false, null, 0): that is what the shell sees while a
// neighbour is not there (ShellServices).
#include <cstdint>
#include <functional>
#include <memory>

class ASMTrace;
class CLumbrixDoc;
class CSyncSwitch;
class DataFormat;
class EnumContent;
class LoggingDB;
class LumbrixTran;
class PS_Trc_Prim;
class RegData;
class TargetCapability;
class TargetTypeDB;
struct BasicTypeTables;
struct SyncToken_Struct;
struct WindowMap;
struct WindowPlacement;

// The receiving end of numbered messages (MessageSink.h). A modeless dialog
// of a neighbour posts its close message to the main frame through it.
class ReceiverLink;
using ReceiverRef = std::shared_ptr<ReceiverLink>;

// How opening a frame that a neighbour owns went; the shell shows its own
// message for each failure.
enum class FrameOpenResult { Opened, TemplateFailed, FrameFailed };

class TargetToolServices;
// Where the target tools are found when they are used: the program installs
// its services after the main frame's hosts are made, so a host that keeps
// the tools asks for them each time.
using TargetToolsSource = std::function<TargetToolServices&()>;
