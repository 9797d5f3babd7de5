// item_cinema_file.cpp -- loading scenes and saving them: the load procedure
// behind CinemaLoad, CinemaImport, CinemaLoadAccess and CinemaLoadCustom
// (the scene made or imported into, undo bracketed, the loader run, then
// identities, sub-scenes and graphs fixed and listeners told), the saves,
// and the scene's file name, file format and display name.
//
// Sections: the load procedure; loading; saving; file names.
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/loader.h>
#include <sollum/nfile.h>
#include <sollum/path.h>
#include <sollum/saver.h>

#include "item_internal.h"

namespace {

// --- The load procedure ------------------------------------------------------------------------

struct LoadRequest
{
    Cinema* scene; // in: the scene to import into, or null; out: the scene
    CinemaLoadFn fn;
    void* data;
};

// What a failed load undoes, in this order: the undo bracket, the loading
// state, and a new scene.
struct LoadUndo
{
    Cinema* scene;
    Cinema* fresh;   // a new scene not yet in the list
    int32_t bracket; // 1 undo suspended, 2 an undo block open
};

void LoadFailed(void* data)
{
    auto* u = static_cast<LoadUndo*>(data);
    if (u->bracket == 1)
        UndoSuspendEnd();
    else if (u->bracket == 2)
        UndoBlockAbort(1);
    if (u->scene) {
        u->scene->loading = 0;
        u->scene->quiet = 0;
    }
    if (u->fresh)
        CinemaFreeUnlisted(u->fresh);
}

bool Replaying()
{
    return (UndoSysState() & UNDO_UNDOING) != 0;
}

bool Flagged(CineItem* item)
{
    return (item->flags & CINEITEM_LOADED) != 0;
}

// Loaded items keep their idents unless another item has it or they have none.
void FixIdents(Cinema* scene)
{
    CineForEachItem(scene, [&](CineItem* item) {
        if (!Flagged(item) || item->reference)
            return;
        void* holder = item->ident ? StrHashLookup(scene->idents, item->ident) : nullptr;
        if (!item->ident || (holder && holder != item)) {
            const std::string ident = CineItemMakeIdent(item);
            StringSwap(&item->ident, ident.c_str());
        }
        CineItemEnterIdent(item);
    });
}

void LinkNewSubScenes(Cinema* scene, uint32_t first)
{
    for (uint32_t s = first; s < scene->subScenes.count; ++s) {
        Cinema* sub = OrdAt<SubSceneRef>(&scene->subScenes, s)->scene;
        for (uint32_t g = 0; g < sub->graphs.count; ++g) {
            CinemaGraph* graph = OrdAt<CinemaGraph>(&sub->graphs, g);
            if (CinemaGraph* mine = CinemaGraphLookup(scene, graph->name))
                HyGraphAddSubgraph(mine->links, graph->links);
        }
    }
}

void CleanGraphs(Cinema* scene)
{
    for (uint32_t g = 0; g < scene->graphs.count; ++g) {
        CinemaGraph* graph = OrdAt<CinemaGraph>(&scene->graphs, g);
        HyGraphCleanupSublinks(graph->links);
        if (!(graph->kind & CINEGRAPH_ITEM))
            continue;
        for (uint32_t i = graph->rootOrder.count; i-- > 0;) {
            auto* item = OrdAt<CineItem>(&graph->rootOrder, i);
            if (CinemaGraphHasForward(graph, item))
                CinemaGraphRootRemove(graph, item);
        }
    }
}

void TellLoaded(Cinema* scene)
{
    CineForEachItem(scene, [](CineItem* item) {
        if (!Flagged(item))
            return;
        for (ListNode* n = item->packages.slots.head; n->succ; n = n->succ)
            CineInstanceNotify(reinterpret_cast<PackageSlot*>(n), PKGI_DEFERRED_COMPLETE, nullptr);
    });
}

void RecordImportEvents(Cinema* scene)
{
    Cinema_UndoableEvent(1, scene, CINEV_BEGIN, scene);
    Cinema_UndoableEvent(0, scene, CINEV_END, scene);
    Cinema_UndoableEvent(0, scene, CINEV_ITEMS_REMOVED, nullptr);
    // Each imported item's add and removal (0x12002, 0x12003) is reported by
    // the undo step of the item batch that made it.
    Cinema_UndoableEvent(1, scene, CINEV_END, scene);
    Cinema_UndoableEvent(0, scene, CINEV_BEGIN, scene);
}

void RunPostLoad(Cinema* scene)
{
    for (ListNode* n = g_cine.packages.head; n->succ; n = n->succ) {
        auto* package = reinterpret_cast<CinePackage*>(n);
        if (!package->ifc)
            continue;
        const ZTresult r = package->ifc->table->AfterSceneLoad(package->ifc, scene->object);
        if (ZT_FAILED(r) && r != ZTe_NOTIMPL)
            CkptRecover(r);
    }
}

ZTresult LoadProcedure(LoadRequest* request, ZtLoadRequest* record)
{
    if (record && record->flags != 0)
        return ZTe_NOTIMPL;
    LoadUndo undo = {};
    return CkptBoundary([&] {
        CkptArm1(0, LoadFailed, &undo);
        Cinema* scene = request->scene;
        const bool import = scene != nullptr;
        uint32_t firstSub = 0;
        if (import) {
            CineForEachItem(scene, [](CineItem* item) { item->flags &= ~uint32_t{CINEITEM_LOADED}; });
            firstSub = scene->subScenes.count;
        } else {
            scene = CinemaBuildUnlisted(0);
            undo.fresh = scene;
        }
        undo.scene = scene;
        if (import) {
            UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
            undo.bracket = 2;
            scene->loading = 2;
        } else {
            UndoSuspendBegin();
            undo.bracket = 1;
            scene->loading = 1;
        }
        scene->quiet = 1;
        if (request->fn)
            CkptRecover(request->fn(request->data, scene));
        else
            LoaderLoadData(scene->object);
        if (!import) {
            if (!request->fn && record) {
                if (const char* format = LoaderFormat())
                    CinemaSetFileFormat(scene, format);
                // The path as given: a later save writes the same file.
                CinemaSetFilename(scene, record->path);
                if (const auto* options = static_cast<const uint32_t*>(record->targetInfo)) {
                    scene->rootType = static_cast<int32_t>(options[0]);
                    scene->loadOption = options[1];
                }
            }
            UndoSuspendEnd();
            undo.bracket = 0;
        }
        scene->loading = 0;
        scene->quiet = 0;
        FixIdents(scene);
        LinkNewSubScenes(scene, firstSub);
        CleanGraphs(scene);
        TellLoaded(scene);
        if (import) {
            RecordImportEvents(scene);
            // The import stays one undo step with its events.
            undo.bracket = 0;
            UndoBlockEnd();
            RunPostLoad(scene);
        } else {
            // A new scene is listed once nothing can fail any more.
            RunPostLoad(scene);
            undo.fresh = nullptr;
            undo.scene = nullptr;
            CinemaAddToList(scene);
            request->scene = scene;
        }
        return ZTe_OK;
    });
}

struct FindData
{
    LoadRequest request;
    ZTresult result;
};

ZTresult Recognised(void* data, ZtLoadRequest* record)
{
    auto* find = static_cast<FindData*>(data);
    find->result = LoadProcedure(&find->request, record);
    return find->result;
}

// --- Saving ------------------------------------------------------------------------------------

bool SameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

void SetNameWithEvents(Cinema* scene, const char* name)
{
    Cinema_UndoableEvent(0, scene, CINEV_SCENE_CHANGED, scene);
    UndoableSetString(&scene->fileName, name);
    Cinema_UndoableEvent(1, scene, CINEV_SCENE_CHANGED, scene);
}

int SaveAs(Cinema* scene, const char* format, const char* fileName, void* monitor, ZTresult* result,
           bool adopt)
{
    const char* name = fileName ? fileName : scene->fileName;
    const char* saver = format ? format : scene->saverFormat;
    if (!name || !saver || !SaverSave(name, saver, scene->object, monitor, result))
        return 0;
    if (!adopt)
        return 1;
    const std::string given = fileName ? fileName : "";
    CkptGuard(0, [&] {
        if (fileName && !SameText(given.c_str(), scene->fileName))
            CinemaSetFilename(scene, given.c_str());
        if (format && !SameText(format, scene->saverFormat))
            CinemaSetFileFormat(scene, format);
        if (scene->changed && !Replaying())
            CinemaChanged(scene, 0);
        return 1;
    });
    return 1;
}

// --- File names --------------------------------------------------------------------------------

// The name with its last name's extension replaced (or added).
std::string WithExtension(const char* name, const char* extension)
{
    std::string out = name;
    const char* dot = FileExtension(name);
    const char* slash = strrchr(name, '/');
    if (dot && (!slash || dot > slash))
        out.resize(static_cast<size_t>(dot - name));
    if (*extension != '.')
        out += '.';
    out += extension;
    return out;
}

// Short-lived answers: a few per thread, reused in turn.
const char* ShortLived(const std::string& text)
{
    thread_local std::string ring[4];
    thread_local unsigned next = 0;
    std::string& slot = ring[next++ % 4];
    slot = text;
    return slot.c_str();
}

} // namespace

