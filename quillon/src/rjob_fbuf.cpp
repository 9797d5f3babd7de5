// rjob_fbuf.cpp -- buffer types and "renderBuffer" objects, frame buffers of
// named layers and their "frameBuffer" objects, and the composition of a
// frame buffer into a layered image whose rows are made when a saver reads
// them.
//
// Sections: Buffer types, Render buffers, Built-in types, Frame buffers,
// Composition, Saving and attributes, Start and stop.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <array>
#include <utility>

#include <ztimage.h>
#include <ztmessage.h>
#include <ztrender.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/imagefile.h>
#include <sollum/layered.h>
#include <sollum/list.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

#include <quillon/rjob.h>

#include "rjob_internal.h"

namespace {

const char kBufferClass[] = "renderBuffer";
const char kBufferObject[] = "renderBuffer";
const char kFrameObject[] = "frameBuffer";
const char kMessageObject[] = "frameBuffer.saveStatus";

constexpr int kLayerNameMax = 63;

struct FloatBufferType
{
    RenderBufferAccessFn* cell;
    const char* name;
    void* vectorType;
    int components; // 0 or 1
    int flags;
};

struct RenderBuffer
{
    FloatBufferType* type;
    float* pixels;
    size_t floats;
    int width;
    int height;
    int components; // 1 or 3
    void* user;
};

struct FrameLayer
{
    ListNode node;
    ServerRecord* server;
    char* typeName;
    void* vectorType;
    int flags; // as set when the layer was made
    int components;
    char name[kLayerNameMax + 1];
    int key;
    void* buffer; // IZtRenderBuffer
};

const ZtGUID* s_bufferGuid;
const ZtGUID* s_frameGuid;
const ZtGUID* s_writeGuid;
const ZtGUID* s_attributesGuid;
const ZtGUID* s_messageGuid;
StrHash* s_types;   // type name -> ServerRecord
OrdArray s_names;   // user names of the "renderBuffer" servers (copies)
void* s_vtypes[3];  // shade.output, shade.components, sample.parms

void ReleaseArm(void* object)
{
    XObjectRelease(object);
}

// --- Buffer types ---

void FreeType(void* type)
{
    FreeHeap(type, sizeof(FloatBufferType));
}

void* CreateBufferObject(void* data);

ServerRecord* AddTypeServer(FloatBufferType* type)
{
    ServerRecord* s = HostAddBuiltIn(kBufferClass, type->name, CreateBufferObject, type);
    if (!s)
        CkptRecover(ZTe_FAILED);
    return s;
}

// The type record of a name, made on first use; raises ZTe_NOTFOUND for a
// name no server has.
ServerRecord* TypeRecord(const char* name)
{
    if (!s_types)
        CkptRecover(ZTe_NOTFOUND);
    if (auto* s = static_cast<ServerRecord*>(StrHashLookup(s_types, name)))
        return s;
    ServerRecord* s = HostLookupServer(kBufferClass, name, 1);
    if (!s)
        CkptRecover(ZTe_NOTFOUND);
    StrHashAdd(s_types, name, s, 0);
    return s;
}

// --- Render buffers ---

RenderBuffer* BufferOf(void* self)
{
    return static_cast<RenderBuffer*>(XObjectPtr(self));
}

void FreeBuffer(void* data)
{
    auto* b = static_cast<RenderBuffer*>(data);
    if (b->pixels)
        FreeHeap(b->pixels, b->floats * sizeof(float));
    FreeHeap(b, sizeof(RenderBuffer));
}

float* PixelAt(RenderBuffer* b, int x, int y)
{
    if (!b->pixels || x < 0 || y < 0 || x >= b->width || y >= b->height)
        return nullptr;
    return b->pixels + (static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(b->width)) *
                           static_cast<size_t>(b->components);
}

ZTresult Buffer_SetFlags(void* self, int32_t flags) noexcept
{
    BufferOf(self)->type->flags = flags;
    return ZTe_OK;
}

int32_t Buffer_Flags(void* self) noexcept
{
    return BufferOf(self)->type->flags;
}

int32_t Buffer_Components(void* self) noexcept
{
    return BufferOf(self)->type->components;
}

void* Buffer_VectorType(void* self) noexcept
{
    return BufferOf(self)->type->vectorType;
}

ZTresult Buffer_Allocate(void* self, int32_t width, int32_t height) noexcept
{
    return CkptBoundary([&] {
        RenderBuffer* b = BufferOf(self);
        const int flag = b->type->components;
        if (flag != 0 && flag != 1)
            return ZTe_OK;
        if (width < 0 || height < 0)
            return ZTe_INVALIDARG;
        const size_t components = flag == 1 ? 3 : 1;
        const size_t w = static_cast<size_t>(width);
        const size_t h = static_cast<size_t>(height);
        if (h != 0 && w > SIZE_MAX / sizeof(float) / components / h)
            return ZTe_OUTOFMEMORY;
        const size_t floats = w * h * components;
        float* pixels = floats ? static_cast<float*>(StdAlloc(floats * sizeof(float))) : nullptr;
        if (b->pixels)
            FreeHeap(b->pixels, b->floats * sizeof(float));
        b->pixels = pixels;
        b->floats = floats;
        b->width = width;
        b->height = height;
        b->components = static_cast<int>(components);
        return ZTe_OK;
    });
}

ZTresult Buffer_Clear(void* self, int32_t x, int32_t y) noexcept
{
    RenderBuffer* b = BufferOf(self);
    if (float* p = PixelAt(b, x, y))
        memset(p, 0, sizeof(float) * static_cast<size_t>(b->components));
    return ZTe_OK;
}

ZTresult Buffer_Accumulate(void* self, void* vector, int32_t x, int32_t y, float weight) noexcept
{
    return CkptBoundary([&] {
        RenderBuffer* b = BufferOf(self);
        RenderBufferAccessFn* cell = b->type->cell;
        float* p = PixelAt(b, x, y);
        if (p && cell && *cell)
            (*cell)(static_cast<GenVector*>(vector), p, weight);
        return ZTe_OK;
    });
}

float* Buffer_Pixel(void* self, int32_t x, int32_t y) noexcept
{
    return PixelAt(BufferOf(self), x, y);
}

float* Buffer_Row(void* self, int32_t y) noexcept
{
    RenderBuffer* b = BufferOf(self);
    return b->width > 0 ? PixelAt(b, 0, y) : nullptr;
}

ZTresult Buffer_TypeName(void* self, const char** out) noexcept
{
    if (out)
        *out = BufferOf(self)->type->name;
    return ZTe_OK;
}

ZTresult Buffer_SetUserData(void* self, void* data) noexcept
{
    BufferOf(self)->user = data;
    return ZTe_OK;
}

ZTresult Buffer_UserData(void* self, void** out) noexcept
{
    if (out)
        *out = BufferOf(self)->user;
    return ZTe_OK;
}

IZtRenderBufferTable s_bufferTable = {
    nullptr,          nullptr,          nullptr,         Buffer_SetFlags,  Buffer_Flags,
    Buffer_Components, Buffer_VectorType, Buffer_Allocate, Buffer_Clear,     Buffer_Accumulate,
    Buffer_Pixel,     Buffer_Row,       Buffer_TypeName, Buffer_SetUserData, Buffer_UserData,
};

void* CreateBufferObject(void* data)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* b = static_cast<RenderBuffer*>(StdAlloc(sizeof(RenderBuffer)));
        CkptArm2PS(0, StdFreeArm, b, sizeof(RenderBuffer));
        b->type = static_cast<FloatBufferType*>(data);
        return XObjectAllocate(kBufferObject, b, s_bufferGuid);
    });
}

