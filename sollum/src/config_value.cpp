// config_value.cpp -- values of the configuration database: atoms, lists and
// hashes, reading and writing their texts, and removing them.
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/scan.h>

#include "config_internal.h"

namespace {

void ConfLogKind(int kind, ConfigParm* parm)
{
    static const char* const names[] = {"expected ATOM parm: %s\n", "expected LIST parm: %s\n",
                                        "expected HASH parm: %s\n"};
    DBLprintf(1, names[kind], parm && parm->name ? parm->name : "");
}

} // namespace

// --- Values --------------------------------------------------------------------------------

// The value functions' shared part: the resolved parent of a parm of the
// expected kind (a parm of another kind is logged), handed to `use`; null
// when there is none.
template <class Use>
ConfigValue* WithParent(ConfigValue* parent, ConfigParm* parm, int kind, Use&& use)
{
    return CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* p = ConfResolveParent(parent);
        if (!p)
            return nullptr;
        if (parm->kind != kind) {
            ConfLogKind(kind, parm);
            return nullptr;
        }
        return use(p);
    });
}

ConfigValue* ConfigFindAtom(ConfigValue* parent, ConfigParm* parm, int create)
{
    ZT_ASSERT(!create || DBonMainThread(), "configuration values are made on the main thread");
    if (!parm)
        return nullptr;
    return WithParent(parent, parm, CONFIG_ATOM, [&](ConfigValue* p) -> ConfigValue* {
        if (ConfParmOf(p) == parm) {
            if (create && !ConfMakeOwned(p))
                return nullptr;
            return p;
        }
        if (!create)
            return FirstValue(ConfListFind(p, parm));
        return ConfAtomCreate(p, parm);
    });
}

ConfigValue* ConfigLookupAtom(ConfigValue* parent, const char* path, int create)
{
    ZT_ASSERT(!create || DBonMainThread(), "configuration values are made on the main thread");
    if (!path)
        return nullptr;
    return CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* v = ConfResolveParent(parent);
        std::string word;
        const char* p = path;
        while (v && *p) {
            const char* end = p;
            while (*end && *end != '.' && *end != '/')
                ++end;
            word.assign(p, end);
            ConfigParm* parm = ConfParmChild(ConfParmOf(v), word.c_str());
            if (!parm)
                return nullptr;
            v = ConfigFindAtom(v, parm, create);
            p = *end ? end + 1 : end;
        }
        return v;
    });
}

// The number of values of the parm under a value (0 for no value).
static int ValueCount(ConfigValue* value, ConfigParm* parm)
{
    int n = 0;
    if (value)
        for (ConfigValue* v = FirstValue(ConfListFind(value, parm)); v; v = ListNext(v))
            ++n;
    return n;
}

int ConfigListCount(ConfigValue* parent, ConfigParm* parm)
{
    if (!parm)
        return 0;
    return CkptInner<int>(0, [&] { return ValueCount(ConfResolveParent(parent), parm); });
}

ConfigValue* ConfigListByIndex(ConfigValue* parent, ConfigParm* parm, int index)
{
    if (!parm || index < 0)
        return nullptr;
    return CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* p = ConfResolveParent(parent);
        if (!p)
            return nullptr;
        for (ConfigValue* v = FirstValue(ConfListFind(p, parm)); v; v = ListNext(v))
            if (index-- == 0)
                return v;
        return nullptr;
    });
}

ConfigValue* ConfigListAppend(ConfigValue* parent, ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!parm)
        return nullptr;
    return WithParent(parent, parm, CONFIG_LIST, [&](ConfigValue* p) -> ConfigValue* {
        ConfigValue* sp = ConfMakeOwned(p);
        if (!sp)
            return nullptr;
        ConfigValue* sv = ConfValueNew(ConfListMake(sp, parm), nullptr);
        ConfigValue* m = ConfValueNew(ConfListMake(p, parm), nullptr);
        m->flags |= VAL_OWNED;
        m->origin = sv;
        return m;
    });
}

