// cmdsi_define.cpp -- command definitions: CmdDefine and the setters that
// fill the current definition, the per-argument UI records, and the start
// and stop of the definitions module.
#include <string.h>

#include <vantor/cmds2.h>
#include <vantor/cmdsi.h>
#include <vantor/cmds2exec.h>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/log.h>

#include "cmdsi_internal.h"

namespace {

struct CmdsiState
{
    ZtModuleCount module;
    OrdArray definitions; // CmdDefinition*, in definition order
    CmdDefinition* current;
};

CmdsiState s_defs;

void FreeArgUI(void* element)
{
    auto* ui = static_cast<CmdArgUI*>(element);
    if (!ui)
        return;
    StringFree(ui->category);
    FreeHeap(ui, sizeof(CmdArgUI));
}

// Frees a definition; also the clean-up of a failed CmdDefine.
void FreeDefinition(CmdDefinition* def)
{
    if (def->defFree && def->defData)
        def->defFree(def->defData);
    if (def->toggleValue)
        ExoFree(def->toggleType, def->toggleValue);
    OrdFreeAllStrings(&def->notifierNames);
    OrdFree(&def->notifierArgFns);
    OrdFreeAll(&def->argUI, FreeArgUI);
    if (def->server) {
        // The definition is the server's data: the server goes with it.
        ServerRemove(def->server);
        PlugServerRelease(def->server);
    }
    StringFree(def->name);
    FreeHeap(def, sizeof(CmdDefinition));
}

void FreeDefinitionArm(void* def)
{
    FreeDefinition(static_cast<CmdDefinition*>(def));
}

void RemoveDefinitionArm(void* def)
{
    OrdRemoveElt(&s_defs.definitions, def);
}

// The UI record of an argument of the current definition, made on first
// use (the array grows with empty entries up to the index).
CmdArgUI* CurrentArgUI(int32_t index)
{
    CmdDefinition* def = s_defs.current;
    if (!def || index < 0)
        return nullptr;
    return CkptGuard<CmdArgUI*>(nullptr, [&]() -> CmdArgUI* {
        while (def->argUI.count <= static_cast<uint32_t>(index))
            OrdAppend(&def->argUI, nullptr);
        auto*& slot = reinterpret_cast<CmdArgUI*&>(def->argUI.items[index]);
        if (!slot)
            slot = static_cast<CmdArgUI*>(StdAlloc(sizeof(CmdArgUI)));
        return slot;
    });
}

} // namespace

int32_t CmdDefArgCount(const CmdArgDef* args)
{
    int32_t n = 0;
    while (args && args[n].name)
        ++n;
    return n;
}

CmdArgUI* CmdDefArgUI(CmdDefinition* def, int32_t index)
{
    if (!def || index < 0 || static_cast<uint32_t>(index) >= def->argUI.count)
        return nullptr;
    return static_cast<CmdArgUI*>(def->argUI.items[index]);
}

CmdDefinition* CmdsiCurrentDefinition()
{
    return s_defs.current;
}

// --- CmdDefine --------------------------------------------------------------------

uint16_t CmdDefine(const char* name, CmdExecuteFn execute)
{
    const int ok = CkptFrame(
        [&] {
            auto* def = static_cast<CmdDefinition*>(StdAlloc(sizeof(CmdDefinition)));
            CkptArm1(0, FreeDefinitionArm, def);
            def->execute = execute;
            def->toggleIndex = -1;
            def->name = StringCopy(name);
            OrdAppend(&s_defs.definitions, def);
            CkptArm1(0, RemoveDefinitionArm, def);
            ServerRecord* server = HostAddBuiltIn("command", name, CmdsiCreate, def);
            if (!server)
                CkptRecover(ZTe_FAILED);
            PlugServerAddRef(server);
            def->server = server;
            s_defs.current = def;
            return 1;
        },
        [] {
            CkptSuckCode(nullptr);
            return 0;
        });
    return ok ? CmdSysLookup(name) : 0;
}

