/*
 * ztcommand.h -- commands, shared by the engine and plug-in modules.
 *
 * Every action of the engine is a command: an object with the "command"
 * interface, whose arguments are an attribute set (IZtAttributes of
 * <ztcom.h>) and whose presentation comes from the UI hints interface. A
 * plug-in's command server answers the same interfaces with its own object;
 * the engine wraps every command it hands out, so a plug-in always talks to
 * the wrapper.
 *
 * Also here: the UI hints object a command fills for one argument
 * ("uihints.cmd", setters only), the value hints object that lists an
 * argument's choices, and the command block object. Query answers travel in
 * value arrays (IZtValueArrayTable of <ztcom.h>).
 *
 * Same rules as <ztcom.h>: plain C, slot N called with the interface pointer
 * first, slots 0 to 2 the common operations, results as ztresult.h codes.
 * Texts handed out stay the command's: never free them. Argument indexes are
 * signed; one outside the arguments answers ZTe_OUTOFBOUNDS.
 */
#ifndef ZTCOMMAND_H
#define ZTCOMMAND_H

#include <ztcom.h>

ZTCOM_EXTERN_C_BEGIN

#define ZT_GUID_COMMAND "35EF3E58-595D-5834-82ED-1F4435391557"      /* "command" */
#define ZT_GUID_UIHELP "8AF6DC4B-0775-56B1-8853-D15E4C7663EB"       /* UI hints of an attribute set */
#define ZT_GUID_UIHINTS "5EF1C097-D0C9-57ce-B304-25E85686E293"      /* "uihints.cmd" */
#define ZT_GUID_VALUEHINTS "7F6E311A-C8D1-5FFF-B45D-A2E21432CC16"   /* choices of one argument */
#define ZT_GUID_COMMANDBLOCK "A69760FB-DFF4-5DbF-855A-78ECE52D4B95" /* "commandblock" */

/* Command flags (Flags, slot 12). A command has one class (UI, MODEL,
 * MODEL with UNDO, UNDOSPECIAL) or none (a side-effect command); other bits
 * are kept as the definition gives them. */
#define ZTfCMD_QUIET 0x400u           /* neither clears undo nor marks a change */
#define ZTfCMD_POSTCMD 0x800u         /* takes part in post mode */
#define ZTfCMD_UI 0x1000000u          /* changes no model data */
#define ZTfCMD_MODEL 0x2000000u       /* changes model data */
#define ZTfCMD_UNDO 0x4000000u        /* with ZTfCMD_MODEL: recorded for undo */
#define ZTfCMD_UNDOSPECIAL 0x8000000u /* undo and redo themselves */
#define ZTfCMD_SANDBOX 0x10000000u    /* runs only inside a command sandbox */

/* Argument flags (ArgFlags, slot 24): the low 16 bits come from the
 * definition, the high bits are the state of one command object. */
#define ZTfCMDARG_OPTIONAL 0x1u
#define ZTfCMDARG_QUERY 0x2u
#define ZTfCMDARG_READONLY 0x4u
#define ZTfCMDARG_VARIABLE 0x8u /* value type decided by UpdateDatatypes */
#define ZTfCMDARG_DYNAMICHINTS 0x10u
#define ZTfCMDARG_REQFORVARIABLE 0x20u /* decides the variable types; set before them */
#define ZTfCMDARG_HIDDEN 0x40u
#define ZTfCMDARG_DYNAMICDEFAULTS 0x80u
#define ZTfCMDARG_QUERYNOENABLE 0x100u
#define ZTfCMDARG_VALUESET 0x10000u
#define ZTfCMDARG_CHANGED 0x20000u  /* set by the command itself */
#define ZTfCMDARG_RESOLVED 0x40000u /* variable datatypes resolved */

/* ---- command ------------------------------------------------------------- */

