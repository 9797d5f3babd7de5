// item_cinema_io.cpp -- the scene file's machinery: the registry of
// scene-file clients, the transaction of one save or load with its named
// reference tables, the writer and the reader that call the clients in their
// phases, and the "$Cinema" saver and loader servers.
//
// Sections: registry; transactions; writing; reading; servers.
#include <string.h>

#include <vector>

#include <zthost.h>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/reftab.h>
#include <sollum/stream.h>

#include "item_internal.h"

#define CINEMA_FORMAT "$Cinema"

namespace {

const BlockDesc kRootBlock = {1234, "orvane-cinema"};
const BlockDesc kRootList[] = {kRootBlock, {0, nullptr}};

// --- Registry ------------------------------------------------------------------------------

int CompareOrder(const void* key, const void* element)
{
    const int32_t a = static_cast<const CinemaIOClientRec*>(key)->order;
    const int32_t b = static_cast<const CinemaIOClientRec*>(element)->order;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void FreeClient(void* element)
{
    auto* client = static_cast<CinemaIOClientRec*>(element);
    StringFree(client->name);
    StringFree(client->blockName);
    FreeHeap(client, sizeof(CinemaIOClientRec));
}

CinemaIOClientRec* ClientAt(uint32_t index)
{
    return OrdAt<CinemaIOClientRec>(&g_cine.ioClients, index);
}

// --- Transactions --------------------------------------------------------------------------

struct TransTable
{
    char* name;
    RefTab* table;
};

struct TransData
{
    char* client;
    void* data;
    void (*free)(void*);
};

void FreeTransTable(void* element)
{
    auto* entry = static_cast<TransTable*>(element);
    if (entry->table)
        RefTabDestroy(entry->table);
    StringFree(entry->name);
    FreeHeap(entry, sizeof(TransTable));
}

void FreeTransData(void* element)
{
    auto* entry = static_cast<TransData*>(element);
    if (entry->free && entry->data)
        entry->free(entry->data);
    StringFree(entry->client);
    FreeHeap(entry, sizeof(TransData));
}

// Calls every client's function of one phase in registry order; the first
// non-zero result ends the phase.
void RunPhase(Cinema* scene, CineTrans* trans, int32_t phase, bool writing)
{
    for (uint32_t i = 0; i < g_cine.ioClients.count; ++i) {
        CinemaIOClientRec* client = ClientAt(i);
        CinemaIOFn fn = writing ? client->write : client->read;
        if (fn && fn(scene, phase, trans) != 0)
            return;
    }
}

// --- Servers -------------------------------------------------------------------------------

// The state of one loader object: what recognition left open for the load.
struct LoaderState
{
    ReadStream* in;
    IZtBlockRead* reader;
    CineTrans* trans;
    uint32_t options[2]; // the new scene's root item type and load option
};

void CloseLoader(LoaderState* s)
{
    if (s->reader)
        BlkReadDestroy(s->reader);
    if (s->in)
        StrmReadDestroy(s->in);
    if (s->trans)
        CineTransFree(s->trans);
    // The format options stay: the load reads them after the loader closed.
    s->in = nullptr;
    s->reader = nullptr;
    s->trans = nullptr;
}

void LoaderFree(void* data)
{
    auto* s = static_cast<LoaderState*>(data);
    CloseLoader(s);
    FreeHeap(s, sizeof(LoaderState));
}

Cinema* SceneOf(void* object)
{
    if (!object)
        return nullptr;
    void* ifc = XObjectQuery(object, g_cine.guidScene);
    if (!ifc)
        return nullptr;
    auto* scene = static_cast<Cinema*>(XObjectPtr(ifc));
    XObjectRelease(ifc);
    return scene;
}

ZTresult LRecognize(void* self, ZtLoadRequest* request) noexcept
{
    auto* s = static_cast<LoaderState*>(XObjectPtr(self));
    CloseLoader(s);
    const ZTresult r = CkptBoundary([&]() -> ZTresult {
        s->in = FileStrmReadOpen(request->path, request->monitor);
        if (!s->in)
            return ZTe_FAILED;
        s->trans = CineTransCreate(request->path);
        s->reader = BlkReadCreate(s->in, BLK_MODE_XML_DECL);
        s->trans->reader = s->reader;
        if (BlkFindBlock(s->reader, kRootList, 0) != kRootBlock.id)
            return ZTe_NOTFOUND;
        request->klass = g_cine.guidScene;
        s->options[0] = 0;
        s->options[1] = 2;
        request->targetInfo = s->options;
        request->format = CINEMA_FORMAT;
        return ZTe_OK;
    });
    if (ZT_FAILED(r))
        CloseLoader(s);
    return r;
}

ZTresult LLoadObject(void*, ZtLoadRequest*, void** out)
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

ZTresult LLoadInto(void* self, ZtLoadRequest*, void* destination) noexcept
{
    auto* s = static_cast<LoaderState*>(XObjectPtr(self));
    const ZTresult r = CkptBoundary([&]() -> ZTresult {
        Cinema* scene = SceneOf(destination);
        if (!s->reader || !scene)
            return ZTe_FAILED;
        return CinemaReadFile(scene, s->trans);
    });
    CloseLoader(s);
    return r;
}

ZTresult LCleanup(void* self, ZtLoadRequest*) noexcept
{
    CloseLoader(static_cast<LoaderState*>(XObjectPtr(self)));
    return ZTe_OK;
}

ZTresult SVerify(void*, void*, void*)
{
    return ZTe_OK;
}

ZTresult SSave(void*, void* object, const char* path, void*) noexcept
{
    Cinema* scene = nullptr;
    const ZTresult r = CkptBoundary([&] { scene = SceneOf(object); });
    if (ZT_FAILED(r) || !scene)
        return ZTe_FAILED;
    return CinemaWriteFile(scene, path);
}

IZtLoaderTable s_loaderTable = {nullptr, nullptr, nullptr, LRecognize, LLoadObject, LLoadInto, LCleanup};
IZtSaverTable s_saverTable = {nullptr, nullptr, nullptr, SVerify, SSave};

// An object of the type (defined on first use) holding data, through its
// interface of guidText.
void* ServerObject(const char* type, const char* guidText, void* table, XCOMPacketFreeFn free, void* data)
{
    const ZtGUID* guid = GUIDLookup(guidText);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    CineDefineObjectOnce(type, free, [&] { XCOMAddInterface(type, guid, table); });
    return XObjectAllocate(type, data, guid);
}

void* CreateLoader(void*)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* s = static_cast<LoaderState*>(StdAlloc(sizeof(LoaderState)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(LoaderState));
        memset(s, 0, sizeof *s);
        return ServerObject("loader.cinema", ZT_GUID_LOADER, &s_loaderTable, LoaderFree, s);
    });
}