const IZtRenderBufferTable* Table(void* buffer)
{
    return static_cast<const IZtRenderBuffer*>(buffer)->table;
}

// --- Built-in types ---

enum Packet { kOutput, kComponents, kParms };

struct BuiltIn
{
    const char* name;
    int components;
    int flags;
    Packet packet;
    int offset; // first float read
    int scale;  // float multiplying the triple, -1 for none
};

constexpr BuiltIn kBuiltIns[] = {
    {"shade.color", 1, 0x6, kOutput, 0, -1},         {"shade.alpha", 0, 0, kOutput, 24, -1},
    {"depth", 0, 0, kOutput, 25, -1},                {"motion", 1, 0, kOutput, 3, -1},
    {"shadow", 0, 0, kOutput, 26, -1},               {"occl.ambient", 0, 0, kOutput, 27, -1},
    {"occl.reflect", 0, 0, kOutput, 28, -1},         {"shade.normal", 1, 0, kOutput, 6, -1},
    {"geo.normal", 1, 0, kOutput, 9, -1},            {"geo.uv", 1, 0, kOutput, 12, -1},
    {"geo.dpdu", 1, 0, kOutput, 15, -1},             {"geo.dpdv", 1, 0, kOutput, 18, -1},
    {"ic.position", 1, 0x6, kOutput, 0, -1},         {"ic.value", 1, 0x6, kOutput, 21, -1},
    {"shade.diffuse", 1, 0x6, kComponents, 0, -1},   {"shade.diffDir", 1, 0x6, kComponents, 3, -1},
    {"shade.diffInd", 1, 0x6, kComponents, 6, -1},   {"shade.diffUns", 1, 0x6, kComponents, 9, -1},
    {"shade.specular", 1, 0x6, kComponents, 12, -1}, {"shade.reflection", 1, 0x6, kComponents, 15, -1},
    {"shade.transparency", 1, 0x6, kComponents, 18, -1}, {"shade.subsurface", 1, 0x6, kComponents, 21, -1},
    {"shade.luminosity", 1, 0x6, kComponents, 24, -1}, {"shade.illum", 1, 0x6, kComponents, 27, -1},
    {"shade.illumDir", 1, 0x6, kComponents, 30, -1}, {"shade.illumInd", 1, 0x6, kComponents, 33, -1},
    {"shade.illumUns", 1, 0x6, kComponents, 36, -1}, {"mat.diffuse", 1, 0, kParms, 0, 24},
    {"mat.specular", 1, 0, kParms, 3, 25},           {"mat.reflection", 1, 0, kParms, 6, 26},
};
constexpr size_t kBuiltInCount = sizeof(kBuiltIns) / sizeof(kBuiltIns[0]);
static_assert(kBuiltInCount == 30, "thirty built-in buffer types");

