// cmds2_upkeep.cpp -- keeping the command table up to date with the plug-in
// host's command servers: the listener of "plugin-database" (servers added
// after the command system was enabled), the master-enable scan, and the
// container membership the scan builds from the members' server tags.
#include <string.h>

#include <vantor/cmds2.h>

#include <sollum/debug.h>
#include <sollum/host.h>
#include <sollum/port.h>

#include "cmds2_internal.h"
#include "imsg_internal.h"

namespace {

constexpr uint32_t kServerAdded = 0x10001;
constexpr uint32_t kNullCode = 0x4E554C4Cu; // 'NULL'

int s_listenerKey;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void HostEvent(void*, void*, uint32_t code, void* data)
{
    if (!g_cmds.masterStatus || code != HOSTEVENT_ADDED || !data)
        return;
    const char* className = static_cast<const char*>(data);
    if (strcmp(className, "command") != 0)
        return;
    const char* serverName = className + strlen(className) + 1;
    ServerRecord* server = HostLookupServer("command", serverName, 0);
    if (!server)
        return;
    ImsgGuard(0, [&] {
        char name[CMD_NAME_MAX + 1];
        if (CmdNormaliseName(serverName, name) && name[0] && !CmdFindEntry(0, name, 0))
            CmdCreateEntry(name, server, CMDENTRY_COMMAND);
        return 0;
    });
    CmdGlobalNotify(kServerAdded, data);
}

// Reads the type codes of a member's tag into the record's list.
void AddTypes(CmdContainerRecord* record, const char* text)
{
    if (record->types.count) {
        OrdPop(&record->types); // the 'NULL' at the end
        CmdContainerDropCache(record);
    }
    const char* p = text;
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (strnlen(p, 4) < 4)
            break;
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i)
            code = (code << 8) | static_cast<uint8_t>(p[i]);
        CmdContainerAddType(record, code);
        p += 4;
    }
    if (record->types.count) {
        CmdContainerDropCache(record);
        OrdAppend(&record->types, reinterpret_cast<void*>(static_cast<uintptr_t>(kNullCode)));
    }
}

// One container name of a member.
void JoinContainer(ServerRecord* server, const char* containerName)
{
    const char* memberName = ServerName(server);
    char name[CMD_NAME_MAX + 1];
    if (!CmdNormaliseName(containerName, name) || !name[0])
        return;
    CmdTableEntry* e = CmdFindEntry(0, name, 0);
    if (!e && ServerGetIndex("command", name) >= 0)
        e = CmdFindEntry(0, name, 1); // a command the table has not met yet
    if (!e)
        e = CmdCreateEntry(name, nullptr, CMDENTRY_CONTAINER);
    else if (e->kind != CMDENTRY_CONTAINER) {
        DBLprintf(
            1, "CmdSys_UpdateContainers() Error:  Cannot add command \"%s\" to non-container \"%s\" failed\n",
            memberName, name);
        return;
    }
    if (!CmdEntryPrototype(e))
        return;
    CmdContainerRecord* record = CmdContainerRecordFind(e->name, 1);
    void* member = nullptr;
    if (ZT_FAILED(CmdSpawnByTag(0, memberName, &member)) || !member) {
        DBLprintf(
            1,
            "CmdSys_UpdateContainers() Error:  Unable to spawn command \"%s\" to add to container \"%s\"\n",
            memberName, name);
        return;
    }
    CkptArm1(0, CmdReleaseArm, member);
    const char* args = ServerGetInfoTag(server, "command.container.args");
    if (args && *args && ZT_FAILED(CmdParseArgs(member, 0, args))) {
        DBLprintf(1,
                  "CmdSys_UpdateContainers() Error:  Error parsing arguments while adding command \"%s\" to "
                  "container \"%s\"\n",
                  memberName, name);
        CmdRelease(member); // not kept
        return;
    }
    OrdSetMax(&record->members, record->members.count + 1);
    if (const char* types = ServerGetInfoTag(server, "command.container.types"))
        AddTypes(record, types);
    CmdContainerAddMember(record, member); // cannot fail: the list has room
}

void UpdateContainers(ServerRecord* server)
{
    const char* tag = ServerGetInfoTag(server, "command.container.name");
    if (!tag)
        return;
    char names[512];
    const size_t n = strnlen(tag, sizeof names - 1);
    memcpy(names, tag, n);
    names[n] = 0;
    char* p = names;
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        char* end = p;
        while (*end && !IsBlank(*end))
            ++end;
        const bool last = !*end;
        *end = 0;
        // One failing name does not stop the others.
        ImsgGuard(0, [&] {
            CkptInnerVoid([&] { JoinContainer(server, p); });
            return 0;
        });
        if (last)
            break;
        p = end + 1;
    }
}

} // namespace

void CmdUpkeepAttach()
{
    GlobalPortAttach("plugin-database", &s_listenerKey, HostEvent);
}

void CmdUpkeepDetach()
{
    GlobalPortDetach("plugin-database", &s_listenerKey);
}

void CmdUpkeepScan()
{
    const int count = HostNumServers("command");
    for (int i = 0; i < count; ++i) {
        ServerRecord* server = ServerByIndex("command", i);
        if (!server)
            continue;
        ImsgGuard(0, [&] {
            char name[CMD_NAME_MAX + 1];
            if (CmdNormaliseName(ServerName(server), name) && name[0] && !CmdFindEntry(0, name, 0))
                CmdCreateEntry(name, server, CMDENTRY_COMMAND);
            return 0;
        });
        UpdateContainers(server);
    }
}
