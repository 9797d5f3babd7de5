// cmds2_sandbox.cpp -- sandboxes: contexts pushed round a piece of work in
// which only compatible commands run, finding the objects they act on
// through the sandbox (looked up by interface, cached per sandbox).
#include <stdio.h>
#include <string.h>

#include <vector>

#include <vantor/cmds2exec.h>
#include <vantor/command.h>
#include <vantor/comp.h>
#include <vantor/imsgobject.h>

#include <sollum/debug.h>
#include <sollum/xcom.h>

#include "cmds2_internal.h"

struct CmdSandbox
{
    uint32_t flags;
    std::vector<void*> objects; // one reference each
    std::vector<void*> cache;   // interfaces found, one reference each
    std::vector<ZtGUID> keys;   // their GUIDs
};

namespace {

std::vector<CmdSandbox*>& Stack()
{
    static std::vector<CmdSandbox*> s_stack;
    return s_stack;
}

void FreeSandbox(CmdSandbox* s)
{
    for (void* o : s->objects)
        XObjectRelease(o);
    for (void* i : s->cache)
        CmdRelease(i);
    delete s;
}

bool SameGuid(const ZtGUID& a, const ZtGUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3
        && memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

void SyncDepth()
{
    g_cmds.sandboxDepth = static_cast<int32_t>(Stack().size());
}

// The lookup: the interface with a reference, or null with the code.
void* Lookup(const ZtGUID* guid, ZTresult* code)
{
    CmdSandbox* s = CmdSandboxInnermost();
    if (!guid || !s) {
        *code = ZTe_FAILED;
        return nullptr;
    }
    for (size_t i = 0; i < s->keys.size(); ++i)
        if (SameGuid(s->keys[i], *guid)) {
            *code = ZTe_OK;
            return XObjectAddRef(s->cache[i]);
        }
    for (void* o : s->objects) {
        void* found = XObjectQuery(o, guid);
        if (found) {
            s->cache.push_back(found);
            s->keys.push_back(*guid);
            *code = ZTe_OK;
            return XObjectAddRef(found);
        }
    }
    *code = ZTe_NOINTERFACE;
    return nullptr;
}

} // namespace

CmdSandbox* CmdSandboxInnermost()
{
    return Stack().empty() ? nullptr : Stack().back();
}

ZTresult CmdSandboxAdmit(void* command, uint32_t flags)
{
    const ZTresult code = CmdSandboxTest(command);
    if (!ZT_FAILED(code))
        return code;
    void* message = CommandMessage(command);
    if (message) {
        MsgObjIDSetCode(message, code);
        MsgObjIDSetMessage(message, "command.system",
                           code == ZTe_CMD_SANDBOX_ONLY ? "SandboxOnly" : "NotCompatibleWithSandbox", 0);
        MsgObjIDSetArgumentString(message, 1, CommandUserName(command));
        CmdRelease(message);
    }
    (void)flags;
    return code;
}

ZTresult CmdSandboxTest(void* command)
{
    uint32_t flags = 0;
    const ZtGUID* guid = nullptr;
    CmdTable(command)->Flags(command, &flags);
    if (CmdTable(command)->SandboxGUID(command, &guid) != ZTe_OK)
        guid = nullptr;
    CmdSandbox* s = CmdSandboxInnermost();
    if (!s)
        return guid || (flags & ZTfCMD_SANDBOX) ? ZTe_CMD_SANDBOX_ONLY : ZTe_OK;
    if (guid && (flags & ZTfCMD_SANDBOX)) {
        ZTresult code = ZTe_OK;
        void* found = Lookup(guid, &code);
        CmdRelease(found);
        return found ? ZTe_OK : ZTe_CMD_SANDBOX_NOT_COMPATIBLE;
    }
    if ((s->flags & 1u) && ((flags & ZTfCMD_UI) || !(flags & 0xFF000000u)))
        return ZTe_OK;
    return ZTe_CMD_SANDBOX_NOT_COMPATIBLE;
}

void CmdSandboxBalance(CmdExecEntry* entry, const char* name)
{
    const int32_t now = g_cmds.sandboxDepth;
    if (now == entry->sandboxDepth)
        return;
    char text[512];
    snprintf(text, sizeof text,
             "Command Sandbox Imbalance:  Started with %d, now at %d during the execution of command %s.",
             static_cast<int>(entry->sandboxDepth), static_cast<int>(now), name ? name : "");
    CompStandardDialog(0x8000, "Command Sandbox Imbalance", text, nullptr);
    DBfail(CMDS2_SOURCE, __LINE__, text, "");
    while (g_cmds.sandboxDepth > entry->sandboxDepth)
        CmdSysSandboxEnd();
}

void CmdSandboxTeardown()
{
    while (!Stack().empty()) {
        FreeSandbox(Stack().back());
        Stack().pop_back();
    }
    Stack().shrink_to_fit();
    SyncDepth();
}

ZTresult CmdSysSandboxBegin(uint32_t flags)
{
    ZT_ASSERT_MAIN_THREAD();
    return CkptBoundary([&] {
        auto* s = new CmdSandbox();
        s->flags = flags;
        Stack().push_back(s);
        SyncDepth();
        return ZTe_OK;
    });
}

ZTresult CmdSysSandboxEnd(void)
{
    ZT_ASSERT_MAIN_THREAD();
    if (Stack().empty()) {
        DBprintf("SandboxPop():  ERROR: Sandbox stack empty; failed.\n");
        return ZTe_FAILED;
    }
    CmdSandbox* s = Stack().back();
    Stack().pop_back();
    SyncDepth();
    FreeSandbox(s);
    return ZTe_OK;
}

ZTresult CmdSysSandboxState(void)
{
    return Stack().empty() ? ZTe_CMD_SANDBOX_GLOBAL : ZTe_CMD_SANDBOXED;
}

uint32_t CmdSysSandboxFlags(void)
{
    CmdSandbox* s = CmdSandboxInnermost();
    return s ? s->flags : 0;
}

ZTresult CmdSysSandboxAddObject(void* object)
{
    CmdSandbox* s = CmdSandboxInnermost();
    if (!s || !object)
        return ZTe_FAILED;
    return CkptBoundary([&] {
        s->objects.push_back(object);
        XObjectAddRef(object);
        return ZTe_OK;
    });
}

int32_t CmdSysSandboxObjectCount(void)
{
    CmdSandbox* s = CmdSandboxInnermost();
    return s ? static_cast<int32_t>(s->objects.size()) : 0;
}

void* CmdSysSandboxObjectByIndex(int32_t index)
{
    CmdSandbox* s = CmdSandboxInnermost();
    if (!s || index < 0 || static_cast<size_t>(index) >= s->objects.size())
        return nullptr;
    return XObjectAddRef(s->objects[static_cast<size_t>(index)]);
}

void* CmdSysSandboxObjectLookup(const ZtGUID* guid)
{
    ZTresult code = ZTe_OK;
    return CkptGuard<void*>(nullptr, [&] { return Lookup(guid, &code); });
}

void* CmdSysSandboxObjectByCommand(void* command)
{
    return command ? CmdSysSandboxObjectLookup(CommandSandboxGUID(command)) : nullptr;
}
