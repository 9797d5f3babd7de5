// ifilt_filter.cpp -- image filter items and their filters: the module's
// start and stop, the item types "imagefilter", "iblurfilter",
// "igammafilter" and "ibrightfilter", blur kernels, and the filter objects
// "ifilt.blur" (whole image, a separable convolution), "ifilt.gamma" and
// "ifilt.brightness" (per pixel).
#include <math.h>
#include <string.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/guid.h>
#include <sollum/image.h>
#include <sollum/imagefile.h>
#include <sollum/imagestack.h>
#include <sollum/imageutil.h>
#include <sollum/module.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include <quillon/clip.h>
#include <quillon/eval.h>
#include <quillon/ifilt.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

namespace {

ZtModuleCount s_module;
const ZtGUID* s_evalFilter;
const ZtGUID* s_imageFilter;

enum Kind {
    kBlur,
    kGamma,
    kBright,
};

const char* const kObjects[] = {"ifilt.blur", "ifilt.gamma", "ifilt.brightness"};

// Settings, in the order each filter keeps them.
struct Settings
{
    Kind kind;
    int32_t blurType;
    float width, height; // blur
    float exponent, minPoint, maxPoint; // gamma
    float offset;        // brightness
    int32_t channels;
};

Settings* Rec(void* self)
{
    return static_cast<Settings*>(XObjectPtr(self));
}

void FreeSettings(void* data)
{
    delete static_cast<Settings*>(data);
}

// --- Blur kernels ---------------------------------------------------------------------------

// Sizes beyond this make kernels no image needs (and overflow the count).
constexpr float kLargestSize = 100000.0f;

int Kernel(int type, float r, float* taps)
{
    if (!(r > 0.0f))
        r = 0.0f; // negative (and not-a-number) sizes count as 0
    if (r > kLargestSize)
        r = kLargestSize;
    int n = 0;
    switch (type) {
    case IFILT_BLUR_GAUSSIAN:
        n = static_cast<int>(6.0f * r + 1.0f);
        if (n % 2 == 0)
            --n;
        break;
    case IFILT_BLUR_TENT:
        n = 2 * static_cast<int>(ceilf(2.0f * r)) + 1;
        break;
    case IFILT_BLUR_SQUARE:
        n = 2 * static_cast<int>(ceilf(r)) + 1;
        break;
    default:
        return 0;
    }
    if (n < 3 && r > 0.0f)
        n = 3;
    const int c = (n - 1) / 2;
    if (taps) {
        for (int i = 0; i < n; ++i) {
            const float k = fabsf(static_cast<float>(c - i));
            float w = 0.0f;
            if (type == IFILT_BLUR_GAUSSIAN) {
                const float x = 2.0f * k / (2.0f * r + 1.0f);
                w = expf(-(x * x));
            } else if (type == IFILT_BLUR_TENT) {
                w = 2.0f * r == 0.0f ? 1.0f : fmaxf(0.0f, 1.0f - k / (2.0f * r));
            } else {
                w = k < r ? 1.0f : 1.0f - k + r;
            }
            taps[i] = w;
        }
    }
    return n;
}

// --- Channel selections -------------------------------------------------------------------------

// The channel count and first channel of a convolution.
void Selection(int32_t channels, int* count, int* first)
{
    static const int kCount[] = {3, 4, 1, 1, 1, 1};
    static const int kFirst[] = {0, 0, 3, 0, 1, 2};
    const bool known = channels >= 0 && channels <= 5;
    *count = known ? kCount[channels] : 3;
    *first = known ? kFirst[channels] : 0;
}

// Whether the per-pixel filters change channel i (0-3) for the selection;
// nothing for a selection outside 0-5.
bool Selected(int32_t channels, int i)
{
    switch (channels) {
    case 0:
        return i < 3;
    case 1:
        return true;
    case 2:
        return i == 3;
    case 3:
    case 4:
    case 5:
        return i == channels - 3;
    default:
        return false;
    }
}

// --- Interfaces ------------------------------------------------------------------------------------

const char* F_TypeName(void*) noexcept
{
    return "imageStack";
}

int32_t F_Compare(void* self, void* other) noexcept
{
    const Settings* a = Rec(self);
    const Settings* b = XObjectIsType(other, kObjects[a->kind]) ? Rec(other) : nullptr;
    if (!b || a->kind != b->kind || a->channels != b->channels)
        return 0;
    switch (a->kind) {
    case kBlur:
        return a->blurType == b->blurType && a->width == b->width && a->height == b->height ? 2 : 0;
    case kGamma:
        return a->exponent == b->exponent && a->minPoint == b->minPoint && a->maxPoint == b->maxPoint ? 2 : 0;
    case kBright:
        return a->offset == b->offset ? 2 : 0;
    }
    return 0;
}

ZTresult F_TakeOver(void*, void*) noexcept
{
    return ZTe_NOTIMPL;
}

int F_Kind(void* self) noexcept
{
    return Rec(self)->kind == kBlur ? 2 : 1;
}

ZTresult F_Generate(void*, int, int, int, void** out) noexcept
{
    *out = nullptr;
    return ZTe_OK;
}

ZTresult F_FilterImage(void* self, int, void* source, void** out) noexcept
{
    *out = nullptr;
    const Settings* s = Rec(self);
    if (s->kind != kBlur)
        return ZTe_OK;
    return CkptBoundary([&] {
        const int format = ImageGetFormat(source) & ~ZT_PIXFMT_INDEXED;
        const int hn = Kernel(s->blurType, s->width, nullptr);
        const int vn = Kernel(s->blurType, s->height, nullptr);
        if (hn == 0 || vn == 0) {
            *out = ImageDuplicate(source, static_cast<PixelFormat>(format)); // no kernel: unchanged
            return ZTe_OK;
        }
        std::vector<float> h(static_cast<size_t>(hn)), v(static_cast<size_t>(vn));
        Kernel(s->blurType, s->width, h.data());
        Kernel(s->blurType, s->height, v.data());
        int w = 0, ht = 0;
        ImageGetSize(source, &w, &ht);
        void* image = ImageCreate(static_cast<PixelFormat>(format), w, ht);
        CkptArm1(0, [](void* i) { XObjectRelease(i); }, image);
        int count = 0, first = 0;
        Selection(s->channels, &count, &first);
        IUtilConvolution2Pass(source, image, hn, vn, count, first, h.data(), v.data(), 1);
        *out = image;
        return ZTe_OK;
    });
}

void F_FilterPixel(void* self, const float* in, float* out) noexcept
{
    const Settings* s = Rec(self);
    for (int i = 0; i < 4; ++i) {
        float value = in[i];
        if (Selected(s->channels, i)) {
            if (s->kind == kGamma && s->maxPoint != 0.0f)
                value = static_cast<float>(pow(static_cast<double>(value) / s->maxPoint, s->exponent) * s->maxPoint);
            else if (s->kind == kBright)
                value = value + s->offset;
        }
        out[i] = value;
    }
}

IZtEvalFilterTable s_evalTable = {nullptr, nullptr, nullptr, F_TypeName, F_Compare, F_TakeOver};
IZtImageFilterTable s_imageTable = {nullptr, nullptr, nullptr, F_Kind, F_Generate, F_FilterImage, F_FilterPixel};

// --- Adding filters ----------------------------------------------------------------------------

int32_t Int(CineItem* item, CineEval* eval, const char* name)
{
    const int32_t channel = CineItemLookupChannel(item, name);
    if (channel < 0)
        CkptRecover(ZTe_NOTFOUND);
    return CineEvalChannelInt(eval, item, channel);
}

float Float(CineItem* item, CineEval* eval, const char* name)
{
    const int32_t channel = CineItemLookupChannel(item, name);
    if (channel < 0)
        CkptRecover(ZTe_NOTFOUND);
    return static_cast<float>(CineEvalChannel(eval, item, channel));
}

template <class Read>
int Add(EvalStack* stack, CineItem* item, Kind kind, Read&& read)
{
    if (!stack || !item)
        return 0;
    return CkptGuard(0, [&] {
        // The settings are the object's once it is made: its release frees them.
        void* object = CkptInner<void*>(nullptr, [&] {
            auto* s = new Settings();
            CkptArm1(0, FreeSettings, s);
            s->kind = kind;
            read(s);
            void* made = XObjectAllocate(kObjects[kind], s, s_evalFilter);
            if (!made)
                CkptRecover(ZTe_OUTOFMEMORY);
            return made;
        });
        EvalStackAddFilter(stack, object);
        return 1;
    });
}

// --- Types -------------------------------------------------------------------------------------------

int32_t FilterQuery(CineItem*, void*, int32_t event, void*)
{
    return event == 2 ? 1 : 0;
}

void FilterEvent(CineItem*, void*, int32_t, void*) {}

const TextHint kBlurTypes[] = {{IFILT_BLUR_GAUSSIAN, "Gaussian"}, {IFILT_BLUR_TENT, "Tent"}, {IFILT_BLUR_SQUARE, "Square"},
                               {0, nullptr}};
const TextHint kChannels[] = {{0, "RGB"}, {1, "RGBA"}, {2, "A"}, {3, "R"}, {4, "G"}, {5, "B"}, {0, nullptr}};

void Define(const char* name, int32_t code, int32_t super, bool functions, const std::vector<CineChannelTag>& channels)
{
    if (!CinePackageDefine(name))
        CkptRecover(ZTe_FAILED);
    if (functions)
        CkptRecover(CinePackageSetLocal(nullptr, FilterQuery, FilterEvent, 0));
    std::vector<CineChannelTag> tags = channels;
    tags.push_back({CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr});
    if (!CinePackageAddChannelTags(nullptr, tags.data(), static_cast<int>(tags.size())))
        CkptRecover(ZTe_FAILED);
    if (CineDefineType(code, super, nullptr) < 0)
        CkptRecover(ZTe_FAILED);
}

void DefineTypes()
{
    // The types last as long as the scene database's run.
    if (CinePackageFind("imagefilter"))
        return;
    Define("imagefilter", IFILT_TYPE_IMAGEFILTER, 0, true,
           {{CINECHAN_BEGIN, "imagestack", 0, 0.0, "evalstack"},
            {CINECHAN_BEGIN, "enable", 0, 0.0, "integer"},
            {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
            {CINECHAN_HINTS, nullptr, 1, 0.0, nullptr},
            {CINECHAN_BEGIN, "opacity", 0, 0.0, "percent"},
            {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr}});
    const CineChannelTag channels[] = {{CINECHAN_BEGIN, "channels", 0, 0.0, "integer"},
                                       {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
                                       {CINECHAN_HINTS, nullptr, 0, 0.0, kChannels}};
    Define("iblurfilter", 0, IFILT_TYPE_IMAGEFILTER, true,
           {{CINECHAN_BEGIN, "blurType", 0, 0.0, "integer"},
            {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
            {CINECHAN_HINTS, nullptr, 0, 0.0, kBlurTypes},
            {CINECHAN_BEGIN, "width", 0, 0.0, "float"},
            {CINECHAN_DEFAULT, nullptr, 0, 2.5, nullptr},
            {CINECHAN_BEGIN, "height", 0, 0.0, "float"},
            {CINECHAN_DEFAULT, nullptr, 0, 2.5, nullptr},
            channels[0], channels[1], channels[2]});
    Define("igammafilter", 0, IFILT_TYPE_IMAGEFILTER, false,
           {{CINECHAN_BEGIN, "gamma", 0, 0.0, "float"},
            {CINECHAN_DEFAULT, nullptr, 0, 1.2, nullptr},
            {CINECHAN_BEGIN, "minPoint", 0, 0.0, "float"},
            {CINECHAN_DEFAULT, nullptr, 0, 0.0, nullptr},
            {CINECHAN_BEGIN, "maxPoint", 0, 0.0, "float"},
            {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
            channels[0], channels[1], channels[2]});
    Define("ibrightfilter", 0, IFILT_TYPE_IMAGEFILTER, false,
           {{CINECHAN_BEGIN, "bright", 0, 0.0, "float"},
            {CINECHAN_DEFAULT, nullptr, 0, 0.0, nullptr},
            channels[0], channels[1], channels[2]});
}

const ZtGUID* Guid(const char* text)
{
    const ZtGUID* guid = GUIDLookup(text);
    if (!guid)
        CkptRecover(ZTe_STARTUP);
    return guid;
}

void Start()
{
    if (!ClipStartup())
        CkptRecover(CkptLatchCode());
    CkptArm0(0, [] { ClipShutdown(); });
    ZtModuleRequire(IUtilStartup, IUtilShutdown);
    s_evalFilter = Guid(EVAL_GUID_FILTER);
    s_imageFilter = Guid(ZT_GUID_IMAGEFILTER);
    DefineTypes();
    for (const char* object : kObjects) {
        if (XCOMSetPacket(object, 0, nullptr, FreeSettings))
            continue;
        XCOMDefineObject(object, nullptr);
        XCOMSetPacket(object, 0, nullptr, FreeSettings);
        XCOMAddInterface(object, s_evalFilter, &s_evalTable);
        XCOMAddInterface(object, s_imageFilter, &s_imageTable);
    }
}

} // namespace

extern "C" {

int ImageFilterStartup(void)
{
    return ZtModuleStart(s_module, Start);
}

void ImageFilterShutdown(void)
{
    ZtModuleStop(s_module, [] {
        IUtilShutdown();
        ClipShutdown();
    });
}

int ImageStackAddBlurFilter(EvalStack* stack, CineItem* item, CineEval* eval)
{
    return Add(stack, item, kBlur, [&](Settings* s) {
        s->blurType = Int(item, eval, "blurType");
        s->width = Float(item, eval, "width");
        s->height = Float(item, eval, "height");
        s->channels = Int(item, eval, "channels");
    });
}

int ImageStackAddGammaFilter(EvalStack* stack, CineItem* item, CineEval* eval)
{
    return Add(stack, item, kGamma, [&](Settings* s) {
        s->exponent = 1.0f / fmaxf(Float(item, eval, "gamma"), 0.1f);
        s->minPoint = Float(item, eval, "minPoint");
        s->maxPoint = Float(item, eval, "maxPoint");
        s->channels = Int(item, eval, "channels");
    });
}

int ImageStackAddBrightFilter(EvalStack* stack, CineItem* item, CineEval* eval)
{
    return Add(stack, item, kBright, [&](Settings* s) {
        s->offset = Float(item, eval, "bright");
        s->channels = Int(item, eval, "channels");
    });
}

int ImageFilterBlurKernel(int blurType, float size, float* taps)
{
    return Kernel(blurType, size, taps);
}

} // extern "C"