const float* PacketFloats(GenVector* vector, Packet packet)
{
    if (!vector)
        return nullptr;
    switch (packet) {
    case kOutput:
        return reinterpret_cast<const float*>(SVShadeOutputPacket(vector));
    case kComponents:
        return reinterpret_cast<const float*>(SVShadeComponentsPacket(vector));
    case kParms:
        return reinterpret_cast<const float*>(SVParmsPacket(vector));
    }
    return nullptr;
}

template <size_t I>
void BuiltInAccess(GenVector* vector, float* pixel, float weight)
{
    constexpr BuiltIn b = kBuiltIns[I];
    const float* p = PacketFloats(vector, b.packet);
    if (!p)
        return;
    if (b.components == 0) {
        pixel[0] += weight * p[b.offset];
        return;
    }
    const float scale = b.scale >= 0 ? p[b.scale] : 1.0f;
    for (int c = 0; c < 3; ++c)
        pixel[c] += weight * p[b.offset + c] * scale;
}

template <size_t... I>
constexpr auto MakeCells(std::index_sequence<I...>)
{
    return std::array<RenderBufferAccessFn, sizeof...(I)>{BuiltInAccess<I>...};
}

std::array<RenderBufferAccessFn, kBuiltInCount> s_cells = MakeCells(std::make_index_sequence<kBuiltInCount>());
FloatBufferType s_builtIns[kBuiltInCount];

