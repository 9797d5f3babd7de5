// eval_mod_notify.cpp -- channel notifiers: a notifier listens to one
// action's public port and reports each channel whose evaluated value may
// have changed, the changed channel and every channel the scene's modifiers
// compute from it downstream, each once until the client validates the
// notifier again. Events arrive on the main thread; callbacks run inside them.
#include <set>
#include <utility>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/port.h>

#include "eval_internal.h"

struct ChannelNotifier
{
    CineAction* action;
    // Reported channels {item, channel} and followed modifiers {modifier, 0},
    // kept apart by the second word's kind.
    std::set<std::pair<const void*, int64_t>> set;
    ChannelNotifierFirstFn first;
    ChannelNotifierChannelFn channel;
    void* user;
    int32_t armed;
    int32_t firing;
    int32_t clearRequested;
};

namespace {

// Modifier keys use a second word no channel index can have.
const int64_t kModifierKey = INT64_MIN;

// Steps 2 to 4 of reporting a channel not yet in the set.
void Announce(ChannelNotifier* n, CineItem* item, int32_t channel)
{
    if (n->armed && n->first) {
        n->armed = 0;
        n->first(n->user);
    }
    if (n->channel)
        n->channel(n->user, item, channel);
    if (!n->clearRequested)
        n->set.insert({item, channel});
}

bool Report(ChannelNotifier* n, CineItem* item, int32_t channel)
{
    if (n->clearRequested || n->set.count({item, channel}))
        return false;
    Announce(n, item, channel);
    return true;
}

void FollowModifier(ChannelNotifier* n, CineModifier* m);

void FollowReaders(ChannelNotifier* n, EvalChannel* record)
{
    const std::vector<CineModifier*> readers = record->readers;
    for (CineModifier* reader : readers)
        FollowModifier(n, reader);
}

void FollowModifier(ChannelNotifier* n, CineModifier* m)
{
    if (n->set.count({m, kModifierKey}))
        return;
    n->set.insert({m, kModifierKey});
    for (EvalChannel* out : m->outputs) {
        if (!out || n->clearRequested)
            continue;
        CineItem* item = out->node ? out->node->item : nullptr;
        if (!item || n->set.count({item, out->channel}))
            continue;
        Announce(n, item, out->channel);
        FollowReaders(n, out);
    }
}

void Hear(void* user, void*, uint32_t, void* data)
{
    auto* n = static_cast<ChannelNotifier*>(user);
    auto* event = static_cast<CineActionEvent*>(data);
    if (!event || event->action != n->action || !event->item || CkptRecovering())
        return;
    CineEvalData* eval = n->action->owner ? n->action->owner->eval : nullptr;
    if (!eval || !eval->valid)
        return;
    n->clearRequested = 0;
    n->firing = 1;
    CkptFrame(
        [&] {
            CineItem* item = event->item;
            auto* node = static_cast<EvalItemNode*>(item->evalNode);
            EvalChannelSlot* slot = node ? EvalPeekSlot(node, event->channel) : nullptr;
            if (slot) {
                if (Report(n, item, event->channel))
                    FollowReaders(n, &slot->base);
            } else {
                Report(n, item, event->channel);
            }
        },
        [] {});
    n->firing = 0;
    if (n->clearRequested) {
        n->set.clear();
        n->armed = 1;
        n->clearRequested = 0;
    }
}

} // namespace

extern "C" {

ChannelNotifier* ChannelNotifierCreate(CineAction* action, ChannelNotifierFirstFn first,
                                       ChannelNotifierChannelFn channel, void* user)
{
    if (!action)
        return nullptr;
    auto* n = new (std::nothrow) ChannelNotifier();
    if (!n) {
        CkptRecover(ZTe_OUTOFMEMORY);
        return nullptr;
    }
    n->action = action;
    n->first = first;
    n->channel = channel;
    n->user = user;
    n->armed = 1;
    PortAttach(CineActionPort(action), n, Hear);
    return n;
}

void ChannelNotifierDestroy(ChannelNotifier* notifier)
{
    if (!notifier)
        return;
    PortDetach(CineActionPort(notifier->action), notifier);
    delete notifier;
}

void ChannelNotifierValidate(ChannelNotifier* notifier)
{
    if (!notifier)
        return;
    if (notifier->firing) {
        notifier->clearRequested = 1;
        return;
    }
    notifier->set.clear();
    notifier->armed = 1;
}

int64_t ChannelNotifierIsInvalid(ChannelNotifier* notifier, CineItem* item, int32_t channel)
{
    return notifier && notifier->set.count({item, channel}) ? 1 : 0;
}

} // extern "C"
