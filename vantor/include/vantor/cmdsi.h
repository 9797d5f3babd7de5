// cmdsi.h -- command definitions: how modules declare their built-in
// commands, the per-use instances of a definition, and the UI hints and
// value hints that tell forms and popups how to show an argument.
//
// A module defines its commands from its start function. CmdDefine begins a
// definition and registers it with the plug-in host as a server of class
// "command"; the setters that follow fill the definition most recently
// begun (the current one):
//
//   static const CmdArgDef kArgs[] = {
//       {"mode", "integer", ZTfCMDARG_OPTIONAL, kModeHints},
//       {"name", "string", 0, nullptr},
//       {nullptr, nullptr, 0, nullptr},
//   };
//   CmdDefine("scene.rename", RenameExecute);
//   CmdDefineArgs(kArgs, 0, nullptr);
//   CmdDefineFlags(ZTfCMD_MODEL | ZTfCMD_UNDO, nullptr);
//   CmdDefineEnable(RenameEnable);
//
// Argument tables, hint tables and the texts they name stay the module's and
// must outlive the definitions (until CmdIntShutdown). The host makes an
// instance of the server ("command.internal") for each use; the command
// system wraps it (command.h, cmds2.h) before anyone sees it.
//
// The functions a definition names receive the command object (its "command"
// interface); the defaults function receives the instance record, the handle
// CommandArgDefaultTo takes. Failures they raise are caught at the interface
// boundary and answered as codes. Everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <ztcommand.h>
#include <ztresult.h>

#include <sollum/texthint.h>

#include <vantor/export.h>

// One argument of a definition. A table ends with an entry whose name is
// null. Only the low 16 bits of flags are init flags (ZTfCMDARG_*).
typedef struct CmdArgDef
{
    const char* name;
    const char* type; // a value type name ("integer", "distance", "&item" ...)
    uint32_t flags;
    const TextHint* hints; // choices and limits, or null
} CmdArgDef;

// The instance record of a built-in command (the defaults function's handle).
typedef struct CmdInstance CmdInstance;
// The UI record of one argument of a definition (made by the UI setters).
typedef struct CmdArgUI CmdArgUI;

// Definition functions; `command` is the command object.
typedef ZTresult (*CmdEnableFn)(void* command, void* message);
typedef ZTresult (*CmdContainerFn)(void* command, void* argument);
typedef ZTresult (*CmdInteractFn)(void* command);
typedef void (*CmdExecuteFn)(void* command, int32_t flags);
typedef ZTresult (*CmdQueryFn)(void* command, int32_t index, void* values);
typedef const char* (*CmdTextFn)(void* command);
typedef uint32_t (*CmdFlagsFn)(void* command);
typedef ZTresult (*CmdDatatypeFn)(void* command);
typedef void (*CmdArgSetupFn)(void* command);
typedef void (*CmdArgDefaultsFn)(CmdInstance* instance);
typedef void (*CmdArgChangedFn)(void* command, int32_t index);
typedef int (*CmdArgEnableFn)(void* command, int32_t index);
typedef ZTresult (*CmdArgParseFn)(void* command, int32_t index, const char* text);
// Fills a "uihints.cmd" object through its IZtUIHints slots.
typedef ZTresult (*CmdUIHintsFn)(void* command, int32_t index, void* hints);
// A value hints object (with a reference), or null.
typedef void* (*CmdUIValueHintsFn)(void* command, int32_t index);
typedef const TextHint* (*CmdTextHintsFn)(void* command, int32_t index);
typedef const char* (*CmdOptionTextFn)(void* command, int32_t index, int32_t option);
typedef void* (*CmdInstDataInitFn)(void* command);
typedef void (*CmdInstDataCopyFn)(void* destination, void* source);
typedef void (*CmdDataFreeFn)(void* data);

// Functions of an argument's choices; `data` is the command object for
// built-in commands, `hints` the value hints object.
typedef int32_t (*CmdPopupCountFn)(void* data, void* hints);
typedef const char* (*CmdPopupNameFn)(void* data, int32_t index, void* hints);
typedef const char* (*CmdPopupUserNameFn)(void* data, int32_t index);
typedef uint32_t (*CmdPopupTypeFn)(void* data, int32_t index);
typedef const char* (*CmdPopupCategoryFn)(void* data);
// 0 accepts the item; kind is "item".
typedef int32_t (*CmdItemFilterFn)(void* data, void* itemData, void* item, const char* kind);
typedef ZTresult (*CmdColorPickerFn)(void* data, void* a, void* b, void* c, void* d, void* e, void* f);
typedef int32_t (*CmdNotifierCountFn)(void* data);
typedef ZTresult (*CmdNotifierFn)(void* data, const char** name, const char** args);
typedef int32_t (*CmdFormCommandCountFn)(void* data);
typedef const char* (*CmdFormCommandFn)(void* data, int32_t index);
typedef void (*CmdUIInitFn)(void* data);