extern "C" {

// --- Loading -----------------------------------------------------------------------------------

Cinema* CinemaLoad(const char* fileName, uint32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    FindData find = {};
    if (!LoaderFind(fileName, "scene", Recognised, &find, flags) || ZT_FAILED(find.result))
        return nullptr;
    Cinema* scene = find.request.scene;
    if (scene && scene->changedLast != 0 && scene->changed != 0 && !Replaying())
        CinemaChanged(scene, 0);
    return scene;
}

int CinemaImport(const char* fileName, Cinema* scene, uint32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!scene)
        return 0;
    FindData find = {};
    find.request.scene = scene;
    if (!LoaderFind(fileName, "scene", Recognised, &find, flags) || ZT_FAILED(find.result))
        return 0;
    if (scene->changedLast != 1 && !Replaying())
        CinemaChanged(scene, 1);
    return 1;
}

Cinema* CinemaLoadAccess(ZtLoadRequest* record)
{
    ZT_ASSERT_MAIN_THREAD();
    LoadRequest request = {};
    if (ZT_FAILED(LoadProcedure(&request, record)))
        return nullptr;
    return request.scene;
}

Cinema* CinemaLoadCustom(Cinema* scene, CinemaLoadFn fn, void* data)
{
    ZT_ASSERT_MAIN_THREAD();
    ZtLoadRequest record = {};
    LoadRequest request = {scene, fn, data};
    if (ZT_FAILED(LoadProcedure(&request, &record)))
        return nullptr;
    return request.scene;
}

