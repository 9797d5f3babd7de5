// config_validate.cpp -- validation of the configuration database: the sync
// functions, invalidation, and partial invalidation of chosen parms.

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>

#include "config_internal.h"

namespace {

void CallSyncs(int direction)
{
    for (uint32_t i = 0; i < g_conf.syncs.count; ++i) {
        auto* p = static_cast<ConfigParm*>(g_conf.syncs.items[i]);
        if (p->sync)
            p->sync(p, direction);
    }
}

void FreezeAll(ListHeader* parms, bool on)
{
    for (ConfigParm* p : ListItems<ConfigParm>(parms)) {
        if (on)
            p->flags |= PARM_FROZEN;
        else
            p->flags &= ~PARM_FROZEN;
        FreezeAll(&p->children, on);
    }
}

void PartialPass()
{
    if (!g_conf.valid || g_conf.level != 0) {
        // Nothing merged to keep: the next validation merges everything.
        g_conf.partial.count = 0;
        g_conf.syncDepth = 0;
        return;
    }
    FreezeAll(&g_conf.parms, true);
    for (uint32_t i = 0; i < g_conf.partial.count; ++i) {
        auto* p = static_cast<ConfigParm*>(g_conf.partial.items[i]);
        if (p) {
            p->flags &= ~PARM_FROZEN;
            FreezeAll(&p->children, false);
        } else {
            FreezeAll(&g_conf.parms, false);
        }
    }
    g_conf.valid = 0;
    g_conf.partialPass = 1;
    CkptFrame([] { ConfMergeAll(); },
              [] {
                  g_conf.partialPass = 0;
                  FreezeAll(&g_conf.parms, false);
                  g_conf.valid = 0;
                  g_conf.syncDepth = 0;
                  CkptPropagate();
              });
    g_conf.partialPass = 0;
    FreezeAll(&g_conf.parms, false);
    g_conf.syncDepth = 0;
}

// The sync step: calls the sync functions and runs a requested partial pass.
void SyncStep(int direction)
{
    if (g_conf.syncDepth == 0)
        g_conf.partial.count = 0;
    g_conf.syncDepth++;
    CallSyncs(direction);
    if (g_conf.partial.count > 0 && g_conf.syncDepth < 2)
        PartialPass();
    else
        g_conf.syncDepth--;
}

} // namespace

// --- The whole database ------------------------------------------------------------------

void ConfInvalidate()
{
    if (!g_conf.valid || g_conf.level != 0)
        return;
    g_conf.fresh = 0;
    SyncStep(CONFIG_SYNC_STORE);
    g_conf.valid = 0;
}

void ConfStore()
{
    g_conf.fresh = 0;
    SyncStep(CONFIG_SYNC_STORE);
}

void ConfigValidate(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (g_conf.valid || g_conf.level > 0)
        return;
    CkptInnerVoid([] {
        ConfMergeAll();
        if (g_conf.level == 0 && g_conf.syncDepth == 0) {
            g_conf.partial.count = 0;
            g_conf.syncDepth = 1;
            CallSyncs(CONFIG_SYNC_APPLY);
            if (g_conf.partial.count > 0 && g_conf.syncDepth < 2)
                PartialPass();
            else
                g_conf.syncDepth--;
        }
    });
}

void ConfigPartialInvalidateBegin(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (g_conf.syncDepth == 0)
        g_conf.partial.count = 0;
    g_conf.syncDepth++;
}

void ConfigPartialInvalidateParm(ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < g_conf.partial.count; ++i)
            if (g_conf.partial.items[i] == parm)
                return;
        OrdAppend(&g_conf.partial, parm);
    });
}

void ConfigPartialInvalidateEnd(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (g_conf.syncDepth <= 0)
        return;
    if (g_conf.partial.count == 0 || g_conf.syncDepth > 1) {
        g_conf.syncDepth--;
        return;
    }
    CkptInnerVoid([] { PartialPass(); });
}
