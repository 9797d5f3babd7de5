// material.cpp -- texture mappings, materials and decals: equality and the
// orderings the CAD scene loader keys its materials by.
#include <algorithm>
#include <cmath>

#include <tallyreel/material.h>
#include <tallyreel/runtime.h>

int dlCompareFloats(float a, float b)
{
    float difference = a - b;
    if (std::fabs(double(difference)) < 0.00001)
        return 0;
    if (a < b)
        return -1;
    return b < a ? 1 : 0;
}

namespace {

// A three-way comparison of fields in order: the first one that is not
// equal decides.
class Chain
{
public:
    Chain& floats(float a, float b)
    {
        if (m_result == 0)
            m_result = dlCompareFloats(a, b);
        return *this;
    }
    template <class T>
    Chain& exact(const T& a, const T& b)
    {
        if (m_result == 0)
            m_result = a < b ? -1 : (b < a ? 1 : 0);
        return *this;
    }
    int result() const { return m_result; }

private:
    int m_result = 0;
};

bool SameFloat(float a, float b)
{
    return dlCompareFloats(a, b) == 0;
}

// The same decal objects in the same order.
bool SameDecals(const dlDecalList& a, const dlDecalList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.get() == y.get(); });
}

// Steps both orderings share: appearance name, lighting factors, texture,
// emission and colour.
int CompareLook(const dlMaterial& a, const dlMaterial& b)
{
    int c = Chain()
                .exact(a.AppearanceName, b.AppearanceName)
                .floats(a.Red, b.Red)
                .floats(a.Green, b.Green)
                .floats(a.Blue, b.Blue)
                .floats(a.Ambient, b.Ambient)
                .floats(a.Diffuse, b.Diffuse)
                .floats(a.Specular, b.Specular)
                .floats(a.Roughness, b.Roughness)
                .floats(a.Transparency, b.Transparency)
                .result();
    if (c != 0)
        return c;
    if (a.Texture != b.Texture)
        return a.Texture < b.Texture ? -1 : 1;
    return Chain().floats(a.Emission, b.Emission).exact(a.Colour, b.Colour).result();
}

// Step shared by both orderings: the render values after the flags.
Chain& RenderValues(Chain& c, const dlMaterial& a, const dlMaterial& b)
{
    return c.floats(a.Luminous, b.Luminous)
        .floats(a.GatedValue1, b.GatedValue1)
        .floats(a.GatedValue2, b.GatedValue2)
        .floats(a.RefractionIndex, b.RefractionIndex)
        .floats(a.TransparencyRoughness, b.TransparencyRoughness)
        .exact(a.FinishIndex, b.FinishIndex)
        .exact(a.BumpFile, b.BumpFile);
}

// A decal of the material itself, not one an instance brought.
bool HasOwnDecal(const dlMaterial& m)
{
    return std::any_of(m.Decals.begin(), m.Decals.end(), [](const auto& d) { return d->InstanceDecal == 0; });
}

} // namespace

// --- dlTexture ---

bool dlTexture::operator!=(const dlTexture& o) const
{
    if (MappingType != o.MappingType)
        return true;
    for (int i = 0; i < 3; i++)
        if (!SameFloat(AxisU[i], o.AxisU[i]) || !SameFloat(AxisV[i], o.AxisV[i])
            || !SameFloat(Origin[i], o.Origin[i]))
            return true;
    return !SameFloat(ExtentU, o.ExtentU) || !SameFloat(ExtentV, o.ExtentV)
        || !SameFloat(Rotation, o.Rotation) || !SameFloat(OffsetU, o.OffsetU)
        || !SameFloat(OffsetV, o.OffsetV) || !SameFloat(MappingScale, o.MappingScale)
        || FileName != o.FileName;
}

bool dlTexture::operator<(const dlTexture& o) const
{
    Chain c;
    c.exact(MappingType, o.MappingType);
    const float* mine[] = {AxisU, AxisV, Origin};
    const float* theirs[] = {o.AxisU, o.AxisV, o.Origin};
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++)
            c.floats(mine[k][i], theirs[k][i]);
    c.floats(ExtentV, o.ExtentV)
        .floats(ExtentU, o.ExtentU)
        .floats(Rotation, o.Rotation)
        .floats(OffsetU, o.OffsetU)
        .floats(OffsetV, o.OffsetV)
        .floats(MappingScale, o.MappingScale)
        .exact(FileName, o.FileName);
    return c.result() < 0;
}

// --- dlMaterial ---

dlMaterial::dlMaterial() = default;
dlMaterial::dlMaterial(const dlMaterial& other) = default;
dlMaterial& dlMaterial::operator=(const dlMaterial& other) = default;
dlMaterial::~dlMaterial() = default;

void dlMaterial::addDecals(std::shared_ptr<dlDecal> decal)
{
    if (decal)
        Decals.push_back(std::move(decal));
}

bool dlMaterial::operator==(const dlMaterial& o) const
{
    return SameFloat(Red, o.Red) && SameFloat(Green, o.Green) && SameFloat(Blue, o.Blue)
        && SameFloat(Ambient, o.Ambient) && SameFloat(Diffuse, o.Diffuse) && SameFloat(Specular, o.Specular)
        && SameFloat(Roughness, o.Roughness) && SameFloat(Transparency, o.Transparency)
        && SameFloat(Emission, o.Emission) && Colour == o.Colour && Index == o.Index
        && SameDecals(Decals, o.Decals) && SameFloat(Reflection, o.Reflection) && AuxMode == o.AuxMode
        && SpecularColour == o.SpecularColour && Flag5 == o.Flag5 && Flag6 == o.Flag6
        && SameFloat(Luminous, o.Luminous) && SameFloat(GatedValue1, o.GatedValue1)
        && SameFloat(GatedValue2, o.GatedValue2) && SameFloat(RefractionIndex, o.RefractionIndex)
        && SameFloat(TransparencyRoughness, o.TransparencyRoughness) && FinishIndex == o.FinishIndex
        && BumpFile == o.BumpFile && Flag12 == o.Flag12 && Flag14 == o.Flag14;
}

