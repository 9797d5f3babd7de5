// shade_wrapper.cpp -- the "txtrLayer.wrapper" object that gives every item
// of a layer type the textureLayer interface from the type's function
// table: its flags and vector type, the update class of a channel, the
// channels its filter reads, and the making of its filter.
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/xcom.h>

#include <quillon/evalmod.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>

#include "shade_internal.h"

namespace {

constexpr const char* kWrapperObject = "txtrLayer.wrapper";

struct LayerWrapper
{
    const TLayerTypeDef* def;
    CineItem* item;
    void* instance; // the table's instance data, else the type's server
};

const ZtGUID* s_layerGuid;

LayerWrapper* WrapperOf(void* self)
{
    return static_cast<LayerWrapper*>(XObjectPtr(self));
}

const TextureLayerTypeFuncs* Funcs(const LayerWrapper* w)
{
    return reinterpret_cast<const TextureLayerTypeFuncs*>(w->def->funcs);
}

void WrapperFree(void* data)
{
    auto* w = static_cast<LayerWrapper*>(data);
    if (!w)
        return;
    const TextureLayerTypeFuncs* f = Funcs(w);
    if (f && f->allocInstance && f->freeInstance)
        f->freeInstance(w->def->data, w->instance);
    FreeHeap(w, sizeof(LayerWrapper));
}

uint32_t Wr_Flags(void* self) noexcept
{
    LayerWrapper* w = WrapperOf(self);
    return w ? w->def->flags : 0;
}

ZTresult Wr_VectorType(void* self, void** type) noexcept
{
    LayerWrapper* w = WrapperOf(self);
    if (!type || !w)
        return ZTe_INVALIDARG;
    *type = w->def->vectorType ? XObjectAddRef(w->def->vectorType) : nullptr;
    return ZTe_OK;
}

int32_t Wr_UpdateClass(void* self, int32_t channel) noexcept
{
    LayerWrapper* w = WrapperOf(self);
    const TextureLayerTypeFuncs* f = w ? Funcs(w) : nullptr;
    return f && f->updateClass ? f->updateClass(self, channel) : 0;
}

ZTresult Wr_LinkChannels(void* self, void* attributes) noexcept
{
    LayerWrapper* w = WrapperOf(self);
    if (!w)
        return ZTe_INVALIDARG;
    return CkptBoundary([&] {
        const TextureLayerTypeFuncs* f = Funcs(w);
        if (f && f->linkChannels)
            return f->linkChannels(self, attributes, w->item);
        const int32_t count = CineChannelCount(w->item);
        for (int32_t c = 6; c < count; ++c)
            if (CineChannelPackage(w->item, c))
                CineEval2AddChannel(attributes, w->item, c, CINEMOD_READ);
        return ZTe_OK;
    });
}

ZTresult Wr_MaskFilter(void* self, void* attributes, int32_t* counter, int32_t form, void** filter) noexcept
{
    LayerWrapper* w = WrapperOf(self);
    if (!w || !filter)
        return ZTe_INVALIDARG;
    *filter = nullptr;
    return CkptBoundary([&] {
        const TextureLayerTypeFuncs* f = Funcs(w);
        if (!f || !f->maskFilter)
            return ZTe_NOTIMPL;
        *filter = f->maskFilter(self, attributes, w->item, counter, form);
        return *filter ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Wr_EvalFilter(void* self, void* attributes, int32_t first, void** filter) noexcept
{
    LayerWrapper* w = WrapperOf(self);
    if (!w || !filter)
        return ZTe_INVALIDARG;
    *filter = nullptr;
    return CkptBoundary([&] {
        const TextureLayerTypeFuncs* f = Funcs(w);
        if (!f || !f->evalFilter)
            return ZTe_NOTIMPL;
        *filter = f->evalFilter(self, attributes, w->item, first);
        return *filter ? ZTe_OK : ZTe_FAILED;
    });
}

IZtTextureLayerTypeTable s_table = {nullptr,         nullptr,         nullptr,       Wr_Flags,
                                    Wr_VectorType,   Wr_UpdateClass,  Wr_LinkChannels, Wr_MaskFilter,
                                    Wr_EvalFilter};

void* AttachWrapper(CineItem* item, void* arg)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* w = static_cast<LayerWrapper*>(StdAlloc(sizeof(LayerWrapper)));
        CkptArm1(0, WrapperFree, w);
        w->def = static_cast<const TLayerTypeDef*>(arg);
        w->item = item;
        const TextureLayerTypeFuncs* f = Funcs(w);
        w->instance = f && f->allocInstance ? f->allocInstance(w->def->data) : w->def->data;
        // The last step that may fail: from here the object owns the record.
        return XObjectAllocate(kWrapperObject, w, s_layerGuid);
    });
}

int AnswersLayer(void*, const ZtGUID* guid)
{
    return guid && s_layerGuid && GUIDCompare(guid, s_layerGuid) == 0 ? 1 : 0;
}

} // namespace

void ShadeAttachWrapper(const char* package, const TLayerTypeDef* def)
{
    s_layerGuid = GUIDSetAlias("textureLayer", SHADE_GUID_TEXTURELAYER);
    if (!s_layerGuid)
        CkptRecover(ZTe_FAILED);
    if (!XCOMSetPacket(kWrapperObject, 0, nullptr, WrapperFree)) {
        XCOMDefineObject(kWrapperObject, nullptr);
        XCOMSetPacket(kWrapperObject, 0, nullptr, WrapperFree);
        if (!XCOMAddInterface(kWrapperObject, s_layerGuid, &s_table))
            CkptRecover(ZTe_FAILED);
    }
    CkptMethod(CinePackageAttachFunc2(package, AttachWrapper, AnswersLayer, const_cast<TLayerTypeDef*>(def)));
}