void DefineBuiltIns()
{
    static const char* const kPacketNames[] = {ZT_PACKET_SHADEOUTPUT, ZT_PACKET_SHADECOMPONENTS, ZT_PACKET_PARMS};
    for (int i = 0; i < 3; ++i) {
        s_vtypes[i] = VTypeAllocate("sample");
        if (!s_vtypes[i])
            CkptRecover(ZTe_FAILED);
        VTypeAddPacket(s_vtypes[i], kPacketNames[i], VTYPE_GET);
    }
    for (size_t i = 0; i < kBuiltInCount; ++i) {
        const BuiltIn& b = kBuiltIns[i];
        s_builtIns[i] = {&s_cells[i], b.name, s_vtypes[b.packet], b.components, b.flags};
        AddTypeServer(&s_builtIns[i]);
    }
}

// --- Frame buffers ---

FrameLayer* FirstLayer(XFrameBuffer* fb);
FrameLayer* NextLayer(XFrameBuffer* fb, FrameLayer* layer);

} // namespace

struct XFrameBuffer
{
    ListHeader layers;
    int width;
    int height;
};

namespace {

FrameLayer* FirstLayer(XFrameBuffer* fb)
{
    return fb->layers.head->succ ? reinterpret_cast<FrameLayer*>(fb->layers.head) : nullptr;
}

FrameLayer* NextLayer(XFrameBuffer*, FrameLayer* layer)
{
    ListNode* next = layer->node.succ;
    return next && next->succ ? reinterpret_cast<FrameLayer*>(next) : nullptr;
}

FrameLayer* FindLayer(XFrameBuffer* fb, const char* typeName, int key)
{
    if (!fb || !typeName)
        return nullptr;
    for (FrameLayer* l = FirstLayer(fb); l; l = NextLayer(fb, l))
        if (l->buffer && strcmp(l->typeName, typeName) == 0 && (key == 0 || l->key == key))
            return l;
    return nullptr;
}

void FreeLayer(FrameLayer* layer)
{
    if (layer->buffer)
        ServerDelete(layer->buffer);
    StringFree(layer->typeName);
    FreeHeap(layer, sizeof(FrameLayer));
}

void FreeLayerArm(void* layer)
{
    FreeLayer(static_cast<FrameLayer*>(layer));
}

XFrameBuffer* FrameOf(void* self)
{
    return static_cast<XFrameBuffer*>(XObjectPtr(self));
}

void* Frame_Allocate(void* self, const char* typeName, int32_t key, const char* layerName,
                     int32_t standardNames) noexcept
{
    return CkptGuard<void*>(nullptr, [&] { return BufferAllocate(FrameOf(self), typeName, key, layerName, standardNames); });
}

void* Frame_Lookup(void* self, const char* typeName, int32_t key) noexcept
{
    return BufferLookup(FrameOf(self), typeName, key);
}

int32_t Frame_Count(void* self) noexcept
{
    return BufferCount(FrameOf(self));
}

void* Frame_ByIndex(void* self, int32_t index) noexcept
{
    return BufferByIndex(FrameOf(self), index);
}

IZtFrameBufferTable s_frameTable = {
    nullptr, nullptr, nullptr, Frame_Allocate, Frame_Lookup, Frame_Count, Frame_ByIndex,
};

// --- Composition ---

struct LineRecord
{
    void* buffer;
    double exponent;
    FrameBufferLineFn line;
    void* data;
    int width;
    int height;
    int channels;
    int32_t dither; // the composition's own generator
    float* lineBuffer;
    size_t lineFloats;
};

void FreeRecord(void* data)
{
    auto* r = static_cast<LineRecord*>(data);
    if (r->lineBuffer)
        FreeHeap(r->lineBuffer, r->lineFloats * sizeof(float));
    FreeHeap(r, sizeof(LineRecord));
}

void FreeUnownedRecord(void* data, void* owned)
{
    if (!*static_cast<int*>(owned))
        FreeRecord(data);
}

const void* ComposeLine(void* data, int y)
{
    auto* r = static_cast<LineRecord*>(data);
    const size_t n = static_cast<size_t>(r->width) * static_cast<size_t>(r->channels);
    const IZtRenderBufferTable* t = Table(r->buffer);
    // A buffer made smaller since the layer was added has no full row.
    const float* row = r->line ? r->line(r->buffer, y)
                               : t->Pixel(r->buffer, r->width - 1, y) ? t->Row(r->buffer, y) : nullptr;
    if (!row) {
        memset(r->lineBuffer, 0, n * sizeof(float));
        return r->lineBuffer;
    }
    memcpy(r->lineBuffer, row, n * sizeof(float));
    if (r->line)
        return r->lineBuffer;
    const int flags = t->Flags(r->buffer);
    if ((flags & ZT_RBUF_GAMMA) && r->exponent != 1.0)
        for (size_t i = 0; i < n; ++i)
            if (r->lineBuffer[i] > 0.0f)
                r->lineBuffer[i] = static_cast<float>(pow(r->lineBuffer[i], r->exponent));
    if (flags & ZT_RBUF_DITHER)
        for (int x = 0; x < r->width; ++x) {
            const float amount = NextRandom(&r->dither) * 0.003921569f;
            for (int c = 0; c < r->channels; ++c)
                r->lineBuffer[static_cast<size_t>(x) * static_cast<size_t>(r->channels) + c] += amount;
        }
    return r->lineBuffer;
}

// Adds one layer's image to the layered image; 1 when added.
int AddLayerImage(XFrameBuffer* fb, FrameLayer* layer, void* write, int width, int height, double gamma,
                  FrameBufferLineFn line, void* data, int index)
{
    return CkptInner(0, [&] {
        const int channels = layer->components == 1 ? 3 : 1;
        int owned = 0;
        auto* r = static_cast<LineRecord*>(StdAlloc(sizeof(LineRecord)));
        CkptArm2(0, FreeUnownedRecord, r, &owned);
        r->buffer = layer->buffer;
        r->exponent = gamma > 0.0 ? 1.0 / gamma : 1.0;
        r->line = line;
        r->data = data;
        r->width = width;
        r->height = height;
        r->channels = channels;
        r->dither = 1 + index;
        r->lineFloats = static_cast<size_t>(fb->width) * 4;
        r->lineBuffer = static_cast<float*>(StdAlloc(r->lineFloats * sizeof(float)));
        void* image = ImageCreateIncremental(channels == 3 ? ZT_PIXFMT_FRGB : ZT_PIXFMT_FGREY, width, height,
                                             ComposeLine, r, FreeRecord);
        if (!image)
            CkptRecover(ZTe_FAILED);
        owned = 1;
        CkptArm1(1, ReleaseArm, image);

        void* user = nullptr;
        Table(layer->buffer)->UserData(layer->buffer, &user);
        const char* name = user && *static_cast<const char*>(user) ? static_cast<const char*>(user) : "layer";
        const char* typeName = nullptr;
        Table(layer->buffer)->TypeName(layer->buffer, &typeName);
        if (!typeName)
            typeName = "unknown";

        static const char* const kRGB[] = {"R", "G", "B"};
        static const char* const kA[] = {"A"};
        static const char* const kZ[] = {"Z"};
        const char* const* names = nullptr;
        char split[3][kLayerNameMax + 1];
        const char* splitNames[3] = {split[0], split[1], split[2]};
        if (layer->flags & ZT_RBUF_STDNAMES) {
            if (strcmp(typeName, "shade.color") == 0)
                names = kRGB;
            else if (strcmp(typeName, "shade.alpha") == 0)
                names = kA;
            else if (strcmp(typeName, "depth") == 0)
                names = kZ;
        }
        if (!names && channels == 1) {
            splitNames[0] = name;
            names = splitNames;
        }
        if (!names) {
            const char* first = strchr(name, ';');
            const char* second = first ? strchr(first + 1, ';') : nullptr;
            if (second) {
                snprintf(split[0], sizeof(split[0]), "%.*s", static_cast<int>(first - name), name);
                snprintf(split[1], sizeof(split[1]), "%.*s", static_cast<int>(second - first - 1), first + 1);
                snprintf(split[2], sizeof(split[2]), "%s", second + 1);
            } else {
                snprintf(split[0], sizeof(split[0]), "%s.R", name);
                snprintf(split[1], sizeof(split[1]), "%s.G", name);
                snprintf(split[2], sizeof(split[2]), "%s.B", name);
            }
            names = splitNames;
        }
        auto* w = static_cast<IZtLayeredImageWrite*>(write);
        CkptMethod(w->table->AddLayer(write, image, name, names));
        return 1;
    });
}

// --- Saving and attributes ---

// A message object that only keeps a result code, for reading a saver's
// failure back.
ZTresult* CodeOf(void* self)
{
    return static_cast<ZTresult*>(XObjectPtr(self));
}

ZTresult Message_Code(void* self) noexcept
{
    return *CodeOf(self);
}

ZTresult Message_SetCode(void* self, ZTresult code) noexcept
{
    *CodeOf(self) = code;
    return ZTe_OK;
}

ZTresult Message_SetMessage(void*, const char*, const char*, uint32_t) noexcept
{
    return ZTe_OK;
}

ZTresult Message_ArgInt(void*, int32_t, int32_t) noexcept
{
    return ZTe_FAILED;
}

ZTresult Message_ArgFloat(void*, int32_t, double) noexcept
{
    return ZTe_FAILED;
}

ZTresult Message_ArgString(void*, int32_t, const char*) noexcept
{
    return ZTe_FAILED;
}

ZTresult Message_ArgObject(void*, int32_t, void*) noexcept
{
    return ZTe_FAILED;
}

ZTresult Message_Reset(void* self) noexcept
{
    *CodeOf(self) = ZTe_OK;
    return ZTe_OK;
}

ZTresult Message_Name(void*, const char**) noexcept
{
    return ZTe_FAILED;
}

IZtMessageTable s_messageTable = {
    nullptr,         nullptr,        nullptr,           Message_Code,  Message_SetCode,
    Message_SetMessage, Message_ArgInt, Message_ArgFloat, Message_ArgString, Message_ArgObject,
    Message_Reset,   Message_Name,   Message_Name,
};

// --- Start and stop ---

void FreeTypeTable()
{
    if (s_types)
        StrHashDestroy(s_types);
    s_types = nullptr;
    OrdFreeAllStrings(&s_names);
}

} // namespace