static bool Movable(ConfigValue* v)
{
    return v && v->owner && v->owner->parm->kind == CONFIG_LIST
        && (v->flags & (VAL_OWNED | VAL_OVERRIDE)) == VAL_OWNED && v->origin && v->origin->owner;
}

int ConfigListMove(ConfigValue* value, ConfigValue* after)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!Movable(value) || (after && (!Movable(after) || after->owner != value->owner)))
        return 0;
    if (after == value)
        return 1;
    ConfigValue* before = nullptr; // move before this one when after is null
    if (!after) {
        for (ConfigValue* p = ListPrev(value); p && Movable(p); p = ListPrev(p))
            before = p;
        if (!before)
            return 1;
    }
    Remove(&value->link);
    Remove(&value->origin->link);
    if (after) {
        Insert(&value->owner->values, &value->link, &after->link);
        Insert(&value->origin->owner->values, &value->origin->link, &after->origin->link);
    } else {
        Insert(&value->owner->values, &value->link, before->link.pred);
        Insert(&value->origin->owner->values, &value->origin->link, before->origin->link.pred);
    }
    return 1;
}

static const char* KeyText(ConfigParm* parm, va_list* args)
{
    return ConfFormat(parm, 0, 1, args);
}

ConfigValue* ConfigFindHash(ConfigValue* parent, ConfigParm* parm, ...)
{
    if (!parm)
        return nullptr;
    va_list args;
    va_start(args, parm);
    ConfigValue* r = WithParent(parent, parm, CONFIG_HASH, [&](ConfigValue* p) {
        return ConfFindKey(ConfListFind(p, parm), KeyText(parm, &args));
    });
    va_end(args);
    return r;
}

ConfigValue* ConfigAddHash(ConfigValue* parent, ConfigParm* parm, ...)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!parm)
        return nullptr;
    va_list args;
    va_start(args, parm);
    ConfigValue* r = WithParent(parent, parm, CONFIG_HASH,
                                [&](ConfigValue* p) { return ConfHashAdd(p, parm, KeyText(parm, &args)); });
    va_end(args);
    return r;
}

int ConfigHashCount(ConfigValue* parent, ConfigParm* parm)
{
    if (!parm)
        return 0;
    return CkptInner<int>(0, [&] {
        if (parm->kind != CONFIG_HASH) {
            ConfLogKind(CONFIG_HASH, parm);
            return 0;
        }
        return ValueCount(ConfResolveParent(parent), parm);
    });
}

ConfigValue* ConfigHashByIndex(ConfigValue* parent, ConfigParm* parm, int index)
{
    if (!parm)
        return nullptr;
    if (parm->kind != CONFIG_HASH) {
        ConfLogKind(CONFIG_HASH, parm);
        return nullptr;
    }
    return ConfigListByIndex(parent, parm, index);
}

int ConfigGetHash(ConfigValue* value, ...)
{
    if (!value || !value->owner)
        return 0;
    va_list args;
    va_start(args, value);
    ConfigParm* parm = value->owner->parm;
    const int r =
        CkptInner<int>(0, [&] { return ConfParse(parm, value->key, 0, SigLength(parm) ? 1 : 0, &args); });
    va_end(args);
    return r;
}

const char* ConfigGetRawHash(ConfigValue* value)
{
    return value ? value->key : nullptr;
}

const char* ConfigGenHashString(const char* suffix)
{
    static int counter;
    auto* out = static_cast<char*>(RollBuf(128));
    const long stamp = (static_cast<long>(time(nullptr)) + counter) % 1000000;
    snprintf(out, 128, "%05d%06ld", IRandom(100000), stamp);
    ++counter;
    if (suffix && *suffix) {
        const size_t n = strlen(out);
        snprintf(out + n, 128 - n, ":%s", suffix);
    }
    return out;
}

int ConfigGet(ConfigValue* value, ...)
{
    if (!value || !value->owner)
        return 0;
    va_list args;
    va_start(args, value);
    ConfigParm* parm = value->owner->parm;
    const int r = CkptInner<int>(
        0, [&] { return ConfParse(parm, value->text, KeyFrom(parm), SigLength(parm), &args); });
    va_end(args);
    return r;
}

