// xcon_internal.h -- shared by the item containers (xcon_container.cpp) and the
// extra-data slots (xcon_xtra.cpp).
#pragma once

#include <mutex>

#include <sollum/ckpt.h>
#include <sollum/xcon.h>
#include <sollum/xtra.h>
#include <sollum/mt.h>

struct XConState
{
    ListHeader kinds;
    ListHeader dockets;
    BZZone* slotZone = nullptr; // XtraSlot records of every kind
    std::mutex listLock;        // guards the two lists' links
};

XConState& XConGlobal();

// The kind's critical section.
inline void XConEnter(XConKind* kind)
{
    MTEnterCS(kind->lock);
}
inline void XConLeave(XConKind* kind)
{
    MTLeaveCS(kind->lock);
}
void XConLeaveArm(void* kind);

// Runs body under the kind's critical section inside a frame that leaves the
// section on every path; a failure passes on to the caller's frame.
template <class Body>
inline void XConLocked(XConKind* kind, Body&& body)
{
    CkptInnerVoid([&] {
        XConEnter(kind);
        CkptArm1(1, XConLeaveArm, kind);
        body();
    });
}

// Frees the value of slot on item and, when the slot is in use, stores
// newValue in its place.
void XtraFreeValue(XtraSlot* slot, void* item, uintptr_t newValue);
// Frees the item's value of every root slot in use, then of every group slot
// in use.
void XConFreeItemValues(XConGroup* group, void* item);
// Calls the kind's enumerate function with visit for the group, or for every
// group of the kind when group is null.
void XConEnumScope(XConKind* kind, XConGroup* group, XConVisitFn visit);
// Number of pending additions of the group's dockets; XConRenewDocketArrays gives
// each a new zero-filled array from the group's new zone.
int XConPendingAdds(XConGroup* group);
void XConRenewDocketArrays(XConGroup* group);
// Destroys the slot's value zone and semaphore.
void XtraReleaseRecord(XtraSlot* slot);