void RJobBuffersStart()
{
    s_bufferGuid = GUIDSetAlias(kBufferObject, ZT_GUID_RENDERBUFFER);
    s_frameGuid = GUIDSetAlias(kFrameObject, ZT_GUID_FRAMEBUFFER);
    s_writeGuid = GUIDLookup(ZT_GUID_LAYEREDIMAGEWRITE);
    s_attributesGuid = GUIDLookup(ZT_GUID_ATTRIBUTES);
    s_messageGuid = GUIDLookup(ZT_GUID_MESSAGE);
    OrdInit(&s_names);
    s_types = StrHashCreate(1);
    CkptArm0(0, FreeTypeTable);
    if (!XCOMSetPacket(kBufferObject, 0, nullptr, FreeBuffer)) {
        // The first life of the object model with this module defines its types.
        XCOMDefineObject(kBufferObject, nullptr);
        XCOMAddInterface(kBufferObject, s_bufferGuid, &s_bufferTable);
        XCOMSetPacket(kBufferObject, 0, nullptr, FreeBuffer);
        XCOMDefineObject(kFrameObject, nullptr);
        XCOMAddInterface(kFrameObject, s_frameGuid, &s_frameTable);
        XCOMDefineObject(kMessageObject, nullptr);
        XCOMAddInterface(kMessageObject, s_messageGuid, &s_messageTable);
    }
    CkptArm0(0, [] {
        for (void*& t : s_vtypes)
            if (t) {
                XObjectRelease(t);
                t = nullptr;
            }
    });
    DefineBuiltIns();
}

