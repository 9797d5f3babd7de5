// cmds2.h -- the command system's core: the command table, command strings
// and spawning.
//
// The command table maps every command name the system knows to a 16-bit
// tag (never reused) and to the plug-in host's server of class "command"
// that implements it; entries are made on first lookup. Names compare
// without regard to ASCII case, and "/", ":" and "\" between words read as
// ".". Each entry keeps a prototype: a command object that answers names,
// texts and flags but refuses every change.
//
// A command string is execution-prefix characters, a command name and an
// argument string:
//
//   !!scene.rename "My scene" mode:fast size:[2 m] list:{a {b c}} ?
//
// Prefixes: "!" quiet, "!!" quiet for sub-commands too, "+" report and
// dialogs, "++" the same for sub-commands, "?" the argument dialog. Tokens
// are positional, or "name:value"; values are plain words, "quoted" texts,
// {braced} texts (nested) or [bracketed] display texts (units allowed);
// a value starting with "?" is a query mark (cmds2query.h). A command name
// is at most 255 bytes, an argument name 127, a value 4095; longer ones
// refuse the line with ZTe_INVALIDARG.
//
//   int32_t flags = CMDEXEC_DEFAULT;
//   void* cmd = CmdSysSpawnFromString("scene.rename \"My scene\"", &flags, nullptr);
//   ...
//   XObjectRelease(cmd);
//
// Spawned commands belong to the caller. Parse failures are reported (with
// ZTfCMDEXEC_REPORT_SPAWN) through the standard messages (comp.h) and
// answered as codes; nothing raises out of these functions except an entry
// lookup whose creation fails. Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztcommand.h>
#include <ztresult.h>

#include <vantor/export.h>

// Execution flags: the word passed with every execution request.
enum {
    ZTfCMDEXEC_REPORT = 0x1,         // report this command's failure or result
    ZTfCMDEXEC_REPORT_DEEP = 0x2,    // ... and every sub-command's
    ZTfCMDEXEC_SILENT_DEEP = 0x4,    // report nothing; stops the search for REPORT_DEEP
    ZTfCMDEXEC_REPORT_SPAWN = 0x8,   // report unknown commands and parse failures at once
    ZTfCMDEXEC_DIALOGS = 0x100,      // may open dialogs
    ZTfCMDEXEC_DIALOGS_DEEP = 0x200, // ... and every sub-command may
    ZTfCMDEXEC_NODIALOGS_DEEP = 0x400,
    ZTfCMDEXEC_ARGDIALOG = 0x800,     // always open the argument dialog
    ZTfCMDEXEC_RESOLVED = 0x8000,     // derived from executed flags
    ZTfCMDEXEC_PREFIXED = 0x10000000, // report and dialog bits set by a prefix
};

// "Use the default flags": those of the running command, or CMDEXEC_ROOT.
#define CMDEXEC_DEFAULT (-1)
// The default with no command running.
#define CMDEXEC_ROOT 0x8109

// Limits of command strings (bytes, terminator excluded).
#define CMD_NAME_MAX 255
#define CMD_ARGNAME_MAX 127
#define CMD_VALUE_MAX 4095

VANTOR_EXTERN_C_BEGIN

// --- The core's start ------------------------------------------------------------

// Counted. Starts the configuration, the plug-in host, undo, item
// containers, the object model and the message tables; makes the command
// table; defines the command objects and declares the command help schema.
VANTOR_API int CmdSysRealStartup(void);
VANTOR_API void CmdSysRealShutdown(void);

// --- The table --------------------------------------------------------------------

// The tag of a command name, 0 when no command has it.
VANTOR_API uint16_t CmdSysLookup(const char* name);
// The prototype of a tag (0: by the name), with a reference; null when none.
VANTOR_API void* CmdSysProto(uint16_t tag, const char* name);
VANTOR_API void* CmdSysProtoFromCommand(void* command);
VANTOR_API int32_t CmdSysCommandCount(void);
// How CommandName gives names out: 0 ".", 1 "\", 2 "/", 3 ":". Setting
// answers 1, or 0 for a style outside 0-3.
VANTOR_API int32_t CmdSysNameSeparator(void);
VANTOR_API int CmdSysSetNameSeparator(int32_t style);

// --- Strings and spawning --------------------------------------------------------------

// Reads the prefix characters of text into the flags (CMDEXEC_DEFAULT is
// resolved first). The flags and the position after the prefixes are
// written only when the text goes on past them. Answers 0.
VANTOR_API ZTresult CmdSysProcessStringFlags(int32_t flags, const char* text, int32_t* outFlags,
                                             const char** rest);
// A new command of a tag (0: the name, prefixes allowed), no argument set.
VANTOR_API void* CmdSysSpawn(uint16_t tag, const char* text);
// A new command from a command string with its arguments set; *flags is
// resolved and updated by the prefixes; queryIndex gets the marked
// argument or -1. Null on any failure.
VANTOR_API void* CmdSysSpawnFromString(const char* text, int32_t* flags, int32_t* queryIndex);
VANTOR_API ZTresult CmdSysSpawnFromStringAlt(const char* text, int32_t* flags, int32_t* queryIndex,
                                             void** out);
// A new command of the same entry with the arguments and state copied.
VANTOR_API ZTresult CmdSysSpawnFromCommandAlt(void* command, void** out);
// Sets the arguments of a command from an argument string (the arguments
// are reset first); a failure leaves those set so far.
VANTOR_API ZTresult CmdSysParseArgString(void* command, int32_t flags, const char* text);

// --- Aliases and containers -----------------------------------------------------------

// An alias name for a command (the command object's, else the tag's or the
// target name's entry) with preset arguments; the line's own values win
// over them. An alias on an existing command's name shadows it until it is
// deleted. ZTe_NOTFOUND for an unknown target, ZTe_INVALIDARG for a chain
// of aliases that comes back to the name or is longer than 8 links.
VANTOR_API ZTresult CmdSysAliasCreate(const char* name, void* command, uint16_t tag, const char* targetName,
                                      const char* args);
// Deletes the alias a command was spawned through, else the alias of a tag
// or name. ZTe_CMD_NOT_ALIASED when there is none; ZTe_NOTFOUND for an
// unknown name.
VANTOR_API ZTresult CmdSysAliasDelete(void* command, uint16_t tag, const char* name);
// 1 when the command was spawned through an alias, else 0.
VANTOR_API int32_t CmdSysIsAliased(void* command);
// 1 when the command's table entry is a container, else 0.
VANTOR_API int32_t CmdSysIsContainer(void* command);

VANTOR_EXTERN_C_END
