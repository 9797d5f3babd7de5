// cmds2_internal.h -- shared inside the command system's core: the command
// table and its entries, the "command.wrapper" record, the exec stack the
// default flags are read from, the module state, and the token and query
// mark readers of command strings.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include <vector>

#include <ztcommand.h>

#include <sollum/config.h>
#include <sollum/host.h>
#include <sollum/module.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/undo.h>

#include <vantor/cmds2.h>
#include <vantor/cmds2exec.h>
#include <vantor/imsg.h>
#include <vantor/sel.h>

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
    int32_t execCount; // successful executions
    int32_t aliasOnly; // made for an alias: removed with it
    int32_t removed;   // out of the indexes, kept until the table is freed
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
    int32_t execState; // 0 quiet, 1 root, 2 sub-command
    uint32_t reported; // 1 success, 2 warning, 4 failure shown by a sub-command
    uint32_t state;    // ORed into every argument's flags: ZTfCMDARG_RESOLVED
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

struct CmdSandbox;

// The user data of the undo block opened round a command or block.
#define CMD_UNDO_MAGIC 0x434D4455u

struct CmdUndoRecord
{
    uint32_t magic; // CMD_UNDO_MAGIC: told apart from other undo block data
    char* name;
    uint32_t flags; // the command's flags (0x2000 extra undo, 0x4000 restart)
    int32_t repeatable;
};

// One running command or open block.
struct CmdExecEntry
{
    int32_t kind;  // 0 command, 1 block
    void* command; // "command" interface (one reference), commands only
    void* block;   // "commandblock" object (one reference), blocks only
    void* dialog;  // argument dialog state (never made headless)
    int32_t execFlags;
    uint32_t cmdFlags;
    void* attributes; // the command's IZtAttributes (one reference), or null
    CmdWrapper* wrapper;
    uint32_t notifyBase;
    int32_t postFire;
    int32_t firePostAfter;
    int32_t dialogWanted;
    int32_t rememberRoot;
    int32_t datatypesResolved;
    int32_t sandboxDepth;
    CmdSandbox* sandbox;
    CmdUndoRecord* undo; // while this entry's undo block is open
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
    int32_t execTop;  // -1: nothing runs
    int32_t nonQuiet; // entries that are not quiet commands
    int32_t sandboxDepth;
    CmdSandbox** sandboxes; // innermost last
    int32_t sandboxRoom;
    Port* port;        // "cmdsysglobal"
    int32_t suspended; // undo suspended by a model command that is not undoable
    int32_t groupSelCmds;
    int32_t rememberNext;
    void* justExecutedRoot;
    CmdSysParms parms;
    // Start and enable (cmds2_start.cpp)
    int32_t masterStatus; // 0 before master enable, 1 after, 2 while start-up commands run
    int32_t announce;     // alias events are announced
    int32_t finalShutdown;
    int32_t dialogsSuppressed; // the unknown-command message shows
};

extern CmdSysState g_cmds;

// --- The table (cmds2_table.cpp) ---------------------------------------------------

// The entry of a tag, else of a name (prefix characters skipped); with
// `create`, an entry is made for a command server the host knows. A name
// longer than CMD_NAME_MAX sets *refused (when given) and finds nothing.
// A failure to make an entry raises into the caller's frame.
CmdTableEntry* CmdFindEntry(uint16_t tag, const char* name, int create, int* refused = nullptr);
// The name part of a text (up to the first blank; a tab does not end it)
// with "/", ":" and "\\" read as ".". False when it is longer than
// CMD_NAME_MAX bytes.
bool CmdNormaliseName(const char* text, char buffer[CMD_NAME_MAX + 1]);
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
// The first of the characters of `set` in text, read character by
// character in the current encoding (*which gets it); null when none occurs.
const char* CmdFindFirstOf(const char* text, const char* set, int* which);
// The argument string of the alias a command was spawned through, or null.
const char* CmdAliasArgs(void* command);
// One pass of the argument-string parse (1: the arguments variable
// datatypes need; 0: the others); aliasMode for an alias's string.
ZTresult CmdParsePass(void* command, void* attributes, int32_t flags, const char* text, int pass,
                      bool aliasMode);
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
// Whether an argument is boolean (or an integer shown as a boolean).
bool CmdIsBooleanArgument(void* command, int32_t index);
// The base kind of a value type code, as query arrays answer it.
int32_t CmdQueryKindOfCode(int32_t code);

