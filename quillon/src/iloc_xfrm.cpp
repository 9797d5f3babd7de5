// iloc_xfrm.cpp -- transform lists and standard transforms: the graphs
// "xfrmCore" and "xfrmLocal", list reads and moves, transform items and type
// values, the creation and placing of standard transforms with their
// mirroring onto sources and instances, the names of older locator channels,
// and the automatic-transforms flag.
//
// Sections: reads; lists; transform items; standard transforms; older
// channel names.
#include <string.h>

#include <algorithm>

#include <sollum/ckpt.h>
#include <sollum/debug.h>

#include <quillon/itemtype.h>

#include "iloc_internal.h"
#include "iloc_xfrm_internal.h"

namespace {

struct KindRecord
{
    const char* name;
    int32_t type;
    int32_t value;
};

constexpr KindRecord kKinds[8] = {
    {"scale", ILOC_TYPE_SCALE, XFRM_VALUE_CORE},
    {"rotation", ILOC_TYPE_ROTATION, XFRM_VALUE_CORE},
    {"translation", ILOC_TYPE_TRANSLATION, XFRM_VALUE_CORE},
    {"pivot", ILOC_TYPE_TRANSLATION, XFRM_VALUE_PIVOT},
    {"pivotComp", ILOC_TYPE_TRANSLATION, XFRM_VALUE_PIVOT_COMP},
    {"shear", ILOC_TYPE_SHEAR, XFRM_VALUE_CORE},
    {"pivotRotation", ILOC_TYPE_ROTATION, XFRM_VALUE_PIVOT_ROTATION},
    {"pivotRotationComp", ILOC_TYPE_ROTATION, XFRM_VALUE_PIVOT_ROTATION_COMP},
};

int s_autoTransforms;

// The locators whose standard transform is being made: mirroring never goes
// back into one of them, so a kind that cannot be made anywhere in an
// instance family ends.
std::vector<CineItem*> s_adding;

bool IsCore(CineItem* item)
{
    return item && CineItemTestType(item, ILOC_TYPE_XFRMCORE);
}

bool IsTransform(CineItem* item)
{
    return item && CineItemTestType(item, ILOC_TYPE_TRANSFORM);
}

HyGraph* CoreOf(CineItem* item)
{
    return XfrmGraphOf(item, ILOC_GRAPH_CORE);
}

HyGraph* LocalOf(CineItem* item)
{
    return XfrmGraphOf(item, ILOC_GRAPH_LOCAL);
}

void Fail(const char* function, const char* text)
{
    DBfail(ILOC_SOURCE, __LINE__, function, text);
}

void SetTypeValue(CineItem* transform, int32_t value)
{
    CineActionSetConstantInt(XfrmSetupAction(transform), transform, XFRM_CHAN_TYPE, value);
}

int IndexIn(const std::vector<CineItem*>& list, CineItem* item)
{
    auto at = std::find(list.begin(), list.end(), item);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// The first transform of the list whose type value is one of the two.
CineItem* FirstOfValue(const std::vector<CineItem*>& list, int32_t a, int32_t b)
{
    for (CineItem* t : list) {
        const int32_t v = XfrmTypeValue(t);
        if (v == a || v == b)
            return t;
    }
    return nullptr;
}

CineItem* FirstOfItemType(const std::vector<CineItem*>& list, int32_t type)
{
    for (CineItem* t : list)
        if (CineItemType(t) == type)
            return t;
    return nullptr;
}

// A new transform item of the type with the type value at the end of the list.
CineItem* MakeTransform(CineItem* locator, int32_t type, int32_t value)
{
    CineItem* item = XfrmAddTransformItem(locator, type);
    if (item)
        SetTypeValue(item, value);
    return item;
}

void Move(CineItem* item, CineItem* reference, int after)
{
    if (item && reference && item != reference)
        XfrmMoveRelative(item, reference, after);
}

// A pivot's place: after the transform before the first pivot of the kind
// (after the pivot itself when it is first), or after the last transform.
void AfterPivotOrLast(const std::vector<CineItem*>& list, CineItem* p, CineItem* pivot)
{
    if (pivot) {
        const int at = IndexIn(list, pivot);
        Move(p, at > 0 ? list[static_cast<size_t>(at - 1)] : pivot, 1);
    } else if (!list.empty()) {
        Move(p, list.back(), 1);
    }
}

// Places a new standard transform (P and, for pivots, its inverse V).
void Place(CineItem* locator, int32_t kind, CineItem* p, CineItem* v)
{
    std::vector<CineItem*> list = XfrmList(locator);
    switch (kind) {
    case XFRM_SCALE:
        for (CineItem* t : list)
            if (XfrmTypeValue(t) != XFRM_VALUE_INVERSE) {
                Move(p, t, 0);
                break;
            }
        break;
    case XFRM_ROTATION:
        if (CineItem* scale = FirstOfItemType(list, ILOC_TYPE_SCALE)) {
            Move(p, scale, 1);
        } else if (CineItem* translation = FirstOfItemType(list, ILOC_TYPE_TRANSLATION)) {
            Move(p, translation, 0);
        } else {
            AfterPivotOrLast(list, p, FirstOfValue(list, XFRM_VALUE_PIVOT, XFRM_VALUE_PIVOT_ROTATION));
        }
        break;
    case XFRM_TRANSLATION:
        AfterPivotOrLast(list, p, FirstOfValue(list, XFRM_VALUE_PIVOT, XFRM_VALUE_PIVOT));
        break;
    case XFRM_PIVOT:
        if (!list.empty())
            Move(p, list.back(), 1);
        if (CineItem* first = XfrmGetFirstTransform(locator))
            Move(v, first, 0);
        break;
    case XFRM_SHEAR:
        Move(p, XfrmGetStdTransform(locator, XFRM_SCALE, 0), 1);
        break;
    case XFRM_PIVOT_ROTATION: {
        CineItem* rotation = XfrmGetStdTransform(locator, XFRM_ROTATION, 0);
        Move(p, rotation, 1);
        Move(v, rotation, 0);
        break;
    }
    case XFRM_PIVOT_ROTATION_COMP:
        Move(p, XfrmGetStdTransform(locator, XFRM_PIVOT_ROTATION, 0), 1);
        break;
    default: // pivot compensation stays last
        break;
    }
    if (p && v)
        CkptRecover(HyGraphAddLink(LocalOf(locator), p, v));
}

// Makes the items of a kind; null when a requirement is missing.
CineItem* MakeKind(CineItem* locator, int32_t kind, CineItem** inverse)
{
    *inverse = nullptr;
    const std::vector<CineItem*> list = XfrmList(locator);
    auto holds = [&](int32_t type, int32_t value) {
        for (CineItem* t : list)
            if (CineItemType(t) == type && XfrmTypeValue(t) == value)
                return true;
        return false;
    };
    switch (kind) {
    case XFRM_SHEAR:
        if (!XfrmGetStdTransform(locator, XFRM_SCALE, 0))
            return nullptr;
        [[fallthrough]];
    case XFRM_SCALE:
    case XFRM_ROTATION:
    case XFRM_TRANSLATION:
        return MakeTransform(locator, kKinds[kind].type, XFRM_VALUE_CORE);
    case XFRM_PIVOT:
    case XFRM_PIVOT_ROTATION: {
        if (kind == XFRM_PIVOT_ROTATION || !XfrmGetStdTransform(locator, XFRM_TRANSLATION, 0))
            XfrmGetStdTransform(locator, XFRM_ROTATION, 1);
        CineItem* p = MakeTransform(locator, kKinds[kind].type, kKinds[kind].value);
        if (p)
            *inverse = MakeTransform(locator, ILOC_TYPE_TRANSFORM, XFRM_VALUE_INVERSE);
        return p;
    }
    case XFRM_PIVOT_COMP:
        if (!holds(ILOC_TYPE_TRANSLATION, XFRM_VALUE_PIVOT))
            return nullptr;
        return MakeTransform(locator, ILOC_TYPE_TRANSLATION, XFRM_VALUE_PIVOT_COMP);
    case XFRM_PIVOT_ROTATION_COMP:
        if (!holds(ILOC_TYPE_ROTATION, XFRM_VALUE_PIVOT_ROTATION))
            return nullptr;
        return MakeTransform(locator, ILOC_TYPE_ROTATION, XFRM_VALUE_PIVOT_ROTATION_COMP);
    default:
        return nullptr;
    }
}

bool Adding(CineItem* locator)
{
    return std::find(s_adding.begin(), s_adding.end(), locator) != s_adding.end();
}

void PopAdding(void*)
{
    s_adding.pop_back();
}

// The kind added to the locator's source and instances, their transforms
// linked as sources. An item whose own transform is still being made is
// left alone (it would come back here); one that has it already answers it.
CineItem* MirrorTo(CineItem* other, int32_t kind)
{
    if (Adding(other) && !XfrmGetStdTransform(other, kind, 0))
        return nullptr;
    return XfrmAddStdTransform(other, kind);
}

void Mirror(CineItem* locator, int32_t kind, CineItem* made)
{
    if (CineItem* source = CineItemSource(locator)) {
        CineItem* theirs = MirrorTo(source, kind);
        if (theirs && made)
            CineItemSetSource(made, theirs);
    }
    for (int i = 0; i < CineItemInstanceCount(locator); ++i) {
        CineItem* instance = CineItemInstanceByIndex(locator, i);
        CineItem* theirs = instance ? MirrorTo(instance, kind) : nullptr;
        if (theirs && made)
            CineItemSetSource(theirs, made);
    }
}

// The item's forward or reverse links in "xfrmLocal", appended in order.
int AppendLocal(CineItem* item, OrdArray* list, bool forward)
{
    HyGraph* local = item ? LocalOf(item) : nullptr;
    const int32_t n = !local ? 0 : forward ? HyGraphFwdCount(local, item) : HyGraphRevCount(local, item);
    for (int32_t i = 0; i < n; ++i)
        OrdAppend(list, forward ? HyGraphFwdByIndex(local, item, i) : HyGraphRevByIndex(local, item, i));
    return n;
}

} // namespace

// --- Reads ----------------------------------------------------------------------------

HyGraph* XfrmGraphOf(CineItem* item, const char* name)
{
    return item ? ILocGraph(CineItemContext(item), name) : nullptr;
}

CineAction* XfrmSetupAction(CineItem* item)
{
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    return scene ? CineActionGetDefault(scene, 0) : nullptr;
}

int32_t XfrmTypeValue(CineItem* transform)
{
    CineAction* setup = XfrmSetupAction(transform);
    return setup ? CineActionValueInt(setup, transform, XFRM_CHAN_TYPE, 0.0) : 0;
}

std::vector<CineItem*> XfrmList(CineItem* item)
{
    std::vector<CineItem*> list;
    HyGraph* core = IsCore(item) ? CoreOf(item) : nullptr;
    if (!core)
        return list;
    const int32_t n = HyGraphRevCount(core, item);
    list.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; ++i)
        list.push_back(static_cast<CineItem*>(HyGraphRevByIndex(core, item, i)));
    return list;
}

