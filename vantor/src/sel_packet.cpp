// sel_packet.cpp -- selection packet defaults: the "selPacket" object and
// its SelectionType interface, the selection service and lookup interfaces
// (entry arrays, counts, tests and the two walks), the listener translator,
// the undo callbacks, and the container, filter and scan callbacks.
//
// Sections: state; selPacket; entry arrays and walks; service interfaces;
// translator; undo; callbacks; start.
#include <string.h>

#include <ztselect.h>

#include <vantor/selpacket.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

namespace {

// --- State ----------------------------------------------------------------------------------

SelState s_sel;
bool s_made = false;

SelScan s_loopScan;
SelScan s_queuedScan;
uint32_t s_loopType;
uint32_t s_queuedType;
uint32_t s_queuedSubtypes[128];
int32_t s_queuedCount;

const ZtGUID* s_typeGuid;

const SelectionTypeTable* TypeTable(void* server)
{
    return static_cast<const SelectionTypeTable*>(static_cast<const ZtEntry*>(server)->table);
}

uint32_t SubtypeOf(SelTypeRecord* t, void* packet)
{
    return t->server ? TypeTable(t->server)->Subtype(t->server, packet) : 0;
}

// --- selPacket ------------------------------------------------------------------------------

SelRegistration* RecordOf(void* self)
{
    return static_cast<SelRegistration*>(XObjectPtr(self));
}

uint32_t P_PacketSize(void* self)
{
    return RecordOf(self)->packetSize;
}

uint32_t P_Flags(void* self)
{
    return RecordOf(self)->flags;
}

const char* P_Table(void*)
{
    return nullptr;
}

int32_t P_Compare(void* self, void* a, void* b)
{
    SelRegistration* r = RecordOf(self);
    return r->compare ? r->compare(a, b) : ComparePointers(a, b);
}

uint32_t P_Subtype(void* self, void* packet)
{
    SelRegistration* r = RecordOf(self);
    return r->subtype ? r->subtype(packet) : 0;
}

SelectionTypeTable s_typeTable = {nullptr, nullptr, nullptr,   P_PacketSize,
                                  P_Flags, P_Table, P_Compare, P_Subtype};

// --- Entry arrays and walks --------------------------------------------------------------------

template <class T>
T* First(ListHeader* list)
{
    ListNode* n = list->head;
    return n && n->succ ? reinterpret_cast<T*>(n) : nullptr;
}

template <class T>
T* Next(T* node)
{
    ListNode* n = reinterpret_cast<ListNode*>(node)->succ;
    return n && n->succ ? reinterpret_cast<T*>(n) : nullptr;
}

void Update(SelStack* s)
{
    if (s->valid)
        return;
    s->entries.count = 0;
    for (uint32_t i = 0; i < s->priority.count; ++i) {
        auto* type = static_cast<SelTypeRecord*>(s->priority.items[i]);
        for (SelEntry* e = First<SelEntry>(&s->current); e; e = Next(e))
            if (e->type == type)
                OrdAppend(&s->entries, e);
    }
    s->valid = 1;
}

SelStack* StackOf(SelTypeRecord* t)
{
    return &s_sel.stacks[t->stack ? 1 : 0];
}

void EndScan(SelScan* scan)
{
    scan->entry = nullptr;
    scan->holder = nullptr;
    scan->next = nullptr;
    scan->array = nullptr;
    scan->stack = 0;
    scan->position = -1;
}

// One step of a walk: the next accepted packet, or none at the end.
void* Step(SelScan* scan, void** out)
{
    if (out)
        *out = nullptr;
    if (scan->array
        && (scan->changes[0] != s_sel.stacks[0].changes || scan->changes[1] != s_sel.stacks[1].changes)) {
        // The selection changed under the walk: it ends.
        EndScan(scan);
        return nullptr;
    }
    if (!scan->array) {
        Update(&s_sel.stacks[0]);
        scan->array = &s_sel.stacks[0].entries;
        scan->stack = 0;
        scan->position = -1;
        scan->entry = nullptr;
        scan->next = nullptr;
        scan->changes[0] = s_sel.stacks[0].changes;
        scan->changes[1] = s_sel.stacks[1].changes;
    }
    SelPacketHolder* holder = scan->entry ? scan->next : nullptr;
    while (!holder) {
        if (++scan->position >= static_cast<int32_t>(scan->array->count)) {
            if (scan->stack == 0) {
                Update(&s_sel.stacks[1]);
                scan->array = &s_sel.stacks[1].entries;
                scan->stack = 1;
                scan->position = -1;
                continue;
            }
            EndScan(scan);
            return nullptr;
        }
        auto* e = static_cast<SelEntry*>(scan->array->items[scan->position]);
        if (scan->test && !scan->test(scan->data, e->type->type, e->subtype))
            continue;
        scan->entry = e;
        holder = First<SelPacketHolder>(&e->holders);
    }
    scan->holder = holder;
    scan->next = Next(holder);
    if (out)
        *out = holder->packet;
    return holder->packet ? scan : nullptr;
}

// --- Service interfaces ----------------------------------------------------------------------

ZTresult V_NotImpl(void*)
{
    return ZTe_NOTIMPL;
}

int32_t V_Count(void*, uint32_t type)
{
    SelTypeRecord* t = SelTypeFind(type);
    return t ? t->count : 0;
}

void* V_ByIndex(void*, uint32_t type, uint32_t index)
{
    SelTypeRecord* t = SelTypeFind(type);
    if (!t || index > static_cast<uint32_t>(t->count))
        return nullptr;
    for (SelEntry* e = First<SelEntry>(&StackOf(t)->current); e; e = Next(e)) {
        if (e->type != t)
            continue;
        if (index < static_cast<uint32_t>(e->holderCount)) {
            auto* h = reinterpret_cast<SelPacketHolder*>(EListByIndex(&e->holders, static_cast<int>(index)));
            return h ? h->packet : nullptr;
        }
        index -= static_cast<uint32_t>(e->holderCount);
    }
    return nullptr;
}

void* V_Primary(void*, uint32_t type)
{
    SelTypeRecord* t = SelTypeFind(type);
    if (!t)
        return nullptr;
    for (SelEntry* e = First<SelEntry>(&StackOf(t)->current); e; e = Next(e))
        if (e->type == t) {
            SelPacketHolder* h = First<SelPacketHolder>(&e->holders);
            return h ? h->packet : nullptr;
        }
    return nullptr;
}

bool InTree(SelEntry* e, void* packet)
{
    SelPacketHolder key{};
    key.packet = packet;
    SelPacketHolder* keyPtr = &key;
    BTCursor cursor{};
    return e->tree && BTSearch(e->tree, &keyPtr, &cursor) != nullptr;
}

int32_t V_Test(void*, uint32_t type, void* packet)
{
    SelTypeRecord* t = SelTypeFind(type);
    if (!t)
        return 0;
    const uint32_t subtype = SubtypeOf(t, packet);
    SelStack* s = StackOf(t);
    Update(s);
    SelPacketHolder* first = nullptr;
    SelPacketHolder* last = nullptr;
    SelEntry* found = nullptr;
    for (uint32_t i = 0; i < s->entries.count; ++i) {
        auto* e = static_cast<SelEntry*>(s->entries.items[i]);
        if (e->type != t)
            continue;
        if (!first)
            first = First<SelPacketHolder>(&e->holders);
        if (SelPacketHolder* tail =
                reinterpret_cast<SelPacketHolder*>(EListByIndex(&e->holders, EListCount(&e->holders) - 1)))
            last = tail;
        if (!found && e->subtype == subtype && InTree(e, packet))
            found = e;
    }
    if (found) {
        // The holder of the packet in its entry.
        SelPacketHolder* holder = nullptr;
        for (SelPacketHolder* h = First<SelPacketHolder>(&found->holders); h && !holder; h = Next(h))
            if (TypeTable(t->server)->Compare(t->server, h->packet, packet) == 0)
                holder = h;
        if (holder == first)
            return 9;
        if (holder == last)
            return 14;
        return 10;
    }
    for (SelEntry* e = First<SelEntry>(&s->history); e; e = Next(e))
        if (e->type == t && e->subtype == subtype && InTree(e, packet))
            return 16;
    return 0;
}

void* V_LoopWalk(void*, int32_t more, uint32_t type, void** out)
{
    if (!more) {
        s_loopType = type;
        EndScan(&s_loopScan);
    }
    return Step(&s_loopScan, out);
}

void* V_QueuedWalk(void*, int32_t more, uint32_t type, void** out)
{
    if (!more) {
        s_queuedType = type;
        s_queuedCount = 0;
        EndScan(&s_queuedScan);
        SelTypeRecord* t = SelTypeFind(type);
        if (!t) {
            if (out)
                *out = nullptr;
            return nullptr;
        }
        for (SelSubNode* n = First<SelSubNode>(&StackOf(t)->subQueue); n && s_queuedCount < 128; n = Next(n))
            if (n->type == t)
                s_queuedSubtypes[s_queuedCount++] = n->subtype;
    }
    return Step(&s_queuedScan, out);
}

template <void (*SelHooks::*Hook)(uint32_t, void*)>
ZTresult V_Change(void*, uint32_t type, void* packet)
{
    if (void (*fn)(uint32_t, void*) = s_sel.hooks.*Hook)
        fn(type, packet);
    return ZTe_OK;
}

ZTresult V_Drop(void*, uint32_t type)
{
    if (s_sel.hooks.drop)
        s_sel.hooks.drop(type);
    return ZTe_OK;
}

const char* V_TypeName(void*, uint32_t type)
{
    SelTypeRecord* t = SelTypeFind(type);
    return t ? t->name : nullptr;
}

SelTypeRecord* ByName(const char* name)
{
    if (!name)
        return nullptr;
    for (SelTypeRecord* t = First<SelTypeRecord>(&SelGlobal()->types); t; t = Next(t))
        if (t->name && strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

uint32_t V_TypeCode(void*, const char* name)
{
    SelTypeRecord* t = ByName(name);
    return t ? t->type : 0;
}

ZTresult V_TypeObject(void*, const char* name, void** out)
{
    SelTypeRecord* t = ByName(name);
    if (!t || !t->server)
        return ZTe_NOTFOUND;
    if (out)
        *out = XObjectAddRef(t->server);
    return ZTe_OK;
}

static_assert(sizeof(SelServiceTable) == sizeof(IZtSelectionServiceTable), "the service keeps its slots");

SelServiceTable s_serviceTable = {
    nullptr,
    nullptr,
    nullptr,
    V_NotImpl,
    V_Count,
    V_ByIndex,
    V_Primary,
    V_Test,
    V_LoopWalk,
    V_QueuedWalk,
    V_Change<&SelHooks::select>,
    V_Change<&SelHooks::deselect>,
    V_Change<&SelHooks::remove>,
    V_Change<&SelHooks::toggle>,
    V_Drop,
    V_NotImpl,
    V_NotImpl,
    V_NotImpl,
    V_TypeName,
    V_TypeCode,
    V_TypeObject,
};

SelLookupTable s_lookupTable = {nullptr, nullptr, nullptr, V_NotImpl, V_TypeName, V_TypeCode, V_TypeObject};

} // namespace

// --- The records ------------------------------------------------------------------------------

SelState* SelGlobal(void)
{
    if (!s_made) {
        NewList(&s_sel.types);
        for (SelStack& s : s_sel.stacks) {
            NewList(&s.subQueue);
            NewList(&s.current);
            NewList(&s.history);
        }
        s_made = true;
    }
    return &s_sel;
}

void SelSetHooks(const SelHooks* hooks)
{
    s_sel.hooks = hooks ? *hooks : SelHooks{};
}

void SelStackTouch(SelStack* stack)
{
    stack->valid = 0;
    stack->changes++;
}

SelTypeRecord* SelTypeFind(uint32_t type)
{
    for (SelTypeRecord* t = First<SelTypeRecord>(&SelGlobal()->types); t; t = Next(t))
        if (t->type == type)
            return t;
    return nullptr;
}

void* SelOwnerKey(void)
{
    return &s_sel.ownerKey;
}

// --- selPacket --------------------------------------------------------------------------------

SelRegistration* SelRegistrationCreate(void)
{
    return CkptGuard<SelRegistration*>(nullptr, [] {
        auto* r = static_cast<SelRegistration*>(StdAlloc(sizeof(SelRegistration)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(SelRegistration));
        if (!GlobalListSetCleanup(SelPacketRecordFree, r))
            CkptRecover(ZTe_OUTOFMEMORY);
        return r;
    });
}

void SelPacketRecordFree(void* record)
{
    if (record)
        FreeHeap(record, sizeof(SelRegistration));
}

void* SelPacketAllocate(void* record)
{
    return XObjectAllocate("selPacket", record, s_typeGuid);
}

// --- Translator ---------------------------------------------------------------------------------

void SelListenerTranslate(void* listener, void*, uint32_t code, void* data)
{
    const auto* words = static_cast<const uint32_t*>(data);
    const auto* t =
        static_cast<const IZtSelectionListenerTable*>(static_cast<const ZtEntry*>(listener)->table);
    switch (code) {
    case 256:
        // The second argument carries the subtype.
        t->Added(listener, words[0], reinterpret_cast<void*>(static_cast<uintptr_t>(words[1])));
        break;
    case 257:
        t->Removed(listener, words[0], reinterpret_cast<void*>(static_cast<uintptr_t>(words[1])));
        break;
    case 258:
        t->CurrentType(listener, words[0]);
        break;
    case 4097:
        t->Time(listener, s_sel.hooks.time ? s_sel.hooks.time() : 0.0);
        break;
    case 4100:
        t->TimeRange(listener, words[0]);
        break;
    default:
        break;
    }
}

// --- Undo -------------------------------------------------------------------------------------------

void SelUndoStep(void* data, int32_t code, void*)
{
    auto* change = static_cast<SelectionChange*>(data);
    UndoNewCode(code == 0 ? 1 : 0);
    if (change->virtualUndo) {
        if (code == 0) {
            UndoVirtualAdd(change->virtualUndo); // reverted when the virtual undos run
            return;
        }
        if (UndoVirtual* active =
                UndoVirtualActive(SelOwnerKey(), reinterpret_cast<void*>(uintptr_t{SEL_VIRTUAL_KIND}))) {
            UndoVirtualClear(active); // never reverted: nothing to apply again
            return;
        }
    }
    if (s_sel.hooks.changeReplay)
        s_sel.hooks.changeReplay(change, 1);
}

void SelUndoRelease(void* data, int32_t)
{
    auto* change = static_cast<SelectionChange*>(data);
    if (change->virtualUndo)
        UndoVirtualDestroy(change->virtualUndo);
    else if (s_sel.hooks.changeFree)
        s_sel.hooks.changeFree(change);
}

void SelVirtualUndo(void* data)
{
    if (s_sel.hooks.changeReplay)
        s_sel.hooks.changeReplay(static_cast<SelectionChange*>(data), 1);
}

// --- Callbacks -----------------------------------------------------------------------------------------

int SelHolderCompare(void* typeRecord, const void* key, const void* element)
{
    auto* t = static_cast<SelTypeRecord*>(typeRecord);
    const SelPacketHolder* a = *static_cast<SelPacketHolder* const*>(key);
    const SelPacketHolder* b = *static_cast<SelPacketHolder* const*>(element);
    return TypeTable(t->server)->Compare(t->server, a->packet, b->packet);
}

void SelHolderFree(SelTypeRecord* type, SelPacketHolder* holder)
{
    if (!holder)
        return;
    if (type && type->packetSize && holder->packet)
        FreeHeap(holder->packet, type->packetSize);
    FreeHeap(holder, sizeof(SelPacketHolder));
}

void SelEntryFree(SelEntry* entry)
{
    if (!entry)
        return;
    while (ListNode* n = RemHead(&entry->holders))
        SelHolderFree(entry->type, reinterpret_cast<SelPacketHolder*>(n));
    if (entry->tree)
        BTDestroy(entry->tree);
    FreeHeap(entry, sizeof(SelEntry));
}

int SelAcceptAll(void*, int32_t, uint32_t)
{
    return 1;
}

int SelClientFilterTest(SelClient* client, uint32_t subtype)
{
    return client && client->filter ? client->filter(client->data, client->slot, subtype) : 1;
}

int SelScanTestType(void* data, uint32_t type, uint32_t)
{
    return type == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) ? 1 : 0;
}

int SelScanTestLoopType(void*, uint32_t type, uint32_t)
{
    return type == s_loopType ? 1 : 0;
}

int SelScanTestQueued(void*, uint32_t type, uint32_t subtype)
{
    if (type != s_queuedType)
        return 0;
    for (int32_t i = 0; i < s_queuedCount; ++i)
        if (s_queuedSubtypes[i] == subtype)
            return 1;
    return 0;
}

// --- Start -------------------------------------------------------------------------------------------

int SelPacketStartup(void)
{
    return CkptGuard(0, [] {
        SelGlobal();
        s_loopScan.test = SelScanTestLoopType;
        s_queuedScan.test = SelScanTestQueued;
        s_typeGuid = GUIDSetAlias("SelectionType", SEL_GUID_SELECTIONTYPE);
        if (!s_typeGuid)
            CkptRecover(ZTe_STARTUP);
        if (!XCOMSetPacket("selPacket", 0, nullptr, nullptr)) {
            XCOMDefineObject("selPacket", nullptr);
            XCOMAddInterface("selPacket", s_typeGuid, &s_typeTable);
            XCOMAddInterface("global", GUIDLookup(ZT_GUID_SELECTIONSERVICE), &s_serviceTable);
            XCOMAddInterface("global", GUIDLookup(SEL_GUID_LOOKUP), &s_lookupTable);
        }
        return 1;
    });
}