void* CreateSaver(void*)
{
    return CkptInner<void*>(nullptr, [&] {
        return ServerObject("saver.cinema", ZT_GUID_SAVER, &s_saverTable, nullptr, nullptr);
    });
}

ServerRecord* AddServer(const char* className, HostCreateFn create, const char* const (*tags)[2], int count)
{
    ServerRecord* server = HostAddBuiltIn(className, CINEMA_FORMAT, create, nullptr);
    if (!server)
        CkptRecover(ZTe_STARTUP);
    for (int i = 0; i < count; ++i)
        HostAddTag(server, tags[i][0], tags[i][1]);
    // The scene module's own reference: whoever removes the server from
    // the host (the application does at start-up), the record stays valid
    // until the module lets it go.
    PlugServerAddRef(server);
    return server;
}

void DropServer(ServerRecord* server)
{
    if (!server)
        return;
    ServerRemove(server); // nothing when it was removed already
    PlugServerRelease(server);
}

} // namespace

// --- Transactions (internal) -----------------------------------------------------------------

CineTrans* CineTransCreate(const char* fileName)
{
    return CkptInner<CineTrans*>(nullptr, [&] {
        auto* trans = static_cast<CineTrans*>(StdAlloc(sizeof(CineTrans)));
        memset(static_cast<void*>(trans), 0, sizeof(CineTrans));
        CkptArm1(
            0, [](void* t) { CineTransFree(static_cast<CineTrans*>(t)); }, trans);
        trans->fileName = StringCopy(fileName);
        return trans;
    });
}

