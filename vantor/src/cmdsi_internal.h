// cmdsi_internal.h -- shared inside the command system: the definition
// record of a built-in command, the per-argument UI record, the instance
// record of "command.internal", the UI hints records, and the helpers the
// definitions and the command objects share.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <ztcommand.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/host.h>
#include <sollum/module.h>
#include <sollum/ord.h>

#include <vantor/cmdsi.h>

#define CMDSI_SOURCE "front/cmdsi"

struct CmdArgUI
{
    uint32_t flags; // ZTfVALHINT_POPUP, _DIRECTTEXT, _ITEMFILTER, _ITEMFILTERFLAG, _FORMCOMMANDS
    CmdPopupCountFn popupCount;
    CmdPopupNameFn popupName;
    CmdPopupUserNameFn popupUserName;
    CmdPopupTypeFn popupType;
    char* category;
    CmdPopupCategoryFn categoryFn;
    int32_t alphaSortRoot;
    CmdItemFilterFn itemFilter;
    CmdColorPickerFn colorPicker;
    CmdNotifierCountFn notifierCount;
    CmdNotifierFn notifier;
    CmdFormCommandCountFn formCount;
    CmdFormCommandFn formCommand;
    CmdUIInitFn uiInit;
};

struct CmdDefinition
{
    char* name; // for the log and the host registration
    CmdEnableFn enable;
    CmdContainerFn container;
    CmdInteractFn interact;
    CmdInteractFn interact2;
    CmdExecuteFn execute;
    CmdQueryFn query;
    CmdTextFn userName;
    CmdTextFn buttonName;
    CmdTextFn desc;
    CmdTextFn tooltip;
    CmdTextFn help;
    CmdTextFn example;
    CmdTextFn icon;
    CmdFlagsFn flagsFn;
    uint32_t flags;
    const ZtGUID* sandboxGuid;
    CmdDatatypeFn datatype;
    CmdArgSetupFn argSetup;
    CmdArgDefaultsFn argDefaults;
    CmdArgChangedFn argChanged;
    CmdArgEnableFn argEnable;
    CmdArgParseFn argParse;
    CmdUIHintsFn uiHints;
    CmdUIValueHintsFn uiValueHints;
    CmdTextHintsFn textHints;
    CmdOptionTextFn optionUserName;
    CmdOptionTextFn optionDesc;
    const CmdArgDef* args;
    OrdArray argUI; // CmdArgUI* by argument index; empty slots are null
    void* toggleValue;
    ExoType* toggleType;
    int32_t toggleIndex; // -1: no toggle argument
    void* defData;
    CmdInstDataInitFn instInit;
    CmdInstDataCopyFn instCopy;
    CmdDataFreeFn instFree;
    CmdDataFreeFn defFree;
    OrdArray notifierNames;  // copied strings
    OrdArray notifierArgFns; // parallel CmdNotifierArgFn pointers (null allowed)
    ServerRecord* server;    // the host server (one reference held)
};

struct CmdInstance
{
    CmdDefinition* def;
    void* instData;
    ExoType** types;
    void** values;
    uint32_t* state;
    int32_t count;
    uint32_t postExecHints;
    OrdArray notifiers;
    OrdArray extraNotifiers;
    OrdArray extraNames;
    OrdArray extraArgs;
    OrdArray clients;       // event clients attached (one reference each)
    int32_t notifiersMade;  // the definition's notifiers were spawned
    void* message; // "message" interface (one reference)
    void* self;    // the object's "command" interface
};

// The record of a "valHint.argUI" object.
struct CmdValueHints
{
    CmdArgUI* ui;
    void* data;
};

// The GUIDs the command objects answer; set by the core's start.
struct CmdGuids
{
    const ZtGUID* command;
    const ZtGUID* attributes;
    const ZtGUID* uiHelp;
    const ZtGUID* uiHints;
    const ZtGUID* valueHints;
    const ZtGUID* message;
    const ZtGUID* valueArray;
    const ZtGUID* commandBlock;
    const ZtGUID* commandEvent;
    const ZtGUID* value;
    const ZtGUID* valueText;
    const ZtGUID* valueRawText;
};

