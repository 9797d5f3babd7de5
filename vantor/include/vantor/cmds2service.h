// cmds2service.h -- the command system for plug-ins and scripts: the
// "commandservice" interface on the "global" object (IZtCommandServiceTable
// of <ztcommand.h>), the "commandservice.sq" script query object, and the
// accessors of the command table they use.
//
// A plug-in reaches the service through the object model:
//
//   IZtCommandService* s = ...;   // "global", ZT_GUID_COMMANDSERVICE
//   s->table->ExecuteArgString(s, CMDEXEC_DEFAULT, 0, "scene.rename \"A\"");
//
// A script asks the query object: select "command" with a name, then query
// "command.username", "command.argNames" ... into a value array; "commands",
// "categories" and "category.commands" list the table. An empty attribute
// lists the attributes. Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <vantor/export.h>

VANTOR_EXTERN_C_BEGIN

// The prototype of the entry at an index of the table's name order, with a
// reference; null past the count or when none can be made.
VANTOR_API void* CmdSysCommandByIndex(int32_t index);
// The command object a command's wrapper wraps (no reference), or null.
VANTOR_API void* CmdInternalCmdID(void* command);
// 1 when two "uihints.cmd" objects agree (message codes, class, flags,
// limits, hints A to H, choice list, value hints' operations and flags);
// the label, image choice and channel settings are not compared.
VANTOR_API int32_t CmdSysAreUIHintsEqual(void* a, void* b);
// The marked argument of an argument string: ZTe_CMD_NO_QUERY_MARKED when
// there is no mark.
VANTOR_API ZTresult CmdSysFindQueryArg(void* command, const char* text, int32_t* index);
// A new "commandservice.sq" object (its script query interface), or null.
VANTOR_API void* CmdSysScriptQueryCreate(void);

VANTOR_EXTERN_C_END
