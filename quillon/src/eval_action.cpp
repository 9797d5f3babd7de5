// eval_action.cpp -- actions of a scene: the per-scene action data, the
// standard actions "setup", "scene" and "edit", and the parent lists.
// Actions hold no values yet, so purging and shifting the values of channels
// change nothing.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/scan.h>
#include <sollum/undo.h>

#include <quillon/action.h>

struct CineActionData
{
    Cinema* scene;
    ListHeader actions; // newest first
};

struct CineAction
{
    ListNode link;
    CineActionData* owner;
    char* name;
    int32_t type;
    int32_t enabled;
    OrdArray parents;
};

namespace {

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

void FreeAction(CineAction* action)
{
    OrdFree(&action->parents);
    StringFree(action->name);
    FreeHeap(action, sizeof(CineAction));
}

CineAction* Make(CineActionData* data, const char* name, int32_t type, CineAction* parent)
{
    return CkptInner<CineAction*>(nullptr, [&] {
        auto* action = static_cast<CineAction*>(StdAlloc(sizeof(CineAction)));
        CkptArm1(
            0, [](void* a) { FreeAction(static_cast<CineAction*>(a)); }, action);
        action->owner = data;
        action->type = type;
        action->enabled = 1;
        action->name = StringCopy(name);
        if (parent)
            OrdAppend(&action->parents, parent);
        AddHead(&data->actions, &action->link);
        return action;
    });
}

int32_t IndexOf(CineAction* action, CineAction* parent)
{
    for (uint32_t i = 0; i < action->parents.count; ++i)
        if (action->parents.items[i] == parent)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace

extern "C" {

CineActionData* CineActionDataCreate(Cinema* scene, int flags)
{
    (void)flags;
    return CkptInner<CineActionData*>(nullptr, [&] {
        auto* data = static_cast<CineActionData*>(StdAlloc(sizeof(CineActionData)));
        data->scene = scene;
        NewList(&data->actions);
        return data;
    });
}

void CineActionDataDestroy(CineActionData* data)
{
    if (!data)
        return;
    while (ListNode* n = RemHead(&data->actions))
        FreeAction(reinterpret_cast<CineAction*>(n));
    FreeHeap(data, sizeof(CineActionData));
}

void CineActionCreateDefaults(Cinema* scene)
{
    CineActionData* data = CineGetActionData(scene);
    if (!data)
        return;
    CkptInnerVoid([&] {
        CineAction* setup = Make(data, "setup", 0, nullptr);
        CineAction* sceneAction = Make(data, "scene", 1, setup);
        Make(data, "edit", 9, sceneAction);
    });
}

CineAction* CineActionGetDefault(Cinema* scene, int32_t type)
{
    CineActionData* data = scene ? CineGetActionData(scene) : nullptr;
    if (!data)
        return nullptr;
    const char* wanted = StandardName(type);
    for (ListNode* n = data->actions.head; wanted && n->succ; n = n->succ) {
        auto* action = reinterpret_cast<CineAction*>(n);
        if (!action->name) {
            DBfail("quillon/eval", __LINE__, "CineActionGetDefault",
                   "An Action without a name, but no crash!");
            continue;
        }
        if (action->type == type && CIstrcmp(action->name, wanted, 1) == 0)
            return action;
    }
    DBfail("quillon/eval", __LINE__, "CineActionGetDefault", "Requested action is missing for that cinema !");
    return nullptr;
}

CineAction* CineActionFirst(Cinema* scene)
{
    CineActionData* data = CineGetActionData(scene);
    return data && data->actions.head->succ ? reinterpret_cast<CineAction*>(data->actions.head) : nullptr;
}

CineAction* CineActionNext(CineAction* action)
{
    ListNode* next = action->link.succ;
    return next && next->succ ? reinterpret_cast<CineAction*>(next) : nullptr;
}

const char* CineActionName(CineAction* action)
{
    return action ? action->name : nullptr;
}

int32_t CineActionType(CineAction* action)
{
    return action->type;
}

Cinema* CineActionContext(CineAction* action)
{
    return action && action->owner ? action->owner->scene : nullptr;
}

int CineActionAddParent(CineAction* action, CineAction* parent, int atFront)
{
    if (!action || !parent || IndexOf(action, parent) >= 0)
        return 0;
    return CkptInner(0, [&] {
        UndoableOrdInsert(&action->parents, parent, nullptr, atFront ? 0 : -1, nullptr);
        return 1;
    });
}

int CineActionRemoveParent(CineAction* action, CineAction* parent)
{
    const int32_t at = action ? IndexOf(action, parent) : -1;
    if (at < 0)
        return 0;
    return CkptInner(0, [&] {
        UndoableOrdRemove(&action->parents, at, nullptr);
        return 1;
    });
}

int CineActionParentCount(CineAction* action)
{
    return static_cast<int>(action->parents.count);
}

CineAction* CineActionParentByIndex(CineAction* action, int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= action->parents.count)
        return nullptr;
    return static_cast<CineAction*>(action->parents.items[index]);
}

void CineActionPurgeChannel(CineItem* item, int32_t channel)
{
    (void)item;
    (void)channel;
}

void CineActionPurgeItem(CineItem* item)
{
    (void)item;
}

void CineActionShiftChannels(CineItem* item, int32_t first, int32_t end, int32_t delta)
{
    (void)item;
    (void)first;
    (void)end;
    (void)delta;
}

void CineActionMoveChannels(CineItem* item, int32_t from, int32_t to)
{
    (void)item;
    (void)from;
    (void)to;
}

} // extern "C"