// --- Execution (cmds2_exec.cpp) ----------------------------------------------------------

// The wrapper's Execute: the whole execution of a command; answers the
// code of its result message.
ZTresult CmdExecute(void* command, int32_t flags);
// Sends an event on "cmdsysglobal".
void CmdGlobalNotify(uint32_t code, void* object);
bool CmdUndoSuspended();
inline CmdExecEntry* CmdExecTop()
{
    return g_cmds.execTop >= 0 ? g_cmds.exec[g_cmds.execTop] : nullptr;
}
inline CmdExecEntry* CmdExecBelowTop()
{
    return g_cmds.execTop >= 1 ? g_cmds.exec[g_cmds.execTop - 1] : nullptr;
}
// Pushes an entry: ZTe_OUTOFBOUNDS when the stack is full.
ZTresult CmdPush(CmdExecEntry* entry);
void CmdPop();
// Frees an entry and drops its references.
void CmdEntryRelease(CmdExecEntry* entry);
// The class merge of a finishing command or block with the non-quiet entry
// below the top; answers the adjusted class.
uint32_t CmdClassMerge(uint32_t finishing);
// The post-exec flags of an entry (command or block).
uint32_t CmdEntryClass(const CmdExecEntry* entry);
// A new undo record, and its release callback.
CmdUndoRecord* CmdUndoRecordNew(const char* name, uint32_t flags);
void CmdUndoRecordFree(void* data, int32_t code);
// The command system's record of the undo step on top (to undo), or null.
// Exported for the tests.
VANTOR_API CmdUndoRecord* CmdUndoTop();
// Pushes an entry for a spawned command as admission would, without running
// it (what a failure past the stack leaves behind). Exported for the tests.
VANTOR_API ZTresult CmdPushCommandEntry(void* command);
// Begins an undo block with the record; on failure the record is freed
// and false answered (the code stays latched).
bool CmdUndoBlockBegin(CmdUndoRecord* record);
// Spawns the command of a line (prefix characters read into *flags) and
// points *args at its argument text; reports an unknown command with
// ZTfCMDEXEC_REPORT_SPAWN.
ZTresult CmdSpawnLine(uint16_t tag, const char* text, int32_t* flags, void** command, const char** args);
// Clears the per-run state at the core's stop.
void CmdExecTeardown();

// --- Blocks (cmds2_block.cpp) ------------------------------------------------------------

// CmdSysBlockEnd with its code.
ZTresult CmdBlockEnd();
CmdBlockRecord* CmdBlockOf(void* block);

// --- Refire and post mode (cmds2_refire.cpp) ---------------------------------------------

struct CmdRefireState
{
    int32_t state;
    void* command; // state 2, one reference
    char* block;   // state 3
    int32_t skip;
    int32_t undoNeeded;
    int32_t deferredEnd;
    int32_t commandRan;
    // post mode
    int32_t post;      // 0, 0x10, 0x11
    void* postCommand; // one reference
    CmdPostModeEndFn endFn;
    void* endData;
    int32_t fired;
    int32_t restarts;
    std::vector<int32_t> steps; // one restart count per completed round
    int32_t position;
    std::vector<UndoEntry*> branches;
    int32_t pendingFire;
    int32_t extraUndo;
    int32_t applyMode;
    int32_t postFireOnce;
    int32_t branchTaken;
    int32_t selGroup;
};
extern CmdRefireState g_refire;

// The refire test of an entry just pushed: false refuses it.
bool CmdRefireTest(CmdExecEntry* entry);
void CmdRefireBookkeeping(uint32_t cls);
void CmdRefireDeferredEnd();
// Undoes the post command fired last (at root, post mode active and fired).
void CmdPostUndoFiredLast();
// Fires the post command; counted: the round's bookkeeping.
void CmdPostFire(bool counted);
void CmdPostApplyPending();
void CmdPostModelSucceeded();
void CmdPostAbandonBranches();
void CmdRefireTeardown();
uint16_t CmdPostCommandTag();

// --- Sandboxes (cmds2_sandbox.cpp) -------------------------------------------------------

