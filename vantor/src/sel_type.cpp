// sel_type.cpp -- the registry of selection types: registration, first use
// (instantiation from the type's "SelectionType" server), lookups, user
// names, count phrases and packet texts.
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/math.h>
#include <sollum/xcom.h>

#include "sel_internal.h"

SelModule* g_sel = nullptr;

namespace {

const SelectionTypeTable* TableOf(void* server)
{
    return static_cast<const SelectionTypeTable*>(static_cast<const ZtEntry*>(server)->table);
}

SelectionType* ByName(const char* name)
{
    if (!g_sel || !name)
        return nullptr;
    for (SelectionType* t : ListItems<SelectionType>(&g_sel->types))
        if (strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

SelectionType* ByCode(uint32_t code)
{
    if (!g_sel)
        return nullptr;
    for (SelectionType* t : ListItems<SelectionType>(&g_sel->types))
        if (t->code == code)
            return t;
    return nullptr;
}

SelPriNode* NewPriNode(SelectionType* t)
{
    auto* n = static_cast<SelPriNode*>(StdAlloc(sizeof(SelPriNode)));
    n->type = t;
    return n;
}

// Asks the server for what the type caches; raises on failure.
void Instantiate(SelectionType* t)
{
    ServerRecord* server = HostLookupServer("SelectionType", t->name, 1);
    if (!server)
        CkptRecover(ZTe_NOTFOUND);
    void* instance = ServerAllocate(server);
    CkptArm1(
        0, [](void* i) { ServerDelete(i); }, instance);
    void* ifc = XObjectQuery(instance, SelTypeGuid());
    if (!ifc)
        CkptRecover(ZTe_NOINTERFACE);
    CkptArm1(
        0, [](void* i) { XObjectRelease(i); }, ifc);
    const SelectionTypeTable* table = TableOf(ifc);
    const uint32_t size = table->PacketSize(ifc);
    const uint32_t flags = table->Flags(ifc);
    const char* tableName = table->Table(ifc);
    if (size > SEL_MAX_PACKET) {
        // Copies of that size would overrun every packet buffer.
        SelFail(__LINE__, "selection type packet size out of range:", t->name);
        t->refused = 1;
        CkptRecover(ZTe_INVALIDARG);
    }
    MsgTable* messages = MsgTableFind(tableName, nullptr);
    SelStack* s = &g_sel->stacks[flags & 1];
    SelPriNode* e = NewPriNode(t);
    CkptArm2PS(0, StdFreeArm, e, sizeof(SelPriNode));
    SelPriNode* i = NewPriNode(t);
    // Nothing fails past here.
    t->packetSize = size;
    t->flags = flags;
    t->stack = static_cast<int32_t>(flags & 1);
    t->table = messages;
    t->instance = instance;
    t->server = ifc;
    t->explicitNode = e;
    t->implicitNode = i;
    AddTail(&s->explicitList, &e->link);
    AddTail(&s->implicitList, &i->link);
    SelTouch(s);
}

int TryInstantiate(SelectionType* t)
{
    if (t->refused)
        return 0;
    const int ok = CkptGuard(0, [&] {
        Instantiate(t);
        return 1;
    });
    if (!ok)
        CkptLatchCode();
    return ok;
}

char* KeyOf(const char* format, const char* name)
{
    // The key holds the whole name, however long.
    const size_t size = strlen(format) + strlen(name) + 1;
    auto* key = static_cast<char*>(RollBuf(static_cast<uint32_t>(size)));
    snprintf(key, size, format, name);
    return key;
}

} // namespace

// --- Shared helpers ------------------------------------------------------------------------------

void SelFail(int line, const char* text1, const char* text2)
{
    DBfail(SEL_SOURCE, line, text1, text2);
}

int32_t SelCompare(SelectionType* t, void* a, void* b)
{
    if (t->desc) {
        // A built-in type answers from its descriptor, as its object would.
        return t->desc->compare ? t->desc->compare(a, b) : ComparePointers(a, b);
    }
    return TableOf(t->server)->Compare(t->server, a, b);
}

uint32_t SelSubtypeOf(SelectionType* t, void* packet)
{
    if (t->desc)
        return t->desc->subtype ? t->desc->subtype(packet) : 0;
    return TableOf(t->server)->Subtype(t->server, packet);
}

SelStack* SelStackOf(SelectionType* t)
{
    return &g_sel->stacks[t->stack ? 1 : 0];
}

SelectionType* SelFindType(uint32_t code)
{
    SelectionType* t = ByCode(code);
    if (!t || t->server)
        return t;
    return TryInstantiate(t) ? t : nullptr;
}

void SelFreeTypes()
{
    while (ListNode* n = RemTail(&g_sel->types)) {
        auto* t = reinterpret_cast<SelectionType*>(n);
        if (t->server)
            XObjectRelease(t->server);
        if (t->instance)
            ServerDelete(t->instance);
        if (t->builtIn)
            ServerRemove(t->builtIn);
        StringFree(t->name);
        FreeHeap(t, sizeof(SelectionType));
    }
    g_sel->typeCount = 0;
}

// --- Registration -----------------------------------------------------------------------------------

int SelRegisterType(uint32_t code, const char* name, uint32_t packetSize, SelCompareFn compare, int undoable)
{
    ZT_ASSERT_MAIN_THREAD();
    if (!g_sel || !name || ByName(name))
        return 0;
    return CkptInner(0, [&] {
        SelTypeDescriptor* d = SelTypeDescriptorCreate(); // freed at exit
        d->packetSize = packetSize;
        d->type = code;
        d->flags = undoable ? 1 : 0;
        d->compare = compare;
        ServerRecord* server = HostAddBuiltIn("SelectionType", name, SelPacketAllocate, d);
        if (!server)
            CkptRecover(ZTe_FAILED);
        CkptArm1(
            0, [](void* s) { ServerRemove(static_cast<ServerRecord*>(s)); }, server);
        auto* t = static_cast<SelectionType*>(StdAlloc(sizeof(SelectionType)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(SelectionType));
        t->name = StringCopy(name);
        t->code = code;
        t->desc = d;
        t->builtIn = server;
        CkptArm1(0, StringFreeArm, t->name);
        AddTail(&g_sel->types, &t->link);
        g_sel->typeCount++;
        // A server that fails leaves the type registered but unusable.
        TryInstantiate(t);
        return 1;
    });
}

void SelRegisterMessages(uint32_t code, const char* tableName)
{
    if (SelectionType* t = ByCode(code))
        t->table = MsgTableFind(tableName, nullptr);
}

void SelRegisterPacketToString(uint32_t code, SelPacketStringFn fn)
{
    if (SelectionType* t = ByCode(code))
        t->toString = fn;
}

void SelRegisterSubtypes(uint32_t code, SelSubtypeFn subtype, SelSubtypeNameFn subtypeName,
                         SelNameToSubtypeFn nameToSubtype)
{
    SelectionType* t = ByCode(code);
    if (!t)
        return;
    if (t->desc)
        t->desc->subtype = subtype;
    t->subtypeName = subtypeName;
    t->nameToSubtype = nameToSubtype;
}

// --- Lookups ---------------------------------------------------------------------------------------

SelectionType* SelTypeFind(uint32_t code)
{
    return SelFindType(code);
}

const char* SelTypeLookupName(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    return t ? t->name : nullptr;
}

uint32_t SelTypeLookupTypeByName(const char* name)
{
    SelectionType* t = ByName(name);
    return t ? t->code : 0;
}

const char* SelTypeUserName(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    if (!t)
        return nullptr;
    if (!t->table)
        return t->name;
    return CkptGuard<const char*>(
        t->name, [&] { return MsgTableAlternate(t->table, KeyOf("selName.%s", t->name), t->name); });
}

const char* SelTypeEncodeCount(uint32_t code, int32_t count)
{
    SelectionType* t = SelFindType(code);
    if (count < 0)
        count = t ? t->count : 0;
    if (!t)
        return nullptr;
    return CkptGuard<const char*>(nullptr, [&]() -> const char* {
        const char* text = nullptr;
        if (t->table) {
            const char* format = count <= 0 ? "selZero.%s" : (count == 1 ? "selOne.%s" : "selMany.%s");
            text = MsgTableAlternate(t->table, KeyOf(format, t->name), nullptr);
        }
        if (!text) {
            const size_t size = strlen(t->name) + 16;
            auto* out = static_cast<char*>(RollBuf(static_cast<uint32_t>(size)));
            snprintf(out, size, "%d %s", static_cast<int>(count), t->name);
            return out;
        }
        if (count <= 1)
            return text;
        auto* out = static_cast<char*>(RollBuf(256));
        return MsgCompose(out, 256, text, "%d", static_cast<int>(count));
    });
}

const char* SelTypeEncodePacket(uint32_t code, void* packet)
{
    SelectionType* t = SelFindType(code);
    return CkptGuard<const char*>(nullptr, [&]() -> const char* {
        auto* buffer = static_cast<char*>(RollBuf(512));
        if (t && t->toString)
            return t->toString(code, packet, buffer, 512);
        snprintf(buffer, 512, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(packet));
        return buffer;
    });
}

uint32_t SelTypePacketSize(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    return t ? t->packetSize : 0;
}

int SelTypeIsUndoable(uint32_t code)
{
    SelectionType* t = SelFindType(code);
    return t ? t->stack : 0;
}

int32_t SelTypeCount(void)
{
    return g_sel ? g_sel->typeCount : 0;
}

uint32_t SelTypeByIndex(int32_t index)
{
    if (!g_sel || index < 0)
        return 0;
    for (SelectionType* t : ListItems<SelectionType>(&g_sel->types))
        if (index-- == 0)
            return t->code;
    return 0;
}
