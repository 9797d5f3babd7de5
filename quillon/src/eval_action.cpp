// eval_action.cpp -- actions of a scene: the action module's start, the
// per-scene action data, the action records with their names, types and
// ports, their extra data (the 'ACTI' container), the standard actions "setup", "scene" and "edit", the parent lists
// and the forwarding of parent events to the children that inherit them.
//
// Sections: events; records; module; per-scene data; actions; extra data;
// parents.
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/module.h>
#include <sollum/scan.h>
#include <sollum/undo.h>
#include <sollum/xtra.h>

#include "eval_internal.h"

namespace {

ZtModuleCount s_module;
const ZtGUID* s_listenerGuid;
XConKind* s_container; // 'ACTI'

// --- Events ------------------------------------------------------------------------

void SendRecord(CineAction* action, CineActionEvent* event)
{
    Cinema* scene = CineActionContext(action);
    if (!scene)
        return;
    if (!Cinema_QuietEvent(scene))
        PortNotify(action->port, nullptr, static_cast<uint32_t>(event->code), event);
    if (event->code == ACTEV_REMOVE)
        return;
    Cinema_OutEvent(scene, event->code == ACTEV_CONSTANT_PRE ? CINEV_ACTION_PRE : CINEV_ACTION_VALUE, event);
}

// Repeats a parent's event on the child (user), unless the child sets the
// channel itself.
void ForwardParentEvent(void* user, void* portData, uint32_t, void* data)
{
    auto* child = static_cast<CineAction*>(user);
    auto* parent = static_cast<CineAction*>(portData);
    CineActionEvent copy = *static_cast<CineActionEvent*>(data);
    Cinema* scene = CineActionContext(child);
    if (copy.item && CineActionContext(parent) != scene) {
        copy.item = CineItemLocalize(scene, copy.item);
        if (!copy.item)
            return;
    }
    if (copy.item && ActFind(child, copy.item, copy.channel, false))
        return;
    copy.action = child;
    SendRecord(child, &copy);
}

// The action listener interface's slots 3-5: (object, item object, channel).
typedef void (*ListenerSlotFn)(void* self, void* item, int32_t channel);

void TranslateListener(void* listener, void*, uint32_t code, void* data)
{
    int slot = code == ACTEV_ENABLE ? 3 : code == ACTEV_CONSTANT ? 4 : code == ACTEV_CONSTANT_PRE ? 5 : 0;
    if (!slot || !data)
        return;
    auto* event = static_cast<CineActionEvent*>(data);
    auto fn = reinterpret_cast<ListenerSlotFn>(ZT_SLOT(listener, slot));
    fn(listener, event->item ? event->item->object : nullptr, event->channel);
}

// --- Records -----------------------------------------------------------------------

void AttachToParents(CineAction* action)
{
    for (uint32_t i = 0; i < action->parents.count; ++i)
        PortAttach(OrdAt<CineAction>(&action->parents, i)->port, action, ForwardParentEvent);
}

void DetachFromParents(CineAction* action)
{
    for (uint32_t i = 0; i < action->parents.count; ++i)
        PortDetach(OrdAt<CineAction>(&action->parents, i)->port, action);
}

// Frees an action that is out of its scene's list (or whose scene goes).
void FreeAction(CineAction* action)
{
    if (action->owner && action->owner->eval)
        CineEvalForgetAction(action);
    // Children (in any scene: sub-scenes inherit across scenes) lose it,
    // and its parents forget it.
    for (uint32_t i = 0; i < action->children.count; ++i)
        OrdRemoveElt(&OrdAt<CineAction>(&action->children, i)->parents, action);
    for (uint32_t i = 0; i < action->parents.count; ++i) {
        auto* parent = OrdAt<CineAction>(&action->parents, i);
        OrdRemoveElt(&parent->children, action);
        if (action->linked)
            PortDetach(parent->port, action);
    }
    if (action->values) {
        for (auto& entry : *action->values)
            ActValueFree(entry.second);
        delete action->values;
    }
    if (action->port)
        PortDestroy(action->port);
    if (action->internal)
        PortDestroy(action->internal);
    OrdFree(&action->parents);
    OrdFree(&action->children);
    EvalForgetAnimated(action);
    OrdFree(&action->animated);
    StringFree(action->name);
    FreeHeap(action, sizeof(CineAction));
}

const char* StandardName(int32_t type)
{
    switch (type) {
    case 0:
        return "setup";
    case 1:
        return "scene";
    case 9:
        return "edit";
    default:
        return nullptr;
    }
}

// The undoable presence of an action in its scene's list: code 1 links it
// at the head, 0 unlinks it. Freed with the action when discarded unlinked.
struct ListStep
{
    CineAction* action;
};

void ListAction(void* data, int32_t code, void*)
{
    CineAction* action = static_cast<ListStep*>(data)->action;
    Cinema* scene = action->owner->scene;
    if (code) {
        XConAddItem(action->owner->group, action);
        AddHead(&action->owner->actions, &action->link);
        action->linked = 1;
        AttachToParents(action);
        Cinema_OutEvent(scene, CINEV_ACTION_ADD, action);
    } else {
        Cinema_OutEvent(scene, CINEV_ACTION_REMOVE, action);
        DetachFromParents(action);
        Remove(&action->link);
        action->linked = 0;
        XConRemoveItem(action->owner->group, action);
    }
    UndoNewCode(code ? 0 : 1);
}

void ListFree(void* data, int32_t code)
{
    auto* step = static_cast<ListStep*>(data);
    if (code == 1 && !step->action->linked)
        FreeAction(step->action);
    FreeHeap(step, sizeof(ListStep));
}

// A new action is its creator's (held in *creator) until the step is made;
// from then on the step's, also when the step fails.
void ApplyListStep(CineAction* action, int32_t code, CineAction** creator = nullptr)
{
    auto* step = static_cast<ListStep*>(StdAlloc(sizeof(ListStep)));
    step->action = action;
    if (creator)
        *creator = nullptr;
    UndoApplyPending(code, ListAction, step, ListFree);
}

// The undoable exchange of an action's parent array with another.
struct ParentStep
{
    CineAction* action;
    OrdArray other;
};

bool Holds(const OrdArray* array, const void* element)
{
    for (uint32_t i = 0; i < array->count; ++i)
        if (array->items[i] == element)
            return true;
    return false;
}

// The parents a parent change is taking on, as far as it got: the listeners
// it attached go again when the change fails.
struct Joining
{
    CineAction* action;
    const OrdArray* from; // the parents it has
    const OrdArray* to;   // the parents it takes
    uint32_t done;
};

void LeaveJoined(void* data)
{
    auto* j = static_cast<Joining*>(data);
    for (uint32_t i = 0; i < j->done; ++i) {
        auto* parent = OrdAt<CineAction>(j->to, i);
        if (j->action->linked && !Holds(j->from, parent))
            PortDetach(parent->port, j->action);
    }
}

// Exchanges the action's parents with the step's other array. What can fail
// comes first and changes nothing for good: room in each new parent's list
// of children, and the listeners on the parents it did not have. A parent
// and its child always list each other.
void ParentAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<ParentStep*>(data);
    CineAction* action = step->action;
    Joining joining{action, &action->parents, &step->other, 0};
    const bool ready = CkptInner(false, [&] {
        CkptArm1(0, LeaveJoined, &joining);
        for (; joining.done < step->other.count; ++joining.done) {
            auto* parent = OrdAt<CineAction>(&step->other, joining.done);
            OrdSetMax(&parent->children, parent->children.count + 1);
            if (parent->children.capacity <= parent->children.count)
                CkptRecover(ZTe_OUTOFMEMORY);
            if (action->linked && !Holds(&action->parents, parent)
                && !PortAttach(parent->port, action, ForwardParentEvent))
                CkptRecover(ZTe_OUTOFMEMORY);
        }
        return true;
    });
    if (!ready)
        return;
    for (uint32_t i = 0; i < action->parents.count; ++i) {
        auto* parent = OrdAt<CineAction>(&action->parents, i);
        if (action->linked && !Holds(&step->other, parent))
            PortDetach(parent->port, action);
        OrdRemoveElt(&parent->children, action);
    }
    OrdArray swap = action->parents;
    action->parents = step->other;
    step->other = swap;
    for (uint32_t i = 0; i < action->parents.count; ++i)
        OrdAppend(&OrdAt<CineAction>(&action->parents, i)->children, action); // room made above
    ActSendEvent(action, nullptr, 0, ACTEV_PARENTS);
    Cinema_OutEvent(action->owner->scene, CINEV_ACTION_PARENTS, action);
    UndoNewCode(code ? 0 : 1);
}

