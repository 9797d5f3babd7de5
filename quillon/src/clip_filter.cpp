// clip_filter.cpp -- the filter objects of clip image stacks: the sources
// "ifilt.applyStill", "ifilt.applySeq" and "ifilt.applyBlank", and the
// filters "alpha.strip", "alpha.only" and "ifilt.interlace". Every object
// holds one record; the three interface tables dispatch on its kind.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/imagestack.h>
#include <sollum/xcom.h>
#include <sollum/zezefile.h>

#include <quillon/action.h>
#include <quillon/item.h>

#include "clip_internal.h"

namespace {

enum Kind {
    kStrip,
    kOnly,
    kInterlace,
    kStill,
    kSequence,
    kBlank,
};

struct KindInfo
{
    const char* object;    // object type
    const char* stackName; // the stack filter's name
    int imageKind;         // 0 source, 1 per pixel, 2 whole image
    bool metrics;
};

const KindInfo kKinds[] = {
    {"alpha.strip", "strip.alpha:_internal", 1, true},
    {"alpha.only", "only.alpha:_internal", 1, true},
    {"ifilt.interlace", "interlace:_internal", 2, false},
    {"ifilt.applyStill", "vstill:_internal", 0, true},
    {"ifilt.applySeq", "image-sequence:_internal", 0, true},
    {"ifilt.applyBlank", "blank:_internal", 0, true},
};

struct Filter
{
    Kind kind;
    int parity;        // interlace
    CineItem* item;    // still, sequence
    void* image;       // the image last answered (one reference)
    std::string name;  // still: the file name; sequence: the resolved name
    std::string pattern;
    double time, rate;
    int32_t first, last, start, endBehavior;
    ClipBlank blank;
};

Filter* Rec(void* self)
{
    return static_cast<Filter*>(XObjectPtr(self));
}

void FreeFilter(void* data)
{
    auto* f = static_cast<Filter*>(data);
    if (f->image)
        XObjectRelease(f->image);
    delete f;
}

// --- The stack filter interface ----------------------------------------------------------

const char* F_TypeName(void* self) noexcept
{
    return kKinds[Rec(self)->kind].stackName;
}

int32_t F_Compare(void* self, void* other) noexcept
{
    const Filter* a = Rec(self);
    const Filter* b = Rec(other);
    if (!b || a->kind != b->kind)
        return 0;
    switch (a->kind) {
    case kStrip:
    case kOnly:
        return 2;
    case kInterlace:
        return a->parity == b->parity ? 2 : 0;
    case kStill:
        return a->item == b->item && FilePathsEqual(a->name.c_str(), b->name.c_str()) ? 2 : 0;
    case kSequence:
        return FilePathsEqual(a->name.c_str(), b->name.c_str()) ? 2 : 0;
    case kBlank:
        return a->blank.width == b->blank.width && a->blank.height == b->blank.height &&
                       a->blank.format == b->blank.format &&
                       memcmp(a->blank.colour, b->blank.colour, sizeof(a->blank.colour)) == 0
                   ? 2
                   : 0;
    }
    return 0;
}

ZTresult F_TakeOver(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

// --- The image filter interface -----------------------------------------------------------

int F_Kind(void* self) noexcept
{
    return kKinds[Rec(self)->kind].imageKind;
}

// The name a sequence shows: the item's name tag when one is set, else the
// resolved name.
std::string SequenceName(const Filter* f)
{
    if (g_clip.nameTag && f->item)
        if (const char* tag = CineItemGetTag(f->item, g_clip.nameTag))
            return tag;
    return f->name;
}

// The image of a file with a new reference: the edit cache's (sequences),
// the image cache's, or the file loaded; null when there is none.
void* FileImage(const std::string& name, bool edits)
{
    if (name.empty())
        return nullptr;
    if (edits)
        if (void* image = IEditCacheBaseImage(name.c_str(), nullptr))
            return XObjectAddRef(image);
    if (void* image = ImageCacheBaseImage(name.c_str(), nullptr))
        return XObjectAddRef(image);
    return ImageLoad(name.c_str(), nullptr);
}

void* BlankImage(const ClipBlank& b, int width, int height)
{
    if (b.width <= 0 || b.height <= 0 || !b.format)
        return nullptr;
    const int w = width > 0 ? std::min(width, b.width) : b.width;
    const int h = height > 0 ? std::min(height, b.height) : b.height;
    void* image = ImageCreate(static_cast<PixelFormat>(b.format), w, h);
    if (image)
        ImageSet(image, b.colour);
    return image;
}

ZTresult F_Generate(void* self, int width, int height, int, void** out) noexcept
{
    *out = nullptr;
    Filter* f = Rec(self);
    return CkptBoundary([&]() -> ZTresult {
        void* image = nullptr;
        switch (f->kind) {
        case kStill:
            if (void* edited = ClipEditedImage(f->item))
                image = XObjectAddRef(edited);
            else
                image = FileImage(f->name, false);
            break;
        case kSequence:
            image = FileImage(SequenceName(f), true);
            break;
        case kBlank:
            image = BlankImage(f->blank, width, height);
            break;
        default:
            return ZTe_NOTIMPL;
        }
        if (!image)
            return ZTe_FAILED;
        if (f->kind != kBlank) {
            if (f->image)
                XObjectRelease(f->image);
            f->image = XObjectAddRef(image);
        }
        *out = image;
        return ZTe_OK;
    });
}

// Parity 1 copies every even row over the row below it, parity 0 every odd
// row over the row above it.
ZTresult F_FilterImage(void* self, int, void* source, void** out) noexcept
{
    *out = nullptr;
    Filter* f = Rec(self);
    if (f->kind != kInterlace)
        return ZTe_NOTIMPL;
    return CkptBoundary([&] {
        void* image = ImageDuplicate(source, static_cast<PixelFormat>(ImageGetFormat(source) & ~ZT_PIXFMT_INDEXED));
        CkptArm1(0, [](void* i) { XObjectRelease(i); }, image);
        void* write = ImageToWritable(image);
        CkptArm1(1, [](void* i) { XObjectRelease(i); }, write);
        int w = 0, h = 0;
        ImageGetSize(image, &w, &h);
        std::vector<float> line(4 * static_cast<size_t>(w > 0 ? w : 1));
        for (int row = f->parity ? 0 : 1; row < h; row += 2) {
            const int to = f->parity ? row + 1 : row - 1;
            if (to >= h)
                break;
            const void* data = ImageDataLine(image, row, ZT_PIXFMT_FRGBA, line.data());
            if (data != line.data())
                memcpy(line.data(), data, sizeof(float) * line.size());
            ImageSetLine(write, to, ZT_PIXFMT_FRGBA, line.data());
        }
        *out = image;
        return ZTe_OK;
    });
}

void F_FilterPixel(void* self, const float* in, float* out) noexcept
{
    switch (Rec(self)->kind) {
    case kStrip:
        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 1.0f;
        break;
    case kOnly:
        out[0] = out[1] = out[2] = in[3], out[3] = 1.0f;
        break;
    default:
        memcpy(out, in, 4 * sizeof(float));
        break;
    }
}

// --- The metrics interface ------------------------------------------------------------------

void FileMetrics(const std::string& name, ImageMetrics* out)
{
    if (name.empty())
        return;
    if (!ImageCacheBaseImage(name.c_str(), out))
        ImageLoadMetrics(name.c_str(), out);
    const size_t n = std::min(name.size(), sizeof(out->fileName) - 1);
    memcpy(out->fileName, name.data(), n);
    out->fileName[n] = 0;
}

ZTresult F_BaseMetrics(void* self, ImageMetrics* out) noexcept
{
    Filter* f = Rec(self);
    return CkptBoundary([&]() -> ZTresult {
        switch (f->kind) {
        case kStill:
            FileMetrics(f->name, out);
            if (void* edited = ClipEditedImage(f->item)) {
                ImageGetSize(edited, &out->width, &out->height);
                out->format = ImageGetFormat(edited);
            }
            return ZTe_OK;
        case kSequence:
            FileMetrics(SequenceName(f), out);
            return ZTe_OK;
        case kBlank:
            out->width = f->blank.width;
            out->height = f->blank.height;
            out->format = f->blank.format;
            out->ratio = 1.0;
            return ZTe_OK;
        default:
            return ZTe_NOTIMPL;
        }
    });
}

ZTresult F_ModifyMetrics(void* self, const ImageMetrics* in, ImageMetrics* out) noexcept
{
    *out = *in;
    const int flags = in->format & ~7;
    switch (Rec(self)->kind) {
    case kStrip:
        if ((in->format & 7) == 4)
            out->format = flags | 3;
        return ZTe_OK;
    case kOnly:
        out->format = flags | 1;
        return ZTe_OK;
    default:
        return ZTe_NOTIMPL;
    }
}

IZtEvalFilterTable s_evalTable = {nullptr, nullptr, nullptr, F_TypeName, F_Compare, F_TakeOver};
IZtImageFilterTable s_imageTable = {nullptr, nullptr, nullptr, F_Kind, F_Generate, F_FilterImage, F_FilterPixel};
IZtImageFilterMetricsTable s_metricsTable = {nullptr, nullptr, nullptr, F_BaseMetrics, F_ModifyMetrics};

void* Make(Filter* f)
{
    return CkptInner<void*>(nullptr, [&] {
        CkptArm1(0, FreeFilter, f);
        void* object = XObjectAllocate(kKinds[f->kind].object, f, g_clip.evalFilter);
        if (!object)
            CkptRecover(ZTe_OUTOFMEMORY);
        return object;
    });
}

Filter* New(Kind kind)
{
    auto* f = new Filter();
    f->kind = kind;
    return f;
}

} // namespace

void ClipDefineFilters()
{
    for (const KindInfo& k : kKinds) {
        if (XCOMSetPacket(k.object, 0, nullptr, FreeFilter))
            continue;
        XCOMDefineObject(k.object, nullptr);
        XCOMSetPacket(k.object, 0, nullptr, FreeFilter);
        XCOMAddInterface(k.object, g_clip.evalFilter, &s_evalTable);
        XCOMAddInterface(k.object, g_clip.imageFilter, &s_imageTable);
        if (k.metrics)
            XCOMAddInterface(k.object, g_clip.metrics, &s_metricsTable);
    }
}

void* ClipAlphaFilter(int alphaOnly)
{
    return Make(New(alphaOnly ? kOnly : kStrip));
}

void* ClipInterlaceFilter(int parity)
{
    Filter* f = New(kInterlace);
    f->parity = parity;
    return Make(f);
}

void* ClipStillFilter(CineItem* item, const char* fileName)
{
    Filter* f = New(kStill);
    f->item = item;
    f->name = fileName ? fileName : "";
    return Make(f);
}

void* ClipBlankFilter(const ClipBlank& blank)
{
    Filter* f = New(kBlank);
    f->blank = blank;
    return Make(f);
}

void* ClipSequenceFilter(CineItem* item, const char* pattern, double time, double rate, int first, int last,
                         int start, int endBehavior, const char* resolved)
{
    Filter* f = New(kSequence);
    f->item = item;
    f->pattern = pattern ? pattern : "";
    f->time = time;
    f->rate = rate;
    f->first = first;
    f->last = last;
    f->start = start;
    f->endBehavior = endBehavior;
    f->name = resolved ? resolved : "";
    return Make(f);
}

void* ClipEditedImage(CineItem* item)
{
    Cinema* scene = item ? CineItemContext(item) : nullptr;
    CineAction* setup = scene ? CineActionGetDefault(scene, kClipSetupAction) : nullptr;
    const int32_t channel = setup ? CineItemLookupChannel(item, "imageStack") : -1;
    return channel >= 0 ? CineActionValueCust(setup, item, channel) : nullptr;
}
