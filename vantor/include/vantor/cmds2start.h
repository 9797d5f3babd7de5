// cmds2start.h -- the command system's start, enable and stop, the user's
// start-up commands, the record of the command strings fired last, and the
// check that warns when a command opens a dialog where no interaction is
// allowed.
//
// The shell's bootstrap table starts the command system early, so that
// every later module can define its commands, and enables it last:
//
//   CmdSysStartup();                    // counted; starts what it needs
//   ...                                 // modules define their commands
//   CmdSysMasterEnable();               // plug-in command servers, containers
//   CmdSysExecuteUserStartupCommands(); // "StartupCommands" of the configuration
//   ...
//   CmdSysShutdown();                   // the last stop frees everything
//
// Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <vantor/export.h>

// Sources of fired command strings (CmdSysSetLastFiredCmd): the raw form is
// the string as mapped, the processed one the command written back.
enum {
    CMDSRC_KEY_RAW = 1,
    CMDSRC_KEY = 2,
    CMDSRC_BUTTON_RAW = 3,
    CMDSRC_BUTTON = 4,
    CMDSRC_FORM_RAW = 5,
    CMDSRC_FORM = 6,
};

// Classes of the record: 0 every command, 1 no selection commands, 2 no UI
// commands (type neither 0 nor ZTfCMD_UI), 3 selection commands of type 0 or
// UI and the other commands of the other types.
#define CMDFIRED_CLASSES 4

VANTOR_EXTERN_C_BEGIN

// Counted. The first call installs the undo sanity hook and starts the
// definitions module (CmdIntStartup), which starts the core; 1, or 0 when a
// step failed (what was started is stopped again).
VANTOR_API int CmdSysStartup(void);
VANTOR_API void CmdSysShutdown(void);
// Brings the command table up to date with the host's command servers,
// builds container membership, switches announcements on and announces
// 0x50001 on "cmdsysglobal".
VANTOR_API void CmdSysMasterEnable(void);
// 0 before the master enable, 2 while the start-up commands run, else 1.
VANTOR_API int32_t CmdSysMasterStatus(void);
VANTOR_API void CmdSysFinalShutdown(void);
VANTOR_API int32_t CmdSysIsFinalShutdown(void);
// Runs the "StartupCommands" list in order with the flags 0x109 (empty
// entries skipped); 0, or 1 when there is no list.
VANTOR_API int32_t CmdSysExecuteUserStartupCommands(void);

// Records a fired command string. Within one main-loop cycle the first
// string with the greatest stamp wins each slot; the top of the cycle
// starts the stamps again. "cmds.fireAgain" is never recorded.
VANTOR_API int32_t CmdSysSetLastFiredCmd(int32_t source, void* command, const char* text, int32_t stamp);
// The string recorded for a source (1-6) and class (0-3), or null.
VANTOR_API const char* CmdSysLastFiredCmd(int32_t source, int32_t cls);
// The source that last filled a class (1 after the master enable).
VANTOR_API int32_t CmdSysLastFiredSource(int32_t cls);
// Keeps the next root command run as the remembered one; answers the stamp
// for CmdSysSetLastFiredCmd (the exec depth plus 1).
VANTOR_API int32_t CmdSysStoreNextAsJustExecutedRootCmd(void);
// The remembered root command, without a reference (null before any).
VANTOR_API void* CmdSysGetJustExecutedRootCmd(void);
// Called where a dialog is about to open: prints "Please bug this command"
// (with the "bugme" channel also shows "Bug This!") when the running command
// allows no interaction. Never fails a command; answers 0.
VANTOR_API int32_t CmdSysTestDialogsOKFromCommands(void);

VANTOR_EXTERN_C_END