CmdSandbox* CmdSandboxInnermost();
// Admission of a command by the sandbox rules: 0 or the refusal's code
// (the message is set).
ZTresult CmdSandboxAdmit(void* command, uint32_t flags);
// Pops sandboxes a command left open.
void CmdSandboxBalance(CmdExecEntry* entry, const char* name);
void CmdSandboxTeardown();

// --- Containers (cmds2_container.cpp) ----------------------------------------------------

// One per container name, kept until the command system stops.
struct CmdContainerRecord
{
    char* name;
    OrdArray members; // "command" interfaces (one reference each), in joining order
    OrdArray types;   // type codes (as uintptr_t), ending with 'NULL' when not empty
    uint32_t* cached; // the codes handed to members, made on first use
    uint32_t cachedCount;
    Port* port; // announces new members (event 1, datum the member)
};

// Defines "command.container" once per life of the object model.
void Cmds2ContainerInstall();
// "commandcontainer.internal" is acquired and destroyed with the core.
void CmdContainersStart();
void CmdContainersStop();
// Frees every record (the core's stop).
void CmdContainersFree();
// The record of a name, made when asked (raises).
CmdContainerRecord* CmdContainerRecordFind(const char* name, int create);
// Appends a member (the record takes the reference) and announces it.
void CmdContainerAddMember(CmdContainerRecord* record, void* member);
// Appends a type code unless present.
void CmdContainerAddType(CmdContainerRecord* record, uint32_t code);
void CmdContainerDropCache(CmdContainerRecord* record);
// A new "command.container" for a container entry (its "command"
// interface); raises.
void* CmdContainerCreate(CmdTableEntry* entry);

// --- Notifiers (cmds2_notify.cpp) ----------------------------------------------------------

// Defines the notifier and event client objects and "notifier.containerUpdate".
void Cmds2NotifyInstall();
// Frees the notifier definitions (their servers leave the host).
void CmdNotifyFreeDefinitions();
// Prints a line for every event client still alive and forgets them.
void CmdNotifyReportClients();

// --- Table upkeep (cmds2_upkeep.cpp) -------------------------------------------------------

// Attaches and detaches the listener of "plugin-database".
void CmdUpkeepAttach();
void CmdUpkeepDetach();
// The master-enable scan: an entry for every command server, and container
// membership.
void CmdUpkeepScan();

// --- Aliases (cmds2_alias.cpp) ----------------------------------------------------------------

// Frees an alias record (null is ignored).
void CmdAliasFree(CmdAlias* alias);
// The entry an alias entry's target names (chains followed, at most
// CMD_ALIAS_DEPTH links); null when unknown or cyclic.
CmdTableEntry* CmdAliasTarget(CmdTableEntry* entry);
#define CMD_ALIAS_DEPTH 8
// The key of an alias made at a time: "{command alias} NAME (Mon Jan  5
// 10:11:12 2026)", local time, English names. Exported for the tests.
VANTOR_API char* CmdAliasKey(const char* name, time_t when, char* buffer, size_t size);
// The clock new alias keys read (null: the system's). Exported for the tests.
VANTOR_API void CmdAliasSetClock(time_t (*clock)(time_t*));
// Declares "CmdSysAliases" and registers its sync function.
void CmdAliasDeclare();
// Takes an entry out of both indexes and drops what it holds; the record
// itself stays until the table is freed, so commands spawned through it
// keep a valid entry.
void CmdEntryRemove(CmdTableEntry* entry);
// Drops an entry's prototype and argument cache (made again on demand).
void CmdEntryDropPrototype(CmdTableEntry* entry);

// --- The command service (cmds2_service*.cpp) --------------------------------------------

// Adds "commandservice" to "global" and defines "commandservice.sq", once
// per life of the object model.
void Cmds2ServiceInstall();
void Cmds2ScriptQueryInstall();

// --- Start (cmds2_start.cpp) -----------------------------------------------------------------

// The start's own state (the "lastFired" log subsystem, switches off).
void CmdStartBegin();
void CmdStartTeardown();
// The top of a cycle starts the stamps of the last-fired record again.
void CmdLastFiredTopOfCycle();

// --- Selection batches ------------------------------------------------------------------------

inline bool CmdSelTestBatch()
{
    return SelTestBatch() > 0;
}
