// imsg_category.cpp -- category trees and recent entries: paths, the
// category configuration, recent lists, and trees built on demand from a
// list of entries.
//
// Sections: configuration and recent lists; tree records; paths; trees.
#include <string.h>

#include <string>

#include <vantor/imsg.h>
#include <vantor/imsgcategory.h>

#include <sollum/config.h>
#include <sollum/heap.h>

#include <lingra/lang.h>

#include "imsg_internal.h"

namespace {

const char kUncategorized[] = ".uncategorized";
const char kRecent[] = ".recent";
const size_t kPathBuffer = 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The blank-separated words of a root text.
template <class Fn>
void ForEachWord(const char* text, Fn&& fn)
{
    for (const char* p = text; p && *p;) {
        while (IsBlank(*p))
            ++p;
        const char* end = p;
        while (*end && !IsBlank(*end))
            ++end;
        if (end > p && fn(std::string(p, end)))
            return;
        p = end;
    }
}

// --- Configuration and recent lists ----------------------------------------------------

// What the category configuration says of an entry under a root text: the
// path found through the first word that has one, that word (without ">"),
// whether it began with ">", and whether the entry can be recent.
struct Filed
{
    bool found = false;
    std::string path;
    std::string word;
    bool prefixed = false;
    bool canBeRecent = true;
};

ConfigValue* CategoryEntry(const char* root, const char* entry)
{
    if (!g_imsg.running || !root || !entry)
        return nullptr;
    const ImsgParms& p = g_imsg.parms;
    ConfigValue* categories = ConfigFindAtom(nullptr, p.categories, 0);
    ConfigValue* category = categories ? ConfigFindHash(categories, p.category, root) : nullptr;
    return category ? ConfigFindHash(category, p.categoryEntry, entry) : nullptr;
}

Filed FileEntry(const char* rootText, const char* name)
{
    Filed out;
    ForEachWord(rootText, [&](std::string word) {
        const bool prefixed = word[0] == '>';
        if (prefixed)
            word.erase(0, 1);
        ConfigValue* entry = CategoryEntry(word.c_str(), name);
        if (!ImsgConfigText(entry, out.path))
            return false;
        out.found = true;
        out.word = word;
        out.prefixed = prefixed;
        int32_t recent = 1;
        if (ConfigValue* atom = ImsgAtom(entry, g_imsg.parms.canBeRecent))
            if (ConfigGet(atom, &recent) && recent == 0)
                out.canBeRecent = false;
        if (prefixed)
            out.path = word + "/" + out.path;
        return true;
    });
    return out;
}

ConfigValue* RecentEntry(const char* rootText, int create)
{
    const ImsgParms& p = g_imsg.parms;
    ConfigValue* categories = ConfigFindAtom(nullptr, p.categories, create);
    if (!categories)
        return nullptr;
    return create ? ConfigAddHash(categories, p.recents, rootText)
                  : ConfigFindHash(categories, p.recents, rootText);
}

// The position of a name in a recent list, or -1.
int RecentPosition(ConfigValue* recents, const char* name)
{
    const int n = recents ? ConfigListCount(recents, g_imsg.parms.recentList) : 0;
    for (int i = 0; i < n; ++i) {
        std::string text;
        if (ImsgConfigText(ConfigListByIndex(recents, g_imsg.parms.recentList, i), text) && text == name)
            return i;
    }
    return -1;
}

// --- Tree records -------------------------------------------------------------------------

} // namespace

struct CatEntry
{
    CatNode* owner;
    char* name;
    char* userName;
    uintptr_t data;
};

struct CatNode
{
    char* rootText; // shared by every node of the tree; owned by the root
    char* rootWord; // the root word of this node's user name
    char* path;     // null for the root
    CatNode* parent;
    OrdArray children; // CatNode, sorted
    OrdArray entries;  // CatEntry, sorted; the recent branch refers to others' entries
    int trimmed;       // root: the recent branch has been trimmed
    CatNode* recent;   // root: the ".recent" branch
};

