// config_database.cpp -- the configuration database's state and value tree:
// values and their lists, parms by name, copy-on-write changes to the
// writable source, and the sources with their imports.
#include <stddef.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/undo.h>

#include "config_internal.h"

ConfigState g_conf;

namespace {

struct InitLists
{
    InitLists()
    {
        NewList(&g_conf.sources);
        NewList(&g_conf.parms);
        NewList(&g_conf.kits);
        g_conf.level = -1;
    }
} s_initLists;

} // namespace

ConfigValue* ConfResolveParent(ConfigValue* parent)
{
    if (parent)
        return parent;
    ConfigValidate();
    return ConfMergedRoot();
}

ConfigValue* ConfFindKey(ConfigValueList* list, const char* key)
{
    for (ConfigValue* v = FirstValue(list); v; v = ListNext(v))
        if (v->key && key && strcmp(v->key, key) == 0)
            return v;
    return nullptr;
}

ConfigValue* ConfMakeOwned(ConfigValue* merged)
{
    if (!merged->owner) {
        ConfigSource* w = ConfWritable();
        return w && merged == ConfMergedRoot() ? &w->root : nullptr;
    }
    if (merged->flags & VAL_OWNED)
        return merged->origin;
    ConfigParm* parm = merged->owner->parm;
    ConfigValue* parent = merged->owner->value;
    ConfigValue* made = nullptr;
    if (parm->kind == CONFIG_ATOM)
        made = ConfAtomCreate(parent, parm);
    else if (parm->kind == CONFIG_HASH)
        made = ConfHashAdd(parent, parm, merged->key);
    return made ? made->origin : nullptr;
}

ConfigValue* ConfAtomCreate(ConfigValue* parent, ConfigParm* parm)
{
    ConfigValueList* ml = ConfListFind(parent, parm);
    ConfigValue* m = FirstValue(ml);
    if (m && (m->flags & VAL_OWNED))
        return m;
    if (m && parm->signature && HasChildParms(parm))
        return nullptr;
    ConfigValue* sp = ConfMakeOwned(parent);
    if (!sp)
        return nullptr;
    ConfigValueList* sl = ConfListMake(sp, parm);
    ConfigValue* sv = FirstValue(sl);
    if (!sv)
        sv = ConfValueNew(sl, nullptr);
    if (!m) {
        m = ConfValueNew(ConfListMake(parent, parm), nullptr);
    } else {
        StringFree(m->text);
        m->text = nullptr;
        m->flags |= VAL_OVERRIDE;
    }
    m->flags |= VAL_OWNED;
    m->origin = sv;
    return m;
}

ConfigValue* ConfHashAdd(ConfigValue* parent, ConfigParm* parm, const char* key)
{
    ConfigValueList* ml = ConfListFind(parent, parm);
    ConfigValue* m = ConfFindKey(ml, key);
    if (m && (m->flags & VAL_OWNED))
        return m;
    ConfigValue* sp = ConfMakeOwned(parent);
    if (!sp)
        return nullptr;
    ConfigValueList* sl = ConfListMake(sp, parm);
    ConfigValue* sv = ConfFindKey(sl, key);
    if (!sv) {
        sv = ConfValueNew(sl, nullptr);
        sv->key = StringCopy(key ? key : "");
    }
    if (!m) {
        m = ConfValueNew(ConfListMake(parent, parm), nullptr);
        m->key = StringCopy(key ? key : "");
    } else {
        ConfValueEmpty(m);
        StringFree(m->text);
        m->text = nullptr;
        m->flags |= VAL_OVERRIDE;
    }
    m->flags |= VAL_OWNED;
    m->origin = sv;
    return m;
}

// --- Shared helpers ------------------------------------------------------------------------

ConfigParm* ConfParmOf(const ConfigValue* value)
{
    return value && value->owner ? value->owner->parm : nullptr;
}

ConfigSource* ConfSourceOfRoot(ConfigValue* root)
{
    return reinterpret_cast<ConfigSource*>(root);
}

ConfigValue* ConfValueNew(ConfigValueList* list, ConfigValue* before)
{
    auto* v = ConfAlloc<ConfigValue>();
    NewList(&v->children);
    v->owner = list;
    if (before)
        Insert(&list->values, &v->link, before->link.pred);
    else
        AddTail(&list->values, &v->link);
    return v;
}

