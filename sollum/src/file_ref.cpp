// file_ref.cpp -- the tree of file references, folder scans and the sorted
// views of a folder's files.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/fileref.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/mathvec.h>
#include <sollum/mt.h>
#include <sollum/ord.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

#include <lingra/lang.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "file_ref_internal.h"

struct FileRefFolder
{
    OrdArray files;    // listing order
    OrdArray folders;  // sorted by name
    OrdArray views[3]; // the files by name, by type code, by size
    uint32_t scanTime; // MSRuntime of the last scan
    int scanned;
};

namespace {

FileRef* s_root = nullptr;

void OrdAppendOrFail(OrdArray* array, void* element)
{
    if (!OrdAppend(array, element))
        CkptRecover(ZTe_OUTOFMEMORY);
}

int CompareNames(const void* a, const void* b)
{
    return LingraCompare(static_cast<const FileRef*>(a)->name, static_cast<const FileRef*>(b)->name);
}

bool IsFolderAttr(const ZezeFileAttr& attr)
{
    return attr.type == 0 && attr.size < 0;
}

FileRefFolder* FolderData(FileRef* ref)
{
    if (!ref->folder)
        ref->folder = static_cast<FileRefFolder*>(StdAlloc(sizeof(FileRefFolder)));
    return ref->folder;
}

bool HasEntries(const FileRef* ref)
{
    return ref->folder && (ref->folder->files.count || ref->folder->folders.count);
}

void ClearViews(FileRefFolder* f)
{
    for (OrdArray& v : f->views)
        v.count = 0;
}

void Destroy(FileRef* ref)
{
    if (FileRefFolder* f = ref->folder) {
        OrdFree(&f->files);
        OrdFree(&f->folders);
        for (OrdArray& v : f->views)
            OrdFree(&v);
        FreeHeap(f, sizeof(FileRefFolder));
    }
    StringFree(ref->path);
    StringFree(ref->name);
    FreeHeap(ref, sizeof(FileRef));
}

void RemoveEntry(FileRef* parent, FileRef* ref)
{
    FileRefFolder* f = parent->folder;
    if (!f)
        return;
    OrdArray* list = IsFolderAttr(ref->attr) ? &f->folders : &f->files;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->items[i] == ref) {
            OrdRemove(list, ref, i);
            break;
        }
    }
    ClearViews(f);
}

// Drops the entries nobody holds, with their own unheld entries; an entry
// that still lists held entries stays.
void Prune(FileRef* ref)
{
    FileRefFolder* f = ref->folder;
    if (!f)
        return;
    bool dropped = false;
    for (OrdArray* list : {&f->folders, &f->files}) {
        for (uint32_t i = list->count; i-- > 0;) {
            FileRef* e = static_cast<FileRef*>(list->items[i]);
            if (e->count > 0)
                continue;
            Prune(e);
            if (HasEntries(e))
                continue;
            OrdRemove(list, e, i);
            Destroy(e);
            dropped = true;
        }
    }
    if (dropped)
        ClearViews(f);
}

FileRef* MakeRef(const char* path, const ZezeFileAttr* attr)
{
    auto* ref = static_cast<FileRef*>(StdAlloc(sizeof(FileRef)));
    CkptArm2PS(0, StdFreeArm, ref, sizeof(FileRef));
    if (path) {
        ref->path = StringCopy(path);
        CkptArm1(0, StringFreeArm, ref->path);
        if (attr)
            ref->attr = *attr;
        else if (!ZEZE_FileGetAttr(path, &ref->attr))
            ref->attr = ZezeFileAttr{};
        char name[ZEZE_FILE_TEXT_SIZE];
        ZEZE_FileStringAttr(path, &ref->attr, name, 0);
        ref->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, ref->name);
        if (IsFolderAttr(ref->attr)) {
            ref->folder = static_cast<FileRefFolder*>(StdAlloc(sizeof(FileRefFolder)));
            CkptArm2PS(0, StdFreeArm, ref->folder, sizeof(FileRefFolder));
        }
    } else {
        ref->name = StringCopy("");
        CkptArm1(0, StringFreeArm, ref->name);
        ref->folder = static_cast<FileRefFolder*>(StdAlloc(sizeof(FileRefFolder)));
        CkptArm2PS(0, StdFreeArm, ref->folder, sizeof(FileRefFolder));
        ref->attr.size = -1.0;
    }
    return ref;
}

