// config_merge.cpp -- the merge of the configuration sources into the merged
// tree: which parms merge, overrides, and the scrambled texts of the "babel"
// channel.
#include <stddef.h>
#include <string.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/scan.h>

#include "config_internal.h"

namespace {

void ComputeMerge(ListHeader* parms, bool enabled)
{
    for (ConfigParm* p : ListItems<ConfigParm>(parms)) {
        bool got = false;
        if (enabled && (p->flags & PARM_DECLARED)) {
            if (p->kind == CONFIG_ATOM && !p->signature)
                got = true;
            else if (p->kind == CONFIG_HASH && SigLength(p) == 1) {
                got = true;
                for (ConfigParm* child : ListItems<ConfigParm>(&p->children))
                    if (child->kind != CONFIG_HASH)
                        got = false;
            }
        }
        if (got)
            p->flags |= PARM_MERGE;
        else
            p->flags &= ~PARM_MERGE;
        ComputeMerge(&p->children, got);
    }
}

ConfigValue* TopValue(ConfigValue* v)
{
    while (v->owner && v->owner->value->owner)
        v = v->owner->value;
    return v;
}

void Scramble(ConfigValue* merged, ConfigParm* parm)
{
    if (!g_conf.babel || !(parm->flags & PARM_USERTEXT) || !merged->text)
        return;
    ConfigParm* top = ConfParmOf(TopValue(merged));
    int letter = 'H';
    if (top && top->name && CIstrcmp(top->name, "CommandHelp", 1) != 0)
        letter = top->name[0];
    Jibberish(merged->text, letter);
}

void MergeChildren(ConfigValue* source, ConfigValue* merged, int owned)
{
    for (ConfigValueList* list : ListItems<ConfigValueList>(&source->children)) {
        ConfigParm* parm = list->parm;
        if (!(parm->flags & PARM_DECLARED))
            continue;
        if (g_conf.partialPass && (parm->flags & PARM_FROZEN))
            continue;
        ConfigValueList* ml = FirstValue(list) ? ConfListMake(merged, parm) : nullptr;
        // Keys of a long hash are found through an index instead of one
        // search of the merged list per value.
        std::unordered_map<std::string_view, ConfigValue*> index;
        const bool indexed = parm->kind == CONFIG_HASH && FirstValue(list) && ListNext(FirstValue(list));
        if (indexed)
            for (ConfigValue* m = FirstValue(ml); m; m = ListNext(m))
                index.emplace(m->key ? m->key : "", m);
        for (ConfigValue* sv = FirstValue(list); sv; sv = ListNext(sv)) {
            ConfigValue* m = nullptr;
            if (parm->kind == CONFIG_LIST) {
                m = ConfValueNew(ml, nullptr);
            } else {
                if (parm->kind == CONFIG_ATOM) {
                    m = FirstValue(ml);
                } else if (indexed) {
                    auto it = index.find(sv->key ? sv->key : "");
                    m = it == index.end() ? nullptr : it->second;
                } else {
                    m = ConfFindKey(ml, sv->key);
                }
                if (!m) {
                    m = ConfValueNew(ml, nullptr);
                    if (parm->kind == CONFIG_HASH) {
                        m->key = StringCopy(sv->key ? sv->key : "");
                        if (indexed)
                            index.emplace(m->key, m);
                    }
                } else if (m->origin && !(parm->flags & PARM_MERGE)) {
                    ConfValueEmpty(m);
                }
            }
            const bool had = m->origin != nullptr;
            StringSwap(&m->text, sv->text);
            m->origin = sv;
            if (had)
                m->flags |= VAL_OVERRIDE;
            if (owned)
                m->flags |= VAL_OWNED;
            Scramble(m, parm);
            MergeChildren(sv, m, owned);
        }
    }
}

} // namespace

// The merge of the sources into the merged tree of level 0 (steps 1 to 4).
void ConfMergeAll()
{
    if (!g_conf.enabled)
        DBfail(CONFIG_SOURCE, __LINE__, "Config validated before master enable", "");
    g_conf.valid = 1;
    ComputeMerge(&g_conf.parms, true);
    if (g_conf.level != 0 || ListIsEmpty(&g_conf.sources))
        return;
    ConfigValue* root = g_conf.stack[0].merged;
    if (!g_conf.partialPass) {
        ConfValueEmpty(root);
    } else {
        // Values of the parms taken up again are rebuilt from scratch, so
        // that list values are not appended a second time.
        for (ConfigValueList* list : ListItems<ConfigValueList>(&root->children)) {
            if (!(list->parm->flags & PARM_FROZEN))
                while (ConfigValue* v = FirstValue(list))
                    ConfValueFree(v);
        }
    }
    for (ConfigSource* s : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources))
        s->flags &= ~SRC_MERGED;
    ConfMergeSource(g_conf.stack[0].source, root, 1);
}

void ConfMergeSource(ConfigSource* source, ConfigValue* merged, int owned)
{
    if (source->flags & (SRC_MERGED | SRC_FOLDER))
        return;
    source->flags |= SRC_MERGED;
    for (uint32_t i = 0; i < source->imports.count; ++i)
        ConfMergeSource(static_cast<ConfigSource*>(source->imports.items[i]), merged, 0);
    MergeChildren(&source->root, merged, owned);
}

void ConfComputeMerge()
{
    ComputeMerge(&g_conf.parms, true);
}