ConfigValueList* ConfListFind(ConfigValue* value, ConfigParm* parm)
{
    for (ConfigValueList* list : ListItems<ConfigValueList>(&value->children))
        if (list->parm == parm)
            return list;
    return nullptr;
}

ConfigValueList* ConfListMake(ConfigValue* value, ConfigParm* parm)
{
    if (ConfigValueList* l = ConfListFind(value, parm))
        return l;
    auto* l = ConfAlloc<ConfigValueList>();
    NewList(&l->values);
    l->value = value;
    l->parm = parm;
    AddTail(&value->children, &l->link);
    return l;
}

void ConfValueEmpty(ConfigValue* value)
{
    while (ConfigValueList* l = ListFirst<ConfigValueList>(&value->children)) {
        while (ConfigValue* v = FirstValue(l))
            ConfValueFree(v);
        Remove(&l->link);
        FreeHeap(l, sizeof(ConfigValueList));
    }
}

void ConfValueFree(ConfigValue* value)
{
    ConfValueEmpty(value);
    if (value->owner)
        Remove(&value->link);
    StringFree(value->text);
    StringFree(value->key);
    FreeHeap(value, sizeof(ConfigValue));
}

ConfigParm* ConfParmChild(ConfigParm* parent, const char* name)
{
    ListHeader* list = ParmList(parent);
    for (ConfigParm* p : ListItems<ConfigParm>(list)) {
        if (CIstrcmp(p->name, name, 1) == 0)
            return p;
    }
    return nullptr;
}

ConfigParm* ConfParmCreate(ConfigParm* parent, const char* name, int kind)
{
    // The free armed here covers only the making: once linked, the parm
    // belongs to the tree, whatever fails later in the caller's frame.
    return CkptInner<ConfigParm*>(nullptr, [&] {
        auto* p = ConfAlloc<ConfigParm>();
        CkptArm2PS(0, StdFreeArm, p, sizeof(ConfigParm));
        p->name = StringCopy(name);
        NewList(&p->children);
        p->parent = parent;
        p->kind = kind;
        AddTail(ParmList(parent), &p->link);
        return p;
    });
}

ConfigSource* ConfWritable()
{
    return g_conf.level >= 0 ? g_conf.stack[g_conf.level].source : nullptr;
}

ConfigValue* ConfMergedRoot()
{
    return g_conf.level >= 0 ? g_conf.stack[g_conf.level].merged : nullptr;
}

void ConfReadAll()
{
    UndoSuspendBegin();
    CkptArm0(1, UndoSuspendEnd);
    for (bool again = true; again;) {
        again = false;
        for (ConfigSource* s : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources)) {
            if (s->flags & (SRC_READ | SRC_FOLDER))
                continue;
            s->flags |= SRC_READ;
            ConfigSourceRead(s);
            again = true;
            break;
        }
    }
}

void ConfSourceClear(ConfigSource* source)
{
    ConfValueEmpty(&source->root);
    for (uint32_t i = 0; i < source->imports.count; ++i)
        ConfSourceRelease(static_cast<ConfigSource*>(source->imports.items[i]));
    source->imports.count = 0;
}

void ConfSourceFree(ConfigSource* s)
{
    ConfKitsDropSource(s);
    Remove(&s->link);
    ConfValueEmpty(&s->root);
    OrdFree(&s->imports);
    StringFree(s->path);
    StringFree(s->resolved);
    FreeHeap(s, sizeof(ConfigSource));
}

void ConfSourceRelease(ConfigSource* source)
{
    if (!source || --source->refs > 0)
        return;
    // Imports are released first; an import cycle stops at a count of 0.
    source->refs = 0;
    OrdArray imports = source->imports;
    source->imports = OrdArray{};
    for (uint32_t i = 0; i < imports.count; ++i) {
        auto* imp = static_cast<ConfigSource*>(imports.items[i]);
        if (imp->refs > 0)
            ConfSourceRelease(imp);
    }
    OrdFree(&imports);
    ConfSourceFree(source);
}

void ConfDropBasisPaths()
{
    if (g_conf.basisPaths) {
        OrdFreeAllStrings(g_conf.basisPaths);
        FreeHeap(g_conf.basisPaths, sizeof(OrdArray));
        g_conf.basisPaths = nullptr;
    }
}