FileRef* Root()
{
    if (!s_root)
        s_root = CkptInner<FileRef*>(nullptr, [] { return MakeRef(nullptr, nullptr); });
    return s_root;
}

// The entry of parent with exactly this path. Linux names are case-sensitive,
// so two entries that differ only in case are two references.
FileRef* FindEntry(FileRef* parent, const char* path)
{
    FileRefFolder* f = parent->folder;
    if (!f)
        return nullptr;
    for (OrdArray* list : {&f->folders, &f->files})
        for (uint32_t i = 0; i < list->count; ++i) {
            FileRef* e = static_cast<FileRef*>(list->items[i]);
            if (strcmp(e->path, path) == 0)
                return e;
        }
    return nullptr;
}

// Makes a reference and hangs it under parent.
FileRef* Insert(FileRef* parent, const char* path, const ZezeFileAttr* attr)
{
    return CkptInner<FileRef*>(nullptr, [&] {
        FileRef* ref = MakeRef(path, attr);
        FileRefFolder* f = FolderData(parent);
        if (IsFolderAttr(ref->attr)) {
            const uint32_t before = f->folders.count;
            OrdInsert(&f->folders, ref, CompareNames);
            if (f->folders.count == before)
                CkptRecover(ZTe_OUTOFMEMORY);
        } else {
            OrdAppendOrFail(&f->files, ref);
            ClearViews(f);
        }
        ref->parent = parent;
        return ref;
    });
}

// A folder path cut at its last "/" (or after its last ":"); the path itself
// when it has no other folder. Network shares hang under the root.
std::string FolderOf(const std::string& path)
{
    if (path.compare(0, 2, "\\\\") == 0)
        return path;
    std::string folder(path.size() + 2, '\0');
    FileParseName(path.c_str(), nullptr, folder.data());
    folder.resize(strlen(folder.c_str()));
    return folder.empty() ? path : folder;
}

FileRef* FindOrMake(const std::string& path)
{
    const std::string folder = FolderOf(path);
    FileRef* parent = folder == path ? Root() : FindOrMake(folder);
    if (FileRef* e = FindEntry(parent, path.c_str()))
        return e;
    return Insert(parent, path.c_str(), nullptr);
}

// The neutral, absolute form of a path given to FileRefAlloc, without a
// trailing "/" (the root keeps its own).
std::string Normalise(const char* path)
{
    std::string p;
    if (!*path) {
        const char* program = FileSystemPath(ZEZE_SYSPATH_PROGRAM);
        p = program ? program : "/";
    } else if (!FileIsAbsolute(path) && path[0] != '\\') {
        const char* program = FileSystemPath(ZEZE_SYSPATH_PROGRAM);
        p.assign(strlen(path) + (program ? strlen(program) : 0) + 2, '\0');
        FileMakeAbsolute(p.data(), path);
        p.resize(strlen(p.c_str()));
    } else {
        p = path;
    }
    NFileFromLocal(p.data(), p.c_str());
    while (p.size() > 1 && p.back() == '/' && p[p.size() - 2] != ':')
        p.pop_back();
    return p;
}

// Called for each entry of a scanned folder.
struct ScanState
{
    FileRef* folder;
    std::unordered_map<std::string_view, FileRef*> known;
};

void ScanEntry(void* data, const char* path, ZezeFileAttr* record)
{
    auto* s = static_cast<ScanState*>(data);
    auto it = s->known.find(path);
    if (it != s->known.end()) {
        FileRef* e = it->second;
        // A held entry keeps its place; only its attributes follow the disk.
        if (IsFolderAttr(e->attr) == IsFolderAttr(*record))
            e->attr = *record;
        return;
    }
    FileRef* e = Insert(s->folder, path, record);
    s->known.emplace(e->path, e);
}

FileRefFolder* ScannedFolder(FileRef* ref)
{
    return ref ? ref->folder : nullptr;
}

