// tpipe_module.cpp -- the tool pipe module: start and stop, the
// configuration schema, the tool servers and the user tool list, and the
// undoable setting of a tool attribute.
//
// Sections: State, Schema, Start and stop, Tool servers, User tool list,
// Attribute changes.
#include <string.h>

#include <ztcommand.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/undo.h>
#include <sollum/value.h>
#include <sollum/xcom.h>
#include <sollum/xcon.h>

#include "tpipe_internal.h"

// --- State ---

TPipeState g_tpipe;

namespace {

ZtModuleCount s_module;

int StartSVec()
{
    return SVecStartup();
}

void StopSVec()
{
    SVecShutdown();
}

// --- Schema ---

const TextHint kFlagHints[] = {
    {0x1, "+E"},        {0x10, "+A"},       {0x400, "+X"},       {0x40, "+P"},
    {0x20000, "+T"},    {0x80, "+L"},       {0x100, "+D"},       {0x200, "+N"},
    {0x1000000, "+S"},  {0x2000000, "+F"},  {0x10000000, "+Q"},  {0x20000000, "+G"},
    {-1, nullptr},
};

// Declares a parm, or finds it when an earlier start of the module did.
ConfigParm* Declare(ConfigParm* parent, const char* name, int kind, const char* signature)
{
    if (ConfigParm* p = ConfigAddParm(parent, name, kind, signature))
        return p;
    return ConfigFindParm(parent, name);
}

ConfigParm* DeclareText(ConfigParm* parent, const char* name)
{
    ConfigParm* p = Declare(parent, name, CONFIG_ATOM, "s");
    ConfigParmSetUserName(p);
    return p;
}

void DeclareSchema()
{
    TPipeParms& p = g_tpipe.parms;
    p.commandHelp = Declare(nullptr, "CommandHelp", CONFIG_ATOM, nullptr);
    p.helpTool = Declare(p.commandHelp, "Tool", CONFIG_HASH, "s");
    p.helpUserName = DeclareText(p.helpTool, "UserName");
    p.helpDesc = DeclareText(p.helpTool, "Desc");
    p.helpTooltip = DeclareText(p.helpTool, "Tooltip");
    p.helpAttribute = Declare(p.helpTool, "Attribute", CONFIG_HASH, "s");
    p.attrType = Declare(p.helpAttribute, "AttrType", CONFIG_ATOM, "s");
    p.attrUserName = DeclareText(p.helpAttribute, "UserName");
    p.attrDesc = DeclareText(p.helpAttribute, "Desc");
    p.attrTooltip = DeclareText(p.helpAttribute, "Tooltip");

    p.lists = Declare(nullptr, "ToolPresetLists", CONFIG_ATOM, nullptr);
    p.preset = Declare(p.lists, "ToolPreset", CONFIG_HASH, "si");
    p.presetTool = Declare(p.preset, "Tool", CONFIG_LIST, "six");
    ConfigParmSetHint(p.presetTool, 1, kFlagHints);
    p.presetAttr = Declare(p.presetTool, "Attr", CONFIG_LIST, "sss");
    p.cache = Declare(p.lists, "ToolCache", CONFIG_HASH, "s");
    p.cacheTool = Declare(p.cache, "Tool", CONFIG_LIST, "six");
    ConfigParmSetHint(p.cacheTool, 1, kFlagHints);
    p.cacheAttr = Declare(p.cacheTool, "Attr", CONFIG_LIST, "sss");
    for (ConfigParm* parm : {p.commandHelp, p.helpTool, p.helpAttribute, p.lists, p.preset, p.presetTool,
                             p.presetAttr, p.cache, p.cacheTool, p.cacheAttr})
        if (!parm)
            CkptRecover(ZTe_FAILED);
}

void FreeUserTools()
{
    OrdFreeAllStrings(&g_tpipe.userTools);
    g_tpipe.userToolsBuilt = 0;
    g_tpipe.userToolServers = 0;
}

void ReleasePort()
{
    if (g_tpipe.port)
        PortDestroy(g_tpipe.port);
    g_tpipe.port = nullptr;
}

void ClearStacks()
{
    for (OrdArray& stack : g_tpipe.stacks)
        OrdFreeAllStrings(&stack);
}

// --- Start and stop ---

void Start()
{
    ZtModuleRequire(XConStartup, XConShutdown);
    ZtModuleRequire(StartSVec, StopSVec);
    ZtModuleRequire(ConfigStartup, ConfigShutdown);
    ZtModuleRequire(UndoSysStartup, UndoSysShutdown);

    g_tpipe.presetsHead = g_tpipe.presetsTail = nullptr;
    g_tpipe.port = GlobalPortAcquire("tool-presets", nullptr, &g_tpipe.presetsHead, nullptr);
    if (!g_tpipe.port)
        CkptRecover(ZTe_FAILED);
    CkptArm0(0, ReleasePort);
    OrdInit(&g_tpipe.userTools);
    g_tpipe.userToolsBuilt = 0;

    g_tpipe.toolGuid = GUIDSetAlias("tool", ZT_GUID_TOOL);
    g_tpipe.attrGuid = GUIDLookup(ZT_GUID_ATTRIBUTES);
    g_tpipe.uiGuid = GUIDLookup(ZT_GUID_UIHELP);
    g_tpipe.seqGuid = GUIDLookup(ZT_GUID_ATTRSEQUENCE);
    g_tpipe.textGuid = GUIDLookup(ZT_GUID_VALUETEXT);
    if (!g_tpipe.toolGuid || !g_tpipe.attrGuid || !g_tpipe.uiGuid || !g_tpipe.seqGuid || !g_tpipe.textGuid)
        CkptRecover(ZTe_FAILED);

    TPipeDefineWrapper();
    TPipeDefineSequence();
    TPipeDefinePathObjects();
    TPipeDefinePackets();
    DeclareSchema();
    for (OrdArray& stack : g_tpipe.stacks)
        OrdInit(&stack);
    g_tpipe.presetsLoaded = 0;
    ConfigSetSyncFunc(g_tpipe.parms.preset, TPipePresetSync);
    CkptArm0(0, [] { ConfigSetSyncFunc(g_tpipe.parms.preset, nullptr); });
}

void Stop()
{
    ConfigSetSyncFunc(g_tpipe.parms.preset, nullptr);
    ClearStacks();
    FreeUserTools();
    TPipePresetsShutdown();
    ReleasePort();
    TPipePathShutdown();
    TPipeFilesShutdown();
    g_tpipe.evalContext = nullptr;
    UndoSysShutdown();
    ConfigShutdown();
    StopSVec();
    XConShutdown();
}

// --- User tool list ---

int CompareBytes(const void* key, const void* element)
{
    return strcmp(static_cast<const char*>(key), static_cast<const char*>(element));
}

// Appends a preset name after the server names unless a server has it.
void AppendPresetName(const char* name)
{
    for (int i = 0; i < g_tpipe.userToolServers; ++i) {
        const int c = strcmp(static_cast<const char*>(g_tpipe.userTools.items[i]), name);
        if (c == 0)
            return;
        if (c > 0)
            break;
    }
    char* copy = StringCopy(name);
    CkptArm1(0, StringFreeArm, copy);
    OrdAppend(&g_tpipe.userTools, copy);
}

void BuildUserTools()
{
    if (g_tpipe.userToolsBuilt)
        return;
    CkptInnerVoid([] {
        CkptArm0(0, FreeUserTools);
        const int n = ToolCount();
        for (int i = 0; i < n; ++i) {
            char* copy = StringCopy(ToolNameByIndex(i));
            CkptArm1(0, StringFreeArm, copy);
            OrdInsert(&g_tpipe.userTools, copy, CompareBytes);
            g_tpipe.userToolServers++;
        }
        for (ToolPreset* p = g_tpipe.presetsHead; p; p = p->next)
            AppendPresetName(p->name);
        g_tpipe.userToolsBuilt = 1;
    });
}

// --- Attribute changes ---

struct AttrChange
{
    int kind;
    int index;
    int32_t oldInt, newInt;
    double oldFlt, newFlt;
    char* oldText; // 1024 bytes
    char* newText; // 1024 bytes
    ExoType* type;
    void* oldValue;
    void* newValue;
    IZtAttributes* attrs;
};

constexpr int kTextSize = 1024;

void FreeChange(AttrChange* c)
{
    if (c->oldText)
        FreeHeap(c->oldText, kTextSize);
    if (c->newText)
        FreeHeap(c->newText, kTextSize);
    if (c->oldValue)
        ExoFree(c->type, c->oldValue);
    if (c->newValue)
        ExoFree(c->type, c->newValue);
    if (c->attrs)
        XObjectRelease(c->attrs);
    FreeHeap(c, sizeof(AttrChange));
}

void FreeChangeUndo(void* data, int32_t)
{
    FreeChange(static_cast<AttrChange*>(data));
}

void FreeChangeArm(void* data)
{
    FreeChange(static_cast<AttrChange*>(data));
}

void ApplyValue(AttrChange* c, bool old)
{
    IZtAttributes* a = c->attrs;
    const uint32_t i = static_cast<uint32_t>(c->index);
    switch (c->kind) {
    case EXOKIND_INTEGER:
        CkptMethod(a->table->SetInt(a, i, old ? c->oldInt : c->newInt));
        break;
    case EXOKIND_FLOAT:
        CkptMethod(a->table->SetFlt(a, i, old ? c->oldFlt : c->newFlt));
        break;
    case EXOKIND_STRING:
        CkptMethod(a->table->SetString(a, i, old ? c->oldText : c->newText));
        break;
    default: {
        void* out = nullptr;
        CkptMethod(a->table->Value(a, i, &out, 1));
        if (!out)
            CkptRecover(ZTe_FAILED);
        CkptArm1(1, [](void* v) { XObjectRelease(v); }, out);
        auto* raw = static_cast<IZtValue*>(out)->table->RawValue(out);
        if (raw)
            c->type->modify(c->type, raw, EXOOP_COPY, old ? c->oldValue : c->newValue);
        break;
    }
    }
}

void ApplyChange(void* data, int32_t code, void*)
{
    auto* c = static_cast<AttrChange*>(data);
    const bool restoreOld = code == 0;
    CkptInnerVoid([&] { ApplyValue(c, restoreOld); });
    UndoNewCode(restoreOld ? 1 : 0);
}

// Reads the current value of the attribute into the record's old slot.
void ReadOld(AttrChange* c)
{
    IZtAttributes* a = c->attrs;
    const uint32_t i = static_cast<uint32_t>(c->index);
    switch (c->kind) {
    case EXOKIND_INTEGER:
        CkptMethod(a->table->GetInt(a, i, &c->oldInt));
        break;
    case EXOKIND_FLOAT:
        CkptMethod(a->table->GetFlt(a, i, &c->oldFlt));
        break;
    case EXOKIND_STRING:
        CkptMethod(a->table->GetString(a, i, c->oldText, kTextSize));
        break;
    default:
        break;
    }
}

AttrChange* NewChange(void* tool, int index)
{
    auto* attrs = static_cast<IZtAttributes*>(XObjectMorph(tool, g_tpipe.attrGuid));
    auto* c = static_cast<AttrChange*>(AllocHeap(sizeof(AttrChange)));
    if (!c) {
        XObjectRelease(attrs);
        CkptRecover(ZTe_OUTOFMEMORY);
    }
    memset(c, 0, sizeof(AttrChange));
    c->attrs = attrs;
    c->index = index;
    CkptArm1(0, FreeChangeArm, c);
    int32_t kind = 0;
    CkptMethod(attrs->table->Type(attrs, static_cast<uint32_t>(index), &kind));
    c->kind = kind;
    if (kind == EXOKIND_STRING) {
        c->oldText = static_cast<char*>(StdAlloc(kTextSize));
        c->newText = static_cast<char*>(StdAlloc(kTextSize));
    }
    return c;
}

// Sets the attribute from the caller's value, keeping old and new.
void SetNew(AttrChange* c, const void* value)
{
    IZtAttributes* a = c->attrs;
    const uint32_t i = static_cast<uint32_t>(c->index);
    switch (c->kind) {
    case EXOKIND_INTEGER:
        ReadOld(c);
        c->newInt = *static_cast<const int32_t*>(value);
        CkptMethod(a->table->SetInt(a, i, c->newInt));
        break;
    case EXOKIND_FLOAT:
        ReadOld(c);
        c->newFlt = *static_cast<const double*>(value);
        CkptMethod(a->table->SetFlt(a, i, c->newFlt));
        break;
    case EXOKIND_STRING: {
        ReadOld(c);
        const char* text = value ? static_cast<const char*>(value) : "";
        const size_t n = strnlen(text, kTextSize - 1);
        memcpy(c->newText, text, n);
        c->newText[n] = 0;
        CkptMethod(a->table->SetString(a, i, c->newText));
        break;
    }
    default: {
        c->type = AttribIDExoType(a, c->index);
        if (!c->type) {
            DBfail(TPIPE_SOURCE, __LINE__, "ToolAttrSet:", "attribute has no value type");
            CkptRecover(ZTe_NOINTERFACE);
        }
        c->oldValue = ExoAlloc(c->type);
        c->newValue = ExoAlloc(c->type);
        c->type->modify(c->type, c->newValue, EXOOP_RAWTEXT,
                        const_cast<char*>(value ? static_cast<const char*>(value) : ""));
        void* current = nullptr;
        CkptMethod(a->table->Value(a, i, &current, 0));
        if (current) {
            CkptArm1(1, [](void* v) { XObjectRelease(v); }, current);
            if (void* raw = static_cast<IZtValue*>(current)->table->RawValue(current))
                c->type->modify(c->type, c->oldValue, EXOOP_COPY, raw);
        }
        ApplyValue(c, false);
        break;
    }
    }
}

// Sets the attribute from a display text through its value object.
void DecodeNew(AttrChange* c, const char* text)
{
    IZtAttributes* a = c->attrs;
    const uint32_t i = static_cast<uint32_t>(c->index);
    const char* t = text ? text : "";
    void* value = nullptr;
    CkptMethod(a->table->Value(a, i, &value, 1));
    if (!value)
        CkptRecover(ZTe_FAILED);
    CkptArm1(1, [](void* v) { XObjectRelease(v); }, value);
    auto* conversion = static_cast<IZtValueText*>(XObjectQuery(value, g_tpipe.textGuid));
    if (!conversion)
        CkptRecover(ZTe_NOTIMPL);
    CkptArm1(1, [](void* v) { XObjectRelease(v); }, conversion);
    ReadOld(c);
    switch (c->kind) {
    case EXOKIND_INTEGER:
        CkptMethod(conversion->table->Decode(conversion, t));
        CkptMethod(a->table->GetInt(a, i, &c->newInt));
        break;
    case EXOKIND_FLOAT:
        CkptMethod(conversion->table->Decode(conversion, t));
        CkptMethod(a->table->GetFlt(a, i, &c->newFlt));
        break;
    default: {
        const size_t n = strnlen(t, kTextSize - 1);
        memcpy(c->newText, t, n);
        c->newText[n] = 0;
        CkptMethod(a->table->SetString(a, i, c->newText));
        break;
    }
    }
}

void Record(AttrChange* c)
{
    UndoVirtualSafe();
    if (TPipeUndoRecording())
        UndoAddComplete(0, ApplyChange, c, FreeChangeUndo);
    else
        FreeChange(c);
}

} // namespace