typedef struct IZtCommandTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Tag)(void* self, uint16_t* tag);                   /* 3 */
    ZTresult (*Name)(void* self, const char** name);              /* 4 */
    ZTresult (*UserName)(void* self, const char** text);          /* 5 */
    ZTresult (*ButtonName)(void* self, const char** text);        /* 6 */
    ZTresult (*Desc)(void* self, const char** text);              /* 7 */
    ZTresult (*Tooltip)(void* self, const char** text);           /* 8 */
    ZTresult (*Help)(void* self, const char** key);               /* 9: help key */
    ZTresult (*Example)(void* self, const char** text);           /* 10 */
    ZTresult (*Icon)(void* self, const char** name);              /* 11 */
    ZTresult (*Flags)(void* self, uint32_t* flags);               /* 12 */
    ZTresult (*PostExecFlags)(void* self, uint32_t* flags);       /* 13 */
    ZTresult (*PostExecBehaviorFlags)(void* self, uint32_t* out); /* 14 */
    ZTresult (*PostExecHints)(void* self, uint32_t* hints);       /* 15 */
    /* 16: the interface a sandbox must offer; ZTe_CMD_SANDBOX_GLOBAL (a
     *     success) with null when there is none. */
    ZTresult (*SandboxGUID)(void* self, const ZtGUID** guid);
    /* 17: the command's message object ("message"), with a reference */
    ZTresult (*Message)(void* self, void** message);
    /* 18: 0 (or another success) when the command may run now; a failure
     *     code, with the reason in the message object, when not. */
    ZTresult (*Enable)(void* self, void* message);
    ZTresult (*Container)(void* self, void* argument); /* 19 */
    ZTresult (*Interact)(void* self);                  /* 20 */
    ZTresult (*PostInteract)(void* self);              /* 21 */
    ZTresult (*Execute)(void* self, int32_t flags);    /* 22 */
    /* 23: the toggle argument: its index, the toggle value (a value object
     *     with a reference), the argument's kind and type name; each out may
     *     be null. ZTe_CMD_NOT_AVAILABLE without a toggle argument. */
    ZTresult (*ToggleArg)(void* self, int32_t* index, void** value, int32_t* kind, const char** typeName);
    ZTresult (*ArgFlags)(void* self, int32_t index, uint32_t* flags);                            /* 24 */
    ZTresult (*ArgClear)(void* self, int32_t index);                                             /* 25 */
    ZTresult (*ArgResetAll)(void* self);                                                         /* 26 */
    ZTresult (*UpdateDatatypes)(void* self);                                                     /* 27 */
    ZTresult (*ArgUserName)(void* self, int32_t index, const char** text);                       /* 28 */
    ZTresult (*ArgDesc)(void* self, int32_t index, const char** text);                           /* 29 */
    ZTresult (*ArgExample)(void* self, int32_t index, const char** text);                        /* 30 */
    ZTresult (*ArgType)(void* self, int32_t index, const char** argType);                        /* 31 */
    ZTresult (*ArgTypeUserName)(void* self, int32_t index, const char** text);                   /* 32 */
    ZTresult (*ArgTypeDesc)(void* self, int32_t index, const char** text);                       /* 33 */
    ZTresult (*ArgOptionUserName)(void* self, int32_t index, int32_t option, const char** text); /* 34 */
    ZTresult (*ArgOptionDesc)(void* self, int32_t index, int32_t option, const char** text);     /* 35 */
    ZTresult (*ArgSetup)(void* self);                                                            /* 36 */
    ZTresult (*ArgChanged)(void* self, int32_t index);                                           /* 37 */
    ZTresult (*ArgEnable)(void* self, int32_t index);                                            /* 38 */
    ZTresult (*ArgParse)(void* self, int32_t index, const char* text);                           /* 39 */
    ZTresult (*Copy)(void* self, void* other);                                                   /* 40 */
    ZTresult (*QueryArg)(void* self, int32_t index, void* values);                               /* 41 */
    ZTresult (*NotifyAddClient)(void* self, int32_t index, void* client);                        /* 42 */
    ZTresult (*NotifyRemoveClient)(void* self, void* client);                                    /* 43 */
} IZtCommandTable;

/* ---- UI hints of an attribute set ("UIHelpIface") --------------------------- */

typedef struct IZtUIHelpTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Hints)(void* self, int32_t index, void* hints);     /* 3: fill a "uihints.cmd" */
    ZTresult (*ValueHints)(void* self, int32_t index, void** out); /* 4: value hints, with a reference */
    ZTresult (*DisableMessage)(void* self, int32_t index, void* message); /* 5 */
} IZtUIHelpTable;

