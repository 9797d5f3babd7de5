// config_file.cpp -- configuration files: finding and resolving sources,
// imports and folder scans, kits, platform conditions, and the XML reader
// and writer of one source.
//
// Sections: kits; reading; writing; platform tags; sources.
#include <ctype.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/module.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/nfile.h>
#include <sollum/path.h>
#include <sollum/scan.h>
#include <sollum/stream.h>
#include <sollum/zezefile.h>

#include "config_internal.h"

namespace {

enum {
    EL_ATOM = 1,
    EL_HASH = 2,
    EL_LIST = 3,
    EL_IMPORT = 4,
    EL_KIT = 5,
    EL_AND = 6,
    EL_OR = 7,
    EL_ROOT = 1009,
    EL_PAD = 9999,
};

enum {
    AT_TYPE = 1,
    AT_KEY = 2,
    AT_VAL = 3,
};

const BlockDesc kElements[] = {
    {EL_PAD, "-pad"},  {EL_ROOT, "configuration"},
    {EL_ATOM, "atom"}, {EL_HASH, "hash"},
    {EL_LIST, "list"}, {EL_IMPORT, "import"},
    {EL_KIT, "kit"},   {EL_AND, "and"},
    {EL_OR, "or"},     {0, nullptr},
};
const BlockDesc kRootOnly[] = {{EL_ROOT, "configuration"}, {0, nullptr}};
const BlockDesc kTopBody[] = {
    {EL_ATOM, "atom"}, {EL_HASH, "hash"}, {EL_LIST, "list"}, {EL_IMPORT, "import"}, {0, nullptr}};
const BlockDesc kValueBody[] = {{EL_ATOM, "atom"}, {EL_HASH, "hash"}, {EL_LIST, "list"}, {0, nullptr}};
const BlockDesc kAttributes[] = {
    {EL_PAD, "-pad"}, {AT_TYPE, "type"}, {AT_KEY, "key"}, {AT_VAL, "val"}, {0, nullptr},
};

const BlockDesc* ElementOf(int kind)
{
    switch (kind) {
    case CONFIG_ATOM:
        return &kElements[2];
    case CONFIG_HASH:
        return &kElements[3];
    default:
        return &kElements[4];
    }
}

int g_profile = 0; // 0 this system, 1 the 32-bit Windows profile

bool Exists(const char* path, int* type)
{
    const int t = FileTestType(path);
    if (t == 1 || t == 2) {
        *type = t;
        return true;
    }
    return false;
}

void SetResolved(ConfigSource* s, const char* path, int type)
{
    StringSwap(&s->resolved, path);
    s->pathType = type;
    // One file may be named by many paths ("a/../b", links): its identity
    // tells that they are one.
    struct stat st;
    const bool known = type == 1 && stat(path, &st) == 0;
    s->device = known ? static_cast<uint64_t>(st.st_dev) : 0;
    s->inode = known ? static_cast<uint64_t>(st.st_ino) : 0;
}

// --- Kits -------------------------------------------------------------------------------

int KitAliases(NFileAliasFn callback, void* data, int)
{
    for (ConfigKit* k : ListItems<ConfigKit>(&g_conf.kits)) {
        if (const int r = callback(data, k->name, k->folder))
            return r;
    }
    return 0;
}

void KitFree(ConfigKit* k)
{
    Remove(&k->link);
    StringFree(k->name);
    StringFree(k->folder);
    FreeHeap(k, sizeof(ConfigKit));
}

// Defines a kit for the index file at path; null (with the message logged)
// when the name is not allowed.
ConfigKit* KitDefine(const char* name, const char* path, ConfigSource* source)
{
    if (!InternalIdentOK(name, 1, "_", "_")) {
        DBLprintf(1, "kit name {%s} illegal\n", name);
        return nullptr;
    }
    const std::string full = std::string("kit_") + name;
    for (ConfigKit* kit : ListItems<ConfigKit>(&g_conf.kits))
        if (CIstrcmp(kit->name, full.c_str(), 1) == 0) {
            DBLprintf(1, "kit name {%s} already defined\n", name);
            return nullptr;
        }
    std::string folder(strlen(path) + 2, '\0');
    FileParseName(path, nullptr, folder.data());
    return CkptInner<ConfigKit*>(nullptr, [&] {
        auto* k = static_cast<ConfigKit*>(StdAlloc(sizeof(ConfigKit)));
        CkptArm2PS(0, StdFreeArm, k, sizeof(ConfigKit));
        k->name = StringCopy(full.c_str());
        CkptArm1(0, StringFreeArm, k->name);
        k->folder = StringCopy(folder.c_str());
        k->source = source;
        AddTail(&g_conf.kits, &k->link);
        return k;
    });
}

// --- Reading ------------------------------------------------------------------------------

// %NAME% expanded once, in place, when NAME is set and the result fits.
std::string ExpandEnv(const char* text)
{
    std::string s = text;
    const size_t start = s.find('%');
    if (start == std::string::npos)
        return s;
    size_t end = start + 1;
    while (end < s.size() && (isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_'))
        ++end;
    if (end >= s.size() || s[end] != '%' || end == start + 1)
        return s;
    const std::string name = s.substr(start + 1, end - start - 1);
    const char* value = ZEZE_EnvVar(name.c_str());
    if (!value)
        return s;
    std::string out = s.substr(0, start) + value + s.substr(end + 1);
    return out.size() < 1024 ? out : s;
}

struct ReadContext
{
    IZtBlockRead* reader;
    ConfigSource* source;
    const char* where; // resolved path of the outermost source
};

std::string ReadText(IZtBlockRead* r, int size)
{
    std::string buf(static_cast<size_t>(size), '\0');
    BlkReadString(r, buf.data(), size, 0);
    return buf.c_str();
}

ConfigParm* FindParm(ConfigParm* enclosing, const char* name)
{
    if (ConfigParm* p = ConfParmChild(enclosing, name))
        return p;
    if (enclosing && CIstrcmp(enclosing->name, name, 1) == 0)
        return enclosing;
    return nullptr;
}

ConfigValue* FindKey(ConfigValueList* list, const char* key)
{
    for (ConfigValue* v = FirstValue(list); v; v = ListNext(v))
        if (v->key && strcmp(v->key, key) == 0)
            return v;
    return nullptr;
}

// Reads the children of a value element (or of the root); gotChild is set
// when a child value was read.
void ReadBody(ReadContext& cx, ConfigValue* enclosing, ConfigParm* enclosingParm, bool top, bool* gotChild)
{
    static const char* const kKindText[] = {"expected ATOM parm: %s\n", "expected LIST parm: %s\n",
                                            "expected HASH parm: %s\n"};
    IZtBlockRead* r = cx.reader;
    for (;;) {
        const uint32_t id = BlkFindBlock(r, top ? kTopBody : kValueBody, 0);
        if (id == 0)
            return;
        if (id == EL_IMPORT) {
            const std::string path = ExpandEnv(ReadText(r, 1024).c_str());
            BlkReadEnd(r);
            ConfigSourceImport(path.c_str(), cx.source, 0);
            continue;
        }
        const int kind = id == EL_ATOM ? CONFIG_ATOM : id == EL_LIST ? CONFIG_LIST : CONFIG_HASH;
        std::string type, key, val;
        bool hasType = false, hasKey = false, hasVal = false;
        uint32_t at;
        while ((at = BlkFindBlock(r, kAttributes, ZT_BLOCKFIND_TAGEND)) != 0 && at != ZT_BLOCK_TAGEND) {
            if (at == AT_TYPE) {
                type = ReadText(r, 1024);
                hasType = true;
            } else if (at == AT_KEY) {
                key = ReadText(r, 1024);
                hasKey = true;
            } else if (at == AT_VAL) {
                val = ReadText(r, 1280);
                hasVal = true;
            }
            BlkReadEnd(r);
        }
        const bool content = at == ZT_BLOCK_TAGEND;
        if (!hasType || (kind == CONFIG_HASH && !hasKey)) {
            BlkReadEnd(r);
            continue;
        }
        ConfigParm* parm = FindParm(enclosingParm, type.c_str());
        if (!parm)
            parm = ConfParmCreate(enclosingParm, type.c_str(), kind);
        ConfigValue* value = nullptr;
        if (kind == CONFIG_ATOM && parm == enclosingParm && enclosing->owner) {
            value = enclosing;
        } else if (parm->kind != kind) {
            DBLprintf(1, kKindText[kind], parm->name);
        } else {
            ConfigValueList* list = ConfListMake(enclosing, parm);
            if (kind == CONFIG_ATOM) {
                value = FirstValue(list);
                if (!value)
                    value = ConfValueNew(list, nullptr);
            } else if (kind == CONFIG_LIST) {
                value = ConfValueNew(list, nullptr);
            } else {
                value = FindKey(list, key.c_str());
                if (!value) {
                    value = ConfValueNew(list, nullptr);
                    value->key = StringCopy(key.c_str());
                }
            }
        }
        if (!value) {
            DBLprintf(1, "error parsing %s\n", cx.where);
            BlkReadEnd(r);
            continue;
        }
        if (gotChild)
            *gotChild = true;
        bool fromElement = false;
        std::string text;
        if (hasVal) {
            text = val;
        } else if (content) {
            text = ReadText(r, 1280);
            fromElement = !text.empty();
        }
        bool children = false;
        if (content)
            ReadBody(cx, value, parm, false, &children);
        if (hasVal || (fromElement && !children))
            StringSwap(&value->text, text.c_str());
        BlkReadEnd(r);
    }
}

struct ReadState
{
    ReadStream* stream = nullptr;
    IZtBlockRead* reader = nullptr;
    ConfigKit* kit = nullptr;
};

ZTresult ReadFile(ConfigSource* source, const char* path, ReadState& st)
{
    st.reader = BlkReadCreate(st.stream, BLK_MODE_XML);
    if (BlkFindBlock(st.reader, kRootOnly, 0) != EL_ROOT)
        return ZTe_OK;
    int condition = -1;
    bool kitSeen = false;
    uint32_t id;
    while ((id = BlkFindBlock(st.reader, kElements, ZT_BLOCKFIND_TAGEND)) != 0 && id != ZT_BLOCK_TAGEND) {
        if (id == EL_KIT) {
            if (kitSeen || !(source->flags & SRC_KIT))
                return ZTe_DISABLED;
            kitSeen = true;
            st.kit = KitDefine(ReadText(st.reader, 256).c_str(), path, source);
            if (!st.kit)
                return ZTe_DISABLED;
        } else if (id == EL_AND || id == EL_OR) {
            const int v = ConfPlatformTag(ReadText(st.reader, 128).c_str());
            if (v >= 0)
                condition = condition < 0 ? v : id == EL_AND ? (condition && v) : (condition || v);
        } else if (id != EL_ROOT) {
            return ZTe_DISABLED;
        }
        BlkReadEnd(st.reader);
    }
    if (condition == 0)
        return ZTe_DISABLED;
    if ((source->flags & SRC_KIT) && !kitSeen)
        return ZTe_DISABLED;
    if (id == ZT_BLOCK_TAGEND) {
        ReadContext cx{st.reader, source, path};
        ReadBody(cx, &source->root, nullptr, true, nullptr);
    }
    return ZTe_OK;
}

// --- Writing ------------------------------------------------------------------------------

bool HasChildValues(ConfigValue* v)
{
    for (ConfigValueList* list : ListItems<ConfigValueList>(&v->children))
        if (FirstValue(list))
            return true;
    return false;
}

void WriteAttribute(IZtBlockWrite* w, int index, const char* text)
{
    BlkWriteBlock(w, &kAttributes[index], ZT_BLOCK_ATTRIBUTE);
    BlkWriteString(w, text);
    BlkWriteEnd(w);
}

void WriteValue(IZtBlockWrite* w, ConfigValue* v)
{
    const bool children = HasChildValues(v);
    if (!v->text && !children)
        return;
    ConfigParm* parm = v->owner->parm;
    BlkWriteBlock(w, ElementOf(parm->kind), 0);
    WriteAttribute(w, 1, parm->name);
    if (parm->kind == CONFIG_HASH)
        WriteAttribute(w, 2, v->key ? v->key : "");
    if (children) {
        if (v->text)
            WriteAttribute(w, 3, v->text);
        for (ConfigValueList* list : ListItems<ConfigValueList>(&v->children))
            for (ConfigValue* c = FirstValue(list); c; c = ListNext(c))
                WriteValue(w, c);
    } else if (!*v->text) {
        // An empty text is written as an empty "val", which reads back as
        // empty: as the element's own text it would read back as no text.
        WriteAttribute(w, 3, "");
    } else {
        BlkWriteString(w, v->text);
    }
    BlkWriteEnd(w);
}

// The source that stands for the file of s: the first source of that file,
// however its path names it ("a/../b", links), or s itself. A reference on
// s passes to the answer.
ConfigSource* OneSourcePerFile(ConfigSource* s)
{
    if (s->pathType != 1 || !s->resolved)
        return s;
    for (ConfigSource* t : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources)) {
        if (t == s)
            return s; // the first of its file
        if (!t->resolved && FileIsAbsolute(t->path))
            ConfigSourcePath(t, 0);
        if (t->pathType == 1 && t->resolved
            && (strcmp(t->resolved, s->resolved) == 0
                || (s->inode && t->inode == s->inode && t->device == s->device))) {
            t->refs++;
            ConfSourceRelease(s);
            return t;
        }
    }
    return s;
}

// True when target is among the imports of from, at any depth (or is from).
bool Reaches(ConfigSource* from, ConfigSource* target)
{
    std::vector<ConfigSource*> todo{from}, seen;
    while (!todo.empty()) {
        ConfigSource* s = todo.back();
        todo.pop_back();
        if (s == target)
            return true;
        if (std::find(seen.begin(), seen.end(), s) != seen.end())
            continue;
        seen.push_back(s);
        for (uint32_t i = 0; i < s->imports.count; ++i)
            todo.push_back(static_cast<ConfigSource*>(s->imports.items[i]));
    }
    return false;
}

// Appends s (one reference taken) to the importer's imports; an import that
// would close a cycle is logged and dropped, so that every file is read and
// merged once.
bool AddImport(ConfigSource* importer, ConfigSource* s)
{
    if (Reaches(s, importer)) {
        DBLprintf(1, "CONF: import cycle: %s imports %s, which imports it\n",
                  importer->resolved   ? importer->resolved
                      : importer->path ? importer->path
                                       : "?",
                  s->resolved ? s->resolved : s->path);
        ConfSourceRelease(s);
        return false;
    }
    CkptInnerVoid([&] {
        CkptArm1(
            0, [](void* p) { ConfSourceRelease(static_cast<ConfigSource*>(p)); }, s);
        OrdAppend(&importer->imports, s);
    });
    return true;
}

void ScanFolder(ConfigSource* importer, const char* folder)
{
    struct Entry
    {
        std::string path;
        bool isFolder;
    };
    std::vector<Entry> entries;
    ZEZE_FileScanDir(
        folder,
        [](void* ref, const char* path, ZezeFileAttr* attr) {
            static_cast<std::vector<Entry>*>(ref)->push_back({path, attr->size < 0});
        },
        &entries);
    // Files and sub-folders in name order, so that the files of a folder
    // override each other the same way on every file system.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Names that differ only in letter case are two files: byte
        // order between them.
        const int c = CIstrcmp(a.path.c_str(), b.path.c_str(), 0);
        return c != 0 ? c < 0 : a.path < b.path;
    });
    for (const Entry& e : entries) {
        if (e.isFolder || e.path.size() < 4 || CIstrcmp(e.path.c_str() + e.path.size() - 4, ".cfg", 1) != 0)
            continue;
        ConfigSource* s = ConfigSourceFind(e.path.c_str(), importer);
        ConfigSourcePath(s, 0);
        s = OneSourcePerFile(s);
        s->flags |= SRC_SCANNED;
        AddImport(importer, s);
    }
    for (const Entry& e : entries) {
        if (!e.isFolder)
            continue;
        const std::string index = e.path + "/index.cfg";
        if (FileTestType(index.c_str()) != 1)
            continue;
        ConfigSource* s = ConfigSourceFind(index.c_str(), importer);
        ConfigSourcePath(s, 0);
        s = OneSourcePerFile(s);
        s->flags |= SRC_SCANNED | SRC_KIT;
        AddImport(importer, s);
    }
}

} // namespace