bool ViewLess(int order, const FileRef* a, const FileRef* b)
{
    switch (order) {
    case FILEREF_ORDER_NAME:
        return LingraCompare(a->name, b->name) < 0;
    case FILEREF_ORDER_TYPE:
        return a->attr.type < b->attr.type;
    default:
        return a->attr.size < b->attr.size;
    }
}

// The files in the order of the low four bits of the flags, rebuilt when
// stale.
const OrdArray* FileView(FileRefFolder* f, int order)
{
    if (order < FILEREF_ORDER_NAME || order > FILEREF_ORDER_SIZE)
        return &f->files;
    OrdArray* view = &f->views[order - 1];
    if (view->count != f->files.count) {
        view->count = 0;
        OrdSetMax(view, f->files.count);
        for (uint32_t i = 0; i < f->files.count; ++i)
            OrdAppendOrFail(view, f->files.items[i]);
        auto** items = reinterpret_cast<FileRef**>(view->items);
        std::stable_sort(items, items + view->count,
                         [order](const FileRef* a, const FileRef* b) { return ViewLess(order, a, b); });
    }
    return view;
}

char* Roll512(size_t need)
{
    return static_cast<char*>(RollBuf(static_cast<uint32_t>(need < 512 ? 512 : need)));
}

} // namespace

// ---------------------------------------------------------------------------
// Shared with the file service

FileRef* FileRefScanPrivate(const char* path, uint32_t maxAge)
{
    FileRef* ref = FileRefAllocPrivate(path);
    if (!ref)
        return nullptr;
    if (!IsFolderAttr(ref->attr)) {
        FileRefFree(ref);
        return nullptr;
    }
    CkptInnerVoid([&] {
        CkptArm1(
            0, [](void* r) { FileRefFree(static_cast<FileRef*>(r)); }, ref);
        FileRefScan(ref, maxAge);
    });
    return ref;
}

// ---------------------------------------------------------------------------
// References

// A reference of the shared tree: the root (no path) or one hanging under
// its folder. Private references of background scans are neither.
inline bool InTree(const FileRef* ref)
{
    return ref && (ref->parent || !ref->path);
}

FileRef* FileRefAlloc(const char* path)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptInner<FileRef*>(nullptr, [&] {
        FileRef* ref = path ? FindOrMake(Normalise(path)) : Root();
        ref->count++;
        return ref;
    });
}

FileRef* FileRefAllocPrivate(const char* path)
{
    if (!path)
        return nullptr;
    return CkptInner<FileRef*>(nullptr, [&]() -> FileRef* {
        const std::string p = Normalise(path);
        ZezeFileAttr attr{};
        if (!ZEZE_FileGetAttr(p.c_str(), &attr))
            return nullptr;
        FileRef* ref = MakeRef(p.c_str(), &attr);
        ref->count = 1;
        return ref;
    });
}

FileRef* FileRefCopy(FileRef* ref)
{
    ZT_ASSERT(!InTree(ref) || DBonMainThread(), "the file-reference tree belongs to the main thread");
    if (ref)
        ref->count++;
    return ref;
}

void FileRefFree(FileRef* ref)
{
    ZT_ASSERT(!InTree(ref) || DBonMainThread(), "the file-reference tree belongs to the main thread");
    if (!ref)
        return;
    if (ref->count <= 0) {
        DBfail("sollum/file", __LINE__, "FileRefFree:", "reference is not held");
        return;
    }
    if (--ref->count > 0)
        return;
    Prune(ref);
    while (ref && !HasEntries(ref)) {
        FileRef* parent = ref->parent;
        if (parent)
            RemoveEntry(parent, ref);
        else if (ref == s_root)
            s_root = nullptr;
        Destroy(ref);
        ref = parent && parent->count == 0 ? parent : nullptr;
    }
}

const char* FileRefPath(FileRef* ref)
{
    return ref ? ref->path : nullptr;
}

FileRef* FileRefParent(FileRef* ref)
{
    return ref ? ref->parent : nullptr;
}

int FileRefType(FileRef* ref)
{
    if (!ref)
        return 0;
    if (!ref->path)
        return 2;
    return FileTestType(ref->path);
}

int FileRefMode(FileRef* ref)
{
    return ref && ref->path ? FileTestMode(ref->path) : 0;
}