namespace {

bool IsRoot(const CatNode* n)
{
    return n && !n->parent;
}

bool IsUncategorized(const CatNode* n)
{
    return n->path && strcmp(n->path, kUncategorized) == 0;
}

const char* UserName(const CatNode* n)
{
    return n->path ? CatPathUserName(n->rootWord, n->path) : nullptr;
}

int CompareNodes(const void* key, const void* element)
{
    const auto* a = static_cast<const CatNode*>(key);
    const auto* b = static_cast<const CatNode*>(element);
    const bool au = IsUncategorized(a);
    const bool bu = IsUncategorized(b);
    if (au != bu)
        return au ? 1 : -1;
    const char* na = UserName(a);
    const char* nb = UserName(b);
    return LingraCompare(na ? na : "", nb ? nb : "");
}

int CompareEntries(const void* key, const void* element)
{
    return LingraCompare(static_cast<const CatEntry*>(key)->userName,
                         static_cast<const CatEntry*>(element)->userName);
}

void FreeNode(CatNode* n);

void FreeEntry(void* element)
{
    auto* e = static_cast<CatEntry*>(element);
    StringFree(e->name);
    StringFree(e->userName);
    FreeHeap(e, sizeof(CatEntry));
}

void FreeNodeArm(void* node)
{
    FreeNode(static_cast<CatNode*>(node));
}

void FreeNode(CatNode* n)
{
    for (uint32_t i = 0; i < n->children.count; ++i)
        FreeNode(OrdAt<CatNode>(&n->children, i));
    OrdFree(&n->children);
    OrdFreeAll(&n->entries, FreeEntry);
    if (n->recent) {
        OrdFree(&n->recent->entries); // references only
        FreeNode(n->recent);
    }
    StringFree(n->rootWord);
    StringFree(n->path);
    if (IsRoot(n))
        StringFree(n->rootText);
    FreeHeap(n, sizeof(CatNode));
}

// A new node under parent; with `sorted` it goes into the parent's children
// in user-name order, otherwise last. Failures pass on; what was made is
// freed.
CatNode* NewNode(CatNode* parent, const char* path, const char* rootWord, bool sorted)
{
    return CkptInner<CatNode*>(nullptr, [&] {
        auto* n = static_cast<CatNode*>(StdAlloc(sizeof(CatNode)));
        CkptArm1(0, FreeNodeArm, n);
        n->parent = parent;
        n->rootText = parent->rootText;
        n->rootWord = StringCopy(rootWord);
        n->path = StringCopy(path);
        if (sorted)
            OrdInsert(&parent->children, n, CompareNodes);
        else
            OrdAppend(&parent->children, n);
        return n;
    });
}

CatEntry* NewEntry(CatNode* owner, const char* name, const char* userName, uintptr_t data)
{
    return CkptInner<CatEntry*>(nullptr, [&] {
        auto* e = static_cast<CatEntry*>(StdAlloc(sizeof(CatEntry)));
        CkptArm1(0, FreeEntry, e);
        e->owner = owner;
        e->data = data;
        e->name = StringCopy(name);
        e->userName = StringCopy(userName ? userName : name);
        OrdInsert(&owner->entries, e, CompareEntries);
        return e;
    });
}

// The path of the node a level of the walk stores, and its root word.
CatNode* FindOrMakeChild(CatNode* parent, const std::string& path, const std::string& word)
{
    for (uint32_t i = 0; i < parent->children.count; ++i) {
        CatNode* c = OrdAt<CatNode>(&parent->children, i);
        if (c->path && path == c->path)
            return c;
    }
    return NewNode(parent, path.c_str(), word.c_str(), true);
}

CatNode* Uncategorized(CatNode* root)
{
    if (root->children.count) {
        CatNode* last = OrdAt<CatNode>(&root->children, root->children.count - 1);
        if (IsUncategorized(last))
            return last;
    }
    return NewNode(root, kUncategorized, root->rootWord, false);
}

// The node an entry filed under `filed` belongs to, made as needed.
CatNode* Owner(CatNode* root, Filed& filed)
{
    if (!filed.found)
        return Uncategorized(root);
    std::string path = filed.path;
    if (path == ".")
        return root;
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0)
        path.resize(path.size() - 2);
    CatNode* current = root;
    for (int level = 1;; ++level) {
        char prefix[kPathBuffer];
        if (CatPathPull(path.c_str(), level, prefix, sizeof prefix, nullptr) != ZTe_OK || !prefix[0])
            break;
        // A path filed through a ">" word: its first level is the word under
        // the tree's main root word, deeper levels are paths under the word.
        std::string stored = prefix;
        std::string word = filed.word;
        if (filed.prefixed && level == 1)
            word = root->rootWord;
        else if (filed.prefixed)
            stored.erase(0, filed.word.size() + 1);
        current = FindOrMakeChild(current, stored, word);
    }
    return current;
}

// Removes the empty slots of the recent branch and the entries past the
// maximum; once per tree.
void Trim(CatNode* n)
{
    if (!IsRoot(n) || n->trimmed)
        return;
    OrdArray& recent = n->recent->entries;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < recent.count; ++i)
        if (recent.items[i])
            recent.items[kept++] = recent.items[i];
    const uint32_t max = static_cast<uint32_t>(g_imsg.maxRecent);
    recent.count = kept < max ? kept : max;
    n->trimmed = 1;
}