int ConfigSet(ConfigValue* value, ...)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!value || !value->owner)
        return 0;
    va_list args;
    va_start(args, value);
    ConfigParm* parm = value->owner->parm;
    const int r = CkptInner<int>(0, [&] {
        const char* text = ConfFormat(parm, KeyFrom(parm), SigLength(parm), &args);
        if (value->text && strcmp(value->text, text) == 0)
            return 1;
        return ConfigRawSet(value, text);
    });
    va_end(args);
    return r;
}

const char* ConfigRawGet(ConfigValue* value)
{
    return value ? value->text : nullptr;
}

int ConfigRawSet(ConfigValue* value, const char* text)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!value || !value->owner)
        return 0;
    return CkptInner<int>(0, [&] {
        if (value->origin && !(value->flags & VAL_OWNED)) {
            if (!ConfMakeOwned(value))
                return 0;
        }
        if (value->origin)
            StringSwap(&value->origin->text, text);
        StringSwap(&value->text, text);
        return 1;
    });
}

int ConfigTestValue(ConfigValue* value)
{
    if (!value)
        return -1;
    if (!value->owner)
        return CONFIG_TEST_OWNED | CONFIG_TEST_4 | CONFIG_TEST_8;
    int r = 0;
    if (value->flags & VAL_OWNED) {
        r |= CONFIG_TEST_OWNED | CONFIG_TEST_4 | CONFIG_TEST_8;
        if (value->flags & VAL_OVERRIDE)
            r |= CONFIG_TEST_OVERRIDE;
        return r;
    }
    if (value->origin)
        r |= CONFIG_TEST_OVERRIDE;
    ConfigParm* parm = value->owner->parm;
    const int parentTest = ConfigTestValue(value->owner->value);
    if (parm->kind == CONFIG_ATOM && parentTest > 0 && (parentTest & CONFIG_TEST_8)
        && (!parm->signature || !HasChildParms(parm)))
        r |= CONFIG_TEST_4;
    return r;
}

const char* ConfigValueFilepath(ConfigValue* value)
{
    if (!value)
        return nullptr;
    ConfigValue* v = value->origin ? value->origin : value;
    while (v->owner)
        v = v->owner->value;
    for (ConfigSource* s : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources)) {
        if (&s->root == v)
            return s->path;
    }
    return nullptr;
}

static bool Removable(ConfigValue* v)
{
    return (v->flags & (VAL_OWNED | VAL_OVERRIDE)) == VAL_OWNED;
}

static void RemoveBoth(ConfigValue* v)
{
    if (v->origin && v->origin->owner)
        ConfValueFree(v->origin);
    ConfValueFree(v);
}

int ConfigRemValue(ConfigValue* value)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!value || !value->owner || !Removable(value))
        return 0;
    RemoveBoth(value);
    return 1;
}

int ConfigClear(ConfigValue* parent, ConfigParm* parm)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!parm)
        return 0;
    return CkptInner<int>(0, [&] {
        ConfigValue* p = ConfResolveParent(parent);
        if (!p)
            return 0;
        ConfigValueList* list = ConfListFind(p, parm);
        for (ConfigValue* v = FirstValue(list); v; v = ListNext(v))
            if (!Removable(v))
                return 0;
        while (ConfigValue* v = FirstValue(list))
            RemoveBoth(v);
        return 1;
    });
}

int ConfigMakeEmpty(ConfigValue* value)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<int>(0, [&] {
        ConfigValue* v = ConfResolveParent(value);
        if (!v)
            return 0;
        int r = 1;
        ListHeader* parms = ParmList(ConfParmOf(v));
        for (ConfigParm* p : ListItems<ConfigParm>(parms)) {
            if (p->flags & PARM_DECLARED)
                r = ConfigClear(v, p);
        }
        return r;
    });
}
