// cache_evalstack.cpp -- evaluation stacks: shared filter nodes per stack
// type, cached results in cache slots, the limbo of unused nodes and its
// purges, the "eval.stack" object and the "evalstack" value type.
//
// Sections: the "eval.stack" object; the "evalstack" value type; start and
// stop; exported.
#include <string.h>

#include <vector>

#include <sollum/cache.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include "cache_internal.h"

struct EvalStack
{
    ListNode link;
    struct EvalNode* top;
    EvalStackType* type;
    int32_t refs;
};

struct EvalStackType
{
    const char* name;
    OrdArray providers; // EvalProvider*
    OrdArray paths;     // const ZtGUID*
    int32_t pathCount;
};

struct EvalNode
{
    EvalNode* hashNext; // first word: the root hash chains through it
    EvalStack view;     // the stack made of this node and those below
    EvalStack* below;   // the view of the node below, or null for a root
    void* filter;       // filter interface, referenced
    void** paths;       // one interface or null per path, referenced
    int32_t pathCount;
    OrdArray children;
    const char* typeName;
    CacheSlot* slot;
    int32_t refs;
    int32_t age;
    int32_t inLimbo;
    int32_t reused;
};

namespace {

struct EvalProvider
{
    const ZtGUID* guid;
    EvalProviderFn fn;
    void* user;
};

ListHeader s_stacks;
OrdArray s_types;
HashTable* s_roots;
OrdArray s_limbo;
bool s_limboClean = true;
// The nodes alive: the limbo always has room for all of them, so that a
// release, which may put any node there, allocates nothing.
uint32_t s_nodes = 0;
const ZtGUID* s_filterGuid;
const ZtGUID* s_stackGuid;

inline const IZtEvalFilterTable* Filter(void* f)
{
    return static_cast<const IZtEvalFilterTable*>(static_cast<ZtEntry*>(f)->table);
}

uint32_t RootHash(const void* element)
{
    return HashStringIndex(static_cast<const EvalNode*>(element)->typeName);
}

void LeaveArm()
{
    CacheLeave();
}

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

// Enters the section for the frame; left when the frame ends.
void Enter()
{
    CacheEnter();
    CkptArm0(1, LeaveArm);
}

EvalStackType* FindType(const char* name)
{
    for (uint32_t i = 0; name && i < s_types.count; ++i) {
        auto* t = OrdAt<EvalStackType>(&s_types, i);
        if (strcmp(t->name, name) == 0)
            return t;
    }
    return nullptr;
}

void FreeType(void* element)
{
    auto* t = static_cast<EvalStackType*>(element);
    for (uint32_t i = 0; i < t->providers.count; ++i)
        FreeHeap(t->providers.items[i], sizeof(EvalProvider));
    OrdFree(&t->providers);
    OrdFree(&t->paths);
    FreeHeap(t, sizeof(EvalStackType));
}

EvalStackType* TypeFor(const char* name)
{
    if (EvalStackType* t = FindType(name))
        return t;
    OrdSetMax(&s_types, s_types.count + 1);
    auto* t = static_cast<EvalStackType*>(StdAlloc(sizeof(EvalStackType)));
    t->name = name;
    OrdAppend(&s_types, t);
    return t;
}

// Counts a use of the slot; nonzero when it holds data.
bool Touch(CacheSlot* slot)
{
    return slot && CacheSlotGetData(slot) != nullptr;
}

void Revive(EvalNode* n)
{
    if (n->inLimbo) {
        OrdRemoveElt(&s_limbo, n);
        n->inLimbo = 0;
    }
    ++n->refs;
}

void EnterLimbo(EvalNode* n)
{
    n->inLimbo = 1;
    n->age = 0;
    OrdAppend(&s_limbo, n);
    s_limboClean = false;
}

void Destroy(EvalNode* n)
{
    if (n->slot)
        CacheSlotRelease(n->slot);
    if (n->below)
        OrdRemoveElt(&n->below->top->children, n);
    else
        HashRemove(s_roots, n);
    for (int32_t i = 0; i < n->pathCount; ++i)
        if (n->paths[i])
            XObjectRelease(n->paths[i]);
    if (n->paths)
        FreeHeap(n->paths, sizeof(void*) * static_cast<size_t>(n->pathCount));
    XObjectRelease(n->filter);
    OrdFree(&n->children);
    FreeHeap(n, sizeof(EvalNode));
    --s_nodes;
}

void ReleaseChain(EvalNode* top)
{
    for (EvalNode* n = top; n;) {
        EvalNode* next = n->below ? n->below->top : nullptr;
        if (--n->refs == 0) {
            if (n->children.count) {
                EnterLimbo(n);
            } else if (n->slot) {
                if (Touch(n->slot))
                    EnterLimbo(n);
                else
                    Destroy(n);
            } else {
                Destroy(n);
            }
        }
        n = next;
    }
}

void AddChainRefs(EvalNode* top)
{
    for (EvalNode* n = top; n; n = n->below ? n->below->top : nullptr)
        ++n->refs;
}

// One purge pass over the limbo, last to first; true when a node went.
bool PurgePass(int32_t threshold, bool all)
{
    bool destroyed = false;
    for (uint32_t i = s_limbo.count; i-- > 0;) {
        auto* n = OrdAt<EvalNode>(&s_limbo, i);
        if (n->children.count)
            continue;
        if (!all && n->age < threshold && n->slot && Touch(n->slot))
            continue;
        OrdRemove(&s_limbo, nullptr, i);
        n->inLimbo = 0;
        Destroy(n);
        destroyed = true;
    }
    return destroyed;
}

void Purge(int32_t threshold)
{
    CkptInnerVoid([&] {
        Enter();
        if (s_limboClean)
            return;
        for (uint32_t i = 0; i < s_limbo.count; ++i)
            ++OrdAt<EvalNode>(&s_limbo, i)->age;
        while (PurgePass(threshold, false)) {}
        s_limboClean = true;
    });
}

EvalNode* MakeNode(EvalStack* s, void* fi)
{
    EvalStackType* type = s->type;
    auto* n = static_cast<EvalNode*>(StdAlloc(sizeof(EvalNode)));
    CkptArm2PS(0, StdFreeArm, n, sizeof(EvalNode));
    if (type && type->pathCount) {
        n->paths = static_cast<void**>(StdAlloc(sizeof(void*) * static_cast<size_t>(type->pathCount)));
        n->pathCount = type->pathCount;
        CkptArm2PS(0, StdFreeArm, n->paths, sizeof(void*) * static_cast<size_t>(type->pathCount));
    }
    EvalNode* parent = s->top;
    if (parent)
        OrdSetMax(&parent->children, parent->children.count + 1);
    OrdSetMax(&s_limbo, s_nodes + 1);
    // Nothing below fails.
    ++s_nodes;
    for (int32_t i = 0; i < n->pathCount; ++i)
        n->paths[i] = XObjectQuery(fi, OrdAt<const ZtGUID>(&type->paths, static_cast<uint32_t>(i)));
    n->refs = 1;
    n->view.top = n;
    n->view.type = type;
    n->typeName = type ? type->name : "";
    n->filter = XObjectAddRef(fi);
    n->below = parent ? &parent->view : nullptr;
    if (parent)
        OrdAppend(&parent->children, n);
    else
        HashAdd(s_roots, n);
    return n;
}

EvalNode* FindMatch(EvalStack* s, void* fi)
{
    const char* name = Filter(fi)->TypeName(fi);
    std::vector<EvalNode*> candidates;
    if (s->top) {
        for (uint32_t i = 0; i < s->top->children.count; ++i)
            candidates.push_back(OrdAt<EvalNode>(&s->top->children, i));
    } else {
        const char* typeName = s->type ? s->type->name : "";
        for (auto* n = static_cast<EvalNode*>(HashLookup(s_roots, HashStringIndex(typeName))); n;
             n = n->hashNext)
            candidates.push_back(n);
    }
    std::vector<EvalNode*> qualified;
    for (EvalNode* n : candidates) {
        const char* other = Filter(n->filter)->TypeName(n->filter);
        if (name && other && strcmp(name, other) == 0)
            qualified.push_back(n);
    }
    for (EvalNode* n : qualified)
        if (Filter(fi)->Compare(fi, n->filter) == 2) {
            Revive(n);
            return n;
        }
    for (EvalNode* n : qualified) {
        if (n->refs != 0 || !n->slot || !Touch(n->slot))
            continue;
        if (Filter(fi)->Compare(fi, n->filter) != 1)
            continue;
        Revive(n);
        CkptMethod(Filter(n->filter)->TakeOver(n->filter, fi));
        n->reused = 1;
        return n;
    }
    return nullptr;
}

void AddFilter(EvalStack* s, void* filter, bool takeReference)
{
    CkptInnerVoid([&] {
        if (takeReference && filter) // a null filter (a failed make) fails below
            CkptArm1(1, ReleaseArm, filter);
        if (!s)
            CkptRecover(ZTe_INVALIDARG);
        void* fi = XObjectMorph(filter, s_filterGuid);
        CkptArm1(1, ReleaseArm, fi);
        Enter();
        EvalNode* n = nullptr;
        if (!s->top || !s->top->reused)
            n = FindMatch(s, fi);
        if (!n)
            n = MakeNode(s, fi);
        s->top = n;
    });
}

// --- The "eval.stack" object ------------------------------------------------------

inline EvalStack* StackOf(void* self)
{
    return static_cast<EvalStack*>(XObjectCast(self, "eval.stack"));
}

const char* S_TypeName(void* self) noexcept
{
    EvalStack* s = StackOf(self);
    return s && s->type ? s->type->name : nullptr;
}

ZTresult S_Reserved(void*) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult S_AddFilter(void* self, void* filter) noexcept
{
    return CkptBoundary([&] {
        AddFilter(StackOf(self), filter, false);
        return ZTe_OK;
    });
}

IZtEvalStackTable s_stackTable = {nullptr, nullptr, nullptr, S_TypeName, S_Reserved, S_AddFilter};

void* StackContainer(void* data, const ZtGUID* guid, void* self)
{
    auto* s = static_cast<EvalStack*>(data);
    if (!s || !s->type || !guid)
        return nullptr;
    for (uint32_t i = 0; i < s->type->providers.count; ++i) {
        auto* p = OrdAt<EvalProvider>(&s->type->providers, i);
        if (p->guid && GUIDCompare(p->guid, guid) == 0) {
            void* object = p->fn(p->user, guid, s);
            if (object)
                XObjectSetMaster(object, self);
            return object;
        }
    }
    return nullptr;
}

// --- The "evalstack" value type ------------------------------------------------------

void* ValueAlloc(ExoType*)
{
    return CkptInner<void*>(nullptr, []() -> void* {
        auto** holder = static_cast<EvalStack**>(StdAlloc(sizeof(EvalStack*)));
        CkptArm2PS(0, StdFreeArm, holder, sizeof(EvalStack*));
        *holder = EvalStackCreate();
        return holder;
    });
}

void ValueFree(ExoType*, void* value)
{
    auto** holder = static_cast<EvalStack**>(value);
    if (!holder)
        return;
    EvalStackRelease(*holder);
    FreeHeap(holder, sizeof(EvalStack*));
}

intptr_t ValueQuery(ExoType*, void* value, int32_t op, void*)
{
    EvalStack* s = value ? *static_cast<EvalStack**>(value) : nullptr;
    if (op == EXOOP_RAW)
        return reinterpret_cast<intptr_t>(s);
    if (op == EXOOP_OBJECT)
        return reinterpret_cast<intptr_t>(s ? EvalStackToExport(s) : nullptr);
    return 0;
}

void Share(EvalStack* s, EvalStack* other)
{
    CkptInnerVoid([&] {
        Enter();
        EvalNode* old = s->top;
        s->top = other ? other->top : nullptr;
        AddChainRefs(s->top);
        ReleaseChain(old);
    });
}

intptr_t ValueModify(ExoType*, void* value, int32_t op, void* arg)
{
    EvalStack* s = value ? *static_cast<EvalStack**>(value) : nullptr;
    if (!s)
        return op == EXOOP_SHUTDOWN ? 1 : -1;
    switch (op) {
    case EXOOP_COPY:
        Share(s, arg ? *static_cast<EvalStack**>(arg) : nullptr);
        return 0;
    case EXOOP_RAW:
        Share(s, static_cast<EvalStack*>(arg));
        return 0;
    case EXOOP_CLEAR:
        Share(s, nullptr);
        return 1;
    default:
        return -1;
    }
}

ExoType s_valueType = {"evalstack", 0, 0, ValueAlloc, ValueFree, ValueQuery, ValueModify};

} // namespace