/* ---- uihints.cmd: presentation values of one argument ------------------------ */

typedef struct IZtUIHintsTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Class)(void* self, const char* name);             /* 3 */
    ZTresult (*Label)(void* self, const char* text);             /* 4 */
    ZTresult (*MinInt)(void* self, int32_t value);               /* 5 */
    ZTresult (*MaxInt)(void* self, int32_t value);               /* 6 */
    ZTresult (*MinFloat)(void* self, double value);              /* 7 */
    ZTresult (*MaxFloat)(void* self, double value);              /* 8 */
    ZTresult (*HintA)(void* self, int32_t value);                /* 9 */
    ZTresult (*HintB)(void* self, double value);                 /* 10 */
    ZTresult (*HintC)(void* self, int32_t value);                /* 11 */
    ZTresult (*ChoiceList)(void* self, const char* const* list); /* 12: null-ended, kept (not copied) */
    ZTresult (*HintD)(void* self, int32_t value);                /* 13 */
    ZTresult (*HintE)(void* self, int32_t value);                /* 14 */
    ZTresult (*HintF)(void* self, int32_t value);                /* 15 */
    ZTresult (*TextHintH)(void* self, const char* text);         /* 16: null clears it */
    ZTresult (*NoValue)(void* self);                             /* 17 */
    ZTresult (*HintG)(void* self, int32_t value);                /* 18 */
} IZtUIHintsTable;

/* ---- value hints: the choices of one argument -------------------------------- */

typedef struct IZtValueHintsTable
{
    ZT_COMMON_SLOTS;
    uint32_t (*Flags)(void* self);                               /* 3 */
    int32_t (*Count)(void* self);                                /* 4 */
    const char* (*Name)(void* self, int32_t index);              /* 5 */
    const char* (*UserName)(void* self, int32_t index);          /* 6 */
    ZTresult (*Type)(void* self, int32_t index, uint32_t* type); /* 7 */
    ZTresult (*Category)(void* self, const char** category);     /* 8 */
    int32_t (*ItemTest)(void* self, void* item);                 /* 9: 1 accepts */
    ZTresult (*ColorPickerCommands)(void* self, void* a, void* b, void* c, void* d, void* e,
                                    void* f);                                 /* 10 */
    ZTresult (*NotifierCount)(void* self, int32_t* count);                    /* 11 */
    ZTresult (*Notifier)(void* self, const char** name, const char** args);   /* 12 */
    ZTresult (*FormCommandCount)(void* self, int32_t* count);                 /* 13 */
    ZTresult (*FormCommand)(void* self, int32_t index, const char** command); /* 14 */
} IZtValueHintsTable;

/* Value hints flags (Flags, slot 3). */
#define ZTfVALHINT_POPUP 0x1u      /* popup choices */
#define ZTfVALHINT_DIRECTTEXT 0x2u /* text may be typed besides the choices */
#define ZTfVALHINT_ALPHASORT 0x4u
#define ZTfVALHINT_ITEMFILTER 0x8u
#define ZTfVALHINT_ITEMFILTERFLAG 0x10u
#define ZTfVALHINT_FORMCOMMANDS 0x20u

/* ---- commandblock ------------------------------------------------------------- */

typedef struct IZtCommandBlockTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Name)(void* self, const char** name);        /* 3 */
    ZTresult (*Flags)(void* self, uint32_t* flags);         /* 4 */
    ZTresult (*SubExecs)(void* self, int32_t* count);       /* 5 */
    ZTresult (*PostExecFlags)(void* self, uint32_t* flags); /* 6 */
} IZtCommandBlockTable;

/* ---- commandevent: the event client of command notifiers --------------------
 * Made by the engine for user-interface code (CommandNotify_CreateClientObject)
 * and attached to commands (NotifyAddClient, slot 42); a notifier fired with
 * event flags calls slot 3 of each client. */

#define ZT_GUID_COMMANDEVENT "61C262D1-396D-5BAb-8310-E60F8F7A1526" /* "commandevent" */

typedef struct IZtCommandEventTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Event)(void* self, uint32_t flags); /* 3: answers 0 */
} IZtCommandEventTable;

