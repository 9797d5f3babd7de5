// command.h -- the accessors of command objects: thin functions over the
// "command" interface (<ztcommand.h>) and the command's attribute set.
//
// They take any command object (a spawned command, a prototype, a plug-in's
// command) and call one slot. Failures never raise: texts answer null (the
// names fall back as noted), flags 0, the value getters the caller's
// default. Texts belong to the command or to the message tables; the name
// with a separator style, the help key and the user texts read from the
// configuration stay valid until the next call of the same kind. Everything
// runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <ztcommand.h>
#include <ztresult.h>

#include <vantor/export.h>

VANTOR_EXTERN_C_BEGIN

// --- The command ------------------------------------------------------------------

VANTOR_API uint16_t CommandTag(void* command);
VANTOR_API const char* CommandName(void* command);
// The user name; the command's name when none is configured.
VANTOR_API const char* CommandUserName(void* command);
VANTOR_API const char* CommandButtonName(void* command);
VANTOR_API const char* CommandDesc(void* command);
VANTOR_API const char* CommandTooltip(void* command);
// The help key ("command:" and the name when that key has a help page).
VANTOR_API const char* CommandHelp(void* command);
VANTOR_API const char* CommandExample(void* command);
VANTOR_API const char* CommandIcon(void* command);
VANTOR_API uint32_t CommandFlags(void* command);
VANTOR_API uint32_t CommandPostExecFlags(void* command);
VANTOR_API uint32_t CommandPostExecBehaviorFlags(void* command);
VANTOR_API uint32_t CommandPostExecHints(void* command);
// Null also for a command without sandbox interface.
VANTOR_API const ZtGUID* CommandSandboxGUID(void* command);
// The message object, with a reference for the caller.
VANTOR_API void* CommandMessage(void* command);
VANTOR_API ZTresult CommandEnable(void* command, void* message);
VANTOR_API ZTresult CommandExecute(void* command, int32_t flags);
// The toggle argument's index, or -1; the value object out carries a
// reference. Each out may be null.
VANTOR_API int32_t CommandToggleArg(void* command, void** value, int32_t* kind, const char** typeName);
VANTOR_API ZTresult CommandCopy(void* command, void* other);
// 1 when the variable datatypes were resolved, else 0.
VANTOR_API int CommandUpdateDatatypes(void* command);
VANTOR_API ZTresult CommandNotifyAddClient(void* command, int32_t index, void* client);
VANTOR_API ZTresult CommandNotifyRemoveClient(void* command, void* client);

// The user name from the command's own implementation or the configuration
// only (no fallback to the name): null when neither has one.
VANTOR_API const char* CommandUserNameOnly(void* command);
VANTOR_API const char* CommandArgUserNameOnly(void* command, int32_t index);

// --- Arguments -----------------------------------------------------------------------

// Init flags ORed with the state (ZTfCMDARG_*); 0 on failure.
VANTOR_API uint32_t CommandArgFlags(void* command, int32_t index);
VANTOR_API ZTresult CommandArgClear(void* command, int32_t index);
// The user name; the argument's name when none is configured.
VANTOR_API const char* CommandArgUserName(void* command, int32_t index);
VANTOR_API const char* CommandArgDesc(void* command, int32_t index);
VANTOR_API const char* CommandArgExample(void* command, int32_t index);
VANTOR_API const char* CommandArgType(void* command, int32_t index);
VANTOR_API const char* CommandArgTypeUserName(void* command, int32_t index);
VANTOR_API const char* CommandArgTypeDesc(void* command, int32_t index);
VANTOR_API const char* CommandArgOptionUserName(void* command, int32_t index, int32_t option);
VANTOR_API const char* CommandArgOptionDesc(void* command, int32_t index, int32_t option);

// Values. `attributes` is the command's IZtAttributes when the caller holds
// it, else null. An argument that is not set answers the default (0, null).
VANTOR_API int32_t CommandArgGetInt(void* command, IZtAttributes* attributes, int32_t index,
                                    int32_t fallback);
VANTOR_API double CommandArgGetFloat(void* command, IZtAttributes* attributes, int32_t index,
                                     double fallback);
// The raw text into buffer (length bytes, at least 1); answers buffer.
VANTOR_API char* CommandArgGetString(void* command, IZtAttributes* attributes, int32_t index, char* buffer,
                                     int32_t length);
// The value in its raw native form (the address of a number, the text of a
// string: what the type's raw conversion gives), or null. Both forms answer
// the value object's raw value; it stays valid while the value does.
VANTOR_API void* CommandArgGetVal(void* command, IZtAttributes* attributes, int32_t index);
VANTOR_API void* CommandArgGetValueID(void* command, IZtAttributes* attributes, int32_t index);
// 1 when set, else 0.
VANTOR_API int CommandArgSetInt(void* command, IZtAttributes* attributes, int32_t index, int32_t value);
VANTOR_API int CommandArgSetFloat(void* command, IZtAttributes* attributes, int32_t index, double value);
VANTOR_API int CommandArgSetString(void* command, IZtAttributes* attributes, int32_t index, const char* text);
// Copies a value given as raw storage of the argument's type.
VANTOR_API int CommandArgSetVal(void* command, IZtAttributes* attributes, int32_t index, const void* raw);

// --- Command blocks ---------------------------------------------------------------------

VANTOR_API const char* CommandBlockName(void* block);
VANTOR_API uint32_t CommandBlockFlags(void* block);
VANTOR_API int32_t CommandBlockSubExecs(void* block);
VANTOR_API uint32_t CommandBlockPostExecFlags(void* block);

VANTOR_EXTERN_C_END