// The presentation values of a "uihints.cmd" object (CmdUIHintsRecord).
// Each value is valid only while its presence bit is set in `flags`.
enum {
    CMDUIHINT_CLASS = 0x1,
    CMDUIHINT_LABEL = 0x2,
    CMDUIHINT_MININT = 0x4,
    CMDUIHINT_MAXINT = 0x8,
    CMDUIHINT_MINFLOAT = 0x10,
    CMDUIHINT_MAXFLOAT = 0x20,
    CMDUIHINT_HINTA = 0x40,
    CMDUIHINT_HINTB = 0x80,
    CMDUIHINT_HINTC = 0x100,
    CMDUIHINT_POPUP = 0x200, // the argument has popup value hints
    CMDUIHINT_NOVALUE = 0x400000,
    CMDUIHINT_CHOICELIST = 0x800,
    CMDUIHINT_HINTD = 0x1000,
    CMDUIHINT_HINTE = 0x2000,
    CMDUIHINT_HINTF = 0x4000,
    CMDUIHINT_ITEMPICK = 0x10000, // the value hints filter items
    CMDUIHINT_IMAGECHOICE = 0x20000,
    CMDUIHINT_IMAGEFLAGS = 0x40000,
    CMDUIHINT_THUMBNAIL = 0x80000,
    CMDUIHINT_CHANNEL = 0x100000,
    CMDUIHINT_TEXTH = 0x200000,
    CMDUIHINT_HINTG = 0x800000,
};

typedef struct CmdUIHints
{
    uint32_t flags;
    char* className; // "iPopChoice", "sPresetText" ...
    char* label;
    int32_t minInt, maxInt;
    int32_t hintA;
    double minFloat, maxFloat;
    double hintB;
    int32_t hintC, hintD, hintE, hintF, hintG;
    const char* const* choices; // null-ended
    void* imageChoice[6];
    uint32_t imageChoiceFlags;
    void* thumbnailSize[4];
    void* channelControl[3];
    char* textH;
    void* valueHints; // the value hints object (IZtValueHints), or null
    void* message;    // the message object ("message")
} CmdUIHints;

VANTOR_EXTERN_C_BEGIN

// --- Definitions ------------------------------------------------------------------

// Begins a definition; answers the command's tag, 0 when the command table
// does not know the name yet (and on failure, which registers nothing).
VANTOR_API uint16_t CmdDefine(const char* name, CmdExecuteFn execute);
VANTOR_API void CmdDefineEnable(CmdEnableFn enable);
VANTOR_API void CmdDefineInteract(CmdInteractFn interact, CmdInteractFn second);
// fn, when given, answers the flags instead of the static word.
VANTOR_API void CmdDefineFlags(uint32_t flags, CmdFlagsFn fn);
VANTOR_API void CmdDefineSandboxGUID(const ZtGUID* guid);
VANTOR_API void CmdDefineUserName(CmdTextFn userName, CmdTextFn buttonName);
VANTOR_API void CmdDefineDesc(CmdTextFn fn);
VANTOR_API void CmdDefineToolTip(CmdTextFn fn);
VANTOR_API void CmdDefineHelp(CmdTextFn fn);
VANTOR_API void CmdDefineExample(CmdTextFn fn);
VANTOR_API void CmdDefineIcon(CmdTextFn fn);
// The second argument is not used.
VANTOR_API void CmdDefineArgs(const CmdArgDef* args, int unused, CmdQueryFn query);
VANTOR_API void CmdDefineDatatype(CmdDatatypeFn fn);
VANTOR_API void CmdDefineArgChange(CmdArgSetupFn setup, CmdArgDefaultsFn defaults, CmdArgChangedFn changed,
                                   CmdArgEnableFn enable);
VANTOR_API void CmdDefineArgParseString(CmdArgParseFn fn);
VANTOR_API void CmdDefineArgOptionStrings(CmdOptionTextFn userName, CmdOptionTextFn desc);
VANTOR_API void CmdDefineTextHintFuncs(CmdTextHintsFn fn);
// The toggle argument and its "on" value (raw storage of the argument's
// type); an argument of an unknown type leaves the command without one.
VANTOR_API void CmdDefineToggle(int32_t index, const void* raw);
VANTOR_API void CmdDefineDefData(void* data, CmdDataFreeFn free);
VANTOR_API void CmdDefineInstData(CmdInstDataInitFn init, CmdInstDataCopyFn copy, CmdDataFreeFn free);