const char* FileRefName(FileRef* ref)
{
    if (!ref)
        return nullptr;
    char* out = Roll512(0);
    if (!out)
        return nullptr;
    if (ref->path)
        ZEZE_FileStringAttr(ref->path, &ref->attr, out, 0);
    else
        out[0] = '\0';
    return out;
}

const char* FileRefSize(FileRef* ref)
{
    if (!ref)
        return nullptr;
    char* out = Roll512(0);
    if (!out)
        return nullptr;
    const double size = ref->attr.size;
    if (size < 10240.0)
        snprintf(out, 512, "%d", Dnint(size));
    else if (size < 10485760.0)
        snprintf(out, 512, "%d KB", Dnint(size / 1024.0));
    else
        snprintf(out, 512, "%d MB", Dnint(size / 1048576.0));
    return out;
}

const char* FileRefDate(FileRef* ref)
{
    if (!ref)
        return nullptr;
    char* out = Roll512(0);
    if (!out)
        return nullptr;
    FileRefDateBuffer(ref, out);
    return out;
}

int FileRefDateBuffer(FileRef* ref, char* buffer)
{
    if (!ref || !buffer)
        return 0;
    return ZEZE_FileStringAttr(ref->path, &ref->attr, buffer, 1);
}

const char* FileDateString(const char* path)
{
    FileRef* ref = FileRefAllocPrivate(path);
    if (!ref)
        return nullptr;
    const char* out = FileRefDate(ref);
    FileRefFree(ref);
    return out;
}

int FileDateStringBuffer(const char* path, char* buffer)
{
    FileRef* ref = FileRefAllocPrivate(path);
    if (!ref)
        return 0;
    const int ok = FileRefDateBuffer(ref, buffer);
    FileRefFree(ref);
    return ok;
}

// ---------------------------------------------------------------------------
// Scans and views

int FileRefScan(FileRef* ref, uint32_t maxAge)
{
    ZT_ASSERT(!InTree(ref) || DBonMainThread(), "the file-reference tree belongs to the main thread");
    FileRefFolder* f = ScannedFolder(ref);
    if (!f)
        return 0;
    if (maxAge && f->scanned && MSRuntime() - f->scanTime <= maxAge)
        return HasEntries(ref);
    return CkptInner(0, [&] {
        Prune(ref);
        ClearViews(f);
        ScanState state{ref, {}};
        for (OrdArray* list : {&f->folders, &f->files})
            for (uint32_t i = 0; i < list->count; ++i) {
                FileRef* e = static_cast<FileRef*>(list->items[i]);
                state.known.emplace(e->path, e);
            }
        ZEZE_FileScanDir(ref->path, ScanEntry, &state);
        f->scanTime = MSRuntime();
        f->scanned = 1;
        return HasEntries(ref) ? 1 : 0;
    });
}

int FileRefSubCount(FileRef* ref, int flags)
{
    ZT_ASSERT(!InTree(ref) || DBonMainThread(), "the file-reference tree belongs to the main thread");
    FileRefFolder* f = ScannedFolder(ref);
    if (!f)
        return 0;
    int n = 0;
    if (flags & FILEREF_FOLDERS)
        n += static_cast<int>(f->folders.count);
    if (flags & FILEREF_FILES)
        n += static_cast<int>(f->files.count);
    return n;
}

FileRef* FileRefSubRef(FileRef* ref, int flags, int index)
{
    ZT_ASSERT(!InTree(ref) || DBonMainThread(), "the file-reference tree belongs to the main thread");
    FileRefFolder* f = ScannedFolder(ref);
    if (!f || index < 0)
        return nullptr;
    uint32_t i = static_cast<uint32_t>(index);
    if (flags & FILEREF_FOLDERS) {
        if (i < f->folders.count)
            return static_cast<FileRef*>(f->folders.items[i]);
        i -= f->folders.count;
    }
    if (!(flags & FILEREF_FILES) || i >= f->files.count)
        return nullptr;
    return CkptInner<FileRef*>(nullptr,
                               [&] { return static_cast<FileRef*>(FileView(f, flags & 0xf)->items[i]); });
}
