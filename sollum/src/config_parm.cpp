// config_parm.cpp -- the parms of the configuration database: declaring,
// finding and describing them.
#include <string>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/ord.h>

#include "config_internal.h"

// --- Schema ---------------------------------------------------------------------------------

ConfigParm* ConfigAddParm(ConfigParm* parent, const char* name, int kind, const char* signature)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!name)
        return nullptr;
    return CkptInner<ConfigParm*>(nullptr, [&]() -> ConfigParm* {
        ConfigParm* p = ConfParmChild(parent, name);
        if (p && (p->flags & PARM_DECLARED)) {
            if (signature && *signature)
                return nullptr;
            return p->kind == kind && !p->signature ? p : nullptr;
        }
        if (g_conf.syncDepth == 0)
            ConfInvalidate();
        if (!p)
            p = ConfParmCreate(parent, name, kind);
        StringSwap(&p->signature, signature && *signature ? signature : nullptr);
        p->flags |= PARM_DECLARED;
        if (p->kind != kind) {
            std::string text = std::string("existing parm redefined with new type: ") + name;
            DBfail(CONFIG_SOURCE, __LINE__, text.c_str(), "");
        }
        return p;
    });
}

ConfigParm* ConfigFindParm(ConfigParm* parent, const char* path)
{
    if (!path)
        return nullptr;
    std::string word;
    const char* p = path;
    ConfigParm* parm = parent;
    while (*p) {
        const char* end = p;
        while (*end && *end != '.' && *end != '/')
            ++end;
        word.assign(p, end);
        parm = ConfParmChild(parm, word.c_str());
        if (!parm)
            return nullptr;
        p = *end ? end + 1 : end;
    }
    return parm == parent ? nullptr : parm;
}

int ConfigParmCount(ConfigParm* parent)
{
    int n = 0;
    ListHeader* list = ParmList(parent);
    for (ConfigParm* p : ListItems<ConfigParm>(list))
        if (p->flags & PARM_DECLARED)
            ++n;
    return n;
}

ConfigParm* ConfigParmByIndex(ConfigParm* parent, int index)
{
    ListHeader* list = ParmList(parent);
    for (ConfigParm* p : ListItems<ConfigParm>(list)) {
        if ((p->flags & PARM_DECLARED) && index-- == 0)
            return p;
    }
    return nullptr;
}

int ConfigParmType(ConfigParm* parm)
{
    return parm ? parm->kind : -1;
}

void ConfigParmSetHint(ConfigParm* parm, int letterIndex, const TextHint* table)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!parm)
        return;
    CkptInnerVoid([&] {
        if (!parm->hints) {
            const int n = SigLength(parm);
            if (n == 0)
                return;
            parm->hints = static_cast<const TextHint**>(StdAlloc(sizeof(TextHint*) * n));
            parm->hintCount = n;
        }
        if (letterIndex < 0 || letterIndex >= parm->hintCount) {
            DBfail(CONFIG_SOURCE, __LINE__, "hint index beyond the signature:", parm->name);
            return;
        }
        parm->hints[letterIndex] = table;
    });
}

void ConfigParmSetUserName(ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!parm)
        return;
    CkptInnerVoid([&] {
        parm->flags |= PARM_USERTEXT;
        ConfInvalidate();
    });
}

void ConfigParmSetIndirect(ConfigParm* parm, ConfigIndirectFn function)
{
    ZT_ASSERT_MAIN_THREAD();
    if (parm)
        parm->indirect = function;
}

void ConfigParmSetDependsOn(ConfigParm* parm, ConfigParm* other)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!parm)
        return;
    CkptInnerVoid([&] {
        parm->dependsOn = other;
        OrdAppend(&g_conf.depends, parm);
    });
}

void ConfigSetSyncFunc(ConfigParm* parm, ConfigSyncFn function)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!parm)
        return;
    CkptInnerVoid([&] {
        bool known = false;
        for (uint32_t i = 0; i < g_conf.syncs.count; ++i)
            known = known || g_conf.syncs.items[i] == parm;
        if (!known)
            OrdAppend(&g_conf.syncs, parm);
        parm->sync = function;
        if (g_conf.valid && g_conf.enabled && function)
            function(parm, CONFIG_SYNC_APPLY);
    });
}

void ConfigTrackSetOptional(ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] { OrdAppend(&g_conf.optional, parm); });
}

void ConfigTrackSetRequired(ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    if (parm)
        CkptInnerVoid([&] { OrdAppend(&g_conf.required, parm); });
}