// --- Start and stop ------------------------------------------------------------------------

void EvalStackInit()
{
    NewList(&s_stacks);
    OrdInit(&s_types);
    OrdInit(&s_limbo);
    s_limboClean = true;
    s_nodes = 0;
    s_roots = HashCreate(RootHash);
    s_filterGuid = GUIDLookup(EVAL_GUID_FILTER);
    s_stackGuid = GUIDLookup(EVAL_GUID_STACK);
    if (!s_roots || !s_filterGuid || !s_stackGuid)
        CkptRecover(ZTe_STARTUP);
    if (!XCOMSetPacket("eval.stack", 0, nullptr, nullptr)) {
        XCOMDefineObject("eval.stack", nullptr);
        XCOMAddInterface("eval.stack", s_stackGuid, &s_stackTable);
        XCOMSetContainer2("eval.stack", StackContainer);
    }
    if (!ExoTypeLookup(0, "evalstack"))
        ExoTypeDefine(&s_valueType);
}

void EvalStackTeardown()
{
    CacheEnter();
    DBLprintf(3, "CacheShutdown(): %d filters purged in limbo\n", static_cast<int>(s_limbo.count));
    while (PurgePass(0, true)) {}
    CacheLeave();
}

void EvalStackFreeTypes()
{
    OrdFreeAll(&s_types, FreeType);
    OrdFree(&s_limbo);
    if (s_roots)
        HashDestroy(s_roots);
    s_roots = nullptr;
}