void RJobBuffersStop()
{
    for (FloatBufferType& t : s_builtIns)
        t.vectorType = nullptr; // servers may outlive the module while the host runs
    for (void*& t : s_vtypes)
        if (t) {
            XObjectRelease(t);
            t = nullptr;
        }
    FreeTypeTable();
}

extern "C" {

void* FloatBufferDefine(const char* name, int components, int flags, void* vectorType, RenderBufferAccessFn* cell)
{
    if (!name)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        auto* t = static_cast<FloatBufferType*>(StdAlloc(sizeof(FloatBufferType)));
        CkptArm2PS(0, StdFreeArm, t, sizeof(FloatBufferType));
        *t = {cell, name, vectorType, components, flags};
        ServerRecord* s = AddTypeServer(t);
        GlobalListSetCleanup(FreeType, t);
        return static_cast<void*>(s);
    });
}

OrdArray* RenderBufferList(void)
{
    if (s_names.count == 0)
        CkptInnerVoid([] {
            const int n = HostNumServers(kBufferClass);
            for (int i = 0; i < n; ++i) {
                const char* user = ServerUserName(ServerByIndex(kBufferClass, i));
                char* copy = StringCopy(user ? user : "");
                CkptArm1(0, StringFreeArm, copy);
                if (!OrdAppend(&s_names, copy))
                    CkptRecover(ZTe_OUTOFMEMORY);
            }
        });
    return &s_names;
}