#define CURRENT_DEF(...)                                                                                     \
    CmdDefinition* def = s_defs.current;                                                                     \
    if (!def)                                                                                                \
        return __VA_ARGS__;

void CmdDefineEnable(CmdEnableFn enable)
{
    CURRENT_DEF();
    def->enable = enable;
}

void CmdDefineInteract(CmdInteractFn interact, CmdInteractFn second)
{
    CURRENT_DEF();
    def->interact = interact;
    def->interact2 = second;
}

void CmdDefineFlags(uint32_t flags, CmdFlagsFn fn)
{
    CURRENT_DEF();
    def->flags = flags;
    def->flagsFn = fn;
}

void CmdDefineSandboxGUID(const ZtGUID* guid)
{
    CURRENT_DEF();
    def->sandboxGuid = guid;
}

void CmdDefineUserName(CmdTextFn userName, CmdTextFn buttonName)
{
    CURRENT_DEF();
    def->userName = userName;
    def->buttonName = buttonName;
}

void CmdDefineDesc(CmdTextFn fn)
{
    CURRENT_DEF();
    def->desc = fn;
}

void CmdDefineToolTip(CmdTextFn fn)
{
    CURRENT_DEF();
    def->tooltip = fn;
}

void CmdDefineHelp(CmdTextFn fn)
{
    CURRENT_DEF();
    def->help = fn;
}

void CmdDefineExample(CmdTextFn fn)
{
    CURRENT_DEF();
    def->example = fn;
}

void CmdDefineIcon(CmdTextFn fn)
{
    CURRENT_DEF();
    def->icon = fn;
}

void CmdDefineArgs(const CmdArgDef* args, int, CmdQueryFn query)
{
    CURRENT_DEF();
    def->args = args;
    def->query = query;
}

void CmdDefineDatatype(CmdDatatypeFn fn)
{
    CURRENT_DEF();
    def->datatype = fn;
}

void CmdDefineArgChange(CmdArgSetupFn setup, CmdArgDefaultsFn defaults, CmdArgChangedFn changed,
                        CmdArgEnableFn enable)
{
    CURRENT_DEF();
    def->argSetup = setup;
    def->argDefaults = defaults;
    def->argChanged = changed;
    def->argEnable = enable;
}

void CmdDefineArgParseString(CmdArgParseFn fn)
{
    CURRENT_DEF();
    def->argParse = fn;
}

void CmdDefineArgOptionStrings(CmdOptionTextFn userName, CmdOptionTextFn desc)
{
    CURRENT_DEF();
    def->optionUserName = userName;
    def->optionDesc = desc;
}

void CmdDefineTextHintFuncs(CmdTextHintsFn fn)
{
    CURRENT_DEF();
    def->textHints = fn;
}

void CmdDefineToggle(int32_t index, const void* raw)
{
    CURRENT_DEF();
    if (index < 0 || index >= CmdDefArgCount(def->args))
        return;
    ExoType* type = ExoTypeLookup(0, def->args[index].type);
    if (!type)
        return;
    CkptGuard(0, [&] {
        if (def->toggleValue) {
            ExoFree(def->toggleType, def->toggleValue);
            def->toggleValue = nullptr;
        }
        void* value = ExoAlloc(type);
        type->modify(type, value, EXOOP_RAW, const_cast<void*>(raw));
        def->toggleValue = value;
        def->toggleType = type;
        def->toggleIndex = index;
        return 1;
    });
}

void CmdDefineDefData(void* data, CmdDataFreeFn free)
{
    CURRENT_DEF();
    def->defData = data;
    def->defFree = free;
}

void CmdDefineInstData(CmdInstDataInitFn init, CmdInstDataCopyFn copy, CmdDataFreeFn free)
{
    CURRENT_DEF();
    def->instInit = init;
    def->instCopy = copy;
    def->instFree = free;
}

// --- UI settings -------------------------------------------------------------------

void CmdDefineUIHintsFunc(CmdUIHintsFn fn)
{
    CURRENT_DEF();
    def->uiHints = fn;
}

