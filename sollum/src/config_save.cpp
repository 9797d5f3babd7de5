// config_save.cpp -- operations on the configuration database as a whole:
// saving, reverting and resetting the writable source, basis
// configurations, export of chosen values into files of their own, marks,
// and direct files written through a pushed level.
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/zezefile.h>

#include "config_internal.h"

namespace {

template <class Fn>
void ForEachChild(ConfigValue* v, Fn&& fn)
{
    for (ConfigValueList* list : ListItems<ConfigValueList>(&v->children)) {
        ConfigValue* next = nullptr;
        for (ConfigValue* c = FirstValue(list); c; c = next) {
            next = ListNext(c);
            fn(c);
        }
    }
}

void SetFlagTree(ConfigValue* v, uint32_t flag, int on)
{
    if (on)
        v->flags |= flag;
    else
        v->flags &= ~flag;
    ForEachChild(v, [&](ConfigValue* c) { SetFlagTree(c, flag, on); });
}

// The source value behind a value; null means the writable source's root.
ConfigValue* SourceValue(ConfigValue* value)
{
    if (!value) {
        ConfigSource* w = ConfWritable();
        return w ? &w->root : nullptr;
    }
    if (!value->owner) {
        ConfigSource* w = ConfWritable();
        return w && value == ConfMergedRoot() ? &w->root : value;
    }
    return value->origin ? value->origin : value;
}

// Calls fn for every value of parm at or below v.
template <class Fn>
void ForEachOfParm(ConfigValue* v, ConfigParm* parm, Fn&& fn)
{
    if (ConfParmOf(v) == parm) {
        fn(v);
        return;
    }
    ForEachChild(v, [&](ConfigValue* c) { ForEachOfParm(c, parm, fn); });
}

void MarkSpread(ConfigValue* v, int on, int indirect)
{
    if (on)
        v->flags |= VAL_MARKED;
    else
        v->flags &= ~VAL_MARKED;
    ConfigParm* parm = ConfParmOf(v);
    if (indirect && parm && parm->indirect) {
        OrdArray more{};
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &more);
        parm->indirect(v, &more);
        for (uint32_t i = 0; i < more.count; ++i) {
            ConfigValue* other = SourceValue(static_cast<ConfigValue*>(more.items[i]));
            if (other && ((other->flags & VAL_MARKED) != 0) != (on != 0))
                MarkSpread(other, on, indirect);
        }
    }
    ForEachChild(v, [&](ConfigValue* c) { MarkSpread(c, on, indirect); });
}

int Enumerate(ConfigValue* v, ConfigParm* parm, ConfigEnumFn fn, void* data)
{
    if (!parm || ConfParmOf(v) == parm)
        if (const int r = fn(data, v))
            return r;
    for (ConfigValueList* list : ListItems<ConfigValueList>(&v->children))
        for (ConfigValue* c = FirstValue(list); c; c = ListNext(c))
            if (const int r = Enumerate(c, parm, fn, data))
                return r;
    return 0;
}

// Rebuilds the merged tree of a pushed level from its source.
void RemergeLevel()
{
    if (g_conf.level <= 0)
        return;
    ConfigLevel& level = g_conf.stack[g_conf.level];
    ConfValueEmpty(level.merged);
    for (ConfigSource* s : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources))
        s->flags &= ~SRC_MERGED;
    ConfComputeMerge();
    ConfMergeSource(level.source, level.merged, 1);
}

struct Moved
{
    ConfigValue* value;
    ConfigValueList* list; // where it was
    ListNode* pred;        // the node before it there
};

void CollectExports(ConfigValue* v, std::vector<Moved>& out)
{
    ForEachChild(v, [&](ConfigValue* c) {
        if (c->flags & VAL_EXPORT)
            out.push_back({c, c->owner, c->link.pred});
        else
            CollectExports(c, out);
    });
}

void ReleaseArm(void* source)
{
    ConfSourceRelease(static_cast<ConfigSource*>(source));
}

// Puts exported values back where they were. They go back in the order they
// were collected, so that a value whose neighbour was moved too finds that
// neighbour back in place first.
void RestoreMoved(std::vector<Moved>& moved)
{
    for (const Moved& m : moved) {
        Remove(&m.value->link);
        m.value->owner = m.list;
        Insert(&m.list->values, &m.value->link, m.pred);
    }
    moved.clear();
}

} // namespace

int ConfigSave(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!ConfWritable())
        return 0;
    return CkptInner<int>(0, [] {
        ConfigValidate();
        if (g_conf.level == 0)
            ConfStore();
        return ConfigWriteFile(ConfWritable());
    });
}