// The node the count, index, flag and lookup functions answer for: a root
// with no entries and only ".uncategorized" stands for that child.
CatNode* View(CatNode* n)
{
    if (IsRoot(n) && n->entries.count == 0 && n->children.count == 1) {
        CatNode* only = OrdAt<CatNode>(&n->children, 0);
        if (IsUncategorized(only))
            return only;
    }
    return n;
}

// The element at an index of the children or the entries of the node the
// functions answer for (the recent branch trimmed first).
template <class T>
T* ItemAt(CatNode* node, OrdArray CatNode::*array, int index)
{
    if (!node)
        return nullptr;
    Trim(node);
    OrdArray& items = View(node)->*array;
    if (index < 0 || static_cast<uint32_t>(index) >= items.count)
        return nullptr;
    return OrdAt<T>(&items, static_cast<uint32_t>(index));
}

CatEntry* EntryAt(CatNode* node, int index)
{
    return ItemAt<CatEntry>(node, &CatNode::entries, index);
}

CatNode* SearchPath(CatNode* n, const char* path)
{
    for (uint32_t i = 0; i < n->children.count; ++i) {
        CatNode* c = OrdAt<CatNode>(&n->children, i);
        if (c->path && strcmp(c->path, path) == 0)
            return c;
    }
    for (uint32_t i = 0; i < n->children.count; ++i)
        if (CatNode* found = SearchPath(OrdAt<CatNode>(&n->children, i), path))
            return found;
    return nullptr;
}

CatNode* SearchEntry(CatNode* n, const char* name)
{
    for (uint32_t i = 0; i < n->entries.count; ++i)
        if (strcmp(OrdAt<CatEntry>(&n->entries, i)->name, name) == 0)
            return n;
    for (uint32_t i = 0; i < n->children.count; ++i)
        if (CatNode* found = SearchEntry(OrdAt<CatNode>(&n->children, i), name))
            return found;
    return nullptr;
}

} // namespace

// --- Paths -------------------------------------------------------------------------------

int CatPathComponents(const char* path)
{
    if (!path || !*path)
        return 0;
    int n = 1;
    for (const char* p = path; *p; ++p) {
        if (*p != '/')
            continue;
        const char* next = p + 1;
        while (IsBlank(*next))
            ++next;
        if (!*next)
            break;
        ++n;
    }
    return n;
}

ZTresult CatPathPull(const char* path, int count, char* buffer, int length, int* found)
{
    if (found)
        *found = 0;
    if (buffer && length > 0)
        buffer[0] = '\0';
    if (count <= 0)
        return ZTe_OK;
    const int n = CatPathComponents(path);
    if (found)
        *found = n < count ? n : count;
    if (n < count)
        return ZTe_NOTFOUND;
    const char* end = path;
    int slashes = 0;
    for (; *end; ++end)
        if (*end == '/' && ++slashes == count)
            break;
    if (!buffer || length <= 0)
        return ZTe_TRUNCATED;
    return ImsgCopyCut(buffer, static_cast<size_t>(length), std::string(path, end).c_str());
}

const char* CatByEntry(const char* root, const char* entry)
{
    return ImsgGuard<const char*>(nullptr, [&]() -> const char* {
        std::string path;
        if (!ImsgConfigText(CategoryEntry(root, entry), path))
            return nullptr;
        return ImsgIntern(path.c_str());
    });
}

const char* CatPathUserName(const char* rootWord, const char* path)
{
    if (!path)
        return nullptr;
    if (strcmp(path, kUncategorized) == 0)
        return MessageDictAltLookup("common", "other", path);
    if (strcmp(path, kRecent) == 0)
        return MessageDictAltLookup("common", "recent", path);
    const std::string table = std::string(rootWord ? rootWord : "") + ":category";
    return MessageDictAltLookup(table.c_str(), path, path);
}

int CatEntryRecentIndex(const char* rootText, const char* entry)
{
    if (!g_imsg.running || !rootText || !entry)
        return -1;
    return ImsgGuard(-1, [&] {
        if (!FileEntry(rootText, entry).canBeRecent)
            return -1;
        return RecentPosition(RecentEntry(rootText, 0), entry);
    });
}

ZTresult CatAddRecent(const char* rootText, const char* entry)
{
    if (!g_imsg.running || !rootText || !entry)
        return ZTe_FAILED;
    return ImsgGuard(ZTe_FAILED, [&] {
        if (!FileEntry(rootText, entry).canBeRecent)
            return ZTe_OK;
        ConfigParm* list = g_imsg.parms.recentList;
        ConfigValue* recents = RecentEntry(rootText, 1);
        if (!recents)
            return ZTe_FAILED;
        const int position = RecentPosition(recents, entry);
        if (position >= 0) {
            if (position > 0)
                ConfigListMove(ConfigListByIndex(recents, list, position), nullptr);
            return ZTe_OK;
        }
        const int n = ConfigListCount(recents, list);
        ConfigValue* added = ConfigListAppend(recents, list);
        if (!added || !ConfigSet(added, entry))
            return ZTe_FAILED;
        ConfigListMove(added, nullptr);
        const int max = g_imsg.maxRecent;
        for (int k = n - max; k > 0; --k) {
            recents = RecentEntry(rootText, 0);
            ConfigRemValue(ConfigListByIndex(recents, list, max));
        }
        return ZTe_OK;
    });
}

