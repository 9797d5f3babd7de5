// tpipe_help.cpp -- tool help texts from the configuration, the tool stacks
// of preset names per task, and the tool evaluation context.
//
// Sections: Help, Stacks, Evaluation context.
#include <stdio.h>
#include <string.h>

#include <lingra/lang.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include <quillon/eval.h>

#include "tpipe_internal.h"

namespace {

// --- Help ---

constexpr size_t kKeySize = 128;

ConfigValue* HelpEntry(const char* tool, const char* language)
{
    ConfigValue* help = ConfigFindAtom(nullptr, g_tpipe.parms.commandHelp, 0);
    if (!help || !tool)
        return nullptr;
    if (!language)
        language = LingraLanguage();
    char key[kKeySize];
    const int n = snprintf(key, sizeof(key), "%s@%s", tool, language ? language : "");
    ConfigValue* entry = n >= 0 && static_cast<size_t>(n) < sizeof(key)
                             ? ConfigFindHash(help, g_tpipe.parms.helpTool, key)
                             : nullptr;
    if (!entry && (!language || strcmp(language, "en_US") != 0)) {
        const int m = snprintf(key, sizeof(key), "%s@en_US", tool);
        if (m >= 0 && static_cast<size_t>(m) < sizeof(key))
            entry = ConfigFindHash(help, g_tpipe.parms.helpTool, key);
    }
    return entry;
}

const char* Text(ConfigValue* entry, ConfigParm* parm)
{
    ConfigValue* atom = entry ? ConfigFindAtom(entry, parm, 0) : nullptr;
    const char* text = nullptr;
    if (!atom || !ConfigGet(atom, &text))
        return nullptr;
    return text;
}

const char* ToolText(const char* tool, const char* language, ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    return Text(HelpEntry(tool, language), parm);
}

const char* AttrText(const char* tool, const char* attribute, ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigValue* entry = HelpEntry(tool, nullptr);
    ConfigValue* attr = entry && attribute ? ConfigFindHash(entry, g_tpipe.parms.helpAttribute, attribute) : nullptr;
    return Text(attr, parm);
}

// --- Stacks ---

int StackIndex(uint32_t task)
{
    for (int i = 0; i < 15; ++i)
        if (ToolTaskCode(i) == task)
            return i;
    return -1;
}

} // namespace

extern "C" {

const char* ToolHelpUserName(const char* tool)
{
    return ToolText(tool, nullptr, g_tpipe.parms.helpUserName);
}

const char* ToolHelpUserNameL(const char* tool, const char* language)
{
    return ToolText(tool, language, g_tpipe.parms.helpUserName);
}

const char* ToolHelpDesc(const char* tool)
{
    return ToolText(tool, nullptr, g_tpipe.parms.helpDesc);
}

const char* ToolHelpTooltip(const char* tool)
{
    return ToolText(tool, nullptr, g_tpipe.parms.helpTooltip);
}

const char* ToolHelpAttrTypeName(const char* tool, const char* attribute)
{
    return AttrText(tool, attribute, g_tpipe.parms.attrType);
}

const char* ToolHelpAttrUserName(const char* tool, const char* attribute)
{
    return AttrText(tool, attribute, g_tpipe.parms.attrUserName);
}

const char* ToolHelpAttrDesc(const char* tool, const char* attribute)
{
    return AttrText(tool, attribute, g_tpipe.parms.attrDesc);
}

const char* ToolHelpAttrToolTip(const char* tool, const char* attribute)
{
    return AttrText(tool, attribute, g_tpipe.parms.attrTooltip);
}

int ToolStackPush(uint32_t task, ToolPipe* pipe)
{
    ZT_ASSERT_MAIN_THREAD();
    const int i = StackIndex(task);
    if (i < 0 || ToolPipeCount(pipe) == 0)
        return -1;
    return CkptInner<int>(-1, [&] {
        char* name = StringCopy(ToolPipePresetName(pipe, 0));
        CkptArm1(0, StringFreeArm, name);
        OrdAppend(&g_tpipe.stacks[i], name);
        return static_cast<int>(g_tpipe.stacks[i].count);
    });
}

ToolPipe* ToolStackPop(uint32_t task)
{
    ZT_ASSERT_MAIN_THREAD();
    const int i = StackIndex(task);
    if (i < 0 || g_tpipe.stacks[i].count == 0)
        return nullptr;
    char* name = static_cast<char*>(OrdPop(&g_tpipe.stacks[i]));
    return CkptInner<ToolPipe*>(nullptr, [&] {
        CkptArm1(1, StringFreeArm, name);
        return ToolPresetLookup(name, 1);
    });
}

ToolPipe* ToolStackRefer(uint32_t task)
{
    ZT_ASSERT_MAIN_THREAD();
    const int i = StackIndex(task);
    if (i < 0 || g_tpipe.stacks[i].count == 0)
        return nullptr;
    return ToolPresetLookup(static_cast<const char*>(g_tpipe.stacks[i].items[g_tpipe.stacks[i].count - 1]), 1);
}

void ToolStackClear(uint32_t task)
{
    ZT_ASSERT_MAIN_THREAD();
    if (task == 0) {
        for (OrdArray& stack : g_tpipe.stacks)
            OrdFreeAllStrings(&stack);
        return;
    }
    const int i = StackIndex(task);
    if (i >= 0)
        OrdFreeAllStrings(&g_tpipe.stacks[i]);
}

// --- Evaluation context ---

CineEval* ToolEvalContextCreate(Cinema* scene, CineAction* action)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<CineEval*>(nullptr, [&] {
        CineEval* context = CineEvalCreate(scene);
        if (!context)
            CkptRecover(ZTe_FAILED);
        CkptArm1(0, [](void* c) { CineEvalDestroy(static_cast<CineEval*>(c)); }, context);
        CineEvalSetAction(context, action);
        CineEvalSetTime(context, 0.0);
        CinemaEvaluate(context);
        g_tpipe.evalContext = context;
        return context;
    });
}

void ToolEvalContextDestroy(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (g_tpipe.evalContext)
        CineEvalDestroy(static_cast<CineEval*>(g_tpipe.evalContext));
    g_tpipe.evalContext = nullptr;
}

CineEval* ToolEvalContext(void)
{
    return static_cast<CineEval*>(g_tpipe.evalContext);
}

} // extern "C"