int ConfigRevert(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigSource* w = ConfWritable();
    if (!w)
        return 0;
    return CkptInner<int>(0, [&] {
        ConfInvalidate();
        w->flags &= ~SRC_READ;
        ConfReadAll();
        RemergeLevel();
        return 1;
    });
}

void ConfigReset(void)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigSource* w = ConfWritable();
    if (!w)
        return;
    CkptInnerVoid([&] {
        ConfInvalidate();
        ConfValueEmpty(&w->root);
        RemergeLevel();
        ConfigValidate();
    });
}

int ConfigBasisAdd(const char* file)
{
    ZT_ASSERT_MAIN_THREAD();
    ConfigSource* w = ConfWritable();
    if (!w || !file)
        return 0;
    return CkptInner<int>(0, [&] {
        ConfInvalidate();
        ConfigSource* s = ConfigSourceFind(file, nullptr);
        CkptArm1(0, ReleaseArm, s);
        ConfReadAll();
        OrdAppend(&w->imports, s);
        return 1;
    });
}

int ConfigBasisCount(void)
{
    ConfigSource* w = ConfWritable();
    return w ? static_cast<int>(w->imports.count) : 0;
}

const char* ConfigBasisByIndex(int index)
{
    ConfigSource* w = ConfWritable();
    if (!w || index < 0 || static_cast<uint32_t>(index) >= w->imports.count)
        return nullptr;
    return static_cast<ConfigSource*>(w->imports.items[index])->path;
}

int ConfigBasisRemove(int)
{
    ZT_ASSERT_MAIN_THREAD();
    return 0;
}

const OrdArray* ConfigBasisPath(void)
{
    if (g_conf.basisPaths)
        return g_conf.basisPaths;
    return CkptInner<const OrdArray*>(nullptr, [] {
        // Kept only when complete: a failure frees what was made.
        auto* paths = static_cast<OrdArray*>(StdAlloc(sizeof(OrdArray)));
        CkptArm1(
            0,
            [](void* p) {
                OrdFreeAllStrings(static_cast<OrdArray*>(p));
                FreeHeap(p, sizeof(OrdArray));
            },
            paths);
        for (ConfigSource* s : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources)) {
            if ((s->flags & SRC_FOLDER) && s->resolved) {
                // The place first, so that no copy is lost.
                if (!OrdAppend(paths, nullptr))
                    CkptRecover(ZTe_OUTOFMEMORY);
                paths->items[paths->count - 1] = StringCopy(s->resolved);
            }
        }
        g_conf.basisPaths = paths;
        return static_cast<const OrdArray*>(paths);
    });
}

// --- Marks ------------------------------------------------------------------------------------

void ConfigMarkValue(ConfigValue* value, int on)
{
    if (ConfigValue* v = SourceValue(value))
        SetFlagTree(v, VAL_MARKED, on);
}

void ConfigMarkParm(ConfigValue* value, ConfigParm* parm, int indirect, int on)
{
    ConfigValue* v = SourceValue(value);
    if (!v || !parm)
        return;
    CkptInnerVoid([&] { ForEachOfParm(v, parm, [&](ConfigValue* x) { MarkSpread(x, on, indirect); }); });
}

int ConfigValueIsMarked(ConfigValue* value)
{
    ConfigValue* v = value ? SourceValue(value) : nullptr;
    return v && (v->flags & VAL_MARKED) ? 1 : 0;
}

int ConfigMarkEnumerate(ConfigParm* parm, ConfigEnumFn function, void* data)
{
    ConfigSource* w = ConfWritable();
    if (!w || !function)
        return 0;
    return Enumerate(&w->root, parm, function, data);
}

// --- Export -----------------------------------------------------------------------------------

void ConfigExportValue(ConfigValue* value, int on)
{
    ConfigValue* v = SourceValue(value);
    if (!v)
        return;
    SetFlagTree(v, VAL_EXPORT, on);
    if (!on)
        for (ConfigValue* p = v; p->owner; p = p->owner->value)
            p->owner->value->flags &= ~VAL_EXPORT;
}

void ConfigExportParm(ConfigValue* value, ConfigParm* parm, int on)
{
    ConfigValue* v = SourceValue(value);
    if (!v || !parm)
        return;
    ForEachOfParm(v, parm, [&](ConfigValue* x) { SetFlagTree(x, VAL_EXPORT, on); });
}

