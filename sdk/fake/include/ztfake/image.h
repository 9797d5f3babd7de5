// image.h -- images of the fake engine: direct images ("image.direct", any
// pixel format) offering IZtImage and IZtImageWrite, index images
// ("image.index") offering IZtIndexImageWrite, both with an attribute set
// (IZtAttributes) that AddAttribute extends.
//
//   auto* image = new ztfake::Image(ZT_PIXFMT_FRGB, 3, 2);  // count 1, the test's
//   image->setPixel(0, 0, {1.0f, 0.5f, 0.25f, 1.0f});
//   image->addAttribute("gamma", "float")->number = 2.2;
//   ... hand image->entry(guid) to a plug-in ...
//   image->release();
//
// Pixels are kept in the image's own format (bytes, or 32-bit floats when the
// format has ZT_PIXFMT_FLOAT); conversions go through RGBA floats, bytes
// scaled by 255 (grey from red). GetLine in the image's format answers the
// image's own row. Attribute value types: "integer", "float", "string"
// (kinds 1, 2, 3); other type names are refused with ZTe_NOTFOUND.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <ztfake/object.h>

namespace ztfake {

using Rgba = std::array<float, 4>;

// Bytes per pixel of a pixel format (its low three bits are the channels).
int PixelBytes(int format);
// One pixel of a format to RGBA floats and back.
Rgba PixelToRgba(int format, const void* pixel);
void PixelFromRgba(int format, const Rgba& rgba, void* pixel);

struct Attribute
{
    std::string name;
    std::string type;
    int32_t kind = 0; // 1 integer, 2 float, 3 string
    double number = 0.0;
    std::string text;
};

class Image : public Object
{
public:
    // A direct image of the format, or (colours > 0) an index image whose
    // colour map has that many entries in the format.
    Image(int format, int width, int height, int colours = 0);

    int format() const { return m_format; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int colours() const { return m_colours; }

    Rgba pixel(int x, int y) const;
    void setPixel(int x, int y, const Rgba& rgba);
    int index(int x, int y) const;
    Rgba mapEntry(int i) const;
    // The row's bytes in the image's format.
    const uint8_t* row(int y) const;

    // The attribute of that name, null when there is none.
    const Attribute* attribute(const char* name) const;
    // Adds (or finds) an attribute; null for an unknown type name.
    Attribute* addAttribute(const char* name, const char* type);
    const std::deque<Attribute>& attributes() const { return m_attributes; }

private:
    friend struct ImageSlots;
    uint8_t* at(int x, int y);

    int m_format;
    int m_width;
    int m_height;
    int m_colours;
    std::vector<uint8_t> m_data;        // pixels, or indices (ints) of an index image
    std::vector<uint8_t> m_map;         // colour map entries in m_format
    std::deque<Attribute> m_attributes; // stable addresses
};

} // namespace ztfake