void CmdDefineUIValueHintsFunc(CmdUIValueHintsFn fn)
{
    CURRENT_DEF();
    def->uiValueHints = fn;
}

void CmdDefineUIPopupFuncs(int32_t index, CmdPopupCountFn count, CmdPopupNameFn name,
                           CmdPopupUserNameFn userName)
{
    if (CmdArgUI* ui = CurrentArgUI(index)) {
        ui->flags |= ZTfVALHINT_POPUP;
        ui->popupCount = count;
        ui->popupName = name;
        ui->popupUserName = userName;
    }
}

void CmdDefineUIPopupTypeFunc(int32_t index, CmdPopupTypeFn fn)
{
    if (CmdArgUI* ui = CurrentArgUI(index))
        ui->popupType = fn;
}

void CmdDefineUIPopupCategory(int32_t index, const char* category, CmdPopupCategoryFn fn)
{
    if (CmdArgUI* ui = CurrentArgUI(index)) {
        CkptGuard(0, [&] {
            StringSwap(&ui->category, category);
            return 1;
        });
        ui->categoryFn = fn;
    }
}

void CmdDefineUIPopupAlphaSortRoot(int32_t index, int32_t on)
{
    if (CmdArgUI* ui = CurrentArgUI(index))
        ui->alphaSortRoot = on;
}

void CmdDefineUIDirectText(int32_t index, int32_t on)
{
    if (CmdArgUI* ui = CurrentArgUI(index)) {
        if (on)
            ui->flags |= ZTfVALHINT_DIRECTTEXT;
        else
            ui->flags &= ~ZTfVALHINT_DIRECTTEXT;
    }
}

void CmdDefineUIItemFilter(int32_t index, CmdItemFilterFn fn, int32_t flag)
{
    if (CmdArgUI* ui = CurrentArgUI(index)) {
        ui->itemFilter = fn;
        ui->flags |= ZTfVALHINT_ITEMFILTER;
        if (flag)
            ui->flags |= ZTfVALHINT_ITEMFILTERFLAG;
        else
            ui->flags &= ~ZTfVALHINT_ITEMFILTERFLAG;
    }
}

void CmdDefineUIColorPickerCommands(int32_t index, CmdColorPickerFn fn)
{
    if (CmdArgUI* ui = CurrentArgUI(index))
        ui->colorPicker = fn;
}

void CmdDefineUIFormCommandListFuncs(int32_t index, CmdFormCommandCountFn count, CmdFormCommandFn fn)
{
    if (CmdArgUI* ui = CurrentArgUI(index)) {
        ui->flags |= ZTfVALHINT_FORMCOMMANDS;
        ui->formCount = count;
        ui->formCommand = fn;
    }
}

void CmdDefineUIInitFunc(int32_t index, CmdUIInitFn fn)
{
    if (CmdArgUI* ui = CurrentArgUI(index))
        ui->uiInit = fn;
}

void CmdDefineNotifierFuncs(int32_t index, CmdNotifierCountFn count, CmdNotifierFn fn)
{
    if (CmdArgUI* ui = CurrentArgUI(index)) {
        ui->notifierCount = count;
        ui->notifier = fn;
    }
}

// --- The module ----------------------------------------------------------------------

int CmdIntStartup(void)
{
    return ZtModuleStart(s_defs.module, [] {
        if (!CmdSysRealStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, CmdSysRealShutdown);
        CmdsiObjectsInstall();
        if (!LogStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, LogShutdown);
        LogRegisterSubSystem("memory");
        CmdSysDefineBuiltins();
    });
}

void CmdIntShutdown(void)
{
    ZtModuleStop(s_defs.module, [] {
        LogShutdown();
        CmdSysRealShutdown();
        while (s_defs.definitions.count)
            FreeDefinition(static_cast<CmdDefinition*>(OrdPop(&s_defs.definitions)));
        OrdFree(&s_defs.definitions);
        s_defs.current = nullptr;
    });
}
