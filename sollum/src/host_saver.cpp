// host_saver.cpp -- saving through saver servers, the formats of a class,
// and the host's source of file types (the patterns of every loader and
// saver, read from their tags without loading any module).
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/nfile.h>
#include <sollum/saver.h>
#include <sollum/zezefile.h>

#include "host_internal.h"

namespace {

void DeleteArm(void* instance)
{
    ServerDelete(instance);
}

void Notify(uint32_t code, const char* path)
{
    if (g_host.port)
        PortNotify(g_host.port, &g_host.classes, code, const_cast<char*>(path));
}

// 1 when the blank-separated words of list name the class.
int NamesClass(const char* list, const char* className, const ZtGUID* klass)
{
    return HostAnyWord(list,
                       [&](const std::string& word) {
                           return word == className || (klass && GUIDClass(word.c_str()) == klass);
                       })
        ? 1
        : 0;
}

// The savers of class "saver" that write objects of the class, by name.
std::vector<ServerRecord*> Formats(const char* className)
{
    std::vector<ServerRecord*> out;
    ServerClassRecord* savers = g_host.running ? PlugClassFind("saver") : nullptr;
    const ZtGUID* klass = className ? GUIDClass(className) : nullptr;
    if (!savers || !klass)
        return out;
    for (uint32_t i = 0; i < savers->servers.count; ++i) {
        ServerRecord* s = OrdAt<ServerRecord>(&savers->servers, i);
        const char* outClass = ServerGetInfoTag(s, "saver.outClass");
        if (outClass && GUIDClass(outClass) == klass)
            out.push_back(s);
    }
    return out;
}

const char* TypeLookup(const char*, const char* name, int field)
{
    if (!g_host.running || !name || field < 0 || field > 2)
        return nullptr;
    ServerRecord* s = HostLookupServer(field == 2 ? "saver" : "loader", name, 0);
    if (!s)
        return nullptr;
    switch (field) {
    case 0:
        return PlugUserName(s);
    case 1:
        return ServerGetInfoTag(s, "loader.dosPattern");
    default:
        return ServerGetInfoTag(s, "saver.dosType");
    }
}

void TypeScan(const char* className, int field, FileTypeScanFn fn, void* data)
{
    if (!g_host.running || !className || !fn || (field != 1 && field != 2))
        return;
    ServerClassRecord* c = PlugClassFind(field == 1 ? "loader" : "saver");
    if (!c)
        return;
    const ZtGUID* klass = GUIDClass(className);
    for (uint32_t i = 0; i < c->servers.count; ++i) {
        ServerRecord* s = OrdAt<ServerRecord>(&c->servers, i);
        const char* list = ServerGetInfoTag(s, field == 1 ? "loader.classList" : "saver.outClass");
        const char* value = ServerGetInfoTag(s, field == 1 ? "loader.dosPattern" : "saver.dosType");
        if (value && NamesClass(list, className, klass))
            fn(data, PlugUserName(s), value, s->name);
    }
}

} // namespace

void PlugFileTypesInstall()
{
    FileTypeSetAdditional(TypeLookup, TypeScan);
}

int SaverSave(const char* path, const char* saverName, void* object, void* monitor, ZTresult* result)
{
    ServerRecord* s = g_host.running ? HostLookupServer("saver", saverName, 1) : nullptr;
    if (!s) {
        if (result)
            *result = ZTe_NOTFOUND;
        return 0;
    }
    return CkptInner(0, [&] {
        std::string local(path ? strlen(path) + 1 : 1, '\0');
        if (path)
            FileStringToLocal(path, local.data(), local.size());
        Notify(HOSTEVENT_PRESAVE, path);
        void* instance = ServerAllocate(s);
        CkptArm1(1, DeleteArm, instance);
        auto* saver = static_cast<IZtSaver*>(instance);
        const ZTresult code = saver->table->Save(instance, object, local.c_str(), monitor);
        if (result)
            *result = code;
        Notify(HOSTEVENT_POSTSAVE, path);
        return ZT_FAILED(code) ? 0 : 1;
    });
}

int SaverVerify(const char* saverName, void* object, void* message)
{
    ServerRecord* s = g_host.running ? HostLookupServer("saver", saverName, 1) : nullptr;
    if (!s)
        return 0;
    return CkptInner(0, [&] {
        void* instance = ServerAllocate(s);
        CkptArm1(1, DeleteArm, instance);
        auto* saver = static_cast<IZtSaver*>(instance);
        const ZTresult code = saver->table->Verify(instance, object, message);
        return code == ZTe_NOTIMPL || !ZT_FAILED(code) ? 1 : 0;
    });
}

int SaverForceOverwrite(const char* saverName)
{
    ServerRecord* s = g_host.running ? HostLookupServer("saver", saverName, 1) : nullptr;
    const char* value = s ? ServerGetInfoTag(s, "saver.overwrite") : nullptr;
    return value && value[0] != '0' ? 1 : 0;
}

int SaverNumFormats(const char* className)
{
    return static_cast<int>(Formats(className).size());
}

const char* SaverFormatName(const char* className, int index)
{
    auto formats = Formats(className);
    return index >= 0 && static_cast<size_t>(index) < formats.size() ? formats[index]->name : nullptr;
}

const char* SaverFormatUserName(const char* className, int index)
{
    auto formats = Formats(className);
    return index >= 0 && static_cast<size_t>(index) < formats.size() ? PlugUserName(formats[index]) : nullptr;
}

int SaverFormatIndex(const char* className, const char* saverName)
{
    auto formats = Formats(className);
    for (size_t i = 0; i < formats.size(); ++i)
        if (saverName && strcmp(formats[i]->name, saverName) == 0)
            return static_cast<int>(i);
    return -1;
}
