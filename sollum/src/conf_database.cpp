// conf_database.cpp -- the configuration database: parms, sources, the
// merged tree, copy-on-write changes, value text forms, validation, partial
// invalidation and the module's start and stop.
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include <lingra/lang.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/module.h>
#include <sollum/path.h>
#include <sollum/port.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>
#include <sollum/undo.h>
#include <sollum/zezefile.h>

#include "conf_internal.h"

ConfigState g_conf;

namespace {

ZtModuleCount s_module;

#define CONF_SOURCE "sollum/config"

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

template <class T>
T* Alloc()
{
    return static_cast<T*>(StdAlloc(sizeof(T)));
}

inline bool ListEmpty(const ListHeader* h)
{
    return h->tailpred == reinterpret_cast<const ListNode*>(h);
}

inline ConfigValue* FirstValue(ConfigValueList* list)
{
    if (!list || ListEmpty(&list->values))
        return nullptr;
    return reinterpret_cast<ConfigValue*>(list->values.head);
}

inline ConfigValue* NextValue(ConfigValue* v)
{
    ListNode* n = v->link.succ;
    return n->succ ? reinterpret_cast<ConfigValue*>(n) : nullptr;
}

inline ConfigValue* PrevValue(ConfigValue* v)
{
    ListNode* n = v->link.pred;
    return n->pred ? reinterpret_cast<ConfigValue*>(n) : nullptr;
}

ListHeader* ParmList(ConfigParm* parent)
{
    return parent ? &parent->children : &g_conf.parms;
}

bool HasChildParms(ConfigParm* parm)
{
    return !ListEmpty(&parm->children);
}

int SigLength(ConfigParm* parm)
{
    return parm && parm->signature ? static_cast<int>(strlen(parm->signature)) : 0;
}

void LogKind(int kind, ConfigParm* parm)
{
    static const char* const names[] = {"expected ATOM parm: %s\n", "expected LIST parm: %s\n",
                                        "expected HASH parm: %s\n"};
    DBLprintf(1, names[kind], parm && parm->name ? parm->name : "");
}

void FreeParm(ConfigParm* parm)
{
    while (!ListEmpty(&parm->children)) {
        auto* c = reinterpret_cast<ConfigParm*>(parm->children.head);
        Remove(&c->link);
        FreeParm(c);
    }
    StringFree(parm->name);
    StringFree(parm->signature);
    if (parm->hints)
        FreeHeap(parm->hints, sizeof(TextHint*) * parm->hintCount);
    FreeHeap(parm, sizeof(ConfigParm));
}

// The source value behind a merged value, made owned by the writable source.
ConfigValue* MakeOwned(ConfigValue* merged);
ConfigValue* AtomCreate(ConfigValue* parent, ConfigParm* parm);
ConfigValue* HashAdd(ConfigValue* parent, ConfigParm* parm, const char* key);

ConfigValue* ResolveParent(ConfigValue* parent)
{
    if (parent)
        return parent;
    ConfigValidate();
    return ConfMergedRoot();
}

ConfigValue* FindKey(ConfigValueList* list, const char* key)
{
    for (ConfigValue* v = FirstValue(list); v; v = NextValue(v))
        if (v->key && key && strcmp(v->key, key) == 0)
            return v;
    return nullptr;
}

ConfigValue* MakeOwned(ConfigValue* merged)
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
        made = AtomCreate(parent, parm);
    else if (parm->kind == CONFIG_HASH)
        made = HashAdd(parent, parm, merged->key);
    return made ? made->origin : nullptr;
}