int TPipeUndoRecording()
{
    return DBonMainThread() && (UndoSysState() & 0x110) == 0x100;
}

void TPipeUserToolAdd(const char* name)
{
    if (!g_tpipe.userToolsBuilt || !name)
        return;
    CkptInnerVoid([&] { AppendPresetName(name); });
}

void TPipeUserToolRemove(const char* name)
{
    if (!g_tpipe.userToolsBuilt || !name)
        return;
    for (uint32_t i = static_cast<uint32_t>(g_tpipe.userToolServers); i < g_tpipe.userTools.count; ++i) {
        auto* text = static_cast<char*>(g_tpipe.userTools.items[i]);
        if (strcmp(text, name) == 0) {
            OrdRemove(&g_tpipe.userTools, nullptr, i);
            StringFree(text);
            return;
        }
    }
}

extern "C" {

int ToolPipeStartup(void)
{
    ZT_ASSERT_MAIN_THREAD();
    return ZtModuleStart(s_module, Start);
}

void ToolPipeShutdown(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtModuleStop(s_module, Stop);
}

// --- Tool servers ---

int ToolCount(void)
{
    return HostNumServers("tool");
}

const char* ToolNameByIndex(int index)
{
    ServerRecord* s = index >= 0 ? ServerByIndex("tool", index) : nullptr;
    return s ? ServerName(s) : "(!!!none!!!)";
}

void* ToolByIndex(int index)
{
    ServerRecord* s = index >= 0 ? ServerByIndex("tool", index) : nullptr;
    if (!s)
        return nullptr;
    void* out = nullptr;
    ServerAllocateErr(s, &out);
    return out;
}

void* ToolByName(const char* name)
{
    ServerRecord* s = name ? HostLookupServer("tool", name, 0) : nullptr;
    if (!s)
        return nullptr;
    void* out = nullptr;
    ServerAllocateErr(s, &out);
    return out;
}

int UserToolCount(void)
{
    ZT_ASSERT_MAIN_THREAD();
    BuildUserTools();
    return static_cast<int>(g_tpipe.userTools.count);
}

const char* UserToolNameByIndex(int index)
{
    ZT_ASSERT_MAIN_THREAD();
    BuildUserTools();
    if (index < 0 || static_cast<uint32_t>(index) >= g_tpipe.userTools.count) {
        DBfail(TPIPE_SOURCE, __LINE__, "UserToolNameByIndex", "index out of range");
        return nullptr;
    }
    return static_cast<const char*>(g_tpipe.userTools.items[index]);
}

void ToolAttrSet(void* tool, int index, const void* value)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        // The change is made in a frame of its own that frees the record on
        // failure; recording then takes the record over.
        AttrChange* c = CkptInner<AttrChange*>(nullptr, [&] {
            AttrChange* made = NewChange(tool, index);
            SetNew(made, value);
            return made;
        });
        Record(c);
    });
}

void ToolAttrDecode(void* tool, int index, const char* text)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        AttrChange* c = CkptInner<AttrChange*>(nullptr, [&]() -> AttrChange* {
            AttrChange* made = NewChange(tool, index);
            if (made->kind == EXOKIND_OTHER) {
                FreeChange(made);
                return nullptr;
            }
            DecodeNew(made, text);
            return made;
        });
        if (c)
            Record(c);
    });
}

} // extern "C"
