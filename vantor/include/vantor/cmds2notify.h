// cmds2notify.h -- command notifiers, their event clients, and container
// membership of commands.
//
// Controls that show a command's state refresh when a notifier fires. A
// command declares the notifiers it depends on while it is defined; the
// module that owns the state fires them:
//
//   CmdDefine("view.wireframe", WireExecute);
//   CmdDefineNotifier("notifier.view", ViewNotifierFn, ViewNotifierArgs);
//   ...
//   CmdNotify(notifier, 1);   // every client attached to it hears flags 1
//
// A notifier instance is shared per name and argument text (notify.h).
// User-interface code attaches an event client to a command
// (CommandNotifyAddClient, command.h); the client is added to each of the
// command's notifiers and called with the flags they are fired with.
//
// A command joins containers with CmdDefineContainer: a container is a
// command name without code of its own that runs the first member that
// applies now (the member's container function answers success for the
// container's type codes), or its last member when no member declares
// type codes. Membership is built when the command system is enabled.
// Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <vantor/cmdsi.h>
#include <vantor/export.h>

// Called with code 1 when an instance is made (user data 0; the answer
// becomes the instance's user data), 3 after its argument text was set, 2
// (notifier null) when it is destroyed.
typedef void* (*CmdNotifierDefFn)(void* notifier, void* userData, int32_t code);
// The argument text of a command's instance of a notifier, or null.
typedef const char* (*CmdNotifierArgFn)(void* command, const char* name);
// An event client's callback: the flags fired and the client object.
typedef void (*CmdEventClientFn)(void* userData, uint32_t flags, void* client);

// The last argument of CmdDefineContainer.
#define CMD_CONTAINER_END 0x4E554C4Cu /* 'NULL' */
// The most type codes CmdDefineContainer takes; further codes are dropped.
#define CMD_CONTAINER_MAX_CODES 102

VANTOR_EXTERN_C_BEGIN

// Registers a notifier server (class "notifier") of that name making
// "notifier.command" instances; a name already served is left alone.
// Answers the server.
VANTOR_API void* CmdDefineNotifierInternal(const char* name, CmdNotifierDefFn fn);
// The same, and the current definition depends on the notifier.
VANTOR_API void CmdDefineNotifier(const char* name, CmdNotifierDefFn fn, CmdNotifierArgFn args);
// The current definition depends on a notifier defined elsewhere.
VANTOR_API void CmdDefineAddExistingNotifier(const char* name, CmdNotifierArgFn args);
// Fires a notifier: its clients hear the flags. A notifier without clients
// does nothing.
VANTOR_API void CmdNotify(void* notifier, uint32_t flags);
// A new event client ("commandevent.internal"), or null. The name is
// copied; clients still alive at the command system's last stop are
// reported by name.
VANTOR_API void* CommandNotify_CreateClientObject(const char* name, void* userData, CmdEventClientFn fn);
// Makes the current definition a member of the containers named (blanks or
// tabs between names), set up with the argument string, for the type codes
// that follow, ended by CMD_CONTAINER_END.
VANTOR_API void CmdDefineContainer(const char* names, const char* args, CmdContainerFn fn, ...);

VANTOR_EXTERN_C_END
