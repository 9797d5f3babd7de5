// image.cpp -- the fake engine's images: pixels in their own format, the
// image interfaces and the attribute set.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ztfake/image.h>

namespace ztfake {

namespace {

const ZtGUID kImage = Guid(ZT_GUID_IMAGE);
const ZtGUID kImageWrite = Guid(ZT_GUID_IMAGEWRITE);
const ZtGUID kIndexImageWrite = Guid(ZT_GUID_INDEXIMAGEWRITE);
const ZtGUID kAttributes = Guid(ZT_GUID_ATTRIBUTES);

int32_t KindOf(const char* type)
{
    if (!type)
        return 0;
    if (strcmp(type, "integer") == 0)
        return 1;
    if (strcmp(type, "float") == 0)
        return 2;
    if (strcmp(type, "string") == 0)
        return 3;
    return 0;
}

} // namespace

int PixelBytes(int format)
{
    return (format & 7) * ((format & ZT_PIXFMT_FLOAT) ? 4 : 1);
}

Rgba PixelToRgba(int format, const void* pixel)
{
    const int n = format & 7;
    float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < n && i < 4; ++i)
        c[i] = (format & ZT_PIXFMT_FLOAT) ? static_cast<const float*>(pixel)[i]
                                          : static_cast<const uint8_t*>(pixel)[i] / 255.0f;
    if (n == 1)
        c[1] = c[2] = c[0];
    return {c[0], c[1], c[2], c[3]};
}

void PixelFromRgba(int format, const Rgba& rgba, void* pixel)
{
    const int n = format & 7;
    for (int i = 0; i < n && i < 4; ++i) {
        if (format & ZT_PIXFMT_FLOAT) {
            static_cast<float*>(pixel)[i] = rgba[static_cast<size_t>(i)];
        } else {
            float v = rgba[static_cast<size_t>(i)];
            v = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
            static_cast<uint8_t*>(pixel)[i] = static_cast<uint8_t>(lroundf(v * 255.0f));
        }
    }
}

struct ImageSlots
{
    static Image* I(void* self) { return Object::as<Image>(self); }
    static bool Inside(Image* i, int x, int y)
    {
        return x >= 0 && y >= 0 && x < i->m_width && y < i->m_height;
    }

    static void Size(void* self, int* width, int* height) noexcept
    {
        ZTFAKE_COUNT(self, 3);
        *width = I(self)->m_width;
        *height = I(self)->m_height;
    }
    static int Format(void* self) noexcept
    {
        ZTFAKE_COUNT(self, 4);
        Image* i = I(self);
        return i->m_colours ? (i->m_format | ZT_PIXFMT_INDEXED) : i->m_format;
    }
    static ZTresult GetPixel(void* self, int x, int y, int format, void* out) noexcept
    {
        ZTFAKE_ENTER(self, 5);
        Image* i = I(self);
        if (!Inside(i, x, y))
            return ZTe_OUTOFBOUNDS;
        PixelFromRgba(format, i->pixel(x, y), out);
        return ZTe_OK;
    }
    static const void* GetLine(void* self, int y, int format, void* buffer) noexcept
    {
        ZTFAKE_COUNT(self, 6);
        Image* i = I(self);
        if (y < 0 || y >= i->m_height)
            return nullptr;
        if (format == i->m_format && !i->m_colours)
            return i->row(y);
        auto* out = static_cast<uint8_t*>(buffer);
        for (int x = 0; x < i->m_width; ++x)
            PixelFromRgba(format, i->pixel(x, y), out + static_cast<size_t>(x) * PixelBytes(format));
        return buffer;
    }
    static ZTresult AddAttribute(void* self, const char* name, const char* type, uint32_t* index) noexcept
    {
        ZTFAKE_ENTER(self, 5);
        Image* i = I(self);
        if (!name || !i->addAttribute(name, type))
            return ZTe_NOTFOUND;
        for (size_t k = 0; k < i->m_attributes.size(); ++k)
            if (i->m_attributes[k].name == name)
                *index = static_cast<uint32_t>(k);
        return ZTe_OK;
    }
    static ZTresult SetPixel(void* self, int x, int y, int format, const void* value) noexcept
    {
        ZTFAKE_ENTER(self, 6);
        Image* i = I(self);
        if (!Inside(i, x, y))
            return ZTe_OUTOFBOUNDS;
        i->setPixel(x, y, PixelToRgba(format, value));
        return ZTe_OK;
    }
    static ZTresult SetLine(void* self, int y, int format, const void* data) noexcept
    {
        ZTFAKE_ENTER(self, 7);
        Image* i = I(self);
        if (y < 0 || y >= i->m_height)
            return ZTe_OUTOFBOUNDS;
        const auto* in = static_cast<const uint8_t*>(data);
        for (int x = 0; x < i->m_width; ++x)
            i->setPixel(x, y, PixelToRgba(format, in + static_cast<size_t>(x) * PixelBytes(format)));
        return ZTe_OK;
    }
    static ZTresult SetIndex(void* self, int x, int y, int index) noexcept
    {
        ZTFAKE_ENTER(self, 6);
        Image* i = I(self);
        if (!Inside(i, x, y))
            return ZTe_OUTOFBOUNDS;
        memcpy(i->at(x, y), &index, sizeof index);
        return ZTe_OK;
    }
    static ZTresult SetMap(void* self, int index, int format, const void* value) noexcept
    {
        ZTFAKE_ENTER(self, 7);
        Image* i = I(self);
        if (index < 0 || index >= i->m_colours)
            return ZTe_OUTOFBOUNDS;
        PixelFromRgba(i->m_format, PixelToRgba(format, value),
                      i->m_map.data() + static_cast<size_t>(index) * PixelBytes(i->m_format));
        return ZTe_OK;
    }

