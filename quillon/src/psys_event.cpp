// psys_event.cpp -- particle events: the registry of event types, events
// (a type, a time and data made and freed by the type's functions), event
// lists and event stacks.
//
// An event list owns its events once they are added: clearing or
// destroying it destroys them. An event stack's stored list keeps its own
// events; applying the entry fills the working list with copies (same
// type, time and fresh data from the type's create function), so each
// evaluation owns what it holds.
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/list.h>

#include <quillon/psys.h>

#include "psys_internal.h"

struct CineEvent
{
    ListNode links;
    int type;
    float time;
    void* data;
};

namespace {

struct EventDef
{
    ListNode links;
    int id;
    uint32_t value;
    const CineEventFuncs* funcs;
};

ListHeader s_defs;
bool s_defsReady = false;
int s_nextId = 0;

void EnsureRegistry()
{
    if (!s_defsReady) {
        NewList(&s_defs);
        s_defsReady = true;
        s_nextId = 0;
    }
}

const EventDef* FindDef(int type)
{
    if (!s_defsReady)
        return nullptr;
    for (ListNode* n = s_defs.head; n->succ; n = n->succ)
        if (reinterpret_cast<EventDef*>(n)->id == type)
            return reinterpret_cast<EventDef*>(n);
    return nullptr;
}

bool Matches(const CineEvent* e, int type)
{
    return type == -1 || e->type == type;
}

CineEvent* From(ListNode* n)
{
    return n && n->succ ? reinterpret_cast<CineEvent*>(n) : nullptr;
}

struct ListOps
{
    static ListHeader* Create()
    {
        ListHeader* list = CineEventListCreate();
        if (!list)
            CkptRecover(ZTe_OUTOFMEMORY);
        return list;
    }
    static ListHeader* Copy(ListHeader* src)
    {
        ListHeader* list = Create();
        CkptArm1(0, [](void* l) { CineEventListDestroy(static_cast<ListHeader*>(l)); }, list);
        AppendCopies(list, src);
        return list;
    }
    static void Destroy(ListHeader* list) { CineEventListDestroy(list); }
    // Appends a copy of every event of src to dst; raises on failure.
    static void AppendCopies(ListHeader* dst, ListHeader* src)
    {
        for (CineEvent* e = CineEventFirst(src, -1); e; e = CineEventNext(src, e, -1)) {
            CineEvent* copy = CineEventCreate(e->type, e->time);
            if (!copy)
                CkptRecover(ZTe_OUTOFMEMORY);
            CineEventAdd(dst, copy);
        }
    }
};

using EventStackImpl = FilterStackImpl<ListOps, EventStackFilter, ListHeader>;

void ApplyList(void* data, ListHeader* working)
{
    CineEventListClear(working);
    ListOps::AppendCopies(working, static_cast<ListHeader*>(data));
}

void FreeList(void* data)
{
    CineEventListDestroy(static_cast<ListHeader*>(data));
}

const EventStackFilter kApplyList = {FreeList, ApplyList};

} // namespace

extern "C" {

// --- Registry ---

void CineEventSetup(void)
{
    EnsureRegistry();
}

void CineEventCleanup(void)
{
    if (!s_defsReady)
        return;
    while (ListNode* n = RemHead(&s_defs))
        FreeHeap(n, sizeof(EventDef));
    s_nextId = 0;
}

int CineEventDefine(uint32_t value, const CineEventFuncs* funcs)
{
    return CkptGuard(-1, [&] {
        EnsureRegistry();
        auto* def = static_cast<EventDef*>(StdAlloc(sizeof(EventDef)));
        def->id = s_nextId++;
        def->value = value;
        def->funcs = funcs;
        AddTail(&s_defs, &def->links);
        return def->id;
    });
}

// --- Events ---

CineEvent* CineEventCreate(int type, double time)
{
    return CkptGuard<CineEvent*>(nullptr, [&] {
        auto* e = static_cast<CineEvent*>(StdAlloc(sizeof(CineEvent)));
        e->type = type;
        e->time = static_cast<float>(time);
        const EventDef* def = FindDef(type);
        if (def && def->funcs && def->funcs->create)
            e->data = def->funcs->create();
        return e;
    });
}

void CineEventDestroy(CineEvent* event)
{
    if (!event)
        return;
    const EventDef* def = FindDef(event->type);
    if (event->data && def && def->funcs && def->funcs->free)
        def->funcs->free(event->data);
    FreeHeap(event, sizeof(CineEvent));
}

float CineEventTime(CineEvent* event)
{
    return event->time;
}

void* CineEventData(CineEvent* event)
{
    return event->data;
}

int CineEventType(CineEvent* event)
{
    return event->type;
}

void CineEventAdd(ListHeader* list, CineEvent* event)
{
    AddTail(list, &event->links);
}

void CineEventRemove(CineEvent* event)
{
    Remove(&event->links);
}

CineEvent* CineEventFirst(ListHeader* list, int type)
{
    for (CineEvent* e = From(list->head); e; e = From(e->links.succ))
        if (Matches(e, type))
            return e;
    return nullptr;
}

CineEvent* CineEventNext(ListHeader*, CineEvent* event, int type)
{
    for (CineEvent* e = From(event->links.succ); e; e = From(e->links.succ))
        if (Matches(e, type))
            return e;
    return nullptr;
}

void* CineEventPackage(void)
{
    return nullptr;
}

// --- Lists ---

ListHeader* CineEventListCreate(void)
{
    return CkptGuard<ListHeader*>(nullptr, [] {
        auto* list = static_cast<ListHeader*>(StdAlloc(sizeof(ListHeader)));
        NewList(list);
        return list;
    });
}

void CineEventListClear(ListHeader* list)
{
    while (ListNode* n = RemHead(list))
        CineEventDestroy(reinterpret_cast<CineEvent*>(n));
}

void CineEventListDestroy(ListHeader* list)
{
    if (!list)
        return;
    CineEventListClear(list);
    FreeHeap(list, sizeof(ListHeader));
}

// --- Stacks ---

EventStack* EventStackCreate(void)
{
    return reinterpret_cast<EventStack*>(EventStackImpl::Create());
}

EventStack* EventStackCopy(EventStack* stack)
{
    return reinterpret_cast<EventStack*>(EventStackImpl::Copy(reinterpret_cast<EventStackImpl::Stack*>(stack)));
}

void EventStackDestroy(EventStack* stack)
{
    EventStackImpl::Destroy(reinterpret_cast<EventStackImpl::Stack*>(stack));
}

int EventStackAddFilter(EventStack* stack, const EventStackFilter* filter, void* data)
{
    return EventStackImpl::Push(reinterpret_cast<EventStackImpl::Stack*>(stack), filter, data);
}

int EventStackApplyEList(EventStack* stack, ListHeader* list)
{
    if (EventStackAddFilter(stack, &kApplyList, list))
        return 1;
    CineEventListDestroy(list);
    return 0;
}

ListHeader* EventStackEvaluate(EventStack* stack)
{
    return EventStackImpl::Evaluate(reinterpret_cast<EventStackImpl::Stack*>(stack));
}

} // extern "C"