// --- Exported ----------------------------------------------------------------------------------

EvalStack* EvalStackCreate(void)
{
    return CkptInner<EvalStack*>(nullptr, [&] {
        auto* s = static_cast<EvalStack*>(StdAlloc(sizeof(EvalStack)));
        s->refs = 1;
        Enter();
        AddTail(&s_stacks, &s->link);
        return s;
    });
}

EvalStackType* EvalStackSetType(EvalStack* stack, const char* typeName)
{
    return CkptInner<EvalStackType*>(nullptr, [&] {
        Enter();
        EvalStackType* t = TypeFor(typeName);
        if (stack)
            stack->type = t;
        return t;
    });
}

int32_t EvalStackTypeAddPath(const char* typeName, const ZtGUID* guid)
{
    return CkptInner<int32_t>(-1, [&] {
        Enter();
        EvalStackType* t = TypeFor(typeName);
        OrdSetMax(&t->paths, t->paths.count + 1);
        OrdAppend(&t->paths, const_cast<ZtGUID*>(guid));
        return t->pathCount++;
    });
}

void EvalStackTypeAddQuery(const char* typeName, const ZtGUID* guid, EvalProviderFn fn, void* user)
{
    CkptInnerVoid([&] {
        Enter();
        EvalStackType* t = TypeFor(typeName);
        OrdSetMax(&t->providers, t->providers.count + 1);
        auto* p = static_cast<EvalProvider*>(StdAlloc(sizeof(EvalProvider)));
        p->guid = guid;
        p->fn = fn;
        p->user = user;
        OrdAppend(&t->providers, p);
    });
}

