// cmds2_internal.h -- shared inside the command system's core: the command
// table and its entries, the "command.wrapper" record, the exec stack the
// default flags are read from, the module state, and the token and query
// mark readers of command strings.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztcommand.h>

#include <sollum/config.h>
#include <sollum/host.h>
#include <sollum/module.h>
#include <sollum/ord.h>

#include <vantor/cmds2.h>
#include <vantor/imsg.h>

#include "cmdsi_internal.h"

#define CMDS2_SOURCE "front/cmds2"

struct CmdTableEntry;

// An alias on an entry: a name that stands for another command with preset
// arguments (its target resolved on first spawn).
struct CmdAlias
{
    char* key;
    void* target; // the target's prototype (one reference), or null
    char* targetName;
    char* args; // argument string, or null
    int32_t persist;
};

enum {
    CMDENTRY_COMMAND = 0,
    CMDENTRY_CONTAINER = 1,
    CMDENTRY_ALIAS = 2,
};

struct CmdTableEntry
{
    char* name;
    char* key; // the name with ASCII letters in lower case: the name index's order
    uint16_t tag;
    int32_t kind;
    ServerRecord* server; // one reference held, or null
    void* prototype;      // "command" interface of the prototype wrapper, or null
    CmdAlias* alias;
    void** argCache; // one object per argument of the prototype, or null
    int32_t argCacheCount;
};

struct CmdWrapper
{
    CmdTableEntry* entry;
    void* instance;   // what the host made (released with ServerDelete)
    void* wrapped;    // its "command" interface (one reference)
    void* attributes; // its IZtAttributes, or null
    void* uiHelp;     // its UI hints interface, or null
    void* message;    // "message" interface (one reference)
    int32_t prototype;
    uint32_t postExecFlags;
    uint32_t postExecBehavior;
    uint32_t execWords[2];
    uint32_t state; // ORed into every argument's flags: ZTfCMDARG_RESOLVED
    CmdTableEntry* aliasEntry;
};

// The record of a "commandblock" object.
struct CmdBlockRecord
{
    char* name;
    uint32_t flags;
    uint32_t postExecFlags;
    int32_t subExecs;
    void* undo;
};

// One running command or open block.
struct CmdExecEntry
{
    int32_t kind; // 0 command, 1 block
    void* command;
    void* block;
    int32_t execFlags;
};

#define CMD_EXEC_STACK_MAX 32

struct CmdSysParms
{
    ConfigParm* commandHelp;
    ConfigParm* command;
    ConfigParm* userName;
    ConfigParm* buttonName;
    ConfigParm* example;
    ConfigParm* desc;
    ConfigParm* tooltip;
    ConfigParm* seeAlso;
    ConfigParm* message;
    ConfigParm* argument;
    ConfigParm* argUserName;
    ConfigParm* argExample;
    ConfigParm* argDesc;
    ConfigParm* argType;
};

struct CmdSysState
{
    ZtModuleCount real;
    int32_t running;
    OrdArray byName; // CmdTableEntry*, by name without regard to ASCII case
    OrdArray byTag;  // CmdTableEntry*, by tag
    uint32_t nextTag;
    int32_t separator;
    CmdExecEntry* exec[CMD_EXEC_STACK_MAX];
    int32_t execTop; // -1: nothing runs
    int32_t sandboxDepth;
    CmdSysParms parms;
};

extern CmdSysState g_cmds;

// --- The table (cmds2_table.cpp) ---------------------------------------------------

// The entry of a tag, else of a name (prefix characters skipped); with
// `create`, an entry is made for a command server the host knows. A name
// longer than CMD_NAME_MAX sets *refused (when given) and finds nothing.
// A failure to make an entry raises into the caller's frame.
CmdTableEntry* CmdFindEntry(uint16_t tag, const char* name, int create, int* refused = nullptr);
// Makes an entry (server may be null) in both indexes; raises.
CmdTableEntry* CmdCreateEntry(const char* name, ServerRecord* server, int32_t kind);
// The entry's prototype, made when missing; null on failure.
void* CmdEntryPrototype(CmdTableEntry* entry);
// Spawn by tag or name: ZTe_CMD_UNKNOWN_COMMAND, ZTe_INVALIDARG for a name
// too long, ZTe_FAILED, or 0 with *out set.
ZTresult CmdSpawnByTag(uint16_t tag, const char* name, void** out);
// Frees every entry (shutdown).
void CmdTableFree();
// The flags CMDEXEC_DEFAULT stands for now.
int32_t CmdResolveFlags(int32_t flags);
// Reads prefix characters; answers the position after them (the end of the
// text when it ends inside them) and updates *flags.
const char* CmdReadPrefixes(const char* text, int32_t* flags, bool* ended);
// White space of command strings: blank, tab, line feed, vertical tab, form
// feed, carriage return.
inline bool CmdIsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline const char* CmdSkipSpace(const char* p)
{
    while (p && CmdIsSpace(*p))
        ++p;
    return p;
}

