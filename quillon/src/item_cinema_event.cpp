// item_cinema_event.cpp -- scene events: sending them to "cinema-db" and
// the scene's port, the changed state they keep, undoable events, and the
// translation of events into calls on the two listener interfaces.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/undo.h>

#include "item_internal.h"

namespace {

bool IsActionEvent(uint32_t code)
{
    return code >= CINEV_ACTION_ADD && code <= CINEV_ACTION_TYPE;
}

// The action an action event is about; null when its record is missing.
CineAction* EventAction(uint32_t code, void* data)
{
    if (code == CINEV_ACTION_PRE || code == CINEV_ACTION_VALUE)
        return data ? static_cast<CineActionEvent*>(data)->action : nullptr;
    return static_cast<CineAction*>(data);
}

void ResetChannelTotals(Cinema* scene)
{
    for (Cinema* s = scene; s; s = s->parent)
        s->channelTotal = -1;
}

// --- The changed state -------------------------------------------------------------------

void ChangedAction(void* data, int32_t code, void*)
{
    auto* scene = static_cast<Cinema*>(data);
    const int32_t old = scene->changed;
    scene->changed = code;
    scene->changedLast = code > old ? 1 : 0;
    UndoNewCode(old);
    if ((old == 0) != (code == 0))
        Cinema_OutEvent(scene, CINEV_SCENE_CHANGED, scene);
}

void RecordChanged(Cinema* scene, int set, int32_t value)
{
    if (g_cine.debugChanged)
        DBSprintf(
            "cinemachanged",
            "CinemaChanged() called for 0x%p with changed set to %d; cinema->changed is %d, newVal is %d\n",
            static_cast<void*>(scene), set, scene->changed, value);
    UndoVirtualSafe();
    UndoApplyPending(value, ChangedAction, scene, nullptr);
}

// --- Undoable events -------------------------------------------------------------------------

struct EventStep
{
    Cinema* scene;
    uint32_t code;
    void* data;
};

void EventStepAction(void* data, int32_t code, void*)
{
    auto* step = static_cast<EventStep*>(data);
    UndoNewCode(code ? 0 : 1);
    if (code)
        Cinema_OutEvent(step->scene, step->code, step->data);
}

void EventStepFree(void* data, int32_t)
{
    FreeHeap(data, sizeof(EventStep));
}

// --- Listener interfaces ------------------------------------------------------------------------

Cinema* SceneOfPort(void* portData)
{
    return portData == &g_cine.sending ? g_cine.sending : static_cast<Cinema*>(portData);
}

void* ItemObject(void* data)
{
    return data ? CineItemAsXObject(static_cast<CineItem*>(data)) : nullptr;
}

// The slots both listener interfaces share; false when the code has none.
bool CallSceneSlots(const IZtSceneListenerTable* t, void* self, Cinema* scene, uint32_t code, void* data)
{
    void* sceneObject = scene ? scene->object : nullptr;
    switch (code) {
    case CINEV_SCENE_ADD:
    case CINEV_SCENE_ADD2:
        t->SceneCreate(self, sceneObject);
        return true;
    case CINEV_SCENE_REMOVE:
        t->SceneDestroy(self, sceneObject);
        return true;
    case CINEV_SCENE_CHANGED:
        t->SceneFilename(self, sceneObject, scene ? scene->fileName : nullptr);
        return true;
    case CINEV_BEGIN:
        t->ChangeBegin(self, sceneObject);
        return true;
    case CINEV_ITEMS_REMOVED:
        t->ItemsRemoved(self, sceneObject);
        return true;
    case CINEV_ITEM_ADD:
        t->ItemAdd(self, ItemObject(data));
        return true;
    case CINEV_ITEM_REMOVE:
        t->ItemRemove(self, ItemObject(data));
        return true;
    case CINEV_ITEM_PARENT:
        t->ItemParent(self, ItemObject(data));
        return true;
    case CINEV_ITEM_CHILD:
        t->ItemChild(self, ItemObject(data));
        return true;
    case CINEV_ITEM_ADDCHAN:
        t->ItemAddChannel(self, ItemObject(data));
        return true;
    case CINEV_ITEM_OTHER:
        t->ItemOther(self, ItemObject(data));
        return true;
    case CINEV_ITEM_NAME:
        t->ItemName(self, ItemObject(data));
        return true;
    case CINEV_ITEM_SOURCE:
        t->ItemSource(self, ItemObject(data));
        return true;
    case CINEV_ITEM_PACKAGE:
        t->ItemPackage(self, ItemObject(data));
        return true;
    case CINEV_ACTION_VALUE: {
        auto* record = static_cast<CineActionEvent*>(data);
        if (record && record->item)
            t->ChannelValue(self, CineActionName(record->action), ItemObject(record->item), record->channel);
        return true;
    }
    default:
        return false;
    }
}

void TranslateScene(void* listener, void* portData, uint32_t code, void* data)
{
    auto* t = static_cast<const IZtSceneListener*>(listener)->table;
    CallSceneSlots(t, listener, SceneOfPort(portData), code, data);
}

void TranslateLink(void* listener, void* portData, uint32_t code, void* data)
{
    auto* t = static_cast<const IZtLinkListener*>(listener)->table;
    // The scene listener's slots are the link listener's first ones.
    if (CallSceneSlots(reinterpret_cast<const IZtSceneListenerTable*>(t), listener, SceneOfPort(portData),
                       code, data))
        return;
    if (code < CINEV_LINK_ADD || code > CINEV_LINK_REMOVE)
        return;
    auto* link = static_cast<CineLinkEvent*>(data);
    const char* name = link->graph->name;
    void* from = ItemObject(link->from);
    void* to = ItemObject(link->to);
    if (!(link->graph->kind & CINEGRAPH_CHANNEL)) {
        switch (code) {
        case CINEV_LINK_ADD:
            t->LinkAdd(listener, name, from, to);
            break;
        case CINEV_LINK_REMOVE_BEFORE:
            t->LinkRemoveBefore(listener, name, from, to);
            break;
        case CINEV_LINK_REMOVE:
            t->LinkRemoveAfter(listener, name, from, to);
            break;
        default:
            t->LinkReorder(listener, name, from, to);
            break;
        }
        return;
    }
    const int32_t fc = link->fromChannel, tc = link->toChannel;
    switch (code) {
    case CINEV_LINK_ADD:
        t->ChanLinkAdd(listener, name, from, fc, to, tc);
        break;
    case CINEV_LINK_REMOVE_BEFORE:
        t->ChanLinkRemoveBefore(listener, name, from, fc, to, tc);
        break;
    case CINEV_LINK_REMOVE:
        t->ChanLinkRemoveAfter(listener, name, from, fc, to, tc);
        break;
    default:
        t->ChanLinkReorder(listener, name, from, fc, to, tc);
        break;
    }
}

} // namespace