void ParentFree(void* data, int32_t)
{
    auto* step = static_cast<ParentStep*>(data);
    OrdFree(&step->other);
    FreeHeap(step, sizeof(ParentStep));
}

// Installs the parents (a copy is made) as one undoable step.
void ReplaceParents(CineAction* action, const OrdArray* parents)
{
    ParentStep* pending = nullptr;
    CkptInnerVoid([&] {
        pending = static_cast<ParentStep*>(StdAlloc(sizeof(ParentStep)));
        memset(static_cast<void*>(pending), 0, sizeof(ParentStep));
        CkptArm1(
            0,
            [](void* holder) {
                if (auto* step = *static_cast<ParentStep**>(holder))
                    ParentFree(step, 0);
            },
            &pending);
        pending->action = action;
        for (uint32_t i = 0; i < parents->count; ++i)
            OrdAppend(&pending->other, parents->items[i]);
        ParentStep* step = pending;
        pending = nullptr;
        UndoApplyPending(1, ParentAction, step, ParentFree);
    });
}

int32_t IndexOf(CineAction* action, CineAction* parent)
{
    for (uint32_t i = 0; i < action->parents.count; ++i)
        if (action->parents.items[i] == parent)
            return static_cast<int32_t>(i);
    return -1;
}

CineAction* FindDefault(Cinema* scene, int32_t type)
{
    CineActionData* data = scene ? scene->actionData : nullptr;
    if (!data)
        return nullptr;
    const char* wanted = StandardName(type);
    for (ListNode* n = data->actions.head; wanted && n->succ; n = n->succ) {
        auto* action = reinterpret_cast<CineAction*>(n);
        if (!action->name) {
            DBfail(EVAL_SOURCE, 5146, "CineActionGetDefault", "An Action without a name, but no crash!");
            continue;
        }
        if (action->type == type && CIstrcmp(action->name, wanted, 1) == 0)
            return action;
    }
    DBfail(EVAL_SOURCE, 5149, "CineActionGetDefault", "Requested action is missing for that cinema !");
    return nullptr;
}

