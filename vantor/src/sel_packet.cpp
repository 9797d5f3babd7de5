// sel_packet.cpp -- the selection system's faces in the object model: the
// "selPacket" object and its SelectionType interface, the selection service
// and lookup interfaces on "global", and the listener translator.
//
// Sections: selPacket; service interfaces; translator; start.
#include <string.h>

#include <ztselect.h>

#include <vantor/selpacket.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include "sel_internal.h"

namespace {

const ZtGUID* s_typeGuid;

// --- selPacket ------------------------------------------------------------------------------

SelTypeDescriptor* RecordOf(void* self)
{
    return static_cast<SelTypeDescriptor*>(XObjectPtr(self));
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
    SelTypeDescriptor* r = RecordOf(self);
    return r->compare ? r->compare(a, b) : ComparePointers(a, b);
}

uint32_t P_Subtype(void* self, void* packet)
{
    SelTypeDescriptor* r = RecordOf(self);
    return r->subtype ? r->subtype(packet) : 0;
}

SelectionTypeTable s_typeTable = {nullptr, nullptr, nullptr,   P_PacketSize,
                                  P_Flags, P_Table, P_Compare, P_Subtype};

// --- Service interfaces ----------------------------------------------------------------------

ZTresult V_NotImpl(void*)
{
    return ZTe_NOTIMPL;
}

int32_t V_Count(void*, uint32_t type)
{
    return SelNumElements(type);
}

void* V_ByIndex(void*, uint32_t type, uint32_t index)
{
    SelectionType* t = SelFindType(type);
    if (!t)
        return nullptr;
    for (SelHeader* h : ListItems<SelHeader>(&SelStackOf(t)->headers)) {
        if (h->type != t)
            continue;
        if (index < static_cast<uint32_t>(h->count)) {
            auto* e = reinterpret_cast<SelElement*>(EListByIndex(&h->elements, static_cast<int>(index)));
            return e ? e->packet : nullptr;
        }
        index -= static_cast<uint32_t>(h->count);
    }
    return nullptr;
}

void* V_Primary(void*, uint32_t type)
{
    return SelGetPrimary(type);
}

int32_t V_Test(void*, uint32_t type, void* packet)
{
    return SelTestElement(type, packet);
}

void* V_LoopWalk(void*, void* previous, uint32_t type, void** out)
{
    return SelScanElementsLoop(previous, type, out);
}

void* V_QueuedWalk(void*, void* previous, uint32_t type, void** out)
{
    return SelQueuedLoop(previous, type, out);
}

template <void (*Change)(uint32_t, void*)>
ZTresult V_Change(void*, uint32_t type, void* packet)
{
    return CkptBoundary([&] { Change(type, packet); });
}

ZTresult V_Drop(void*, uint32_t type)
{
    return CkptBoundary([&] { SelDrop(type); });
}

const char* V_TypeName(void*, uint32_t type)
{
    return SelTypeLookupName(type);
}

uint32_t V_TypeCode(void*, const char* name)
{
    return SelTypeLookupTypeByName(name);
}

ZTresult V_TypeObject(void*, const char* name, void** out)
{
    const uint32_t code = SelTypeLookupTypeByName(name);
    SelectionType* t = code ? SelFindType(code) : nullptr;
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
    V_Change<SelSelectElement>,
    V_Change<SelDeselectElement>,
    V_Change<SelRemoveElement>,
    V_Change<SelToggleElement>,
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

// --- selPacket --------------------------------------------------------------------------------

namespace {

void FreeDescriptor(void* descriptor)
{
    if (descriptor)
        FreeHeap(descriptor, sizeof(SelTypeDescriptor));
}

} // namespace

SelTypeDescriptor* SelTypeDescriptorCreate(void)
{
    return CkptInner<SelTypeDescriptor*>(nullptr, [] {
        auto* r = static_cast<SelTypeDescriptor*>(StdAlloc(sizeof(SelTypeDescriptor)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(SelTypeDescriptor));
        if (!GlobalListSetCleanup(FreeDescriptor, r))
            CkptRecover(ZTe_OUTOFMEMORY);
        return r;
    });
}

const ZtGUID* SelTypeGuid(void)
{
    return s_typeGuid;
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
        t->Time(listener, SelTime());
        break;
    case 4100:
        t->TimeRange(listener, words[0]);
        break;
    default:
        break;
    }
}

// --- Start -------------------------------------------------------------------------------------------

int SelPacketStartup(void)
{
    return CkptGuard(0, [] {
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