void CineTransFree(CineTrans* trans)
{
    if (!trans)
        return;
    OrdFreeAll(&trans->data, FreeTransData);
    OrdFreeAll(&trans->tables, FreeTransTable);
    StringFree(trans->fileName);
    FreeHeap(trans, sizeof(CineTrans));
}

void* CineTransClientData(CineTrans* trans, const char* client)
{
    for (uint32_t i = 0; i < trans->data.count; ++i) {
        auto* entry = OrdAt<TransData>(&trans->data, i);
        if (strcmp(entry->client, client) == 0)
            return entry->data;
    }
    return nullptr;
}

void CineTransSetClientData(CineTrans* trans, const char* client, void* data, void (*free)(void*))
{
    CkptInnerVoid([&] {
        CkptArm1(0, free, data);
        auto* entry = static_cast<TransData*>(StdAlloc(sizeof(TransData)));
        CkptArm2PS(0, StdFreeArm, entry, sizeof(TransData));
        entry->client = StringCopy(client);
        entry->data = data;
        entry->free = free;
        OrdAppend(&trans->data, entry);
    });
}

// --- Writing -----------------------------------------------------------------------------------
//
// The file is written to a temporary file beside the one it replaces, which
// takes its place only when everything was written: a failed save leaves the
// old file as it was.

ZTresult CinemaWriteFile(Cinema* scene, const char* path)
{
    WriteStream* out = FileStrmWriteSave(path, 0, nullptr);
    if (!out)
        return CINEMA_SAVE_NOFILE;
    CineTrans* trans = nullptr;
    IZtBlockWrite* writer = nullptr;
    const ZTresult r = CkptBoundary([&] {
        trans = CineTransCreate(path);
        writer = BlkWriteCreate(out, BLK_MODE_XML_DECL);
        trans->writer = writer;
        BlkWriteBlock(writer, &kRootBlock, 0);
        RunPhase(scene, trans, CINEIO_PREPARE, true);
        RunPhase(scene, trans, CINEIO_NUMBER, true);
        RunPhase(scene, trans, CINEIO_WRITE, true);
        RunPhase(scene, trans, CINEIO_CLEANUP, true);
        BlkWriteEnd(writer);
        BlkWriteDestroy(writer);
        writer = nullptr;
    });
    if (writer)
        CkptBoundary([&] { BlkWriteDestroy(writer); });
    CineTransFree(trans);
    if (ZT_FAILED(r)) {
        StrmWriteDestroy(out); // gives the save up: the old file stays
        return CINEMA_SAVE_FAILED;
    }
    return ZT_FAILED(FileStrmWriteCommit(out)) ? CINEMA_SAVE_FAILED : ZTe_OK;
}

// --- Reading ----------------------------------------------------------------------------------

ZTresult CinemaReadFile(Cinema* scene, CineTrans* trans)
{
    return CkptBoundary([&]() -> ZTresult {
        IZtBlockRead* reader = trans->reader;
        // One entry per client (identifier: its index + 1), then the end.
        std::vector<BlockDesc> list;
        for (uint32_t i = 0; i < g_cine.ioClients.count; ++i) {
            list.push_back({i + 1, ClientAt(i)->name});
            // The "link" client writes its graphs as "graph" blocks.
            if (strcmp(ClientAt(i)->name, "link") == 0)
                list.push_back({i + 1, "graph"});
        }
        list.push_back({0, nullptr});
        RunPhase(scene, trans, CINEIO_PREPARE, false);
        while (const uint32_t id = BlkFindBlock(reader, list.data(), 0)) {
            CinemaIOClientRec* client = ClientAt(id - 1);
            if (client->read) {
                const ZTresult r = client->read(scene, CINEIO_READ, trans);
                if (ZT_FAILED(r))
                    return r;
            }
            BlkReadEnd(reader);
        }
        for (uint32_t i = 0; i < trans->tables.count; ++i)
            RefTabResolve(OrdAt<TransTable>(&trans->tables, i)->table);
        RunPhase(scene, trans, CINEIO_FINISH, false);
        RunPhase(scene, trans, CINEIO_CLEANUP, false);
        return ZTe_OK;
    });
}