// --- Platform tags ---------------------------------------------------------------------------

#define CONFIG_BUILD_NUMBER 50200

int ConfPlatformTag(const char* tag)
{
    if (!tag)
        return -1;
    bool negate = false;
    if (*tag == '!') {
        negate = true;
        ++tag;
    }
    int v = -1;
    struct Row
    {
        const char* tag;
        int system, windows;
    };
    static const Row rows[] = {
        {"all", 1, 1}, {"app32", 0, 1}, {"x86", 0, 1}, {"app64", 1, 0}, {"x64", 1, 0},    {"mac", 0, 0},
        {"osx", 0, 0}, {"win", 0, 1},   {"nt", 0, 1},  {"db", 0, 0},    {"linux", 1, -1},
    };
    for (const Row& row : rows)
        if (strcmp(row.tag, tag) == 0)
            v = g_profile == 1 ? row.windows : row.system;
    if (strncmp(tag, "ver", 3) == 0 && (tag[3] == '<' || tag[3] == '=' || tag[3] == '>') && tag[4]) {
        long n = 0;
        bool digits = true;
        for (const char* p = tag + 4; *p; ++p) {
            if (*p < '0' || *p > '9' || n > 100000000L) {
                digits = false;
                break;
            }
            n = n * 10 + (*p - '0');
        }
        if (digits)
            v = tag[3] == '<'   ? CONFIG_BUILD_NUMBER < n
                : tag[3] == '=' ? n == CONFIG_BUILD_NUMBER
                                : CONFIG_BUILD_NUMBER > n;
    }
    if (v < 0)
        return -1;
    return negate ? !v : v;
}