// UI settings of the current definition, per argument index.
VANTOR_API void CmdDefineUIHintsFunc(CmdUIHintsFn fn);
VANTOR_API void CmdDefineUIValueHintsFunc(CmdUIValueHintsFn fn);
VANTOR_API void CmdDefineUIPopupFuncs(int32_t index, CmdPopupCountFn count, CmdPopupNameFn name,
                                      CmdPopupUserNameFn userName);
VANTOR_API void CmdDefineUIPopupTypeFunc(int32_t index, CmdPopupTypeFn fn);
// A copy of the category path, and a function that answers a dynamic one.
VANTOR_API void CmdDefineUIPopupCategory(int32_t index, const char* category, CmdPopupCategoryFn fn);
VANTOR_API void CmdDefineUIPopupAlphaSortRoot(int32_t index, int32_t on);
// Whether text may be typed besides the choices.
VANTOR_API void CmdDefineUIDirectText(int32_t index, int32_t on);
VANTOR_API void CmdDefineUIItemFilter(int32_t index, CmdItemFilterFn fn, int32_t flag);
VANTOR_API void CmdDefineUIColorPickerCommands(int32_t index, CmdColorPickerFn fn);
VANTOR_API void CmdDefineUIFormCommandListFuncs(int32_t index, CmdFormCommandCountFn count,
                                                CmdFormCommandFn fn);
// Called with the data once a value hints object is made (CmdUIValueHintsAllocateErr).
VANTOR_API void CmdDefineUIInitFunc(int32_t index, CmdUIInitFn fn);
VANTOR_API void CmdDefineNotifierFuncs(int32_t index, CmdNotifierCountFn count, CmdNotifierFn fn);

// --- Instances ----------------------------------------------------------------------

VANTOR_API void* CommandDefData(void* command);
VANTOR_API void* CommandInstData(void* command);
VANTOR_API void CommandSetPostExecHints(void* command, uint32_t hints);
// Gives an argument a default value: present but not marked as set. Refused
// (with an assertion line) for required-for-variable arguments and while one
// of them is unset. A failing value copy raises into the caller's frame.
VANTOR_API void CommandArgDefaultTo(CmdInstance* instance, int32_t index, const void* raw);
// Sets a value from inside the command; the state becomes ZTfCMDARG_CHANGED.
VANTOR_API void CommandArgChangeTo(void* command, int32_t index, const void* raw);
// Changes an argument's value type (a null name looks up by code); another
// type drops the value.
VANTOR_API void CommandArgSetDatatype(void* command, int32_t index, int32_t code, const char* typeName);

// --- The definitions module ------------------------------------------------------------

// Counted. The first start starts the command system's core and defines the
// built-in object types; 1, or 0 with the code latched.
VANTOR_API int CmdIntStartup(void);
// The last stop stops the core, takes the definitions' servers out of the
// host and frees the definitions.
VANTOR_API void CmdIntShutdown(void);

// --- UI hints ------------------------------------------------------------------------------

// Slots 3, 4 and 5 of the object's UI hints interface: ZTe_NOINTERFACE
// without one.
VANTOR_API ZTresult AttribUIHints(void* object, int32_t index, void* hints);
VANTOR_API ZTresult AttribUIValueHints(void* object, int32_t index, void** out);
VANTOR_API ZTresult AttribUIDisableMsg(void* object, int32_t index, void* message);
// Slot 3 of the attribute object's UI hints interface, or without one of the
// command's attributes'.
VANTOR_API ZTresult CommandApplyUIHints(void* command, void* attributes, int32_t index, void* hints);
// A new "uihints.cmd" object (its IZtUIHints interface) filled by the
// object's argument, with its value hints and the class they imply; bare
// hints without an object; null on failure.
VANTOR_API void* CmdSysUIHintsAllocate(void* attributes, int32_t index);
// The presentation values of a "uihints.cmd" object, or null.
VANTOR_API const CmdUIHints* CmdUIHintsRecord(void* hints);
// A new "valHint.argUI" value hints object over an argument's UI record.
VANTOR_API void* CmdUIValueHintsAllocate(CmdArgUI* record, void* data);
VANTOR_API ZTresult CmdUIValueHintsAllocateErr(CmdArgUI* record, void* data, void** out);
// The image choice and channel control settings (6, 1, 4 and 3 words).
VANTOR_API ZTresult CmdUIHintsImageChoiceFuncs(void* hints, void* a, void* b, void* c, void* d, void* e,
                                               void* f);
VANTOR_API ZTresult CmdUIHintsImageChoiceFlags(void* hints, uint32_t flags);
VANTOR_API ZTresult CmdUIHintsImageChoiceThumbnailSize(void* hints, void* a, void* b, void* c, void* d);
VANTOR_API ZTresult CmdUIHintsChannelControlFuncs(void* hints, void* a, void* b, void* c);

VANTOR_EXTERN_C_END
