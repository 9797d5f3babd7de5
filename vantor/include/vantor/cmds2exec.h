// cmds2exec.h -- executing commands: the entry points that turn a command
// line or a spawned command into a result code, the exec stack of running
// commands and open blocks, command blocks (one undo step for a group of
// commands), refire and post mode, sandboxes, toggle and boolean lines,
// implicit scripts, commands written back as text, and the repair at the
// top of each main-loop cycle.
//
//   ZTresult code = CmdSysExecuteArgString(CMDEXEC_DEFAULT, 0, "scene.rename \"My scene\"");
//
//   CmdSysBlockBegin("Move", 0);          // one undo step named "Move"
//   CmdSysExecuteArgString(CMDEXEC_DEFAULT, 0, "item.move x:1");
//   CmdSysExecuteArgString(CMDEXEC_DEFAULT, 0, "item.move y:2");
//   CmdSysBlockEnd();
//
// A command executes on the main thread: its flags are resolved against the
// running command (CMDEXEC_DEFAULT inherits how the caller reports and
// whether it may open dialogs), it is admitted (prototype, sandbox, enable
// state, sub-command rules, required arguments), pushed on the exec stack
// (at most CMD_EXEC_DEPTH entries; a further one is refused with
// ZTe_OUTOFBOUNDS), run inside an undo block when it is undoable, reported
// through the standard messages (comp.h) and popped. Listeners on the
// global port "cmdsysglobal" hear the events below. The result is the code
// of the command's result message; nothing raises out of these functions.
//
// Headless, argument dialogs are never shown: a command that would need one
// for a missing argument fails with ZTe_CMD_MISSING_ARGS ("MissingReqArg").
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <ztcom.h>
#include <ztresult.h>

#include <vantor/cmds2.h>
#include <vantor/export.h>

// Most entries on the exec stack (commands and blocks).
#define CMD_EXEC_DEPTH 32

// Block flags (CmdSysBlockBegin).
enum {
    ZTfBLOCK_UI = 0x10000,
    ZTfBLOCK_SANDBOX = 0x20000,
    ZTfBLOCK_POSTCMD = 0x100000,
};

// Events on "cmdsysglobal" (datum: the command or block object, or null).
// A command's events are phase + kind (+ CMDEV_POSTFIRE for the post
// command fired by post mode) + CMDEV_SANDBOX inside a sandbox.
enum {
    CMDEV_STARTED = 1,
    CMDEV_SUCCEEDED = 2,
    CMDEV_FAILED = 3,
    CMDEV_QUIET = 0x20000,
    CMDEV_ROOT = 0x30000,
    CMDEV_SUB = 0x40000,
    CMDEV_POSTFIRE = 0x1000,
    CMDEV_SANDBOX = 0x10000000,
    CMDEV_ENDED = 4, // after the pop: a command that is none of UNDOSPECIAL, QUIET, UI
    CMDEV_BLOCK_BEGAN = 0x10,
    CMDEV_BLOCK_ENDED = 0x20,
    CMDEV_BLOCK_EMPTY = 0x30,
    CMDEV_BLOCK_DONE = 0x40,
    CMDEV_REFIRE_STEP = 0x100,
    CMDEV_REFIRE_BEGAN = 0x200,
    CMDEV_REFIRE_ENDED = 0x300,
    CMDEV_POSTMODE_BEGAN = 0x2000, // also: post mode restored by undo
    CMDEV_POSTMODE_ENDED = 0x3000,
    CMDEV_POSTMODE_RESTART = 0x4000,
    CMDEV_POST_UNDONE = 0x5000,
    CMDEV_UNDONE = 0x1060000,
    CMDEV_REDONE = 0x2060000,
};

// Refire states (CmdSysRefireState).
enum {
    CMDREFIRE_NONE = 0,
    CMDREFIRE_BEGUN = 1,
    CMDREFIRE_COMMAND = 2,
    CMDREFIRE_BLOCK = 3,
};

// Called when post mode ends.
typedef void (*CmdPostModeEndFn)(void* data);
// Told at the top of a cycle what was left behind.
typedef void (*CmdCycleReportFn)(const char* title, const char* text, const char* detail);

