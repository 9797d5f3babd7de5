// iloc_xfrm_locator.cpp -- the locator interface (IZtLocator) of positioned
// items: "locator.item" objects around an item, through which plug-ins read
// an item's visibility and world transform and make, fill and place its
// transform items; and the item object's legacy-channel lookup.
#include <string.h>

#include <ztlocator.h>
#include <ztscene.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/evalmod.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "iloc_internal.h"
#include "iloc_xfrm_internal.h"

namespace {

#define LOCATOR_OBJECT "locator.item"

// The "glstate" block: the flags word follows 24 bytes, two 3x3 matrices,
// 40 bytes, two more 3x3 matrices and 16 bytes.
constexpr size_t kGlStateFlags = 24 + 2 * 9 * sizeof(double) + 40 + 2 * 9 * sizeof(double) + 16;
constexpr int32_t kGlStateChannel = 21;

CineItem* ItemOf(void* self)
{
    return static_cast<CineItem*>(XObjectPtr(self));
}

// The item type of the kinds the interface takes (0 scale, 1 rotation, 2
// and 3 translation); 0 for the others.
int32_t TypeOfKind(int32_t kind)
{
    return kind >= XFRM_SCALE && kind <= XFRM_PIVOT ? XfrmKindItemType(kind) : 0;
}

void* Release(void* object)
{
    if (object)
        XObjectRelease(object);
    return nullptr;
}

// The vector into the transform's value channels of the action (null: the
// scene's "setup" action), at time 0 as constants.
ZTresult Write(void* channels, CineItem* transform, const double* vector)
{
    if (!vector)
        return ZTe_OK;
    CineAction* action = channels ? CineActionExportExtract(channels, nullptr) : XfrmSetupAction(transform);
    if (!action)
        return ZTe_INVALIDARG;
    for (int k = 0; k < 3; ++k)
        CineActionSetValue(action, transform, XFRM_CHAN_VALUE + k, vector[k], 0.0, ACTMODE_CONSTANT);
    return ZTe_OK;
}

ZTresult Out(CineItem* transform, void** item, int32_t* channel)
{
    *item = CineItemToExport(transform);
    if (channel)
        *channel = XFRM_CHAN_VALUE;
    return ZTe_OK;
}

ZTresult EvalTest(void* self, void* evaluation) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        void* read = evaluation ? XObjectQuery(evaluation, GUIDLookup(ZT_GUID_CHANNELREAD)) : nullptr;
        CineEval* context = read ? CineEvalFromExport(read) : nullptr;
        Release(read);
        if (!context)
            return ZTe_FAILED;
        const auto* block =
            static_cast<const uint8_t*>(CineEvalChannelVal(context, ItemOf(self), kGlStateChannel));
        uint32_t flags = 0;
        if (block)
            memcpy(&flags, block + kGlStateFlags, sizeof(flags));
        return (flags & 2u) ? ZTe_FALSE : ZTe_OK;
    });
}

void ReleaseArm(void* object)
{
    Release(object);
}

// Every object it holds is released at the end, also when a step fails.
ZTresult WorldTransform(void* self, void* evaluation, double* matrix, double* position) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        auto* read = evaluation
            ? static_cast<IZtChannelRead*>(XObjectQuery(evaluation, GUIDLookup(ZT_GUID_CHANNELREAD)))
            : nullptr;
        if (!read)
            return ZTe_FAILED;
        CkptArm1(1, ReleaseArm, read);
        void* value = nullptr;
        ZTresult code = read->table->ValueObj(read, CineItemAsXObject(ItemOf(self)), XFRMCORE_WORLD, &value);
        if (value)
            CkptArm1(1, ReleaseArm, value);
        if (ZT_FAILED(code))
            return code;
        auto* m = value ? static_cast<IZtMatrix*>(XObjectQuery(value, GUIDLookup(ZT_GUID_MATRIX))) : nullptr;
        if (!m)
            return ZTe_FAILED;
        CkptArm1(1, ReleaseArm, m);
        code = m->table->Get3(m, matrix);
        if (!ZT_FAILED(code))
            code = m->table->GetOffset(m, position);
        return code;
    });
}