void EvalStackAddFilter(EvalStack* stack, void* filter)
{
    AddFilter(stack, filter, true);
}

EvalStack* EvalStackAddRef(EvalStack* stack)
{
    if (stack)
        ++stack->refs;
    return stack;
}

int32_t EvalStackRelease(EvalStack* stack)
{
    if (!stack)
        return 0;
    const int32_t left = --stack->refs;
    if (left > 0)
        return left;
    CacheEnter();
    ReleaseChain(stack->top);
    Remove(&stack->link);
    CacheLeave();
    FreeHeap(stack, sizeof(EvalStack));
    return 0;
}

EvalStack* EvalStackCopy(EvalStack* stack)
{
    if (!stack)
        return nullptr;
    EvalStack* copy = EvalStackCreate();
    if (!copy)
        return nullptr;
    CacheEnter();
    copy->type = stack->type;
    copy->top = stack->top;
    AddChainRefs(copy->top);
    CacheLeave();
    return copy;
}

EvalStack* EvalStackSource(EvalStack* stack)
{
    return stack && stack->top ? stack->top->below : nullptr;
}

void* EvalStackPath(EvalStack* stack, int32_t index)
{
    if (!stack || !stack->top || index < 0 || index >= stack->top->pathCount)
        return nullptr;
    return stack->top->paths[index];
}

void* EvalStackToExport(EvalStack* stack)
{
    return stack ? XObjectAllocate("eval.stack", stack, s_stackGuid) : nullptr;
}

CacheSlot* EvalStackAddCache(EvalStack* stack)
{
    if (!stack || !stack->top)
        return nullptr;
    EvalNode* n = stack->top;
    if (n->slot)
        return n->slot;
    return CkptInner<CacheSlot*>(nullptr, [&] {
        Enter();
        CacheSlot* slot = CacheSlotAllocate(CacheLookup(n->typeName));
        if (slot && !n->slot)
            n->slot = slot;
        else if (slot)
            CacheSlotRelease(slot);
        return n->slot;
    });
}

CacheSlot* EvalStackFilterCache(EvalStack* stack)
{
    return stack && stack->top ? stack->top->slot : nullptr;
}

CacheSlot* EvalStackFilterRefCache(EvalStack* stack, CacheSlot* slot)
{
    if (!stack || !stack->top)
        return slot;
    CacheEnter();
    EvalNode* n = stack->top;
    if (n->slot != slot) {
        if (n->slot)
            CacheSlotRelease(n->slot);
        n->slot = CacheSlotAddRef(slot);
    }
    CacheLeave();
    return slot;
}

int EvalStackFilterCacheIsStale(EvalStack* stack)
{
    return stack && stack->top ? stack->top->reused : 0;
}

void EvalStackFilterRefreshCache(EvalStack* stack, int32_t callerValue)
{
    if (!stack || !stack->top)
        return;
    stack->top->reused = 0;
    CacheSlotStamp(stack->top->slot, callerValue);
}

void EvalStackPurge(void)
{
    Purge(6);
}

void EvalStackPurgeImmediate(void)
{
    Purge(1);
}

int32_t EvalStackLimboCount(void)
{
    return static_cast<int32_t>(s_limbo.count);
}

int32_t EvalStackTopRefs(EvalStack* stack)
{
    return stack && stack->top ? stack->top->refs : 0;
}