VANTOR_EXTERN_C_BEGIN

// --- Entry points -----------------------------------------------------------------

// Executes a command line (tag 0: the text starts with the command name;
// an "@" line runs the implicit script command).
VANTOR_API ZTresult CmdSysExecuteArgString(int32_t flags, uint16_t tag, const char* text);
// Spawns, sets the named arguments (name, raw value ..., null) and executes.
// Raw values by the argument's base type: int32_t, double, const char*, or
// a pointer to a raw value of the argument's type.
VANTOR_API ZTresult CmdSysExecuteNamedArgList(uint16_t tag, const char* name, int32_t flags, ...);
// The same with one raw value per argument, in argument order.
VANTOR_API ZTresult CmdSysExecuteArgList(uint16_t tag, const char* name, int32_t flags, ...);
// Executes a spawned command (its "command" interface); the result code.
VANTOR_API ZTresult CmdSysExecute(void* command, int32_t flags);
// Lets the user pick one argument's value, then executes. Headless no
// picker opens: ZTe_CMD_REQUIRES_USER_INTERACTION, nothing executed.
VANTOR_API ZTresult CmdSysExecuteSpecial(int32_t flags, void* command, int32_t index);
// The prefix characters that give the flags; answers 0.
VANTOR_API int32_t CmdSysExecFlagsAsPrefixString(int32_t flags, char* buffer);
VANTOR_API int32_t CmdSysIsGlobalInteractionOK(void);

// --- The exec stack ---------------------------------------------------------------

// The top index, -1 when nothing executes.
VANTOR_API int32_t CmdSysCurrentExecDepth(void);
// The command at a depth (0 the bottom), without a reference; null for blocks.
VANTOR_API void* CmdSysExecStackCommand(int32_t depth);
// 1 command entry, 2 block entry, 0 none.
VANTOR_API int32_t CmdSysExecEntryType(int32_t depth);
VANTOR_API const char* CmdSysExecEntryName(int32_t depth);
VANTOR_API const char* CmdSysExecEntryUserName(int32_t depth);
VANTOR_API char* CmdSysExecEntryAsArgString(int32_t depth, char* buffer, int32_t length);
// Legacy failure setting; answers 0.
VANTOR_API int32_t CmdSysSetExecError(void* command, ZTresult code, const char* text1, const char* text2);
// A new command of the same definition with the same arguments, or null.
VANTOR_API void* CmdSysSpawnFromCommand(void* command);
VANTOR_API int32_t CmdSysGroupSelCmds(void);
VANTOR_API void CmdSysSetGroupSelCmds(int32_t on);

// --- Blocks ---------------------------------------------------------------------------

VANTOR_API ZTresult CmdSysBlockBegin(const char* name, uint32_t flags);
VANTOR_API ZTresult CmdSysBlockEnd(void);
// The block object on top of the exec stack, or null (no reference).
VANTOR_API void* CmdSysBlockCurrent(void);

// --- Refire and post mode -------------------------------------------------------------

VANTOR_API ZTresult CmdSysRefireBegin(void);
VANTOR_API ZTresult CmdSysRefireEnd(void);
VANTOR_API int32_t CmdSysRefireState(void);
VANTOR_API void* CmdSysRefireCmd(void);
VANTOR_API const char* CmdSysRefireBlock(void);
VANTOR_API int32_t CmdSysRefireTest(void);
// args: argument text for the post command, or null.
VANTOR_API ZTresult CmdSysPostModeBegin(const char* name, uint16_t tag, const char* args,
                                        CmdPostModeEndFn end, void* endData);
VANTOR_API ZTresult CmdSysPostModeBeginObj(void* command, CmdPostModeEndFn end, void* endData);
VANTOR_API ZTresult CmdSysPostModeEnd(void);
VANTOR_API int32_t CmdSysPostModeState(void);
VANTOR_API int32_t CmdSysPostModeCmdNum(void);
VANTOR_API int32_t CmdSysPostModeUndoable(void);
VANTOR_API ZTresult CmdSysPostModeRestart(void);
VANTOR_API void CmdSysPostModeSetExtraUndo(void);