ZTresult GetTransformItem(void* self, int32_t kind, void** item) noexcept
{
    *item = nullptr;
    if (!TypeOfKind(kind))
        return ZTe_INVALIDARG;
    return CkptBoundary([&]() -> ZTresult {
        CineItem* t = XfrmGetStdTransform(ItemOf(self), kind, 0);
        if (!t)
            return ZTe_NOTFOUND;
        *item = CineItemToExport(t);
        return ZTe_OK;
    });
}

ZTresult AddTransformItem(void* self, int32_t kind, void** item, int32_t* channel) noexcept
{
    *item = nullptr;
    if (!TypeOfKind(kind))
        return ZTe_INVALIDARG;
    return CkptBoundary([&]() -> ZTresult {
        CineItem* t = XfrmGetStdTransform(ItemOf(self), kind, 1);
        return t ? Out(t, item, channel) : ZTe_NOTAVAILABLE;
    });
}

ZTresult SetTransformVector(void* self, void* channels, int32_t kind, const double* vector) noexcept
{
    if (!TypeOfKind(kind))
        return ZTe_INVALIDARG;
    return CkptBoundary([&]() -> ZTresult {
        CineItem* t = XfrmGetStdTransform(ItemOf(self), kind, 1);
        return t ? Write(channels, t, vector) : ZTe_NOTAVAILABLE;
    });
}

// Where slots 8, 9, 11 and 12 put the new item.
enum class Placing {
    Before,
    After,
    First,
    Last,
};

template <Placing where>
ZTresult AddPlaced(void* self, void* channels, int32_t kind, const double* vector, void** item,
                   int32_t* channel) noexcept
{
    *item = nullptr;
    if (!TypeOfKind(kind))
        return ZTe_INVALIDARG;
    return CkptBoundary([&]() -> ZTresult {
        CineItem* locator = ItemOf(self);
        CineItem* reference = nullptr;
        if (where == Placing::First) {
            reference = XfrmGetFirstTransform(locator);
        } else {
            reference = XfrmGetStdTransform(locator, kind, 1);
            if (!reference)
                return ZTe_NOTAVAILABLE;
        }
        CineItem* made = XfrmAddTransformItem(locator, TypeOfKind(kind));
        if (!made)
            return ZTe_NOTAVAILABLE;
        if (reference && where != Placing::Last)
            XfrmMoveRelative(made, reference, where == Placing::After ? 1 : 0);
        if (const ZTresult code = Write(channels, made, vector))
            return code;
        return Out(made, item, channel);
    });
}

ZTresult Reserved(void*) noexcept
{
    return ZTe_OK;
}

IZtLocatorTable s_table = {nullptr,
                           nullptr,
                           nullptr,
                           EvalTest,
                           WorldTransform,
                           GetTransformItem,
                           AddTransformItem,
                           SetTransformVector,
                           AddPlaced<Placing::Before>,
                           AddPlaced<Placing::After>,
                           Reserved,
                           AddPlaced<Placing::First>,
                           AddPlaced<Placing::Last>};

void* MakeLocator(CineItem* item, void*, const ZtGUID* guid)
{
    return XObjectAllocate(LOCATOR_OBJECT, item, guid);
}

// The item object's slot 18: a channel of an older locator, its standard
// transform made when missing.
CineItem* LegacyChannel(CineItem* item, const char* name, int32_t* channel)
{
    int32_t kind = -1;
    CineItem* t = XfrmFindLegacyChannel(item, name, channel, &kind);
    if (!t && kind >= 0 && XfrmAddStdTransform(item, kind))
        t = XfrmFindLegacyChannel(item, name, channel, &kind);
    return t;
}

} // namespace

void ILocDefineLocatorObject(void)
{
    const ZtGUID* guid = GUIDLookup(ZT_GUID_LOCATOR);
    // Defined once per life of the object model (a known type takes the probe).
    if (!XCOMSetPacket(LOCATOR_OBJECT, 0, nullptr, nullptr))
        if (!XCOMDefineObject(LOCATOR_OBJECT, nullptr) || !XCOMAddInterface(LOCATOR_OBJECT, guid, &s_table))
            CkptRecover(ZTe_FAILED);
    // The package outlives a module stop while the scene database runs.
    if (!CineTypeSupportIfc(ILOC_TYPE_LOCATOR, guid))
        CkptRecover(CinePackageAddQueryFunc("locator", MakeLocator, nullptr, guid));
    CineItemSetLegacyChannelHook(LegacyChannel);
}