void MakeStandard(CineAction* action, const char* name, int32_t type)
{
    action->name = StringCopy(name);
    CineActionSetType(action, type);
}

// The container's group visitor: the group's actions, through the list.
void EnumerateActions(void* key, XConVisitFn visit)
{
    auto* data = static_cast<CineActionData*>(key);
    for (ListNode* n = data->actions.head; n->succ; n = n->succ)
        visit(data->group, n);
}

} // namespace

void ActSendEvent(CineAction* action, CineItem* item, int32_t channel, int32_t code, double start, double end)
{
    CineActionEvent event{action, item, channel, code, start, end};
    SendRecord(action, &event);
}

CineAction* ActDefault(Cinema* scene, int32_t type)
{
    return FindDefault(scene, type);
}

extern "C" {

// --- Module --------------------------------------------------------------------------

int CineActionStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(XConStartup, XConShutdown);
        // Kinds live as long as the container service: a restart finds it.
        s_container = XConLookup(CINE_ACTION_CONTAINER);
        if (!s_container)
            s_container = XConCreateR(CINE_ACTION_CONTAINER, EnumerateActions, nullptr);
        if (!s_container)
            CkptRecover(ZTe_STARTUP);
        s_listenerGuid = GUIDLookup(CINE_ACTION_LISTENER_GUID);
        GUIDSetAlias("evalModifier", "71EE4342-DD2E-544C-B677-3035F2C1ABE6");
        CineActionFileRegister();
        CineActionExportDefine();
        CineEvalAccessDefine();
        CineModStartup();
        CkptArm0(0, CineModShutdown);
    });
}

void CineActionShutdown(void)
{
    ZtModuleStop(s_module, [] {
        CineModShutdown();
        s_container = nullptr;
        XConShutdown();
    });
}

// --- Per-scene data ------------------------------------------------------------------

// New items get a "setup" gradient for every gradient channel that has
// none: one key at time 0 holding the channel's value there.
static void HearItemAdded(void* user, void* data);