// --- Registration ---------------------------------------------------------------------------

void CinemaIORegister(void)
{
    static const char* const kSaverTags[][2] = {
        {"server.username", "Orvane Scene"}, {"saver.outClass", "scene"}, {"saver.dosType", "ovs"}};
    static const char* const kLoaderTags[][2] = {
        {"server.username", "Orvane Scene"}, {"loader.classList", "scene"}, {"loader.dosPattern", "*.ovs"}};
    // Loaders name "scene" in their class lists: the scene GUID is a class.
    GUIDSetClass("scene", "scene");
    g_cine.saver = AddServer("saver", CreateSaver, kSaverTags, 3);
    g_cine.loader = AddServer("loader", CreateLoader, kLoaderTags, 3);
    CinemaIOClient("item", nullptr, -19, CineItemIOWrite, CineItemIORead);
    CinemaIOClient("link", nullptr, -18, CineLinkIOWrite, CineLinkIORead);
}

void CinemaIOFree(void)
{
    OrdFreeAll(&g_cine.ioClients, FreeClient);
    DropServer(g_cine.saver);
    DropServer(g_cine.loader);
    g_cine.saver = g_cine.loader = nullptr;
}

extern "C" {

int CinemaIOClient(const char* name, const char* blockName, int32_t order, CinemaIOFn write, CinemaIOFn read)
{
    return CkptInner(0, [&] {
        auto* client = static_cast<CinemaIOClientRec*>(StdAlloc(sizeof(CinemaIOClientRec)));
        memset(static_cast<void*>(client), 0, sizeof(CinemaIOClientRec));
        CkptArm1(0, FreeClient, client);
        client->name = StringCopy(name);
        client->blockName = StringCopy(blockName);
        client->order = order;
        client->write = write;
        client->read = read;
        // After the clients of equal order: registration order is kept.
        OrdInsert(&g_cine.ioClients, client, CompareOrder);
        return 1;
    });
}

int CinemaIOClientCount(void)
{
    return static_cast<int>(g_cine.ioClients.count);
}

const char* CinemaIOClientName(int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= g_cine.ioClients.count)
        return nullptr;
    return ClientAt(static_cast<uint32_t>(index))->name;
}

int CinemaIOExoBlock(const char* name)
{
    if (!name)
        return 0;
    for (uint32_t i = 0; i < g_cine.ioClients.count; ++i) {
        const char* block = ClientAt(i)->blockName;
        if (block && strcmp(block, name) == 0)
            return 1;
    }
    return 0;
}

RefTab* CineTransRefTable(CineTrans* trans, const char* name)
{
    for (uint32_t i = 0; i < trans->tables.count; ++i) {
        auto* entry = OrdAt<TransTable>(&trans->tables, i);
        if (strcmp(entry->name, name) == 0)
            return entry->table;
    }
    return CkptInner<RefTab*>(nullptr, [&] {
        auto* entry = static_cast<TransTable*>(StdAlloc(sizeof(TransTable)));
        memset(static_cast<void*>(entry), 0, sizeof(TransTable));
        CkptArm1(0, FreeTransTable, entry);
        entry->name = StringCopy(name);
        entry->table = RefTabCreate();
        if (!entry->table)
            CkptRecover(ZTe_OUTOFMEMORY);
        OrdAppend(&trans->tables, entry);
        return entry->table;
    });
}

IZtBlockWrite* CineTransWriteStrm(CineTrans* trans)
{
    return trans->writer;
}

IZtBlockRead* CineTransReadStrm(CineTrans* trans)
{
    return trans->reader;
}

const char* CineTransFilename(CineTrans* trans)
{
    return trans->fileName;
}

} // extern "C"