    // IZtAttributes
    static Attribute* A(void* self, uint32_t index)
    {
        Image* i = I(self);
        return index < i->m_attributes.size() ? &i->m_attributes[index] : nullptr;
    }
    static int32_t Count(void* self) noexcept
    {
        ZTFAKE_COUNT(self, 3);
        return static_cast<int32_t>(I(self)->m_attributes.size());
    }
    static ZTresult Name(void* self, uint32_t index, const char** name) noexcept
    {
        ZTFAKE_ENTER(self, 4);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        *name = a->name.c_str();
        return ZTe_OK;
    }
    static ZTresult Lookup(void* self, const char* name, uint32_t* index) noexcept
    {
        ZTFAKE_ENTER(self, 5);
        const auto& list = I(self)->m_attributes;
        for (size_t k = 0; k < list.size(); ++k)
            if (name && list[k].name == name) {
                *index = static_cast<uint32_t>(k);
                return ZTe_OK;
            }
        return ZTe_NOTFOUND;
    }
    static ZTresult Type(void* self, uint32_t index, int32_t* kind) noexcept
    {
        ZTFAKE_ENTER(self, 6);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        *kind = a->kind;
        return ZTe_OK;
    }
    static ZTresult TypeName(void* self, uint32_t index, const char** name) noexcept
    {
        ZTFAKE_ENTER(self, 7);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        *name = a->type.c_str();
        return ZTe_OK;
    }
    static ZTresult GetInt(void* self, uint32_t index, int32_t* out) noexcept
    {
        ZTFAKE_ENTER(self, 10);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        if (a->kind == 3)
            *out = atoi(a->text.c_str());
        else
            *out = static_cast<int32_t>(a->number);
        return ZTe_OK;
    }
    static ZTresult SetInt(void* self, uint32_t index, int32_t value) noexcept
    {
        ZTFAKE_ENTER(self, 11);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        if (a->kind == 3)
            a->text = std::to_string(value);
        else
            a->number = value;
        return ZTe_OK;
    }
    static ZTresult GetFlt(void* self, uint32_t index, double* out) noexcept
    {
        ZTFAKE_ENTER(self, 12);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        *out = a->kind == 3 ? strtod(a->text.c_str(), nullptr) : a->number;
        return ZTe_OK;
    }
    static ZTresult SetFlt(void* self, uint32_t index, double value) noexcept
    {
        ZTFAKE_ENTER(self, 13);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        if (a->kind == 3)
            return ZTe_FAILED;
        a->number = a->kind == 1 ? static_cast<double>(static_cast<int32_t>(value)) : value;
        return ZTe_OK;
    }
    static ZTresult GetString(void* self, uint32_t index, char* buffer, int32_t size) noexcept
    {
        ZTFAKE_ENTER(self, 14);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        if (a->kind == 3)
            snprintf(buffer, static_cast<size_t>(size), "%s", a->text.c_str());
        else
            snprintf(buffer, static_cast<size_t>(size), "%g", a->number);
        return ZTe_OK;
    }
    static ZTresult SetString(void* self, uint32_t index, const char* text) noexcept
    {
        ZTFAKE_ENTER(self, 15);
        Attribute* a = A(self, index);
        if (!a)
            return ZTe_OUTOFBOUNDS;
        if (a->kind == 3)
            a->text = text ? text : "";
        else
            a->number = a->kind == 1 ? atoi(text ? text : "0") : strtod(text ? text : "0", nullptr);
        return ZTe_OK;
    }
};