// --- Command wrappers (cmds2_wrapper.cpp) --------------------------------------------

// Defines "command.wrapper" and "commandblock" once per life of the model.
void Cmds2WrapperInstall();
// A new "command.wrapper" over a new instance of the entry's server, with
// the prototype flag when asked; raises.
void* CmdWrapperCreate(CmdTableEntry* entry, int prototype);
// The wrapper record behind a command object, or null.
CmdWrapper* CmdWrapperOf(void* command);
// The name the wrapper answers (the alias entry's, else the entry's).
const char* CmdWrapperName(const CmdWrapper* w);
// A value clamped by the argument's hint table limits, then by the minimum
// and maximum of its UI hints (command: the object the hints come from).
int32_t CmdClampInt(void* command, void* attributes, int32_t index, int32_t value);
double CmdClampFloat(void* command, void* attributes, int32_t index, double value);
// The sandbox test: 0, ZTe_CMD_SANDBOX_ONLY or ZTe_CMD_SANDBOX_NOT_COMPATIBLE.
ZTresult CmdSandboxTest(void* command);
// The "Command" help entry of a name in the first language that has one, or null.
ConfigValue* CmdHelpEntry(const char* name);

// --- Command strings (cmds2_parse.cpp) -----------------------------------------------

struct CmdQueryMark
{
    int32_t kind;  // CMDQUERY_*
    int32_t chars; // characters of the mark
    double relative;
    char text[CMD_VALUE_MAX + 1]; // the canonical text
};

// Reads a query mark at text (which begins with "?"); `type` decodes a
// bracketed amount (null: 0). Kind 0 when the text is no mark.
void CmdReadQueryMark(const char* text, ExoType* type, CmdQueryMark* mark);

struct CmdToken
{
    char name[CMD_ARGNAME_MAX + 1];
    char value[CMD_VALUE_MAX + 1];
    bool raw;         // false for a bracketed value
    bool end;         // no token: the text ended
    const char* next; // where the next token starts
};

// Reads one token; reports go out under `command` with REPORT_SPAWN in
// flags. ZTe_INVALIDARG for a name or value over the limits.
ZTresult CmdReadToken(void* command, const char* text, int32_t flags, CmdToken* token);
// The argument check between the two passes.
ZTresult CmdArgCheck(void* command, void* attributes, int32_t flags);
// Sets the command's message to "MissingReqArg" for an argument (shown with
// ZTfCMDEXEC_REPORT_SPAWN).
void CmdMissingArgument(void* command, void* attributes, int32_t index, int32_t flags);
// The argument-string parse (flags resolved).
ZTresult CmdParseArgs(void* command, int32_t flags, const char* text);
// Index of the argument named (without regard to ASCII case), or -1;
// ZTe_CMD_BAD_DEFINITION in *code when a name cannot be read.
int32_t CmdArgByName(void* attributes, const char* name, ZTresult* code);
// Whether a line names an implicit script ("@" before its name or its
// first delimiter).
bool CmdIsImplicitScript(const char* text);
// Reports a parse failure through the standard message.
void CmdReport(void* command, ZTresult code, const char* key, const MsgArg* args, int32_t count);

// --- Queries (cmds2_query*.cpp) --------------------------------------------------------

// Defines "queryvalues" once per life of the object model.
void Cmds2QueryValuesInstall();
// The query search; see CmdSysFindQueryArgSpecial.
ZTresult CmdFindQueryMark(void* command, const char* text, int32_t* index, CmdQueryMark* mark);
// Applies a relative mark to an argument.
ZTresult CmdApplyRelativeMark(void* command, int32_t index, const CmdQueryMark& mark);
// The single-argument query into a new array (raises).
void* CmdQueryArgument(void* command, int32_t index);
// Toggle state of a command: ZTe_NOTFOUND without toggle argument.
ZTresult CmdToggleState(void* command, int32_t* state, void** current);
// The base kind of a value type code, as query arrays answer it.
int32_t CmdQueryKindOfCode(int32_t code);