int32_t CinemaLoadFlags(Cinema* scene)
{
    return static_cast<int32_t>(scene->loadOption);
}

// --- Saving ----------------------------------------------------------------------------------

int CinemaSave(Cinema* scene, const char* format, const char* fileName, void* monitor, ZTresult* result)
{
    ZT_ASSERT_MAIN_THREAD();
    return SaveAs(scene, format, fileName, monitor, result, true);
}

int CinemaExport(Cinema* scene, const char* format, const char* fileName, void* monitor, ZTresult* result)
{
    ZT_ASSERT_MAIN_THREAD();
    return SaveAs(scene, format, fileName, monitor, result, false);
}

int CinemaVerify(Cinema* scene, const char* format, void* message)
{
    return SaverVerify(format ? format : scene->saverFormat, scene->object, message);
}

// --- File names ------------------------------------------------------------------------------

const char* CinemaFileFormat(Cinema* scene)
{
    return scene->saverFormat;
}

void CinemaSetFilename(Cinema* scene, const char* name)
{
    if (SameText(name, scene->fileName))
        return;
    CkptInnerVoid([&] { SetNameWithEvents(scene, name); });
}

void CinemaSetFileFormat(Cinema* scene, const char* format)
{
    if (!format || SameText(format, scene->saverFormat))
        return;
    CkptInnerVoid([&] {
        UndoableSetString(&scene->saverFormat, format);
        if (!scene->fileName || strlen(scene->fileName) > 1000)
            return;
        const char* extension = FileTypeLookup("scene", format, FILETYPE_EXTENSION);
        if (!extension || !*extension)
            return;
        const std::string renamed = WithExtension(scene->fileName, extension);
        if (renamed != scene->fileName)
            SetNameWithEvents(scene, renamed.c_str());
    });
}

const char* CinemaFriendlyFilename(Cinema* scene, int flags)
{
    std::string text = CinemaDisplayName(scene);
    if (flags & 2) {
        const size_t dot = text.rfind('.');
        if (dot != std::string::npos && dot > 0)
            text.resize(dot);
    }
    if (flags & 1) {
        if (g_cine.debugChanged)
            DBprintf(
                "CinemaHasChanged() called for 0x%p: resetting cinema->changedLast to -1; cinema->changed is "
                "%d\n",
                static_cast<void*>(scene), scene->changed);
        scene->changedLast = -1;
        if (scene->changed)
            text += '*';
    }
    return ShortLived(text);
}

Cinema* CinemaByFilename(const char* name, Cinema* skip)
{
    if (!name)
        return nullptr;
    for (ListNode* n = g_cine.scenes.head; n->succ; n = n->succ) {
        auto* scene = reinterpret_cast<Cinema*>(n);
        if (scene != skip && scene->fileName && strcmp(scene->fileName, name) == 0)
            return scene;
    }
    return nullptr;
}

} // extern "C"