// A callback of the port: a failure inside stays here.
static void HearScene(void* user, void*, uint32_t code, void* data)
{
    if (code == CINEV_ITEM_ADD)
        CkptBoundary([&] { HearItemAdded(user, data); });
}

static void HearItemAdded(void* user, void* data)
{
    if (!data || (UndoSysState() & UNDO_UNDOING) == UNDO_UNDOING)
        return;
    auto* actions = static_cast<CineActionData*>(user);
    auto* item = static_cast<CineItem*>(data);
    const int32_t count = CineChannelCount(item);
    for (int32_t c = 0; c < count; ++c) {
        int32_t input = 0, output = 0;
        if (!CineChannelGradient(item, c, &input, &output))
            continue;
        CineAction* setup = CineActionGetDefault(actions->scene, 0);
        if (!setup)
            continue;
        ActValue* v = ActLookup(setup, item, c, false);
        if (v && (ActFlags(v) & ACTV_GRADIENT) && v->value.pointer)
            continue;
        const double value = CineActionValue(setup, item, c, 0.0);
        auto* grad = static_cast<Grad*>(CineActionWriteGradient(setup, item, c));
        if (Env* env = grad ? GradGetEnvelope(grad, 0.0) : nullptr)
            EnvAddKey(env, 0.0, value);
    }
}

CineActionData* CineActionDataCreate(Cinema* scene, int flags)
{
    return CkptInner<CineActionData*>(nullptr, [&] {
        auto* data = static_cast<CineActionData*>(StdAlloc(sizeof(CineActionData)));
        memset(static_cast<void*>(data), 0, sizeof(CineActionData));
        CkptArm2PS(
            0, [](void* p, size_t size) { FreeHeap(p, size); }, data, sizeof(CineActionData));
        data->scene = scene;
        NewList(&data->actions);
        data->group = XConAddGroup(s_container, data);
        if (!data->group)
            CkptRecover(ZTe_OUTOFMEMORY);
        CkptArm1(
            0, [](void* group) { XConRemoveGroup(static_cast<XConGroup*>(group), 0); }, data->group);
        if (Port* port = CinemaPort(scene)) {
            if (!PortAttach(port, data, HearScene))
                CkptRecover(ZTe_OUTOFMEMORY);
            CkptArm1(
                0, [](void* d) { PortDetach(CinemaPort(static_cast<CineActionData*>(d)->scene), d); }, data);
        }
        data->eval = CineEvalDataCreate(scene, flags);
        return data;
    });
}

void CineActionDataDestroy(CineActionData* data)
{
    if (!data)
        return;
    if (Port* port = CinemaPort(data->scene))
        PortDetach(port, data);
    CineEvalDataDestroy(data->eval);
    data->eval = nullptr;
    while (ListNode* n = RemHead(&data->actions)) {
        auto* action = reinterpret_cast<CineAction*>(n);
        action->linked = 0;
        XConRemoveItem(data->group, action);
        FreeAction(action);
    }
    XConRemoveGroup(data->group, 0);
    FreeHeap(data, sizeof(CineActionData));
}

// --- Actions ----------------------------------------------------------------------------

CineAction* CineActionCreate(Cinema* scene, CineAction* parent)
{
    CineActionData* data = scene ? scene->actionData : nullptr;
    if (!data)
        return nullptr;
    CineAction* pending = nullptr;
    return CkptInner<CineAction*>(nullptr, [&] {
        pending = static_cast<CineAction*>(StdAlloc(sizeof(CineAction)));
        memset(static_cast<void*>(pending), 0, sizeof(CineAction));
        CkptArm1(
            0,
            [](void* holder) {
                if (auto* a = *static_cast<CineAction**>(holder))
                    FreeAction(a);
            },
            &pending);
        CineAction* action = pending;
        action->owner = data;
        action->enabled = 1;
        action->values = new ActValueMap();
        action->internal = PortCreate(action, nullptr, nullptr);
        action->port = PortCreate(action, nullptr, nullptr);
        if (!action->internal || !action->port)
            CkptRecover(ZTe_OUTOFMEMORY);
        ActInternalListen(action);
        if (s_listenerGuid)
            PortAddTranslator(action->port, s_listenerGuid, TranslateListener);
        if (parent) {
            TempOrd none;
            ReplaceParents(action, &none.a);
            OrdAppend(&none.a, parent);
            ReplaceParents(action, &none.a);
        }
        ApplyListStep(action, 1, &pending);
        return action;
    });
}

