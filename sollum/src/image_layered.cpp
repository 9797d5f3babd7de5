// image_layered.cpp -- layered images ("layeredimage"): the layer list, its
// reading and writing interfaces and the attribute list.
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/layered.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include "image_file_internal.h"
#include "image_internal.h"

namespace {

struct LayeredImageLayer
{
    void* image;       // a reference held by the layer, or null
    char* name;        // null when none
    char* channels[4]; // one per channel of the image's format, or null
    char* modeText;    // null when none
    int x, y;
    int mode;
    int format;
    int extra;
};

struct LayeredImage
{
    OrdArray layers;
    int width;
    int height;
    void* attributes;
};

const char* const kTypeName = "layeredimage";
const ZtGUID* s_layeredGuid;

inline LayeredImage* Rec(void* self)
{
    return static_cast<LayeredImage*>(XObjectPtr(self));
}

inline LayeredImageLayer* Layer(void* self, int index)
{
    LayeredImage* l = Rec(self);
    if (index < 0 || static_cast<uint32_t>(index) >= l->layers.count)
        return nullptr;
    return static_cast<LayeredImageLayer*>(l->layers.items[index]);
}

void FreeLayer(void* element)
{
    auto* layer = static_cast<LayeredImageLayer*>(element);
    if (layer->image)
        XObjectRelease(layer->image);
    StringFree(layer->name);
    for (char* c : layer->channels)
        StringFree(c);
    StringFree(layer->modeText);
    FreeHeap(layer, sizeof(LayeredImageLayer));
}

void LayeredRef(void* data, int flag)
{
    if (flag)
        return;
    auto* l = static_cast<LayeredImage*>(data);
    if (l->attributes)
        ImageAttrListRelease(l->attributes);
    OrdFreeAll(&l->layers, FreeLayer);
    FreeHeap(l, sizeof(LayeredImage));
}

void* LayeredFallback(void* data, const ZtGUID* guid)
{
    auto* l = static_cast<LayeredImage*>(data);
    if (GUIDCompare(guid, g_imageGuids.attributes) == 0)
        return ImageAttrListQuery(l->attributes);
    return nullptr;
}

// ---- reading ----------------------------------------------------------------

void LSize(void* self, int* width, int* height)
{
    *width = Rec(self)->width;
    *height = Rec(self)->height;
}

int LCount(void* self)
{
    return static_cast<int>(Rec(self)->layers.count);
}

ZTresult LImage(void* self, int index, void** out)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    *out = layer->image ? XObjectAddRef(layer->image) : nullptr;
    return ZTe_OK;
}

ZTresult LName(void* self, int index, const char** out)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    *out = layer->name;
    return ZTe_OK;
}

ZTresult LMode(void* self, int index, int* mode, const char** text)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    *mode = layer->mode;
    *text = layer->modeText ? layer->modeText : "";
    return ZTe_OK;
}

ZTresult LOffset(void* self, int index, int* x, int* y)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    *x = layer->x;
    *y = layer->y;
    return ZTe_OK;
}

ZTresult LExtra(void* self, int index, int* value)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    *value = layer->extra;
    return ZTe_OK;
}

ZTresult LChannel(void* self, int index, int channel, const char** out)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer || channel < 0 || channel >= 4)
        return ZTe_FAILED;
    *out = layer->channels[channel];
    return ZTe_OK;
}

// ---- writing ----------------------------------------------------------------

void FreeLayerArm(void* layer)
{
    FreeLayer(layer);
}

ZTresult WAddLayer(void* self, void* image, const char* name, const char* const* channelNames) noexcept
{
    const ZTresult r = CkptBoundary([&] {
        LayeredImage* l = Rec(self);
        auto* layer = static_cast<LayeredImageLayer*>(StdAlloc(sizeof(LayeredImageLayer)));
        CkptArm1(0, FreeLayerArm, layer);
        if (image) {
            layer->image = XObjectAddRef(image);
            layer->format = ImageGetFormat(image);
            int w = 0, h = 0;
            ImageGetSize(image, &w, &h);
            if (w > l->width)
                l->width = w;
            if (h > l->height)
                l->height = h;
        }
        if (name && *name)
            layer->name = StringCopy(name);
        const int channels = layer->format & 7;
        if (channelNames && channels >= 1 && channels <= 4)
            for (int c = 0; c < channels; ++c)
                layer->channels[c] = channelNames[c] ? StringCopy(channelNames[c]) : nullptr;
        OrdAppend(&l->layers, layer);
        return ZTe_OK;
    });
    return ZT_FAILED(r) ? ZTe_FAILED : ZTe_OK;
}

ZTresult WSetMode(void* self, int index, int mode, const char* text) noexcept
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    return CkptBoundary([&] {
        char* copy = text && *text ? StringCopy(text) : nullptr;
        StringFree(layer->modeText);
        layer->modeText = copy;
        layer->mode = mode;
        return ZTe_OK;
    });
}

ZTresult WSetOffset(void* self, int index, int x, int y)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    layer->x = x;
    layer->y = y;
    return ZTe_OK;
}

ZTresult WSetExtra(void* self, int index, int value)
{
    LayeredImageLayer* layer = Layer(self, index);
    if (!layer)
        return ZTe_FAILED;
    layer->extra = value;
    return ZTe_OK;
}

ZTresult WAddAttribute(void* self, const char* name, const char* typeName, uint32_t* index) noexcept
{
    return CkptBoundary([&] { return ImageAttrListAdd(Rec(self)->attributes, name, typeName, index); });
}

IZtLayeredImageTable s_readTable = {nullptr, nullptr, nullptr, LSize,  LCount,  LImage,
                                    LName,   LMode,   LOffset, LExtra, LChannel};
IZtLayeredImageWriteTable s_writeTable = {nullptr,  nullptr,    nullptr,   WAddLayer,
                                          WSetMode, WSetOffset, WSetExtra, WAddAttribute};

void ReleaseArm(void* ifc)
{
    XObjectRelease(ifc);
}

void FreeUnowned(void* record, void* owned)
{
    if (!*static_cast<int*>(owned))
        FreeHeap(record, sizeof(LayeredImage));
}

} // namespace

const ZtGUID* ImageLayeredGuid(void)
{
    return s_layeredGuid;
}

void ImageLayeredDefine(void)
{
    s_layeredGuid = GUIDLookup(ZT_GUID_LAYEREDIMAGE);
    XCOMDefineObject(kTypeName, LayeredRef);
    XCOMSetContainer(kTypeName, LayeredFallback);
    XCOMAddInterface(kTypeName, s_layeredGuid, &s_readTable);
    XCOMAddInterface(kTypeName, g_imageGuids.layeredWrite, &s_writeTable);
}

void* LayeredImageCreate(int width, int height, int maxLayers)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        int owned = 0;
        auto* l = static_cast<LayeredImage*>(StdAlloc(sizeof(LayeredImage)));
        CkptArm2(0, FreeUnowned, l, &owned);
        l->width = width;
        l->height = height;
        if (maxLayers > 0)
            OrdSetMax(&l->layers, static_cast<uint32_t>(maxLayers));
        void* object = XObjectAllocate(kTypeName, l, s_layeredGuid);
        owned = 1;
        CkptArm1(0, ReleaseArm, object);
        l->attributes = ImageAttrListCreate(object);
        return object;
    });
}