/* ---- commandservice: the command system on the "global" object -------------
 * Most slots are the exported CmdSys functions in interface form: the answer
 * comes through the last out argument, failures as result codes. Slot 31
 * holds no operation and answers ZTe_NOTIMPL. Tags are 16-bit. */

#define ZT_GUID_COMMANDSERVICE "ED2EAE2D-E1F5-5002-A15C-AB0A2BEF7824" /* "commandservice" */

typedef struct IZtCommandServiceTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*ScriptQuery)(void* self, void** out);                                               /* 3 */
    ZTresult (*MasterStatus)(void* self, int32_t* out);                                            /* 4 */
    ZTresult (*NameSeparator)(void* self, int32_t* out);                                           /* 5 */
    ZTresult (*SetNameSeparator)(void* self, int32_t style);                                       /* 6 */
    ZTresult (*Proto)(void* self, uint16_t tag, const char* name, void** out);                     /* 7 */
    ZTresult (*ProtoFromCommand)(void* self, void* command, void** out);                           /* 8 */
    ZTresult (*Lookup)(void* self, const char* name, uint16_t* tag);                               /* 9 */
    ZTresult (*Spawn)(void* self, uint16_t tag, const char* name, void** out);                     /* 10 */
    ZTresult (*SpawnFromCommand)(void* self, void* command, void** out);                           /* 11 */
    ZTresult (*SpawnFromString)(void* self, const char* text, int32_t* flags, int32_t* query, void** out); /* 12 */
    ZTresult (*ExecuteArgString)(void* self, int32_t flags, uint16_t tag, const char* text);       /* 13 */
    ZTresult (*ExecuteToggleArgString)(void* self, int32_t flags, uint16_t tag, const char* text,
                                       int32_t state);                                             /* 14 */
    ZTresult (*IsToggleArgString)(void* self, const char* text, int32_t* out);                     /* 15 */
    ZTresult (*IsBooleanArgString)(void* self, const char* text, int32_t* out);                    /* 16 */
    ZTresult (*ExecuteBooleanArgString)(void* self, int32_t flags, uint16_t tag, const char* text); /* 17 */
    ZTresult (*ExecuteSpecial)(void* self, int32_t flags, void* command, int32_t index);           /* 18 */
    ZTresult (*ExecuteArgAttributes)(void* self, int32_t flags, uint16_t tag, const char* name,
                                     void* source);                                                /* 19 */
    ZTresult (*ProcessStringFlags)(void* self, int32_t flags, const char* text, int32_t* outFlags,
                                   const char** rest);                                             /* 20 */
    ZTresult (*ExecFlagsAsPrefixString)(void* self, int32_t flags, char* buffer);                  /* 21 */
    ZTresult (*SetToggleArgState)(void* self, void* command, int32_t state);                       /* 22 */
    ZTresult (*GetToggleArgState)(void* self, void* command, int32_t* state, void** value);        /* 23 */
    ZTresult (*IsImplicitScript)(void* self, const char* text);                                    /* 24 */
    ZTresult (*SpawnImplicitScript)(void* self, const char* text, void** out);                     /* 25 */
    ZTresult (*ExecuteImplicitScript)(void* self, const char* text, int32_t flags);                /* 26 */
    ZTresult (*RefireBegin)(void* self);                                                           /* 27 */
    ZTresult (*RefireEnd)(void* self);                                                             /* 28 */
    ZTresult (*RefireState)(void* self, int32_t* out);                                             /* 29 */
    ZTresult (*RefireCommand)(void* self, void** out);                                             /* 30 */
    ZtUnusedFn Reserved31;                                                                         /* 31 */
    ZTresult (*PostModeBegin)(void* self, const char* name, uint16_t tag, const char* args,
                              void (*end)(void* data), void* data);                                /* 32 */
    ZTresult (*PostModeEnd)(void* self);                                                           /* 33 */
    ZTresult (*PostModeActive)(void* self);                                                        /* 34 */
    ZTresult (*PostModeRestart)(void* self);                                                       /* 35 */
    ZTresult (*CurrentExecDepth)(void* self, int32_t* out);                                        /* 36 */
    ZTresult (*BlockBegin)(void* self, const char* name, uint32_t flags);                          /* 37 */
    ZTresult (*BlockEnd)(void* self);                                                              /* 38 */
    ZTresult (*CurrentBlock)(void* self, void** out);                                              /* 39 */
    ZTresult (*SandboxFlags)(void* self, uint32_t* out);                                           /* 40 */
    ZTresult (*SandboxAddObject)(void* self, void* object);                                        /* 41 */
    ZTresult (*SandboxObjectCount)(void* self, int32_t* out);                                      /* 42 */
    ZTresult (*SandboxObjectByIndex)(void* self, int32_t index, void** out);                       /* 43 */
    ZTresult (*SandboxObjectLookup)(void* self, const ZtGUID* guid, void** out);                   /* 44 */
    ZTresult (*SandboxObjectByCommand)(void* self, void* command, void** out);                     /* 45 */
    ZTresult (*SandboxBegin)(void* self, uint32_t flags);                                          /* 46 */
    ZTresult (*SandboxState)(void* self);                                                          /* 47 */
    ZTresult (*SandboxEnd)(void* self);                                                            /* 48 */
    ZTresult (*ParseArgString)(void* self, void* command, int32_t flags, const char* text);        /* 49 */
    ZTresult (*ParseArgAttributes)(void* self, void* command, int32_t flags, void* source);        /* 50 */
    ZTresult (*Usage)(void* self, void* command, const char** out);                                /* 51 */
    ZTresult (*ArgsAsString)(void* self, void* command, char* buffer, int32_t length, int32_t withName); /* 52 */
    ZTresult (*QueryArg)(void* self, void* command, int32_t index, void** out);                    /* 53 */
    ZTresult (*QueryArgString)(void* self, void* command, int32_t flags, const char* text, void** values,
                               int32_t* index, int32_t hasName);                                   /* 54 */
    ZTresult (*CreateQueryObject)(void* self, const char* typeName, void** out);                   /* 55 */
    ZTresult (*AliasCreate)(void* self, const char* alias, void* command, uint16_t tag, const char* name,
                            const char* args);                                                     /* 56 */
    ZTresult (*AliasDelete)(void* self, void* command, uint16_t tag, const char* name);            /* 57 */
    ZTresult (*IsContainer)(void* self, void* command);                                            /* 58 */
    ZTresult (*IsAliased)(void* self, void* command);                                              /* 59 */
    ZTresult (*CommandCount)(void* self, int32_t* out);                                            /* 60 */
    ZTresult (*CommandByIndex)(void* self, int32_t index, void** out);                             /* 61 */
    ZTresult (*ExecEntryType)(void* self, int32_t depth, int32_t* out);                            /* 62 */
    ZTresult (*ExecEntryName)(void* self, int32_t depth, const char** out);                        /* 63 */
    ZTresult (*ExecEntryUserName)(void* self, int32_t depth, const char** out);                    /* 64 */
    ZTresult (*ExecEntryAsArgString)(void* self, int32_t depth, char* buffer, int32_t length);     /* 65 */
    ZTresult (*IsGlobalInteractionOK)(void* self);                                                 /* 66 */
} IZtCommandServiceTable;