void CineActionDestroy(CineAction* action)
{
    if (!action || !action->linked)
        return;
    CkptInnerVoid([&] {
        // Children (in any scene) lose the action as a parent with the destruction.
        std::vector<CineAction*> children;
        for (uint32_t i = 0; i < action->children.count; ++i)
            children.push_back(OrdAt<CineAction>(&action->children, i));
        for (CineAction* child : children)
            if (child->linked)
                CineActionRemoveParent(child, action);
        ApplyListStep(action, 0);
    });
}

void CineActionCreateDefaults(Cinema* scene)
{
    if (!scene || !scene->actionData)
        return;
    // The standard actions come with the scene: they leave it unchanged.
    int32_t saved[2] = {scene->changed, scene->changedLast};
    CkptInnerVoid([&] {
        CkptArm2(
            1,
            [](void* sceneArg, void* saved) {
                auto* s = static_cast<Cinema*>(sceneArg);
                auto* v = static_cast<int32_t*>(saved);
                s->changed = v[0];
                s->changedLast = v[1];
            },
            scene, saved);
        CineAction* setup = CineActionCreate(scene, nullptr);
        MakeStandard(setup, "setup", 0);
        CineAction* sceneAction = CineActionCreate(scene, setup);
        MakeStandard(sceneAction, "scene", 1);
        CineAction* edit = CineActionCreate(scene, sceneAction);
        MakeStandard(edit, "edit", 9);
    });
}

CineAction* CineActionGetDefault(Cinema* scene, int32_t type)
{
    return FindDefault(scene, type);
}

CineAction* CineActionFirst(Cinema* scene)
{
    CineActionData* data = scene ? scene->actionData : nullptr;
    return data && data->actions.head->succ ? reinterpret_cast<CineAction*>(data->actions.head) : nullptr;
}

CineAction* CineActionLast(Cinema* scene)
{
    CineActionData* data = scene ? scene->actionData : nullptr;
    return data && data->actions.tailpred->pred ? reinterpret_cast<CineAction*>(data->actions.tailpred)
                                                : nullptr;
}

CineAction* CineActionNext(CineAction* action)
{
    ListNode* next = action ? action->link.succ : nullptr;
    return next && next->succ ? reinterpret_cast<CineAction*>(next) : nullptr;
}

CineAction* CineActionPrev(CineAction* action)
{
    ListNode* prev = action ? action->link.pred : nullptr;
    return prev && prev->pred ? reinterpret_cast<CineAction*>(prev) : nullptr;
}

CineAction* CineActionLookup(Cinema* scene, const char* name)
{
    CineAction* found = nullptr;
    if (!name)
        return nullptr;
    ActForEach(scene, [&](CineAction* action) {
        if (found)
            return;
        if (!action->name) {
            DBfail(EVAL_SOURCE, 6548, "NULL Action name", "Could get crashy");
            return;
        }
        if (CIstrcmp(action->name, name, 1) == 0)
            found = action;
    });
    return found;
}

const char* CineActionName(CineAction* action)
{
    return action ? action->name : nullptr;
}

namespace {

struct NameStep
{
    CineAction* action;
    char* other;
};

void NameAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<NameStep*>(data);
    char* swap = step->action->name;
    step->action->name = step->other;
    step->other = swap;
    ActSendEvent(step->action, nullptr, 0, ACTEV_NAME);
    UndoNewCode(code ? 0 : 1);
}

void NameFree(void* data, int32_t)
{
    auto* step = static_cast<NameStep*>(data);
    StringFree(step->other);
    FreeHeap(step, sizeof(NameStep));
}

} // namespace

void CineActionSetName(CineAction* action, const char* name)
{
    if (!action)
        return;
    NameStep* pending = nullptr;
    CkptInnerVoid([&] {
        pending = static_cast<NameStep*>(StdAlloc(sizeof(NameStep)));
        pending->action = action;
        pending->other = nullptr;
        CkptArm1(
            0,
            [](void* holder) {
                if (auto* step = *static_cast<NameStep**>(holder))
                    NameFree(step, 0);
            },
            &pending);
        pending->other = StringCopy(name);
        NameStep* step = pending;
        pending = nullptr; // the undo system frees the step from here
        UndoApplyPending(1, NameAction, step, NameFree);
    });
}