// --- Sandboxes ------------------------------------------------------------------------------

VANTOR_API ZTresult CmdSysSandboxBegin(uint32_t flags);
VANTOR_API ZTresult CmdSysSandboxEnd(void);
// ZTe_CMD_SANDBOXED or ZTe_CMD_SANDBOX_GLOBAL.
VANTOR_API ZTresult CmdSysSandboxState(void);
VANTOR_API uint32_t CmdSysSandboxFlags(void);
VANTOR_API ZTresult CmdSysSandboxAddObject(void* object);
VANTOR_API int32_t CmdSysSandboxObjectCount(void);
// With a reference, or null.
VANTOR_API void* CmdSysSandboxObjectByIndex(int32_t index);
VANTOR_API void* CmdSysSandboxObjectLookup(const ZtGUID* guid);
VANTOR_API void* CmdSysSandboxObjectByCommand(void* command);

// --- Toggles, boolean lines and implicit scripts --------------------------------------

// state: 1 on, 0 off, -1 flip.
VANTOR_API ZTresult CmdSysExecuteToggleArgString(int32_t flags, uint16_t tag, const char* text,
                                                 int32_t state);
VANTOR_API ZTresult CmdSysExecuteToggleNamedArgList(uint16_t tag, const char* name, int32_t flags,
                                                    int32_t state, ...);
VANTOR_API ZTresult CmdSysExecuteToggleArgList(uint16_t tag, const char* name, int32_t flags, int32_t state,
                                               ...);
VANTOR_API int32_t CmdSysIsToggleArgString(const char* text);
VANTOR_API ZTresult CmdSysSetToggleArgState(void* command, int32_t state);
// value: the toggle argument's value object with a reference.
VANTOR_API ZTresult CmdSysGetToggleArgState(void* command, int32_t* state, void** value);
VANTOR_API ZTresult CmdSysExecuteBooleanArgString(int32_t flags, uint16_t tag, const char* text);
VANTOR_API ZTresult CmdSysIsImplicitScript(const char* text);
VANTOR_API void* CmdSysSpawnImplicitScript(const char* text);
VANTOR_API ZTresult CmdSysExecuteImplicitScript(const char* text, int32_t flags);

// --- Commands as text and argument lists ------------------------------------------------

// Writes the command (with its name when withName) into buffer; null when
// it cannot be read or does not fit in length bytes.
VANTOR_API char* CmdSysArgsAsString(void* command, char* buffer, int32_t length, int32_t withName);
// The standard form of a command string into output (4096 bytes).
VANTOR_API char* CmdSysStandardizeArgs(const char* text, char* output);
// The usage line: the name and each argument as "?<name:type>" ("#"
// read-only, "?" queryable, "<...>" optional, "*" variable type, "{a|b}"
// choices, "!{off}" the toggle's off value). Valid until the next call.
VANTOR_API const char* CmdSysUsage(void* command);
// Sets the arguments from the named values of a source object's
// attributes interface, in the two passes of a named list.
VANTOR_API ZTresult CmdSysParseAttributeArgs(void* command, int32_t flags, void* source);
VANTOR_API ZTresult CmdSysParseArgList(void* command, int32_t flags, ...);
VANTOR_API ZTresult CmdSysParseNamedArgList(void* command, int32_t flags, ...);
VANTOR_API ZTresult CmdSysParseArgListV(void* command, int32_t flags, va_list list);
VANTOR_API ZTresult CmdSysParseNamedArgListV(void* command, int32_t flags, va_list list);

// --- Top of cycle -----------------------------------------------------------------------

VANTOR_API void CmdSysTopOfCycle(CmdCycleReportFn report);

// --- Built-in commands ------------------------------------------------------------------

// Defines "app.undo", "app.redo", "cmds.fireAgain", "app.undoSuspend",
// "noop" and the hidden test commands (called by CmdIntStartup).
VANTOR_API void CmdSysDefineBuiltins(void);

VANTOR_EXTERN_C_END