extern CmdGuids g_cmdGuids;

// --- Definitions (cmdsi_define.cpp) ---------------------------------------------

// The number of arguments of a table (up to the null name).
int32_t CmdDefArgCount(const CmdArgDef* args);
// The UI record of an argument of a definition, or null.
CmdArgUI* CmdDefArgUI(CmdDefinition* def, int32_t index);
// The definition most recently begun, or null.
CmdDefinition* CmdsiCurrentDefinition();

// --- Built-in command objects (cmdsi_instance.cpp) ----------------------------------

// Defines "command.internal" once per life of the object model.
void CmdsiObjectsInstall();
// The host's create function of every built-in command server.
void* CmdsiCreate(void* definition);
// The instance behind a built-in command, or behind the command a wrapper
// wraps; null for any other object.
CmdInstance* CmdsiInstanceOf(void* command);
// The base kind of a value type (EXOKIND_*).
int32_t CmdKindOf(ExoType* type);
// Defines "uihints.cmd" and "valHint.argUI" (cmdsi_uihints.cpp).
void CmdsiUIHintsInstall();

// --- Notifier clients of built-in commands (cmds2_notify.cpp) ---------------------

// Slot 42: spawns the notifiers on first use and adds the client to each.
ZTresult CmdsiAttachClient(CmdInstance* rec, int32_t index, void* client);
// Slot 43: takes one hold of the client off every notifier.
ZTresult CmdsiDetachClient(CmdInstance* rec, void* client);
// At the release of the command: every client leaves every notifier.
void CmdsiDropClients(CmdInstance* rec);

// --- Shared helpers -------------------------------------------------------------------

// Another interface of any object (ours or a plug-in's) through slot 0; null
// when it has none. Never raises.
void* CmdQueryIfc(void* ifc, const ZtGUID* guid);
// Releases an interface of any object through slot 2 (null is ignored).
void CmdRelease(void* ifc);
// Actions for CkptArm1 and CkptArm2: release an interface, free a raw
// value of a type.
void CmdReleaseArm(void* ifc);
void CmdFreeValueArm(void* type, void* value);
// A double as an integer: rounded to nearest (halves away from zero), or
// truncated toward zero; NaN gives 0, values past the range its bound.
int32_t CmdRoundToInt(double x);
int32_t CmdTruncToInt(double x);
// The assertion line of the definitions and command objects.
void CmdsiFail(int line, const char* text1, const char* text2);

// Two GUIDs are the same (either may be a caller's copy).
inline bool CmdSameGuid(const ZtGUID* a, const ZtGUID* b)
{
    return a && b && (a == b || memcmp(a, b, sizeof(ZtGUID)) == 0);
}

inline const IZtCommandTable* CmdTable(void* command)
{
    return static_cast<const IZtCommandTable*>(static_cast<const ZtEntry*>(command)->table);
}
inline const IZtAttributesTable* AttrTable(void* attributes)
{
    return static_cast<const IZtAttributesTable*>(static_cast<const ZtEntry*>(attributes)->table);
}
inline const IZtUIHelpTable* UIHelpTable(void* help)
{
    return static_cast<const IZtUIHelpTable*>(static_cast<const ZtEntry*>(help)->table);
}
inline const IZtValueHintsTable* ValueHintsTable(void* hints)
{
    return static_cast<const IZtValueHintsTable*>(static_cast<const ZtEntry*>(hints)->table);
}
inline const IZtValueTable* ValueTable(void* value)
{
    return static_cast<const IZtValueTable*>(static_cast<const ZtEntry*>(value)->table);
}
inline const IZtValueArrayTable* ArrayTable(void* values)
{
    return static_cast<const IZtValueArrayTable*>(static_cast<const ZtEntry*>(values)->table);
}