int ConfigExport(const char* file, ConfigParm* parm, ConfigExportMarkFn markFunction, void* data, int flags)
{
    ConfigSource* w = ConfWritable();
    if (!w || !file)
        return 0;
    std::vector<Moved> moved;
    const int result = CkptInner<int>(0, [&] {
        ConfInvalidate();
        g_conf.valid = 1;
        ConfigSource* s = ConfigSourceFind(file, nullptr);
        CkptArm1(0, ReleaseArm, s);
        s->flags |= SRC_ASGIVEN;
        if (flags & CONFIG_EXPORT_KEEP) {
            if (!(s->flags & SRC_READ)) {
                s->flags |= SRC_READ;
                if (ConfigSourceRead(s) != ZTe_OK) {
                    DBfail(CONFIG_SOURCE, __LINE__, "export: can't read", file);
                    CkptRecover(ZTe_NOTFOUND);
                }
            }
        } else {
            ConfValueEmpty(&s->root);
        }
        SetFlagTree(&w->root, VAL_EXPORT, 0);
        if (parm)
            ForEachOfParm(&w->root, parm, [&](ConfigValue* x) { SetFlagTree(x, VAL_EXPORT, 1); });
        else if (markFunction)
            markFunction(data);
        CollectExports(&w->root, moved);
        // The lists are made first, so that moving cannot fail halfway; a
        // failure after the move puts every value back before the export
        // source is released.
        for (const Moved& m : moved)
            ConfListMake(&s->root, m.list->parm);
        CkptArm1(
            0, [](void* m) { RestoreMoved(*static_cast<std::vector<Moved>*>(m)); }, &moved);
        for (const Moved& m : moved) {
            Remove(&m.value->link);
            ConfigValueList* target = ConfListFind(&s->root, m.list->parm);
            m.value->owner = target;
            AddTail(&target->values, &m.value->link);
        }
        const int ok = ConfigWriteFile(s);
        if (!ok) {
            // Nothing was written: the values go back where they were.
            RestoreMoved(moved);
            ConfSourceRelease(s);
        } else {
            for (const Moved& m : moved)
                SetFlagTree(m.value, VAL_EXPORT, 0);
            if (flags & CONFIG_EXPORT_IMPORT)
                OrdAppend(&w->imports, s);
        }
        g_conf.valid = 0;
        return ok;
    });
    if (!result)
        g_conf.valid = 0;
    return result;
}

int ConfigImport(const char* file)
{
    ZT_ASSERT_MAIN_THREAD();
    DBfail(CONFIG_SOURCE, __LINE__, "can't import configs!", file ? file : "");
    return 1;
}

// --- Direct files ----------------------------------------------------------------------------

namespace {

bool InBasisFolder(const char* file)
{
    if (ConfInResourceFolder(file))
        return true;
    const OrdArray* folders = ConfigBasisPath();
    if (!folders)
        return true; // not known: refused
    for (uint32_t i = 0; folders && i < folders->count; ++i)
        if (ConfPathInFolder(file, static_cast<const char*>(folders->items[i])))
            return true;
    return false;
}

} // namespace

void ConfigPushDirect(const char* file)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!file)
        return;
    CkptInnerVoid([&] {
        if (g_conf.level + 1 >= CONFIG_LEVELS)
            CkptRecover(ZTe_OUTOFBOUNDS);
        if (g_conf.level == 0)
            ConfigValidate();
        ConfigSource* s = ConfigSourceFind(file, nullptr);
        CkptArm1(0, ReleaseArm, s);
        // A file that is also an import, or that lies in a folder the
        // database imports or in the resource folder, is a basis file: even
        // when its read failed (and it is no import now) it is not opened.
        if (s->refs != 1 || InBasisFolder(file)) {
            DBfail(CONFIG_SOURCE, __LINE__, "attempt to access basis config for direct I/O", file);
            CkptRecover(ZTe_NOACCESS);
        }
        if (!(s->flags & SRC_READ)) {
            if (FileTestType(file) == 1 || (ConfigSourcePath(s, 0) && s->pathType == 1)) {
                ConfReadAll();
            } else {
                s->flags |= SRC_READ | SRC_ASGIVEN;
            }
        }
        auto* merged = static_cast<ConfigValue*>(StdAlloc(sizeof(ConfigValue)));
        NewList(&merged->children);
        CkptArm1(
            0, [](void* v) { ConfValueFree(static_cast<ConfigValue*>(v)); }, merged);
        for (ConfigSource* source : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources))
            source->flags &= ~SRC_MERGED;
        ConfComputeMerge();
        ConfMergeSource(s, merged, 1);
        g_conf.level++;
        g_conf.stack[g_conf.level] = ConfigLevel{s, merged};
    });
}

int ConfigPopDirect(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (g_conf.level <= 0)
        return 0;
    ConfigLevel level = g_conf.stack[g_conf.level];
    level.source->flags |= SRC_ASGIVEN;
    const int ok = CkptInner<int>(0, [&] { return ConfigWriteFile(level.source); });
    g_conf.stack[g_conf.level] = ConfigLevel{};
    g_conf.level--;
    ConfValueFree(level.merged);
    ConfSourceRelease(level.source);
    return ok;
}