int32_t XfrmKindItemType(int32_t kind)
{
    return kind >= 0 && kind < 8 ? kKinds[kind].type : -1;
}

extern "C" {

// --- Lists -----------------------------------------------------------------------------

HyGraph* XfrmCoreGraph(Cinema* scene)
{
    return ILocGraph(scene, ILOC_GRAPH_CORE);
}

HyGraph* XfrmLocalGraph(Cinema* scene)
{
    return ILocGraph(scene, ILOC_GRAPH_LOCAL);
}

CineItem* XfrmGetFirstTransform(CineItem* item)
{
    HyGraph* core = IsCore(item) ? CoreOf(item) : nullptr;
    return core && HyGraphRevCount(core, item) > 0 ? static_cast<CineItem*>(HyGraphRevByIndex(core, item, 0))
                                                   : nullptr;
}

CineItem* XfrmGetLastTransform(CineItem* item)
{
    HyGraph* core = IsCore(item) ? CoreOf(item) : nullptr;
    const int32_t n = core ? HyGraphRevCount(core, item) : 0;
    return n > 0 ? static_cast<CineItem*>(HyGraphRevByIndex(core, item, n - 1)) : nullptr;
}

int XfrmGetTransformArray(CineItem* item, OrdArray* list)
{
    int added = 0;
    for (CineItem* t : XfrmList(item))
        added += OrdAppend(list, t) >= 0 ? 1 : 0;
    return added;
}

int XfrmGetCoreTransformArray(CineItem* item, OrdArray* list)
{
    return XfrmGetTransformArray(item, list);
}

int XfrmGetPreTransformArray(CineItem* item, OrdArray* list)
{
    return AppendLocal(item, list, false);
}

int XfrmGetPostTransformArray(CineItem* item, OrdArray* list)
{
    return AppendLocal(item, list, true);
}

CineItem* XfrmFindTransformOfType(CineItem* item, int32_t type, int first)
{
    CineItem* found = nullptr;
    for (CineItem* t : XfrmList(item))
        if (CineItemType(t) == type) {
            found = t;
            if (first)
                break;
        }
    return found;
}

CineItem* XfrmRootItem(CineItem* transform)
{
    HyGraph* core = IsTransform(transform) ? CoreOf(transform) : nullptr;
    return core && HyGraphFwdCount(core, transform) > 0
        ? static_cast<CineItem*>(HyGraphFwdByIndex(core, transform, 0))
        : nullptr;
}

int XfrmMoveRelative(CineItem* item, CineItem* reference, int after)
{
    if (item == reference || !IsTransform(item) || !IsTransform(reference))
        return 0;
    return CkptInner(0, [&] {
        HyGraph* core = CoreOf(reference);
        CineItem* locator = XfrmRootItem(reference);
        if (!core || !locator || IndexIn(XfrmList(locator), reference) < 0) {
            Fail("XfrmMoveRelative:", "Error - core transform not found");
            return 0;
        }
        while (HyGraphFwdCount(core, item) > 0)
            if (HyGraphDeleteLink(core, item, HyGraphFwdByIndex(core, item, 0)) != 0)
                CkptRecover(ZTe_FAILED);
        const int at = IndexIn(XfrmList(locator), reference);
        CkptRecover(HyGraphSetLink(core, item, -1, locator, at + (after ? 1 : 0)));
        return 1;
    });
}

// --- Transform items ----------------------------------------------------------------------

CineItem* XfrmAddTransformItem(CineItem* locator, int32_t type)
{
    Cinema* scene = locator ? CineItemContext(locator) : nullptr;
    HyGraph* core = scene ? CoreOf(locator) : nullptr;
    if (!core)
        return nullptr;
    CineItem* item =
        CkptFrame([&] { return CineItemCreate(scene, type); }, []() -> CineItem* { return nullptr; });
    if (!item) {
        Fail("XfrmAddTransformItem:", "Unable to create transform item, unknown type");
        return nullptr;
    }
    CkptRecover(HyGraphAddLink(core, item, locator));
    return item;
}

CineItem* XfrmGetStdTransform(CineItem* locator, int32_t kind, int create)
{
    if (kind >= 0 && kind < 8)
        for (CineItem* t : XfrmList(locator))
            if (CineItemType(t) == kKinds[kind].type && XfrmTypeValue(t) == kKinds[kind].value)
                return t;
    return create ? XfrmAddStdTransform(locator, kind) : nullptr;
}

CineItem* XfrmGetStdTransformByName(CineItem* locator, const char* name)
{
    for (int32_t kind = 0; name && kind < 8; ++kind)
        if (strcmp(name, kKinds[kind].name) == 0)
            return XfrmGetStdTransform(locator, kind, 0);
    return nullptr;
}

int XfrmRemStdTransform(CineItem* locator, int32_t kind)
{
    CineItem* t = XfrmGetStdTransform(locator, kind, 0);
    if (!t)
        return 0;
    CineItemDestroy(t);
    return 1;
}

int XfrmStdTransformType(CineItem* transform)
{
    if (!IsTransform(transform))
        return -1;
    switch (XfrmTypeValue(transform)) {
    case XFRM_VALUE_CORE:
        switch (CineItemType(transform)) {
        case ILOC_TYPE_SCALE:
            return XFRM_SCALE;
        case ILOC_TYPE_ROTATION:
            return XFRM_ROTATION;
        case ILOC_TYPE_TRANSLATION:
            return XFRM_TRANSLATION;
        case ILOC_TYPE_SHEAR:
            return XFRM_SHEAR;
        default:
            return -1;
        }
    case XFRM_VALUE_PIVOT:
        return XFRM_PIVOT;
    case XFRM_VALUE_PIVOT_COMP:
        return XFRM_PIVOT_COMP;
    case XFRM_VALUE_SHEAR:
        return XFRM_SHEAR;
    case XFRM_VALUE_PIVOT_ROTATION:
        return XFRM_PIVOT_ROTATION;
    case XFRM_VALUE_PIVOT_ROTATION_COMP:
        return XFRM_PIVOT_ROTATION_COMP;
    default:
        return -1;
    }
}

int XfrmIsStdTransform(CineItem* transform)
{
    return IsTransform(transform) && XfrmTypeValue(transform) == XFRM_VALUE_CORE ? 1 : 0;
}

int XfrmTransformType(CineItem* transform)
{
    if (!IsTransform(transform))
        return 0;
    const int32_t value = XfrmTypeValue(transform);
    return value >= 1 && value <= XFRM_VALUE_SYSTEM ? XFRM_VALUE_SYSTEM : value;
}

int XfrmSetTransformType(CineItem* transform, int value)
{
    if (!IsTransform(transform))
        return 0;
    const int32_t current = XfrmTypeValue(transform);
    if (current >= 1 && current <= XFRM_VALUE_SYSTEM)
        return XFRM_VALUE_SYSTEM;
    SetTypeValue(transform, value);
    return 1;
}

CineItem* XfrmGetInverseTransformItem(CineItem* transform)
{
    if (!IsTransform(transform))
        return nullptr;
    const int32_t value = XfrmTypeValue(transform);
    if (value != XFRM_VALUE_PIVOT && value != XFRM_VALUE_PIVOT_ROTATION)
        return nullptr;
    HyGraph* local = LocalOf(transform);
    return local && HyGraphFwdCount(local, transform) > 0
        ? static_cast<CineItem*>(HyGraphFwdByIndex(local, transform, 0))
        : nullptr;
}

CineItem* XfrmGetPivotFromInverse(CineItem* transform)
{
    HyGraph* local = transform ? LocalOf(transform) : nullptr;
    return local && HyGraphRevCount(local, transform) > 0
        ? static_cast<CineItem*>(HyGraphRevByIndex(local, transform, 0))
        : nullptr;
}

int XfrmIsPivot(CineItem* transform)
{
    HyGraph* local = transform ? LocalOf(transform) : nullptr;
    return local && HyGraphFwdCount(local, transform) > 0 ? 1 : 0;
}

int XfrmIsPivotInverse(CineItem* transform)
{
    HyGraph* local = transform ? LocalOf(transform) : nullptr;
    return local && HyGraphRevCount(local, transform) > 0 ? 1 : 0;
}

int XfrmAutoTransforms(void)
{
    return s_autoTransforms;
}

void XfrmSetAutoTransforms(int flag)
{
    s_autoTransforms = flag;
}

// --- Standard transforms ---------------------------------------------------------------------

CineItem* XfrmAddStdTransform(CineItem* locator, int32_t kind)
{
    if (!IsCore(locator))
        return nullptr;
    if (CineItem* existing = XfrmGetStdTransform(locator, kind, 0)) {
        Fail("XfrmAddStdTransform:", "Standard transform already assigned");
        return existing;
    }
    return CkptInner<CineItem*>(nullptr, [&] {
        s_adding.push_back(locator);
        CkptArm1(1, PopAdding, nullptr);
        CineItem* inverse = nullptr;
        CineItem* made = MakeKind(locator, kind, &inverse);
        if (made)
            Place(locator, kind, made, inverse);
        else
            Fail("XfrmAddStdTransform:", "Failed to create standard transform");
        Mirror(locator, kind, made);
        return made;
    });
}

// --- Older channel names ----------------------------------------------------------------------

CineItem* XfrmFindLegacyChannel(CineItem* locator, const char* name, int32_t* channel, int32_t* kind)
{
    if (kind)
        *kind = -1;
    if (!IsCore(locator) || !name)
        return nullptr;
    static const struct
    {
        const char* prefix;
        int32_t kind;
    } kPrefixes[] = {{"pos.", XFRM_TRANSLATION}, {"rotOrd", XFRM_ROTATION}, {"rot.", XFRM_ROTATION},
                     {"scl.", XFRM_SCALE},       {"pivPos.", XFRM_PIVOT},   {"pivPosC.", XFRM_PIVOT_COMP}};
    int32_t found = -1;
    for (const auto& p : kPrefixes)
        if (strncmp(name, p.prefix, strlen(p.prefix)) == 0) {
            found = p.kind;
            if (strcmp(p.prefix, "rotOrd") == 0) {
                if (kind)
                    *kind = found;
                if (channel)
                    *channel = XFRM_CHAN_ORDER;
                return XfrmGetStdTransform(locator, found, 0);
            }
            break;
        }
    if (kind)
        *kind = found;
    if (channel) {
        if (strchr(name, 'X'))
            *channel = XFRM_CHAN_VALUE;
        else if (strchr(name, 'Y'))
            *channel = XFRM_CHAN_VALUE + 1;
        else if (strchr(name, 'Z'))
            *channel = XFRM_CHAN_VALUE + 2;
    }
    return found >= 0 ? XfrmGetStdTransform(locator, found, 0) : nullptr;
}

} // extern "C"
