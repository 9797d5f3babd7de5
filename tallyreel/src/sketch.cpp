// sketch.cpp -- sketch pictures, their picture records, feature comments
// and folders.
#include <tallyreel/sketch.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <charconv>
#include <cmath>
#include <string>

#include <tallyreel/linefont.h>
#include <tallyreel/storage.h>
#include <tallyreel/view.h>

TR_IMPLEMENT_SERIAL(moFolder_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moFeatComment_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moSketchBitmapData_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(moSketchBitmap_c, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

std::atomic<uint64_t> g_imageLimit{uint64_t(256) << 20};
// The number of the next generated picture name.
std::atomic<int64_t> g_nameCounter{0};

// Loading: the version; storing: false (these objects store nothing).
bool Loading(CArchive& ar, uint32_t* version)
{
    if (ar.IsStoring())
        return false;
    *version = suLoadingVersion(ar);
    return true;
}

template <class T>
void Skip(CArchive& ar, int n = 1)
{
    for (int i = 0; i < n; i++) {
        T v;
        ar >> v;
    }
}

// A byte and, when it is not 0, a string.
void SkipFlaggedString(CArchive& ar)
{
    uint8_t flag;
    ar >> flag;
    if (flag) {
        CString dropped;
        ar >> dropped;
    }
}

// Reads an object of the class and lets go of it at once.
void DropObject(CArchive& ar, const CRuntimeClass* cls)
{
    suDeleteObject(ar.ReadObject(cls));
}

void ReadFeatureHeader(CArchive& ar, uint32_t v)
{
    DropObject(ar, moNodeName_c::staticClass());
    Skip<int32_t>(ar, v >= 3197 ? 6 : 5);
    if (v >= 2558 && v <= 3450) {
        Skip<int16_t>(ar);
        Skip<int32_t>(ar);
    }
    Skip<int32_t>(ar, 3);
    SkipFlaggedString(ar);
    Skip<int32_t>(ar, 4);
    Skip<double>(ar);
    Skip<int32_t>(ar);
    DropObject(ar, moFolder_c::staticClass());
    if (v >= 2011) {
        CString dropped;
        ar >> dropped;
    }
    if (v >= 2024)
        Skip<uint8_t>(ar);
    if (v >= 2057) {
        moLineAttributes_c attributes;
        attributes.serializeIn(ar);
    }
    if (v >= 2342)
        Skip<int32_t>(ar);
    if (v >= 2461)
        Skip<int32_t>(ar);
    if (v >= 2603)
        DropObject(ar, moFeatComment_c::staticClass());
    if (v >= 2645 && v < 2665)
        SkipFlaggedString(ar);
    if (v >= 2665)
        Skip<int32_t>(ar);
    if (v >= 2763)
        Skip<uint8_t>(ar, 2);
    if (v >= 3152)
        Skip<int32_t>(ar);
    if (v >= 3158)
        Skip<int32_t>(ar);
    if (v >= 3938)
        Skip<int32_t>(ar);
    if (v >= 4557)
        Skip<int32_t>(ar, 2);
    if (v >= 4571)
        Skip<int16_t>(ar);
}

// A new array of count bytes read from the stream (checked against the
// bytes left first).
std::shared_ptr<suByteArray> ReadRaw(CArchive& ar, uint64_t count)
{
    ar.checkCount(count, 1);
    auto bytes = std::make_shared<suByteArray>(size_t(count));
    if (count)
        ar.ReadExact(bytes->data(), size_t(count));
    return bytes;
}

} // namespace

void suReadByteArray(CArchive& ar, suByteArray& out)
{
    uint64_t count = ar.ReadCount();
    ar.checkCount(count, 1);
    out.resize(size_t(count));
    if (count)
        ar.ReadExact(out.data(), size_t(count));
}

uint64_t suSetSketchImageLimit(uint64_t bytes)
{
    return g_imageLimit.exchange(bytes);
}

// ---- Folders and comments ----

void moFolder_c::Serialize(CArchive&) {}

void moFeatComment_c::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    ar >> comment;
    if (v < 2726) {
        Skip<uint64_t>(ar);
        CString dropped;
        ar >> dropped;
    }
}

// ---- Picture records ----

void moSketchBitmapData_c::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    origin.serializeIn(ar);
    ar >> pixelWidth >> pixelHeight >> angle;
    if (v < 1900) {
        image = std::make_shared<suByteArray>();
        suReadByteArray(ar, *image);
    }
    ar >> width >> height;
    if (v >= 1828)
        ar >> mirrored;
    if (v >= 1900)
        ar >> imageName;
    if (v >= 2956)
        ar >> useMask;
    if (v >= 2993)
        ar >> maskValue >> maskValue2 >> maskValue3 >> maskMode;
    if (v >= 3060) {
        uint8_t hasMask;
        ar >> hasMask;
        if (hasMask)
            mask = ReadRaw(ar, uint64_t(width) * height);
    }
    if (v >= 2993)
        computeMaskClass();
}

void moSketchBitmapData_c::release()
{
    if (refCount-- == 1)
        suDeleteObject(this);
}

void moSketchBitmapData_c::loadImage(suDocStorage_c& storage)
{
    if (imageName.empty())
        return;
    image = std::make_shared<suByteArray>();
    if (!storage.openStream(0, imageName, 1, 0))
        return;
    suReadByteArray(*storage.archive(), *image);
    storage.closeStream();
    uint64_t needed = 3 * uint64_t(width) * height;
    if (image->size() < needed && needed <= g_imageLimit.load())
        image->resize(size_t(needed));
}

