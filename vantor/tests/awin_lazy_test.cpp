// awin_lazy_test.cpp -- lazy handlers: arming, kinds and pane filters,
// handlers that arm or destroy themselves, nested runs.
#include "awin_test_util.h"

namespace {

using Lazy = awintest::Headless;

struct Probe
{
    int fired = 0;
    LazyHandler* self = nullptr;
    bool rearm = false;
    bool destroy = false;
    bool nest = false;
};

void Fired(void* data)
{
    auto* p = static_cast<Probe*>(data);
    ++p->fired;
    if (p->rearm)
        WManArmLazyHandler(p->self);
    if (p->destroy)
        WManLazyHandlerDestroy(p->self);
    if (p->nest)
        FireLazyHandlers(1, nullptr);
}

LazyHandler* Make(Probe* p, uint32_t kinds)
{
    p->self = WManLazyHandlerCreate(p, Fired, kinds);
    return p->self;
}

TEST_F(Lazy, AHandlerArmedInItsCallbackFiresInTheNextRun)
{
    Probe p;
    p.rearm = true;
    EXPECT_EQ(WManArmLazyHandler(Make(&p, 1)), 1u);
    FireLazyHandlers(1, nullptr);
    EXPECT_EQ(p.fired, 1);
    EXPECT_EQ(WManLazyPendingKinds() & 1, 1u);
    FireLazyHandlers(1, nullptr);
    EXPECT_EQ(p.fired, 2);
    p.rearm = false;
    FireLazyHandlers(1, nullptr);
    FireLazyHandlers(1, nullptr);
    EXPECT_EQ(p.fired, 3); // unarmed: not fired
}

TEST_F(Lazy, KindsAndPaneFilters)
{
    int paneA = 0, paneB = 0;
    Probe a, b, other;
    WManLazyHandlerSetPane(Make(&a, 1), &paneA);
    WManLazyHandlerSetPane(Make(&b, 1), &paneB);
    Make(&other, 4);
    WManArmLazyHandler(a.self);
    WManArmLazyHandler(b.self);
    WManArmLazyHandler(other.self);
    FireLazyHandlers(1, &paneA);
    EXPECT_EQ(a.fired, 1);
    EXPECT_EQ(b.fired, 0); // another pane: left pending
    EXPECT_EQ(other.fired, 0);
    EXPECT_EQ(WManLazyPendingKinds(), 5u);
    FireLazyHandlers(1, nullptr);
    EXPECT_EQ(b.fired, 1);
    WManFireLazyHandler(other.self); // fired at once
    EXPECT_EQ(other.fired, 1);
    WManFireLazyHandler(other.self); // no longer armed
    EXPECT_EQ(other.fired, 1);
}

TEST_F(Lazy, DestroyedHandlersAndNestedRuns)
{
    Probe gone, outer, inner;
    WManArmLazyHandler(Make(&gone, 1));
    WManLazyHandlerDestroy(gone.self);
    outer.nest = true;
    outer.destroy = true; // destroyed from its own callback, during a nested run
    WManArmLazyHandler(Make(&outer, 1));
    WManArmLazyHandler(Make(&inner, 1));
    FireLazyHandlers(1, nullptr);
    EXPECT_EQ(gone.fired, 0);
    EXPECT_EQ(outer.fired, 1);
    EXPECT_EQ(inner.fired, 1); // by the nested run, not fired twice
    WManArmLazyHandler(inner.self);
    FireLazyHandlers(1, nullptr); // frees the destroyed ones
    EXPECT_EQ(outer.fired, 1);
    EXPECT_EQ(inner.fired, 2);
}

} // namespace