XFrameBuffer* XFrameBufferCreate(int width, int height)
{
    return CkptInner<XFrameBuffer*>(nullptr, [&] {
        auto* fb = static_cast<XFrameBuffer*>(StdAlloc(sizeof(XFrameBuffer)));
        NewList(&fb->layers);
        fb->width = width > 0 ? width : 0;
        fb->height = height > 0 ? height : 0;
        return fb;
    });
}

void XFrameBufferDestroy(XFrameBuffer* frameBuffer)
{
    if (!frameBuffer)
        return;
    while (ListNode* node = RemHead(&frameBuffer->layers))
        FreeLayer(reinterpret_cast<FrameLayer*>(node));
    FreeHeap(frameBuffer, sizeof(XFrameBuffer));
}

void* BufferAllocate(XFrameBuffer* frameBuffer, const char* typeName, int key, const char* layerName,
                     int standardNames)
{
    if (!frameBuffer || !typeName)
        return nullptr;
    if (FrameLayer* found = FindLayer(frameBuffer, typeName, key))
        return found->buffer;
    return CkptInner<void*>(nullptr, [&] {
        ServerRecord* s = TypeRecord(typeName);
        auto* l = static_cast<FrameLayer*>(StdAlloc(sizeof(FrameLayer)));
        CkptArm1(0, FreeLayerArm, l);
        l->server = s;
        l->key = key;
        l->typeName = StringCopy(typeName);
        l->buffer = ServerAllocate(s);
        if (!l->buffer)
            CkptRecover(ZTe_FAILED);
        const IZtRenderBufferTable* t = Table(l->buffer);
        int flags = t->Flags(l->buffer);
        flags = standardNames ? flags | ZT_RBUF_STDNAMES : flags & ~ZT_RBUF_STDNAMES;
        CkptMethod(t->SetFlags(l->buffer, flags));
        l->flags = flags;
        l->vectorType = t->VectorType(l->buffer);
        l->components = t->Components(l->buffer);
        snprintf(l->name, sizeof(l->name), "%s", layerName ? layerName : "");
        CkptMethod(t->Allocate(l->buffer, frameBuffer->width, frameBuffer->height));
        CkptMethod(t->SetUserData(l->buffer, l->name));
        AddTail(&frameBuffer->layers, &l->node);
        return l->buffer;
    });
}

void* BufferLookup(XFrameBuffer* frameBuffer, const char* typeName, int key)
{
    FrameLayer* l = FindLayer(frameBuffer, typeName, key);
    return l ? l->buffer : nullptr;
}