void moSketchBitmapData_c::corners(gcVec3_c out[4]) const
{
    double s = mirrored ? -pixelWidth : pixelWidth;
    double c = std::cos(angle), n = std::sin(angle);
    gcVec3_c u(c * width * s, n * width * s, 0);
    gcVec3_c w(-n * height * pixelHeight, c * height * pixelHeight, 0);
    out[0] = origin;
    out[1] = origin;
    out[1] += u;
    out[2] = out[1];
    out[2] += w;
    out[3] = origin;
    out[3] += w;
}

moSketchBitmapData_c* moSketchBitmapData_c::clone() const
{
    auto* copy = new moSketchBitmapData_c;
    copy->origin = origin;
    copy->pixelHeight = pixelHeight;
    copy->pixelWidth = pixelWidth;
    copy->angle = angle;
    copy->image = image;
    copy->mask = mask;
    copy->width = width;
    copy->height = height;
    copy->mirrored = mirrored;
    copy->maskValue = maskValue;
    copy->maskValue2 = maskValue2;
    copy->maskValue3 = maskValue3;
    copy->maskMode = maskMode;
    copy->useMask = useMask;
    copy->intValue1 = intValue1;
    copy->maskClass = maskClass;
    copy->imageName = suAnsiToWide(kNamePrefix + std::to_string(g_nameCounter++));
    return copy;
}

void moSketchBitmapData_c::noteName(const CString& name)
{
    std::string text = suWideToAnsi(name);
    std::string prefix = kNamePrefix;
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
        return;
    // The decimal number after the prefix (0 when there is none).
    int64_t n = 0;
    const char* first = text.data() + prefix.size();
    auto [next, ec] = std::from_chars(first, text.data() + text.size(), n);
    if (ec == std::errc::result_out_of_range || n >= INT32_MAX)
        n = INT32_MAX - 1;
    else if (ec != std::errc() || next == first)
        n = 0;
    int64_t wanted = n + 1;
    int64_t current = g_nameCounter.load();
    while (wanted > current && !g_nameCounter.compare_exchange_weak(current, wanted)) {}
}

const uint8_t* moSketchBitmapData_c::pixels(uint32_t* pixelsWide, uint32_t* pixelsHigh) const
{
    if (pixelsWide)
        *pixelsWide = width;
    if (pixelsHigh)
        *pixelsHigh = height;
    return image && !image->empty() ? image->data() : nullptr;
}

const suByteArray* moSketchBitmapData_c::maskBytes() const
{
    return useMask ? mask.get() : nullptr;
}

void moSketchBitmapData_c::setMaskMode(int32_t mode)
{
    if (mode != maskMode || mode != 1) {
        maskMode = mode;
        computeMaskClass();
    }
}

int32_t moSketchBitmapData_c::getMaskClass()
{
    if (maskClass == 0)
        computeMaskClass();
    return maskClass;
}

void moSketchBitmapData_c::computeMaskClass()
{
    switch (maskMode) {
    case 1: {
        maskClass = 1;
        if (!useMask || !mask || mask->empty())
            return;
        uint64_t n = std::min<uint64_t>(uint64_t(width) * height, mask->size());
        bool zero = false, partial = false;
        for (uint64_t i = 0; i < n && !(zero && partial); i++) {
            uint8_t b = (*mask)[size_t(i)];
            zero |= b == 0;
            partial |= b != 0 && b != 255;
        }
        maskClass = zero && partial ? 4 : zero ? 3 : partial ? 2 : 1;
        return;
    }
    case 2:
        maskClass = maskValue != 0 ? 2 : 1;
        return;
    case 3:
        maskClass = maskValue == 0 ? 1 : maskValue == 255 ? 3 : 4;
        return;
    default:
        maskClass = 1;
        return;
    }
}

// ---- Pictures ----

moSketchBitmap_c::~moSketchBitmap_c()
{
    // A record of a table that is freeing its objects may be gone already:
    // the table frees it, whatever the count says.
    if (data && !suIsDyingObject(data))
        data->release();
}

void moSketchBitmap_c::Serialize(CArchive& ar)
{
    uint32_t v;
    if (!Loading(ar, &v))
        return;
    if (v >= 1904)
        ReadFeatureHeader(ar, v);
    if (v >= 3507)
        Skip<int32_t>(ar);
    data = ar.readObject<moSketchBitmapData_c>();
    if (data)
        data->addRef();
    if (v < 1900)
        return;
    int32_t flag;
    ar >> flag;
    if (flag) {
        if (!xform)
            xform = std::make_unique<gcXform_c>();
        xform->serializeIn(ar);
    }
}

void moSketchBitmap_c::setXform(gcXform_c* transform)
{
    if (transform)
        placement = transform;
}

void moSketchBitmap_c::setIndex(int32_t value)
{
    if (data)
        data->index = value;
}

void moSketchBitmap_c::loadImage(suDocStorage_c& storage)
{
    if (data)
        data->loadImage(storage);
}

CArchive& operator>>(CArchive& ar, moSketchBitmap_c*& object)
{
    object = ar.readObject<moSketchBitmap_c>();
    return ar;
}