Image::Image(int format, int width, int height, int colours)
    : Object(colours ? "image.index" : "image.direct")
    , m_format(format)
    , m_width(width)
    , m_height(height)
    , m_colours(colours)
{
    const size_t cell = colours ? sizeof(int) : static_cast<size_t>(PixelBytes(format));
    m_data.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * cell, 0);
    m_map.assign(static_cast<size_t>(colours) * static_cast<size_t>(PixelBytes(format)), 0);
    static const IZtImageTable image = [] {
        IZtImageTable t{};
        ZTFAKE_COMMON(t);
        t.Size = &ImageSlots::Size;
        t.Format = &ImageSlots::Format;
        t.GetPixel = &ImageSlots::GetPixel;
        t.GetLine = &ImageSlots::GetLine;
        return t;
    }();
    static const IZtImageWriteTable write = [] {
        IZtImageWriteTable t{};
        ZTFAKE_COMMON(t);
        t.Size = &ImageSlots::Size;
        t.Format = &ImageSlots::Format;
        t.AddAttribute = &ImageSlots::AddAttribute;
        t.SetPixel = &ImageSlots::SetPixel;
        t.SetLine = &ImageSlots::SetLine;
        return t;
    }();
    static const IZtIndexImageWriteTable indexWrite = [] {
        IZtIndexImageWriteTable t{};
        ZTFAKE_COMMON(t);
        t.Size = &ImageSlots::Size;
        t.Format = &ImageSlots::Format;
        t.AddAttribute = &ImageSlots::AddAttribute;
        t.SetIndex = &ImageSlots::SetIndex;
        t.SetMap = &ImageSlots::SetMap;
        return t;
    }();
    static const IZtAttributesTable attributes = [] {
        IZtAttributesTable t{};
        ZTFAKE_COMMON(t);
        t.Count = &ImageSlots::Count;
        t.Name = &ImageSlots::Name;
        t.Lookup = &ImageSlots::Lookup;
        t.Type = &ImageSlots::Type;
        t.TypeName = &ImageSlots::TypeName;
        ZTFAKE_STUB(t, Hints);
        ZTFAKE_STUB(t, Value);
        t.GetInt = &ImageSlots::GetInt;
        t.SetInt = &ImageSlots::SetInt;
        t.GetFlt = &ImageSlots::GetFlt;
        t.SetFlt = &ImageSlots::SetFlt;
        t.GetString = &ImageSlots::GetString;
        t.SetString = &ImageSlots::SetString;
        return t;
    }();
    add(kImage, &image);
    if (colours)
        add(kIndexImageWrite, &indexWrite);
    else
        add(kImageWrite, &write);
    add(kAttributes, &attributes);
}

uint8_t* Image::at(int x, int y)
{
    const size_t cell = m_colours ? sizeof(int) : static_cast<size_t>(PixelBytes(m_format));
    return m_data.data()
        + (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * cell;
}

const uint8_t* Image::row(int y) const
{
    return const_cast<Image*>(this)->at(0, y);
}

Rgba Image::pixel(int x, int y) const
{
    if (m_colours)
        return mapEntry(index(x, y));
    return PixelToRgba(m_format, const_cast<Image*>(this)->at(x, y));
}

void Image::setPixel(int x, int y, const Rgba& rgba)
{
    PixelFromRgba(m_format, rgba, at(x, y));
}

int Image::index(int x, int y) const
{
    int i = 0;
    memcpy(&i, const_cast<Image*>(this)->at(x, y), sizeof i);
    return i;
}

Rgba Image::mapEntry(int i) const
{
    if (i < 0 || i >= m_colours)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return PixelToRgba(m_format, m_map.data() + static_cast<size_t>(i) * PixelBytes(m_format));
}

const Attribute* Image::attribute(const char* name) const
{
    for (const Attribute& a : m_attributes)
        if (a.name == name)
            return &a;
    return nullptr;
}

Attribute* Image::addAttribute(const char* name, const char* type)
{
    for (Attribute& a : m_attributes)
        if (a.name == name)
            return &a;
    const int32_t kind = KindOf(type);
    if (!kind)
        return nullptr;
    m_attributes.push_back(Attribute{name, type, kind, 0.0, {}});
    return &m_attributes.back();
}

} // namespace ztfake