int32_t CineActionType(CineAction* action)
{
    return action ? action->type : 0;
}

void CineActionSetType(CineAction* action, int32_t type)
{
    if (!action)
        return;
    action->type = type;
    ActSendEvent(action, nullptr, 0, ACTEV_TYPE);
    Cinema_OutEvent(action->owner->scene, CINEV_ACTION_TYPE, action);
}

int CineActionIsEnabled(CineAction* action)
{
    return action ? action->enabled : 0;
}

void CineActionSetEnable(CineAction* action, int flag)
{
    if (!action)
        return;
    action->enabled = flag;
    ActSendEvent(action, nullptr, 0, ACTEV_ENABLE);
}

Cinema* CineActionContext(CineAction* action)
{
    return action && action->owner ? action->owner->scene : nullptr;
}

Port* CineActionPort(CineAction* action)
{
    return action ? action->port : nullptr;
}

// --- Extra data ----------------------------------------------------------------------------

XtraSlot* CineActionAllocXtraF(Cinema* scene, uint32_t size, CineActionXtraFreeFn free, void* user)
{
    return CkptInner<XtraSlot*>(nullptr, [&] {
        CineActionData* data = scene ? scene->actionData : nullptr;
        if (scene && !data)
            CkptRecover(ZTe_NOTFOUND);
        return XtraAlloc(CINE_ACTION_CONTAINER, data, size, free, user);
    });
}

XtraSlot* CineActionAllocXtra(Cinema* scene, uint32_t size)
{
    return CineActionAllocXtraF(scene, size, nullptr, nullptr);
}

// --- Parents ------------------------------------------------------------------------------

int CineActionAddParent(CineAction* action, CineAction* parent, int atFront)
{
    if (!action || !parent || IndexOf(action, parent) >= 0)
        return 0;
    // A parent that is the action or one of its descendants would close a
    // loop that lookups and event forwarding never leave.
    if (CineActionSearchForParent(parent, action))
        return 0;
    return CkptInner(0, [&] {
        TempOrd next;
        if (atFront)
            OrdAppend(&next.a, parent);
        for (uint32_t i = 0; i < action->parents.count; ++i)
            OrdAppend(&next.a, action->parents.items[i]);
        if (!atFront)
            OrdAppend(&next.a, parent);
        ReplaceParents(action, &next.a);
        return 1;
    });
}

int CineActionRemoveParent(CineAction* action, CineAction* parent)
{
    const int32_t at = action ? IndexOf(action, parent) : -1;
    if (at < 0)
        return 0;
    return CkptInner(0, [&] {
        TempOrd next;
        for (uint32_t i = 0; i < action->parents.count; ++i)
            if (static_cast<int32_t>(i) != at)
                OrdAppend(&next.a, action->parents.items[i]);
        ReplaceParents(action, &next.a);
        return 1;
    });
}

void CineActionClearParents(CineAction* action)
{
    if (!action)
        return;
    TempOrd none;
    ReplaceParents(action, &none.a);
}

void CineActionSetParent(CineAction* action, CineAction* parent)
{
    CkptInnerVoid([&] {
        CineActionClearParents(action);
        CineActionAddParent(action, parent, 0);
    });
}

int CineActionParentCount(CineAction* action)
{
    return action ? static_cast<int>(action->parents.count) : 0;
}

CineAction* CineActionParentByIndex(CineAction* action, int index)
{
    if (!action || index < 0 || static_cast<uint32_t>(index) >= action->parents.count)
        return nullptr;
    return static_cast<CineAction*>(action->parents.items[index]);
}

CineAction* CineActionParent(CineAction* action)
{
    return CineActionParentByIndex(action, 0);
}

CineAction* CineActionFirstParent(CineAction* action)
{
    return CineActionParentByIndex(action, 0);
}

int CineActionIsParent(CineAction* action, CineAction* other)
{
    return action && IndexOf(action, other) >= 0 ? 1 : 0;
}

int CineActionSearchForParent(CineAction* action, CineAction* other)
{
    if (!action)
        return 0;
    if (action == other)
        return 1;
    for (uint32_t i = 0; i < action->parents.count; ++i)
        if (CineActionSearchForParent(OrdAt<CineAction>(&action->parents, i), other))
            return 1;
    return 0;
}

} // extern "C"