int BufferCount(XFrameBuffer* frameBuffer)
{
    return frameBuffer ? EListCount(&frameBuffer->layers) : 0;
}

void* BufferByIndex(XFrameBuffer* frameBuffer, int index)
{
    if (!frameBuffer || index < 0)
        return nullptr;
    ListNode* node = EListByIndex(&frameBuffer->layers, index);
    return node ? reinterpret_cast<FrameLayer*>(node)->buffer : nullptr;
}

void* XFrameBufferToExport(XFrameBuffer* frameBuffer)
{
    return frameBuffer ? XObjectAllocate(kFrameObject, frameBuffer, s_frameGuid) : nullptr;
}

void* XFrameBufferAsLayeredImageByLine(XFrameBuffer* frameBuffer, int width, int height, double gamma,
                                       FrameBufferLineFn line, FrameBufferDoneFn done, void* data, int,
                                       int* count)
{
    const int layers = BufferCount(frameBuffer);
    if (layers == 0 || width > frameBuffer->width || height > frameBuffer->height)
        return nullptr;
    return CkptInner<void*>(nullptr, [&] {
        void* image = LayeredImageCreate(width, height, layers);
        if (!image)
            CkptRecover(ZTe_FAILED);
        CkptArm1(0, ReleaseArm, image);
        void* write = XObjectMorph(image, s_writeGuid);
        CkptArm1(1, ReleaseArm, write);
        int added = 0;
        int index = 0;
        for (FrameLayer* l = FirstLayer(frameBuffer); l; l = NextLayer(frameBuffer, l), ++index)
            if (l->buffer)
                added += AddLayerImage(frameBuffer, l, write, width, height, gamma, line, data, index);
        if (done)
            done(data, write);
        if (count)
            *count = added;
        return image;
    });
}

int XFrameBufferSaveByLine(XFrameBuffer* frameBuffer, int width, int height, const char* saverName,
                           const char* fileName, double gamma, FrameBufferLineFn line, FrameBufferDoneFn done,
                           void* data, int, void* monitor)
{
    return CkptInner(0, [&] {
        int added = 0;
        void* image = XFrameBufferAsLayeredImageByLine(frameBuffer, width, height, gamma, line, done, data, 0,
                                                       &added);
        if (!image)
            return 0;
        CkptArm1(1, ReleaseArm, image);
        ZTresult code = ZTe_OK;
        void* message = XObjectAllocate(kMessageObject, &code, s_messageGuid);
        CkptArm1(1, ReleaseArm, message);
        LayeredImageSave(image, saverName, fileName, monitor, message);
        return ZT_FAILED(code) ? 0 : added;
    });
}

void XFrameBufferAttribute(void* layered, const char* name, const char* typeName, const void* value)
{
    if (!layered)
        return;
    CkptGuard(0, [&] {
        void* write = XObjectQuery(layered, s_writeGuid);
        if (!write)
            return 0;
        CkptArm1(1, ReleaseArm, write);
        void* attributes = XObjectQuery(layered, s_attributesGuid);
        if (!attributes)
            return 0;
        CkptArm1(1, ReleaseArm, attributes);
        uint32_t index = 0;
        if (ZT_FAILED(static_cast<IZtLayeredImageWrite*>(write)->table->AddAttribute(write, name, typeName, &index)))
            return 0;
        if (!value)
            return 0;
        auto* a = static_cast<IZtAttributes*>(attributes);
        int32_t kind = 0;
        if (ZT_FAILED(a->table->Type(attributes, index, &kind)))
            return 0;
        if (kind == 1)
            a->table->SetInt(attributes, index, *static_cast<const int32_t*>(value));
        else if (kind == 2)
            a->table->SetFlt(attributes, index, *static_cast<const double*>(value));
        else if (kind == 3)
            a->table->SetString(attributes, index, static_cast<const char*>(value));
        return 0;
    });
}

} // extern "C"
