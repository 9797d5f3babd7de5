// shade_impl.cpp -- the "tlayer.impl" object every layer item carries: the
// texture interface through which scene builders read and set a layer's
// locator, clip, projection and effect.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/hygraph.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include <zttexture.h>

#include "item_internal.h"
#include "shade_internal.h"

namespace {

constexpr const char* kImplObject = "tlayer.impl";
constexpr int32_t kProjTypeChannel = 23;
constexpr int32_t kProjAxisChannel = 24;
constexpr int32_t kEffectChannel = 4;

// The texture interface with its operations typed (the layout of
// IZtTextureLayerTable).
struct TextureTable
{
    ZT_COMMON_SLOTS;
    ZTresult (*Locator)(void* self, void** item);       // 3
    ZTresult (*SetLocator)(void* self, void* item);     // 4
    ZTresult (*Clip)(void* self, void** item);          // 5
    ZTresult (*SetClip)(void* self, void* item);        // 6
    const char* (*ClipFile)(void* self);                // 7
    ZTresult (*Image)(void* self, void** image);        // 8
    int32_t (*ProjectionType)(void* self, double time); // 9
    int32_t (*ProjectionAxis)(void* self, double time); // 10
    const char* (*Effect)(void* self);                  // 11
    ZTresult (*SetEffect)(void* self, const char* effect); // 12
};
static_assert(sizeof(TextureTable) == sizeof(IZtTextureLayerTable), "the texture interface's slots");

const ZtGUID* s_textureGuid;

CineItem* ItemOf(void* self)
{
    return static_cast<CineItem*>(XObjectPtr(self));
}

CineItem* ItemOfObject(void* object)
{
    return object ? static_cast<CineItem*>(XObjectPtr(object)) : nullptr;
}

CineAction* Setup(CineItem* item)
{
    return CineActionGetDefault(CineItemContext(item), 0);
}

ZTresult Answer(CineItem* found, void** out)
{
    if (!out)
        return ZTe_INVALIDARG;
    *out = found ? found->object : nullptr;
    return found ? ZTe_OK : ZTe_NOTFOUND;
}

ZTresult Tx_Locator(void* self, void** item) noexcept
{
    return Answer(TLayerLocator(ItemOf(self)), item);
}

ZTresult Tx_SetLocator(void* self, void* object) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* layer = ItemOf(self);
        HyGraph* links = TextureLayerHyGraph(CineItemContext(layer));
        if (!links)
            return ZTe_FAILED;
        if (CineItem* locator = ItemOfObject(object))
            return HyGraphAddLink(links, layer, locator);
        CineItem* first = TLayerLocator(layer);
        return first ? HyGraphDeleteLink(links, layer, first) : ZTe_OK;
    });
}

ZTresult Tx_Clip(void* self, void** item) noexcept
{
    return Answer(TLayerClip(ItemOf(self)), item);
}

ZTresult Tx_SetClip(void* self, void* object) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        CineItem* layer = ItemOf(self);
        HyGraph* links = TextureLayerHyGraph(CineItemContext(layer));
        if (!links)
            return ZTe_FAILED;
        CineItem* clip = ItemOfObject(object);
        CineItem* old = TLayerClip(layer);
        if (old == clip)
            return ZTe_OK;
        if (old)
            CkptMethod(HyGraphDeleteLink(links, layer, old));
        return clip ? HyGraphAddLink(links, layer, clip) : ZTe_OK;
    });
}

const char* Tx_ClipFile(void* self) noexcept
{
    CineItem* clip = TLayerClip(ItemOf(self));
    const int32_t channel = clip ? CineItemLookupChannel(clip, "filename") : -1;
    return channel >= 0 ? static_cast<const char*>(CineActionValueCust(Setup(clip), clip, channel)) : nullptr;
}

ZTresult Tx_Image(void*, void** image) noexcept
{
    if (image)
        *image = nullptr;
    return ZTe_NOTIMPL;
}

int32_t LocatorChannel(void* self, int32_t channel, int32_t fallback, double time)
{
    CineItem* locator = TLayerLocator(ItemOf(self));
    if (!locator || channel >= CineChannelCount(locator))
        return fallback;
    return CineActionValueInt(Setup(locator), locator, channel, time);
}

int32_t Tx_ProjectionType(void* self, double time) noexcept
{
    return LocatorChannel(self, kProjTypeChannel, 0, time);
}

int32_t Tx_ProjectionAxis(void* self, double time) noexcept
{
    return LocatorChannel(self, kProjAxisChannel, 2, time);
}

const char* Tx_Effect(void* self) noexcept
{
    return TLayerEffect(ItemOf(self));
}

ZTresult Tx_SetEffect(void* self, const char* effect) noexcept
{
    CineItem* layer = ItemOf(self);
    return CineActionSetString(Setup(layer), layer, kEffectChannel, effect ? effect : "") ? ZTe_OK : ZTe_FAILED;
}

TextureTable s_textureTable = {nullptr,          nullptr,           nullptr,       Tx_Locator, Tx_SetLocator,
                               Tx_Clip,          Tx_SetClip,        Tx_ClipFile,   Tx_Image,   Tx_ProjectionType,
                               Tx_ProjectionAxis, Tx_Effect,        Tx_SetEffect};

void* AttachImpl(CineItem* item)
{
    return XObjectAllocate(kImplObject, item, s_textureGuid);
}

int AnswersTexture(void*, const ZtGUID* guid)
{
    return guid && s_textureGuid && GUIDCompare(guid, s_textureGuid) == 0 ? 1 : 0;
}

} // namespace

void ShadeDefineImplObject(void)
{
    s_textureGuid = GUIDSetAlias("texture", SHADE_GUID_TEXTURE);
    if (!s_textureGuid)
        CkptRecover(ZTe_FAILED);
    if (!XCOMSetPacket(kImplObject, 0, nullptr, nullptr)) {
        XCOMDefineObject(kImplObject, nullptr);
        if (!XCOMAddInterface(kImplObject, s_textureGuid, &s_textureTable))
            CkptRecover(ZTe_FAILED);
    }
}

void ShadeAttachImpl(void)
{
    CkptMethod(CinePackageAttachFunc("textureLayer", AttachImpl, AnswersTexture));
}