ZT_INTERFACE_POINTER(IZtCommand);
ZT_INTERFACE_POINTER(IZtUIHelp);
ZT_INTERFACE_POINTER(IZtUIHints);
ZT_INTERFACE_POINTER(IZtValueHints);
ZT_INTERFACE_POINTER(IZtCommandBlock);
ZT_INTERFACE_POINTER(IZtCommandEvent);
ZT_INTERFACE_POINTER(IZtCommandService);

ZT_CHECK_COMMON(IZtCommandTable);
ZT_CHECK_SLOT(IZtCommandTable, Tag, 3);
ZT_CHECK_SLOT(IZtCommandTable, Name, 4);
ZT_CHECK_SLOT(IZtCommandTable, UserName, 5);
ZT_CHECK_SLOT(IZtCommandTable, ButtonName, 6);
ZT_CHECK_SLOT(IZtCommandTable, Desc, 7);
ZT_CHECK_SLOT(IZtCommandTable, Tooltip, 8);
ZT_CHECK_SLOT(IZtCommandTable, Help, 9);
ZT_CHECK_SLOT(IZtCommandTable, Example, 10);
ZT_CHECK_SLOT(IZtCommandTable, Icon, 11);
ZT_CHECK_SLOT(IZtCommandTable, Flags, 12);
ZT_CHECK_SLOT(IZtCommandTable, PostExecFlags, 13);
ZT_CHECK_SLOT(IZtCommandTable, PostExecBehaviorFlags, 14);
ZT_CHECK_SLOT(IZtCommandTable, PostExecHints, 15);
ZT_CHECK_SLOT(IZtCommandTable, SandboxGUID, 16);
ZT_CHECK_SLOT(IZtCommandTable, Message, 17);
ZT_CHECK_SLOT(IZtCommandTable, Enable, 18);
ZT_CHECK_SLOT(IZtCommandTable, Container, 19);
ZT_CHECK_SLOT(IZtCommandTable, Interact, 20);
ZT_CHECK_SLOT(IZtCommandTable, PostInteract, 21);
ZT_CHECK_SLOT(IZtCommandTable, Execute, 22);
ZT_CHECK_SLOT(IZtCommandTable, ToggleArg, 23);
ZT_CHECK_SLOT(IZtCommandTable, ArgFlags, 24);
ZT_CHECK_SLOT(IZtCommandTable, ArgClear, 25);
ZT_CHECK_SLOT(IZtCommandTable, ArgResetAll, 26);
ZT_CHECK_SLOT(IZtCommandTable, UpdateDatatypes, 27);
ZT_CHECK_SLOT(IZtCommandTable, ArgUserName, 28);
ZT_CHECK_SLOT(IZtCommandTable, ArgDesc, 29);
ZT_CHECK_SLOT(IZtCommandTable, ArgExample, 30);
ZT_CHECK_SLOT(IZtCommandTable, ArgType, 31);
ZT_CHECK_SLOT(IZtCommandTable, ArgTypeUserName, 32);
ZT_CHECK_SLOT(IZtCommandTable, ArgTypeDesc, 33);
ZT_CHECK_SLOT(IZtCommandTable, ArgOptionUserName, 34);
ZT_CHECK_SLOT(IZtCommandTable, ArgOptionDesc, 35);
ZT_CHECK_SLOT(IZtCommandTable, ArgSetup, 36);
ZT_CHECK_SLOT(IZtCommandTable, ArgChanged, 37);
ZT_CHECK_SLOT(IZtCommandTable, ArgEnable, 38);
ZT_CHECK_SLOT(IZtCommandTable, ArgParse, 39);
ZT_CHECK_SLOT(IZtCommandTable, Copy, 40);
ZT_CHECK_SLOT(IZtCommandTable, QueryArg, 41);
ZT_CHECK_SLOT(IZtCommandTable, NotifyAddClient, 42);
ZT_CHECK_SLOT(IZtCommandTable, NotifyRemoveClient, 43);
ZT_STATIC_ASSERT(sizeof(IZtCommandTable) == ZT_SLOT_OFFSET(44), "command has 44 slots");