// Steps: decals after plain materials; the look; the material's decals (a
// material with decals of its own first, fewer first, then the first pair
// that differs, compared the other way round); render values; bump file;
// mode.
bool dlMaterial::operator<(const dlMaterial& o) const
{
    if (o.isDecal())
        return true;
    if (int c = CompareLook(*this, o))
        return c < 0;
    bool mine = HasOwnDecal(*this), theirs = HasOwnDecal(o);
    if (mine != theirs)
        return mine;
    if (Decals.size() != o.Decals.size())
        return Decals.size() < o.Decals.size();
    for (size_t i = 0; i < Decals.size(); i++)
        if (!(*o.Decals[i] == *Decals[i]))
            return *o.Decals[i] < *Decals[i];
    Chain c;
    c.exact(Index, o.Index)
        .floats(Reflection, o.Reflection)
        .exact(SpecularColour, o.SpecularColour)
        .exact(Flag5, o.Flag5)
        .exact(Flag12, o.Flag12)
        .exact(Flag14, o.Flag14)
        .exact(Flag6, o.Flag6);
    RenderValues(c, *this, o).exact(AuxMode, o.AuxMode);
    return c.result() < 0;
}

// --- dlDecal ---

dlDecal::dlDecal()
    : m_serial(suNextSerial())
{}

dlDecal::dlDecal(const dlDecal& other)
    : dlMaterial(other)
    , MaskFilename(other.MaskFilename)
    , MaskInvert(other.MaskInvert)
    , ColorMask(other.ColorMask)
    , TextureTransU(other.TextureTransU)
    , TextureTransV(other.TextureTransV)
    , TextureAngleUV(other.TextureAngleUV)
    , FaceId(other.FaceId)
    , UODecalId(other.UODecalId)
    , UseUnderlyingAppearance(other.UseUnderlyingAppearance)
    , PickDecalTag(other.PickDecalTag)
    , InstanceDecal(other.InstanceDecal)
    , m_serial(suNextSerial())
{}

dlDecal& dlDecal::operator=(const dlDecal& other)
{
    if (this == &other)
        return *this;
    uint64_t serial = m_serial;
    dlMaterial::operator=(other);
    MaskFilename = other.MaskFilename;
    MaskInvert = other.MaskInvert;
    ColorMask = other.ColorMask;
    TextureTransU = other.TextureTransU;
    TextureTransV = other.TextureTransV;
    TextureAngleUV = other.TextureAngleUV;
    FaceId = other.FaceId;
    UODecalId = other.UODecalId;
    UseUnderlyingAppearance = other.UseUnderlyingAppearance;
    PickDecalTag = other.PickDecalTag;
    InstanceDecal = other.InstanceDecal;
    m_serial = serial;
    return *this;
}

dlDecal::~dlDecal() = default;

bool dlDecal::operator==(const dlDecal& o) const
{
    return dlMaterial::operator==(o) && MaskFilename == o.MaskFilename && MaskInvert == o.MaskInvert
        && SameFloat(TextureTransU, o.TextureTransU) && SameFloat(TextureTransV, o.TextureTransV)
        && SameFloat(TextureAngleUV, o.TextureAngleUV) && ColorMask == o.ColorMask && UODecalId == o.UODecalId
        && InstanceDecal == o.InstanceDecal && UseUnderlyingAppearance == o.UseUnderlyingAppearance
        && PickDecalTag == o.PickDecalTag;
}

// Steps: never before a plain material; instance decals first; the look;
// the decal's own decal list by identity; render values (`Flag14` takes no
// part); the mask, placement and identifiers; the mask colours.
bool dlDecal::operator<(const dlMaterial& other) const
{
    if (!other.isDecal())
        return false;
    const auto& o = static_cast<const dlDecal&>(other);
    if (InstanceDecal != o.InstanceDecal)
        return InstanceDecal > o.InstanceDecal;
    if (int c = CompareLook(*this, o))
        return c < 0;
    if (!SameDecals(Decals, o.Decals))
        return std::lexicographical_compare(
            Decals.begin(), Decals.end(), o.Decals.begin(), o.Decals.end(),
            [](const auto& x, const auto& y) { return x->serial() < y->serial(); });
    Chain c;
    c.exact(Index, o.Index)
        .floats(Reflection, o.Reflection)
        .exact(AuxMode, o.AuxMode)
        .exact(SpecularColour, o.SpecularColour)
        .exact(Flag5, o.Flag5)
        .exact(Flag12, o.Flag12)
        .exact(Flag6, o.Flag6);
    RenderValues(c, *this, o)
        .exact(MaskFilename, o.MaskFilename)
        .exact(MaskInvert, o.MaskInvert)
        .floats(TextureTransU, o.TextureTransU)
        .floats(TextureTransV, o.TextureTransV)
        .floats(TextureAngleUV, o.TextureAngleUV)
        .exact(UODecalId, o.UODecalId)
        .exact(UseUnderlyingAppearance, o.UseUnderlyingAppearance)
        .exact(PickDecalTag, o.PickDecalTag)
        .exact(ColorMask, o.ColorMask);
    return c.result() < 0;
}