ConfigValue* AtomCreate(ConfigValue* parent, ConfigParm* parm)
{
    ConfigValueList* ml = ConfListFind(parent, parm);
    ConfigValue* m = FirstValue(ml);
    if (m && (m->flags & VAL_OWNED))
        return m;
    if (m && parm->signature && HasChildParms(parm))
        return nullptr;
    ConfigValue* sp = MakeOwned(parent);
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

ConfigValue* HashAdd(ConfigValue* parent, ConfigParm* parm, const char* key)
{
    ConfigValueList* ml = ConfListFind(parent, parm);
    ConfigValue* m = FindKey(ml, key);
    if (m && (m->flags & VAL_OWNED))
        return m;
    ConfigValue* sp = MakeOwned(parent);
    if (!sp)
        return nullptr;
    ConfigValueList* sl = ConfListMake(sp, parm);
    ConfigValue* sv = FindKey(sl, key);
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

// --- Value text forms ---------------------------------------------------------------

const TextHint* HintOf(ConfigParm* parm, int letter)
{
    return parm->hints && letter < parm->hintCount ? parm->hints[letter] : nullptr;
}

// Formats the fields [from, to) of the signature from the arguments.
const char* Format(ConfigParm* parm, int from, int to, va_list* args)
{
    std::string out;
    const char* sig = parm->signature ? parm->signature : "";
    for (int k = from; k < to; ++k) {
        if (k > from)
            out += ' ';
        const bool last = k == to - 1;
        char buf[64];
        switch (sig[k]) {
        case 'f':
            snprintf(buf, sizeof buf, "%.7g", va_arg(*args, double));
            out += buf;
            break;
        case 'i': {
            char hint[TEXTHINT_BUFSIZE];
            out += TextHintEncode(va_arg(*args, int), HintOf(parm, k), hint);
            break;
        }
        case 's':
        case 't': {
            const char* s = va_arg(*args, const char*);
            if (!s) {
                DBfail(CONF_SOURCE, __LINE__, "Missing args CRASH: Config_VSet()", "");
                break;
            }
            if (last) {
                out += s;
            } else {
                std::string q(2 * strlen(s) + 3, '\0');
                QuoteWord(q.data(), s, 0);
                out += q.c_str();
            }
            break;
        }
        case 'x': {
            const uint32_t code = va_arg(*args, unsigned int);
            bool printable = true;
            for (int b = 3; b >= 0; --b) {
                const unsigned c = (code >> (8 * b)) & 0xff;
                if (c < 32 || c > 126)
                    printable = false;
            }
            if (printable)
                snprintf(buf, sizeof buf, "'%c%c%c%c'", static_cast<char>(code >> 24),
                         static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                         static_cast<char>(code));
            else
                snprintf(buf, sizeof buf, "%x", code);
            out += buf;
            break;
        }
        default:
            break;
        }
    }
    auto* text = static_cast<char*>(RollBuf(1024));
    SafeStrncpy(text, out.c_str(), 1024);
    return text;
}

// Reads the fields [from, to) of text into the output pointers.
int Parse(ConfigParm* parm, const char* text, int from, int to, va_list* args)
{
    const char* sig = parm && parm->signature ? parm->signature : "";
    if (!text) {
        if (to - from == 1 && (sig[from] == 's' || sig[from] == 't')) {
            const char** out = va_arg(*args, const char**);
            if (out)
                *out = "";
            return 1;
        }
        return 0;
    }
    auto* strings = static_cast<char*>(RollBuf(1024));
    size_t used = 0;
    auto keep = [&](const char* begin, size_t n) -> const char* {
        if (used + n + 1 > 1024)
            n = used + 1 < 1024 ? 1024 - used - 1 : 0;
        char* s = strings + used;
        memcpy(s, begin, n);
        s[n] = 0;
        used += n + 1;
        if (used > 1024)
            used = 1024;
        return s;
    };
    const char* p = text;
    std::string word;
    for (int k = from; k < to; ++k) {
        const bool last = k == to - 1;
        if (k > from)
            p = PullWhite(p);
        if (!p)
            return 0;
        switch (sig[k]) {
        case 'f': {
            double d;
            p = PullDouble(p, &d);
            if (!p)
                return 0;
            if (double* out = va_arg(*args, double*))
                *out = d;
            break;
        }
        case 'i': {
            word.assign(strlen(p) + 1, '\0');
            p = PullWord(p, word.data());
            if (!word[0])
                return 0;
            const int32_t v = TextHintDecode(word.c_str(), HintOf(parm, k));
            if (int32_t* out = va_arg(*args, int32_t*))
                *out = v;
            break;
        }
        case 's': {
            const char** out = va_arg(*args, const char**);
            if (last) {
                if (out)
                    *out = keep(p, strlen(p));
                p += strlen(p);
            } else {
                word.assign(strlen(p) + 1, '\0');
                p = PullQuoteWord(p, word.data());
                if (!p)
                    return 0;
                if (out)
                    *out = keep(word.c_str(), strlen(word.c_str()));
            }
            break;
        }
        case 't': {
            const char** out = va_arg(*args, const char**);
            const char* begin = PullWhite(p);
            const char* end = PullNonWhite(begin);
            if (out)
                *out = keep(begin, static_cast<size_t>(end - begin));
            p = end;
            break;
        }
        case 'x': {
            uint32_t code = 0;
            p = PullWhite(p);
            if (*p == '\'') {
                for (int b = 1; b <= 4; ++b) {
                    if (!p[b])
                        return 0;
                    code = code << 8 | static_cast<uint8_t>(p[b]);
                }
                if (p[5] != '\'')
                    return 0;
                p += 6;
            } else {
                p = PullHexInt(p, &code);
                if (!p)
                    return 0;
            }
            if (uint32_t* out = va_arg(*args, uint32_t*))
                *out = code;
            break;
        }
        default:
            return 0;
        }
    }
    return 1;
}

int KeyFrom(ConfigParm* parm)
{
    return parm->kind == CONFIG_HASH ? 1 : 0;
}

// --- Merging ---------------------------------------------------------------------------

void ComputeMerge(ListHeader* parms, bool enabled)
{
    for (ListNode* n = parms->head; n->succ; n = n->succ) {
        auto* p = reinterpret_cast<ConfigParm*>(n);
        bool got = false;
        if (enabled && (p->flags & PARM_DECLARED)) {
            if (p->kind == CONFIG_ATOM && !p->signature)
                got = true;
            else if (p->kind == CONFIG_HASH && SigLength(p) == 1) {
                got = true;
                for (ListNode* c = p->children.head; c->succ; c = c->succ)
                    if (reinterpret_cast<ConfigParm*>(c)->kind != CONFIG_HASH)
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
    for (ListNode* n = source->children.head; n->succ; n = n->succ) {
        auto* list = reinterpret_cast<ConfigValueList*>(n);
        ConfigParm* parm = list->parm;
        if (!(parm->flags & PARM_DECLARED))
            continue;
        if (g_conf.partialPass && (parm->flags & PARM_FROZEN))
            continue;
        ConfigValueList* ml = FirstValue(list) ? ConfListMake(merged, parm) : nullptr;
        // Keys of a long hash are found through an index instead of one
        // search of the merged list per value.
        std::unordered_map<std::string_view, ConfigValue*> index;
        const bool indexed = parm->kind == CONFIG_HASH && FirstValue(list) && NextValue(FirstValue(list));
        if (indexed)
            for (ConfigValue* m = FirstValue(ml); m; m = NextValue(m))
                index.emplace(m->key ? m->key : "", m);
        for (ConfigValue* sv = FirstValue(list); sv; sv = NextValue(sv)) {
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
                    m = FindKey(ml, sv->key);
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
    for (ListNode* n = parms->head; n->succ; n = n->succ) {
        auto* p = reinterpret_cast<ConfigParm*>(n);
        if (on)
            p->flags |= PARM_FROZEN;
        else
            p->flags &= ~PARM_FROZEN;
        FreezeAll(&p->children, on);
    }
}

// The merge of the sources into the merged tree of level 0 (steps 1 to 4).
void MergeAll()
{
    if (!g_conf.enabled)
        DBfail(CONF_SOURCE, __LINE__, "Config validated before master enable", "");
    g_conf.valid = 1;
    ComputeMerge(&g_conf.parms, true);
    if (g_conf.level != 0 || ListEmpty(&g_conf.sources))
        return;
    ConfigValue* root = g_conf.stack[0].merged;
    if (!g_conf.partialPass) {
        ConfValueEmpty(root);
    } else {
        // Values of the parms taken up again are rebuilt from scratch, so
        // that list values are not appended a second time.
        for (ListNode* n = root->children.head; n->succ;) {
            auto* list = reinterpret_cast<ConfigValueList*>(n);
            n = n->succ;
            if (!(list->parm->flags & PARM_FROZEN))
                while (ConfigValue* v = FirstValue(list))
                    ConfValueFree(v);
        }
    }
    for (ListNode* n = g_conf.sources.head; n->succ; n = n->succ)
        reinterpret_cast<ConfigSource*>(reinterpret_cast<char*>(n) - offsetof(ConfigSource, link))->flags &=
            ~SRC_MERGED;
    ConfMergeSource(g_conf.stack[0].source, root, 1);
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
    CkptFrame([] { MergeAll(); },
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

void AppEvent(void* user, void* portData, uint32_t code, void* data)
{
    if (code == 5)
        ConfigSave();
}

} // namespace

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
    auto* v = Alloc<ConfigValue>();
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
    for (ListNode* n = value->children.head; n->succ; n = n->succ)
        if (reinterpret_cast<ConfigValueList*>(n)->parm == parm)
            return reinterpret_cast<ConfigValueList*>(n);
    return nullptr;
}

ConfigValueList* ConfListMake(ConfigValue* value, ConfigParm* parm)
{
    if (ConfigValueList* l = ConfListFind(value, parm))
        return l;
    auto* l = Alloc<ConfigValueList>();
    NewList(&l->values);
    l->value = value;
    l->parm = parm;
    AddTail(&value->children, &l->link);
    return l;
}

void ConfValueEmpty(ConfigValue* value)
{
    while (!ListEmpty(&value->children)) {
        auto* l = reinterpret_cast<ConfigValueList*>(value->children.head);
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
    for (ListNode* n = list->head; n->succ; n = n->succ) {
        auto* p = reinterpret_cast<ConfigParm*>(n);
        if (CIstrcmp(p->name, name, 1) == 0)
            return p;
    }
    return nullptr;
}

ConfigParm* ConfParmCreate(ConfigParm* parent, const char* name, int kind)
{
    auto* p = Alloc<ConfigParm>();
    CkptArm2PS(0, StdFreeArm, p, sizeof(ConfigParm));
    p->name = StringCopy(name);
    NewList(&p->children);
    p->parent = parent;
    p->kind = kind;
    AddTail(ParmList(parent), &p->link);
    return p;
}

ConfigSource* ConfWritable()
{
    return g_conf.level >= 0 ? g_conf.stack[g_conf.level].source : nullptr;
}

ConfigValue* ConfMergedRoot()
{
    return g_conf.level >= 0 ? g_conf.stack[g_conf.level].merged : nullptr;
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

void ConfReadAll()
{
    UndoSuspendBegin();
    CkptArm0(1, UndoSuspendEnd);
    for (bool again = true; again;) {
        again = false;
        for (ListNode* n = g_conf.sources.head; n->succ; n = n->succ) {
            auto* s =
                reinterpret_cast<ConfigSource*>(reinterpret_cast<char*>(n) - offsetof(ConfigSource, link));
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

static void SourceFree(ConfigSource* s)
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
    SourceFree(source);
}

void ConfDropBasisPaths()
{
    if (g_conf.basisPaths) {
        OrdFreeAllStrings(g_conf.basisPaths);
        FreeHeap(g_conf.basisPaths, sizeof(OrdArray));
        g_conf.basisPaths = nullptr;
    }
}

// --- Lifecycle ---------------------------------------------------------------------------

const char* ConfigGenerateName(const char* prefix, const char* name, const char* fileOrFolder)
{
    std::string file = std::string(prefix ? prefix : "") + (name ? name : "");
    for (char& c : file)
        c = static_cast<char>(UpperCase(static_cast<unsigned char>(c)));
    file += ".CFG";
    auto* out = static_cast<char*>(RollBuf(1024));
    std::string folder;
    if (!fileOrFolder || !*fileOrFolder) {
        const char* prefs = FileSystemPath(ZEZE_SYSPATH_PREFS);
        folder = prefs ? prefs : "";
    } else {
        std::string abs(strlen(fileOrFolder) + 4096, '\0');
        FileMakeAbsolute(abs.data(), fileOrFolder);
        folder = abs.c_str();
        if (FileTestType(folder.c_str()) != 2) {
            SafeStrncpy(out, folder.c_str(), 1024);
            return out;
        }
    }
    std::string path(folder.size() + file.size() + 2, '\0');
    FilePathCompose(path.data(), file.c_str(), folder.c_str());
    SafeStrncpy(out, path.c_str(), 1024);
    return out;
}

void ConfigSetDatabase(const char* prefix, const char* name, const char* fileOrFolder)
{
    CkptInnerVoid([&] {
        StringSwap(&g_conf.database, ConfigGenerateName(prefix, name, fileOrFolder));
        if (fileOrFolder && *fileOrFolder) {
            std::string abs(strlen(fileOrFolder) + 4096, '\0');
            FileMakeAbsolute(abs.data(), fileOrFolder);
            std::string folder(abs.size(), '\0');
            if (FileTestType(abs.c_str()) == 2)
                folder = abs.c_str();
            else
                FileParseName(abs.c_str(), nullptr, folder.data());
            FileSetSystemPath(ZEZE_SYSPATH_PREFS, folder.c_str());
        }
    });
}

const char* ConfigGetDatabase(void)
{
    return g_conf.database;
}

static void ShutdownState()
{
    OrdFree(&g_conf.optional);
    OrdFree(&g_conf.required);
    OrdFree(&g_conf.depends);
    GlobalPortDetach("application-events", &g_conf);
    for (int i = CONFIG_LEVELS - 1; i >= 0; --i) {
        if (g_conf.stack[i].merged)
            ConfValueFree(g_conf.stack[i].merged);
        g_conf.stack[i] = ConfigLevel{};
    }
    g_conf.level = -1;
    while (!ListEmpty(&g_conf.sources))
        SourceFree(reinterpret_cast<ConfigSource*>(reinterpret_cast<char*>(g_conf.sources.head)
                                                   - offsetof(ConfigSource, link)));
    OrdFree(&g_conf.syncs);
    OrdFree(&g_conf.waiters);
    ConfKitsFree();
    OrdFree(&g_conf.partial);
    while (!ListEmpty(&g_conf.parms)) {
        auto* p = reinterpret_cast<ConfigParm*>(g_conf.parms.head);
        Remove(&p->link);
        FreeParm(p);
    }
    StringFree(g_conf.database);
    g_conf.database = nullptr;
    ConfDropBasisPaths();
    g_conf.valid = g_conf.enabled = g_conf.fresh = 0;
    g_conf.syncDepth = g_conf.partialPass = g_conf.babel = 0;
}

int ConfigStartup(void)
{
    return ZtModuleStart(s_module, [] {
        if (!UndoSysStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, UndoSysShutdown);
        if (!PortsStartup())
            CkptRecover(CkptLatchCode());
        CkptArm0(0, PortsShutdown);
        ConfFilesStartup();
        char* database = g_conf.database;
        g_conf.database = nullptr;
        ShutdownState();
        g_conf.database = database;
        CkptArm0(0, ShutdownState);
        GlobalPortAttach("application-events", &g_conf, AppEvent);
        if (!g_conf.database)
            return;
        ConfigSource* user = ConfigSourceFind(g_conf.database, nullptr);
        g_conf.stack[0].source = user;
        g_conf.stack[0].merged = Alloc<ConfigValue>();
        NewList(&g_conf.stack[0].merged->children);
        g_conf.level = 0;
        if (FileTestType(g_conf.database) == 0) {
            user->flags |= SRC_READ | SRC_ASGIVEN;
            char path[1024];
            ConfigSourceImport("resource:", user, 0);
            snprintf(path, sizeof path, "module:%s", LingraSpecial(6) ? LingraSpecial(6) : "Scripts");
            ConfigSourceImport(path, user, 1);
            snprintf(path, sizeof path, "user:%s", LingraSpecial(4) ? LingraSpecial(4) : "Configs");
            ConfigSourceImport(path, user, 1);
            snprintf(path, sizeof path, "user:%s", LingraSpecial(5) ? LingraSpecial(5) : "Scripts");
            ConfigSourceImport(path, user, 1);
            g_conf.fresh = 1;
        }
        ConfReadAll();
    });
}

void ConfigShutdown(void)
{
    ZtModuleStop(s_module, [] {
        ShutdownState();
        ConfFilesShutdown();
        PortsShutdown();
        UndoSysShutdown();
    });
}

void ConfigMasterEnable(void)
{
    CkptInnerVoid([] {
        g_conf.enabled = 1;
        g_conf.babel = DBtest("babel") ? 1 : 0;
        if (g_conf.babel && g_conf.valid) {
            // The merged copies are rebuilt, scrambled; the sources keep their texts.
            g_conf.valid = 0;
        }
        ConfigValidate();
        while (g_conf.waiters.count >= 2) {
            auto fn = reinterpret_cast<ConfigEnableFn>(OrdShift(&g_conf.waiters));
            void* data = OrdShift(&g_conf.waiters);
            fn(data);
        }
        ConfigValidate();
    });
}

void ConfigWaitForEnable(ConfigEnableFn function, void* data)
{
    CkptInnerVoid([&] {
        if (g_conf.enabled)
            DBfail(CONF_SOURCE, __LINE__, "Can't wait for enable when already enabled!", "");
        OrdAppend(&g_conf.waiters, reinterpret_cast<void*>(function));
        OrdAppend(&g_conf.waiters, data);
    });
}

int ConfigHasUserConfig(void)
{
    return g_conf.fresh ? 0 : 1;
}

// --- Schema ---------------------------------------------------------------------------------

ConfigParm* ConfigAddParm(ConfigParm* parent, const char* name, int kind, const char* signature)
{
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
            DBfail(CONF_SOURCE, __LINE__, text.c_str(), "");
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
    for (ListNode* c = list->head; c->succ; c = c->succ)
        if (reinterpret_cast<ConfigParm*>(c)->flags & PARM_DECLARED)
            ++n;
    return n;
}

ConfigParm* ConfigParmByIndex(ConfigParm* parent, int index)
{
    ListHeader* list = ParmList(parent);
    for (ListNode* c = list->head; c->succ; c = c->succ) {
        auto* p = reinterpret_cast<ConfigParm*>(c);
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
            DBfail(CONF_SOURCE, __LINE__, "hint index beyond the signature:", parm->name);
            return;
        }
        parm->hints[letterIndex] = table;
    });
}

void ConfigParmSetUserName(ConfigParm* parm)
{
    if (!parm)
        return;
    CkptInnerVoid([&] {
        parm->flags |= PARM_USERTEXT;
        ConfInvalidate();
    });
}

void ConfigParmSetIndirect(ConfigParm* parm, ConfigIndirectFn function)
{
    if (parm)
        parm->indirect = function;
}

void ConfigParmSetDependsOn(ConfigParm* parm, ConfigParm* other)
{
    if (!parm)
        return;
    CkptInnerVoid([&] {
        parm->dependsOn = other;
        OrdAppend(&g_conf.depends, parm);
    });
}

void ConfigSetSyncFunc(ConfigParm* parm, ConfigSyncFn function)
{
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
    CkptInnerVoid([&] { OrdAppend(&g_conf.optional, parm); });
}

void ConfigTrackSetRequired(ConfigParm* parm)
{
    if (parm)
        CkptInnerVoid([&] { OrdAppend(&g_conf.required, parm); });
}

// --- Values --------------------------------------------------------------------------------

ConfigValue* ConfigFindAtom(ConfigValue* parent, ConfigParm* parm, int create)
{
    if (!parm)
        return nullptr;
    return CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* p = ResolveParent(parent);
        if (!p)
            return nullptr;
        if (parm->kind != CONFIG_ATOM) {
            LogKind(CONFIG_ATOM, parm);
            return nullptr;
        }
        if (ConfParmOf(p) == parm) {
            if (create && !MakeOwned(p))
                return nullptr;
            return p;
        }
        if (!create)
            return FirstValue(ConfListFind(p, parm));
        return AtomCreate(p, parm);
    });
}

ConfigValue* ConfigLookupAtom(ConfigValue* parent, const char* path, int create)
{
    if (!path)
        return nullptr;
    return CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* v = ResolveParent(parent);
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

int ConfigListCount(ConfigValue* parent, ConfigParm* parm)
{
    if (!parm)
        return 0;
    return CkptInner<int>(0, [&] {
        ConfigValue* p = ResolveParent(parent);
        int n = 0;
        if (p)
            for (ConfigValue* v = FirstValue(ConfListFind(p, parm)); v; v = NextValue(v))
                ++n;
        return n;
    });
}

ConfigValue* ConfigListByIndex(ConfigValue* parent, ConfigParm* parm, int index)
{
    if (!parm || index < 0)
        return nullptr;
    return CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* p = ResolveParent(parent);
        if (!p)
            return nullptr;
        for (ConfigValue* v = FirstValue(ConfListFind(p, parm)); v; v = NextValue(v))
            if (index-- == 0)
                return v;
        return nullptr;
    });
}

ConfigValue* ConfigListAppend(ConfigValue* parent, ConfigParm* parm)
{
    if (!parm)
        return nullptr;
    return CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* p = ResolveParent(parent);
        if (!p)
            return nullptr;
        if (parm->kind != CONFIG_LIST) {
            LogKind(CONFIG_LIST, parm);
            return nullptr;
        }
        ConfigValue* sp = MakeOwned(p);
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
    if (!Movable(value) || (after && (!Movable(after) || after->owner != value->owner)))
        return 0;
    if (after == value)
        return 1;
    ConfigValue* before = nullptr; // move before this one when after is null
    if (!after) {
        for (ConfigValue* p = PrevValue(value); p && Movable(p); p = PrevValue(p))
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
    return Format(parm, 0, 1, args);
}

ConfigValue* ConfigFindHash(ConfigValue* parent, ConfigParm* parm, ...)
{
    if (!parm)
        return nullptr;
    va_list args;
    va_start(args, parm);
    ConfigValue* r = CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* p = ResolveParent(parent);
        if (!p)
            return nullptr;
        if (parm->kind != CONFIG_HASH) {
            LogKind(CONFIG_HASH, parm);
            return nullptr;
        }
        return FindKey(ConfListFind(p, parm), KeyText(parm, &args));
    });
    va_end(args);
    return r;
}

ConfigValue* ConfigAddHash(ConfigValue* parent, ConfigParm* parm, ...)
{
    if (!parm)
        return nullptr;
    va_list args;
    va_start(args, parm);
    ConfigValue* r = CkptInner<ConfigValue*>(nullptr, [&]() -> ConfigValue* {
        ConfigValue* p = ResolveParent(parent);
        if (!p)
            return nullptr;
        if (parm->kind != CONFIG_HASH) {
            LogKind(CONFIG_HASH, parm);
            return nullptr;
        }
        return HashAdd(p, parm, KeyText(parm, &args));
    });
    va_end(args);
    return r;
}

int ConfigHashCount(ConfigValue* parent, ConfigParm* parm)
{
    if (!parm)
        return 0;
    return CkptInner<int>(0, [&] {
        if (parm->kind != CONFIG_HASH) {
            LogKind(CONFIG_HASH, parm);
            return 0;
        }
        ConfigValue* p = ResolveParent(parent);
        int n = 0;
        if (p)
            for (ConfigValue* v = FirstValue(ConfListFind(p, parm)); v; v = NextValue(v))
                ++n;
        return n;
    });
}

ConfigValue* ConfigHashByIndex(ConfigValue* parent, ConfigParm* parm, int index)
{
    if (!parm)
        return nullptr;
    if (parm->kind != CONFIG_HASH) {
        LogKind(CONFIG_HASH, parm);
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
        CkptInner<int>(0, [&] { return Parse(parm, value->key, 0, SigLength(parm) ? 1 : 0, &args); });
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
    const int r =
        CkptInner<int>(0, [&] { return Parse(parm, value->text, KeyFrom(parm), SigLength(parm), &args); });
    va_end(args);
    return r;
}

int ConfigSet(ConfigValue* value, ...)
{
    if (!value || !value->owner)
        return 0;
    va_list args;
    va_start(args, value);
    ConfigParm* parm = value->owner->parm;
    const int r = CkptInner<int>(0, [&] {
        const char* text = Format(parm, KeyFrom(parm), SigLength(parm), &args);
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
    if (!value || !value->owner)
        return 0;
    return CkptInner<int>(0, [&] {
        if (value->origin && !(value->flags & VAL_OWNED)) {
            if (!MakeOwned(value))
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
    for (ListNode* n = g_conf.sources.head; n->succ; n = n->succ) {
        auto* s = reinterpret_cast<ConfigSource*>(reinterpret_cast<char*>(n) - offsetof(ConfigSource, link));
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
    if (!value || !value->owner || !Removable(value))
        return 0;
    RemoveBoth(value);
    return 1;
}

int ConfigClear(ConfigValue* parent, ConfigParm* parm)
{
    if (!parm)
        return 0;
    return CkptInner<int>(0, [&] {
        ConfigValue* p = ResolveParent(parent);
        if (!p)
            return 0;
        ConfigValueList* list = ConfListFind(p, parm);
        for (ConfigValue* v = FirstValue(list); v; v = NextValue(v))
            if (!Removable(v))
                return 0;
        while (ConfigValue* v = FirstValue(list))
            RemoveBoth(v);
        return 1;
    });
}

int ConfigMakeEmpty(ConfigValue* value)
{
    return CkptInner<int>(0, [&] {
        ConfigValue* v = ResolveParent(value);
        if (!v)
            return 0;
        int r = 1;
        ListHeader* parms = ParmList(ConfParmOf(v));
        for (ListNode* n = parms->head; n->succ; n = n->succ) {
            auto* p = reinterpret_cast<ConfigParm*>(n);
            if (p->flags & PARM_DECLARED)
                r = ConfigClear(v, p);
        }
        return r;
    });
}

// --- The whole database ------------------------------------------------------------------

void ConfigValidate(void)
{
    if (g_conf.valid || g_conf.level > 0)
        return;
    CkptInnerVoid([] {
        MergeAll();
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
    if (g_conf.syncDepth == 0)
        g_conf.partial.count = 0;
    g_conf.syncDepth++;
}

void ConfigPartialInvalidateParm(ConfigParm* parm)
{
    CkptInnerVoid([&] {
        for (uint32_t i = 0; i < g_conf.partial.count; ++i)
            if (g_conf.partial.items[i] == parm)
                return;
        OrdAppend(&g_conf.partial, parm);
    });
}

void ConfigPartialInvalidateEnd(void)
{
    if (g_conf.syncDepth <= 0)
        return;
    if (g_conf.partial.count == 0 || g_conf.syncDepth > 1) {
        g_conf.syncDepth--;
        return;
    }
    CkptInnerVoid([] { PartialPass(); });
}