int CatGetMaxRecentItems(void)
{
    return g_imsg.maxRecent;
}

int CatSetMaxRecentItems(int count)
{
    if (count >= 0)
        g_imsg.maxRecent = count;
    return g_imsg.maxRecent;
}

// --- Trees ---------------------------------------------------------------------------------

CatNode* CatTreeCreate(const char* rootText)
{
    if (!rootText || !*rootText)
        return nullptr;
    return ImsgGuard<CatNode*>(nullptr, [&] {
        auto* root = static_cast<CatNode*>(StdAlloc(sizeof(CatNode)));
        CkptArm1(0, FreeNodeArm, root);
        root->rootText = StringCopy(rootText);
        std::string main;
        ForEachWord(rootText, [&](std::string word) {
            main = word[0] == '>' ? word.substr(1) : word;
            return true;
        });
        root->rootWord = StringCopy(main.c_str());
        auto* recent = static_cast<CatNode*>(StdAlloc(sizeof(CatNode)));
        recent->parent = root;
        recent->rootText = root->rootText;
        root->recent = recent;
        recent->rootWord = StringCopy(main.c_str());
        recent->path = StringCopy(kRecent);
        return root;
    });
}

int CatTreeAddEntry(CatNode* tree, const char* name, const char* userName, uintptr_t data)
{
    if (!IsRoot(tree) || !name)
        return 0;
    return ImsgGuard(0, [&] {
        Filed filed = FileEntry(tree->rootText, name);
        int position = -1;
        if (filed.canBeRecent)
            position = RecentPosition(RecentEntry(tree->rootText, 0), name);
        // The recent slot is reserved first, so that nothing fails once the
        // entry is in its node.
        OrdArray& recent = tree->recent->entries;
        while (position >= 0 && recent.count <= static_cast<uint32_t>(position))
            OrdAppend(&recent, nullptr);
        CatEntry* e = NewEntry(Owner(tree, filed), name, userName, data);
        if (position >= 0 && !recent.items[position])
            recent.items[position] = e;
        return 1;
    });
}

void CatTreeDestroy(CatNode* tree)
{
    if (IsRoot(tree))
        FreeNode(tree);
}

int CatTreeCatCount(CatNode* node)
{
    return node ? static_cast<int>(View(node)->children.count) : 0;
}

CatNode* CatTreeCatByIndex(CatNode* node, int index)
{
    return ItemAt<CatNode>(node, &CatNode::children, index);
}

int CatTreeEntryCount(CatNode* node)
{
    if (!node)
        return 0;
    Trim(node);
    return static_cast<int>(View(node)->entries.count);
}

const char* CatTreeEntryByIndex(CatNode* node, int index)
{
    CatEntry* e = EntryAt(node, index);
    return e ? e->name : nullptr;
}

const char* CatTreeEntryUserNameByIndex(CatNode* node, int index)
{
    CatEntry* e = EntryAt(node, index);
    return e ? e->userName : nullptr;
}

uintptr_t CatTreeEntryDataByIndex(CatNode* node, int index)
{
    CatEntry* e = EntryAt(node, index);
    return e ? e->data : 0;
}

CatNode* CatTreeCatRecent(CatNode* tree)
{
    if (!IsRoot(tree))
        return nullptr;
    Trim(tree);
    return tree->recent;
}

const char* CatTreeCatPath(CatNode* node)
{
    return node ? node->path : nullptr;
}

const char* CatTreeCatUserName(CatNode* node)
{
    return node ? UserName(node) : nullptr;
}

CatNode* CatTreeCatParent(CatNode* node)
{
    return node ? node->parent : nullptr;
}

int CatTreeCatFlags(CatNode* node)
{
    if (!node)
        return CAT_FLAG_ROOT;
    CatNode* n = View(node);
    if (!n->path)
        return CAT_FLAG_ROOT;
    return IsUncategorized(n) ? CAT_FLAG_UNCATEGORIZED : CAT_FLAG_CATEGORY;
}

CatNode* CatTreeCatLookup(CatNode* node, const char* path)
{
    if (!node || !path)
        return nullptr;
    CatNode* n = View(node);
    if (n->path && strcmp(n->path, path) == 0)
        return n;
    return SearchPath(n, path);
}

CatNode* CatTreeEntryLookup(CatNode* node, const char* name)
{
    return node && name ? SearchEntry(View(node), name) : nullptr;
}