ZT_CHECK_COMMON(IZtUIHelpTable);
ZT_CHECK_SLOT(IZtUIHelpTable, Hints, 3);
ZT_CHECK_SLOT(IZtUIHelpTable, ValueHints, 4);
ZT_CHECK_SLOT(IZtUIHelpTable, DisableMessage, 5);
ZT_STATIC_ASSERT(sizeof(IZtUIHelpTable) == ZT_SLOT_OFFSET(6), "UI help has 6 slots");

ZT_CHECK_COMMON(IZtUIHintsTable);
ZT_CHECK_SLOT(IZtUIHintsTable, Class, 3);
ZT_CHECK_SLOT(IZtUIHintsTable, Label, 4);
ZT_CHECK_SLOT(IZtUIHintsTable, MinInt, 5);
ZT_CHECK_SLOT(IZtUIHintsTable, MaxInt, 6);
ZT_CHECK_SLOT(IZtUIHintsTable, MinFloat, 7);
ZT_CHECK_SLOT(IZtUIHintsTable, MaxFloat, 8);
ZT_CHECK_SLOT(IZtUIHintsTable, HintA, 9);
ZT_CHECK_SLOT(IZtUIHintsTable, HintB, 10);
ZT_CHECK_SLOT(IZtUIHintsTable, HintC, 11);
ZT_CHECK_SLOT(IZtUIHintsTable, ChoiceList, 12);
ZT_CHECK_SLOT(IZtUIHintsTable, HintD, 13);
ZT_CHECK_SLOT(IZtUIHintsTable, HintE, 14);
ZT_CHECK_SLOT(IZtUIHintsTable, HintF, 15);
ZT_CHECK_SLOT(IZtUIHintsTable, TextHintH, 16);
ZT_CHECK_SLOT(IZtUIHintsTable, NoValue, 17);
ZT_CHECK_SLOT(IZtUIHintsTable, HintG, 18);
ZT_STATIC_ASSERT(sizeof(IZtUIHintsTable) == ZT_SLOT_OFFSET(19), "UI hints has 19 slots");

