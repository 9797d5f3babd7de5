// item_cinema_io.cpp -- the scene file's side of the scene module: the
// registry of scene-file clients, the scene module's own clients "item" and
// "link", and the "$Cinema" saver and loader servers. Writing and reading
// the file itself is not here yet: the servers make no objects and the two
// clients answer ZTe_NOTIMPL.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/host.h>

#include "item_internal.h"

namespace {

#define CINEMA_FORMAT "$Cinema"

void* NoServerObject(void*)
{
    CkptRecover(ZTe_NOTIMPL);
    return nullptr;
}

ZTresult NotImplemented(Cinema*, int32_t, CineTrans*)
{
    return ZTe_NOTIMPL;
}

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

ServerRecord* AddServer(const char* className, const char* const (*tags)[2], int count)
{
    ServerRecord* server = HostAddBuiltIn(className, CINEMA_FORMAT, NoServerObject, nullptr);
    if (!server)
        CkptRecover(ZTe_STARTUP);
    for (int i = 0; i < count; ++i)
        HostAddTag(server, tags[i][0], tags[i][1]);
    return server;
}

} // namespace

void CinemaIORegister(void)
{
    static const char* const kSaverTags[][2] = {
        {"server.username", "Orvane Scene"}, {"saver.outClass", "scene"}, {"saver.dosType", "ovs"}};
    static const char* const kLoaderTags[][2] = {
        {"server.username", "Orvane Scene"}, {"loader.classList", "scene"}, {"loader.dosPattern", "*.ovs"}};
    g_cine.saver = AddServer("saver", kSaverTags, 3);
    g_cine.loader = AddServer("loader", kLoaderTags, 3);
    CinemaIOClient("item", nullptr, -19, NotImplemented, NotImplemented);
    CinemaIOClient("link", nullptr, -18, NotImplemented, NotImplemented);
}

void CinemaIOFree(void)
{
    OrdFreeAll(&g_cine.ioClients, FreeClient);
    if (g_cine.saver)
        ServerRemove(g_cine.saver);
    if (g_cine.loader)
        ServerRemove(g_cine.loader);
    g_cine.saver = g_cine.loader = nullptr;
}

extern "C" {

int CinemaIOClient(const char* name, const char* blockName, int32_t order, CinemaIOFn write, CinemaIOFn read)
{
    return CkptInner(0, [&] {
        auto* client = static_cast<CinemaIOClientRec*>(StdAlloc(sizeof(CinemaIOClientRec)));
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
    return OrdAt<CinemaIOClientRec>(&g_cine.ioClients, static_cast<uint32_t>(index))->name;
}

} // extern "C"