void CinemaEventTranslators(Port* port)
{
    PortAddTranslator(port, g_cine.guidSceneListener, TranslateScene);
    PortAddTranslator(port, g_cine.guidLinkListener, TranslateLink);
}

void CinemaMarkChanged(Cinema* scene)
{
    if (scene->changedLast == 1)
        return;
    RecordChanged(scene, 1, scene->changed + 1);
}

extern "C" {

void Cinema_OutEvent(Cinema* scene, uint32_t code, void* data)
{
    ZT_ASSERT_MAIN_THREAD();
    CinemaRootsChanged();
    if (code == CINEV_BEGIN)
        scene->changeDepth++;
    else if (code == CINEV_END)
        scene->changeDepth--;
    else if (code == CINEV_ITEM_ADD)
        scene->uniqueNamesComplete = 0;
    if (!scene->quiet) {
        g_cine.sending = scene;
        PortNotify(g_cine.port, &g_cine.port, code, data);
    }
    if (!scene->port)
        return;
    if (!scene->quiet)
        PortNotify(scene->port, scene, code, data);
    if (!CkptRecovering() && !(UndoSysState() & UNDO_UNDOING)) {
        if (code == CINEV_BEGIN || code == CINEV_ITEM_PARENT || code == CINEV_ITEM_CHILD
            || code == CINEV_ITEM_TAGS) {
            CinemaMarkChanged(scene);
        } else if (IsActionEvent(code)) {
            CineAction* action = EventAction(code, data);
            if (!action)
                return;
            if (CineActionContext(action) == scene)
                CinemaMarkChanged(scene);
        }
    }
    switch (code) {
    case CINEV_CHANNEL_SHIFT: {
        auto* shift = static_cast<CineShiftEvent*>(data);
        CineActionShiftChannels(shift->item, shift->first, shift->end, shift->delta);
        CinemaGraphShiftChannels(scene, shift);
        break;
    }
    case CINEV_CHANNEL_MOVE: {
        auto* move = static_cast<CineMoveEvent*>(data);
        CineActionMoveChannels(move->item, move->firstA, move->destination);
        CinemaGraphMoveChannels(scene, move);
        Cinema_OutEvent(scene, CINEV_CHANNEL_MOVED, move->item);
        break;
    }
    case CINEV_SUBSCENE_ADD:
    case CINEV_SUBSCENE_REMOVE:
    case CINEV_BEGIN:
        ResetChannelTotals(scene);
        break;
    default:
        break;
    }
}

int Cinema_QuietEvent(Cinema* scene)
{
    return scene->quiet;
}

void Cinema_UndoableEvent(int when, Cinema* scene, uint32_t code, void* data)
{
    CkptInnerVoid([&] {
        auto* step = static_cast<EventStep*>(StdAlloc(sizeof(EventStep)));
        step->scene = scene;
        step->code = code;
        step->data = data;
        UndoApplyPending(when ? 1 : 0, EventStepAction, step, EventStepFree);
    });
}

void CinemaSetQuiet(Cinema* scene, int quiet)
{
    scene->quiet = quiet;
}

void CinemaChanged(Cinema* scene, int set)
{
    ZT_ASSERT_MAIN_THREAD();
    if (set == scene->changedLast || (!set && scene->changed == 0) || (UndoSysState() & UNDO_UNDOING))
        return;
    CkptInnerVoid([&] { RecordChanged(scene, set, set ? scene->changed + 1 : 0); });
}

int32_t CinemaHasChanged(Cinema* scene)
{
    if (g_cine.debugChanged)
        DBSprintf("cinemachanged",
                  "CinemaHasChanged() called for 0x%p: resetting cinema->changedLast to -1; cinema->changed "
                  "is %d\n",
                  static_cast<void*>(scene), scene->changed);
    scene->changedLast = -1;
    return scene->changed;
}

} // extern "C"