ZT_CHECK_COMMON(IZtValueHintsTable);
ZT_CHECK_SLOT(IZtValueHintsTable, Flags, 3);
ZT_CHECK_SLOT(IZtValueHintsTable, Count, 4);
ZT_CHECK_SLOT(IZtValueHintsTable, Name, 5);
ZT_CHECK_SLOT(IZtValueHintsTable, UserName, 6);
ZT_CHECK_SLOT(IZtValueHintsTable, Type, 7);
ZT_CHECK_SLOT(IZtValueHintsTable, Category, 8);
ZT_CHECK_SLOT(IZtValueHintsTable, ItemTest, 9);
ZT_CHECK_SLOT(IZtValueHintsTable, ColorPickerCommands, 10);
ZT_CHECK_SLOT(IZtValueHintsTable, NotifierCount, 11);
ZT_CHECK_SLOT(IZtValueHintsTable, Notifier, 12);
ZT_CHECK_SLOT(IZtValueHintsTable, FormCommandCount, 13);
ZT_CHECK_SLOT(IZtValueHintsTable, FormCommand, 14);
ZT_STATIC_ASSERT(sizeof(IZtValueHintsTable) == ZT_SLOT_OFFSET(15), "value hints has 15 slots");

ZT_CHECK_COMMON(IZtCommandBlockTable);
ZT_CHECK_SLOT(IZtCommandBlockTable, Name, 3);
ZT_CHECK_SLOT(IZtCommandBlockTable, Flags, 4);
ZT_CHECK_SLOT(IZtCommandBlockTable, SubExecs, 5);
ZT_CHECK_SLOT(IZtCommandBlockTable, PostExecFlags, 6);
ZT_STATIC_ASSERT(sizeof(IZtCommandBlockTable) == ZT_SLOT_OFFSET(7), "command block has 7 slots");

ZT_CHECK_COMMON(IZtCommandEventTable);
ZT_CHECK_SLOT(IZtCommandEventTable, Event, 3);
ZT_STATIC_ASSERT(sizeof(IZtCommandEventTable) == ZT_SLOT_OFFSET(4), "command event has 4 slots");

ZT_CHECK_COMMON(IZtCommandServiceTable);
ZT_CHECK_SLOT(IZtCommandServiceTable, ScriptQuery, 3);
ZT_CHECK_SLOT(IZtCommandServiceTable, SetNameSeparator, 6);
ZT_CHECK_SLOT(IZtCommandServiceTable, RefireCommand, 30);
ZT_CHECK_SLOT(IZtCommandServiceTable, Reserved31, 31);
ZT_CHECK_SLOT(IZtCommandServiceTable, CurrentExecDepth, 36);
ZT_CHECK_SLOT(IZtCommandServiceTable, ParseArgString, 49);
ZT_CHECK_SLOT(IZtCommandServiceTable, AliasCreate, 56);
ZT_CHECK_SLOT(IZtCommandServiceTable, CommandByIndex, 61);
ZT_CHECK_SLOT(IZtCommandServiceTable, IsGlobalInteractionOK, 66);
ZT_STATIC_ASSERT(sizeof(IZtCommandServiceTable) == ZT_SLOT_OFFSET(67), "command service has 67 slots");
ZT_STATIC_ASSERT(sizeof(IZtCommand) == sizeof(ZtEntry), "interface pointers have the entry's shape");

ZTCOM_EXTERN_C_END

#endif /* ZTCOMMAND_H */