int ConfigPlatformTag(const char* tag)
{
    return ConfPlatformTag(tag);
}

void ConfigSetPlatformProfile(int profile)
{
    ZT_ASSERT_MAIN_THREAD();
    g_profile = profile == 1 ? 1 : 0;
}

// --- Sources ---------------------------------------------------------------------------------

ConfigSource* ConfigSourceFind(const char* path, ConfigSource* importer)
{
    for (ConfigSource* s : ListItems<ConfigSource, offsetof(ConfigSource, link)>(&g_conf.sources)) {
        if (FilePathsEqual(s->path, path) && (FileIsAbsolute(path) || s->importer == importer)) {
            s->refs++;
            return s;
        }
    }
    // The free armed here covers only the making: a linked source belongs
    // to the list of sources.
    return CkptInner<ConfigSource*>(nullptr, [&] {
        auto* s = static_cast<ConfigSource*>(StdAlloc(sizeof(ConfigSource)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(ConfigSource));
        NewList(&s->root.children);
        s->path = StringCopy(path);
        s->importer = importer;
        s->refs = 1;
        AddTail(&g_conf.sources, &s->link);
        ConfDropBasisPaths();
        return s;
    });
}

const char* ConfigSourcePath(ConfigSource* source, int create)
{
    if (source->resolved && source->pathType)
        return source->resolved;
    const char* path = source->path;
    int type = 0;
    if (FileIsAbsolute(path) && Exists(path, &type)) {
        SetResolved(source, path, type);
        return source->resolved;
    }
    if (source->flags & SRC_ASGIVEN) {
        SetResolved(source, path, 1);
        return source->resolved;
    }
    std::string local(NFILE_PATH_SIZE + strlen(path), '\0');
    NFileToLocalAlias(local.data(), path);
    if (FileIsAbsolute(local.c_str()) && Exists(local.c_str(), &type)) {
        SetResolved(source, local.c_str(), type);
        return source->resolved;
    }
    if (create) {
        if (FileIsAbsolute(local.c_str())) {
            FileMakeDir(local.c_str());
            if (Exists(local.c_str(), &type)) {
                SetResolved(source, local.c_str(), type);
                return source->resolved;
            }
        }
        return nullptr;
    }
    const char* base = source->importer ? ConfigSourcePath(source->importer, 0) : nullptr;
    if (base) {
        std::string folder(strlen(base) + 2, '\0');
        FileParseName(base, nullptr, folder.data());
        std::string composed(strlen(folder.c_str()) + strlen(path) + 4, '\0');
        FilePathCompose(composed.data(), path, folder.c_str());
        if (Exists(composed.c_str(), &type)) {
            SetResolved(source, composed.c_str(), type);
            return source->resolved;
        }
    }
    DBprintf("import %s: invalid filename\n", path);
    return nullptr;
}

ConfigSource* ConfigSourceImport(const char* path, ConfigSource* importer, int create)
{
    std::string p = path ? path : "";
    if (!p.empty() && (p.back() == '/' || p.back() == '\\') && p.size() > 1)
        p.pop_back();
    ConfigSource* s = ConfigSourceFind(p.c_str(), importer);
    const char* resolved = ConfigSourcePath(s, create);
    if (resolved && s->pathType == 1) {
        s = OneSourcePerFile(s);
        resolved = s->resolved;
    }
    if (!AddImport(importer, s))
        return s;
    if (resolved && s->pathType == 2) {
        s->flags |= SRC_FOLDER;
        ScanFolder(importer, resolved);
    }
    return s;
}

ZTresult ConfigSourceRead(ConfigSource* source)
{
    const char* path = ConfigSourcePath(source, 0);
    ReadState st;
    if (path && source->pathType == 1)
        st.stream = FileStrmReadOpen(path, nullptr);
    if (!st.stream) {
        DBprintf("CONF: can't open file <%s>\n", path ? path : source->path);
        return ZTe_NOTFOUND;
    }
    const std::string where = path;
    // The old imports are let go only after the new ones are found, so that
    // sources imported again are kept as they are.
    OrdArray old = source->imports;
    source->imports = OrdArray{};
    ConfValueEmpty(&source->root);
    ConfKitsDropSource(source);
    ZTresult code =
        CkptFrame([&] { return ReadFile(source, where.c_str(), st); }, [&] { return CkptLatchCode(); });
    if (st.reader)
        BlkReadDestroy(st.reader);
    StrmReadDestroy(st.stream);
    for (uint32_t i = 0; i < old.count; ++i)
        ConfSourceRelease(static_cast<ConfigSource*>(old.items[i]));
    OrdFree(&old);
    if (code != ZTe_OK) {
        // The file fails as a whole; what it had read is dropped.
        if (code != ZTe_DISABLED)
            DBLprintf(1, "error parsing %s\n", where.c_str());
        ConfKitsDropSource(source);
        ConfSourceClear(source);
    }
    return code;
}

bool ConfPathInFolder(const char* path, const char* folder)
{
    if (!path || !folder || !*folder)
        return false;
    // Both through their links, so that no other name of a file escapes;
    // the path's file need not exist yet.
    std::error_code error;
    const std::string f = std::filesystem::weakly_canonical(folder, error).string();
    if (error || f.empty())
        return false;
    const std::string p = std::filesystem::weakly_canonical(path, error).string();
    if (error)
        return false;
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && (f.back() == '/' || p[f.size()] == '/');
}

bool ConfInResourceFolder(const char* path)
{
    return ConfPathInFolder(path, FileSystemPath(ZEZE_SYSPATH_RESOURCE));
}

int ConfigWriteFile(ConfigSource* source)
{
    if (source->flags & SRC_FOLDER)
        return 0;
    const char* resolved = ConfigSourcePath(source, 0);
    if (!resolved || source->pathType != 1)
        return 0;
    const std::string path = resolved;
    // Shipped files are never rewritten, whatever a failed read left known
    // of them.
    if (ConfInResourceFolder(path.c_str())) {
        DBfail(CONFIG_SOURCE, __LINE__, "attempt to write a shipped config", path.c_str());
        return 0;
    }
    // The new file replaces the old one only once it is complete and on disk.
    WriteStream* out = FileStrmWriteSave(path.c_str(), 0, nullptr);
    if (!out)
        return 0;
    IZtBlockWrite* w = nullptr;
    const int ok = CkptFrame(
        [&] {
            w = BlkWriteCreate(out, BLK_MODE_XML_DECL);
            BlkWriteBlock(w, &kElements[1], 0);
            for (uint32_t i = 0; i < source->imports.count; ++i) {
                auto* imp = static_cast<ConfigSource*>(source->imports.items[i]);
                if (imp->flags & SRC_SCANNED)
                    continue;
                BlkWriteBlock(w, &kElements[5], 0);
                BlkWriteString(w, imp->path);
                BlkWriteEnd(w);
            }
            for (ConfigValueList* list : ListItems<ConfigValueList>(&source->root.children))
                for (ConfigValue* v = FirstValue(list); v; v = ListNext(v))
                    WriteValue(w, v);
            BlkWriteEnd(w);
            BlkWriteDestroy(w);
            w = nullptr;
            return 1;
        },
        [] { return 0; });
    if (w)
        BlkWriteDestroy(w);
    if (!ok) {
        StrmWriteDestroy(out); // the old file stays
        return 0;
    }
    if (FileStrmWriteCommit(out) != ZTe_OK)
        return 0;
    MacSetFileType(path.c_str(), ZT_ID4('T', 'E', 'X', 'T'));
    return 1;
}

void ConfFilesStartup()
{
    ZtModuleRequire(StreamStartup, StreamShutdown);
    ZtModuleRequire(NFileStartup, NFileShutdown);
    NFileAddAliasClient(KitAliases, NFILE_PRIORITY_KIT);
}

void ConfFilesShutdown()
{
    NFileShutdown();
    StreamShutdown();
}

void ConfKitsDropSource(ConfigSource* source)
{
    for (ConfigKit* k : ListItems<ConfigKit>(&g_conf.kits)) {
        if (k->source == source)
            KitFree(k);
    }
}

void ConfKitsFree()
{
    while (ConfigKit* kit = ListFirst<ConfigKit>(&g_conf.kits))
        KitFree(kit);
}
