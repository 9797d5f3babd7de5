// convert_material.cpp -- appearances into model materials: factors and
// names, the render appearance's values, the texture mapping with its
// centre in model space, and the bump image of the surface finish.
#include <tallyreel/convert.h>

#include <cmath>
#include <cstdio>

#include <tallyreel/material.h>
#include <tallyreel/matprops.h>
#include <tallyreel/runtime.h>
#include <tallyreel/texfile.h>
#include <tallyreel/visprops.h>

#include "convert_internal.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::string Narrow(const CString& text)
{
    return suWideToAnsi(text);
}

// The base name of a path: after the last backslash, before the last dot.
std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

CString Finish(const char* file)
{
    return gnh_getDataDir() + suWide("/images/textures/surfacefinishes/") + suWide(file);
}

CString Numbered(const char* format, int value)
{
    char name[64];
    std::snprintf(name, sizeof name, format, value);
    return Finish(name);
}

CString Knurled(const uoRenderAppearance& r)
{
    const int k = r.roundedTenths();
    return k != 0 ? Numbered("ilknurled%1d_bump.png", k) : CString();
}

CString Dimpled(const uoRenderAppearance& r)
{
    return Numbered("ildimple%1d_bump.png", r.valueTimes20());
}

} // namespace

double dlTextureSize(const uoMaterialTextureProperties& t, int axis)
{
    const double size = t.size(axis);
    if (size == 0 || !std::isfinite(size)) {
        suLog("Texture size %g along axis %d taken as 1", size, axis);
        return 1;
    }
    return size;
}

void dlUnitFrame(const float axisU[3], const float axisV[3], gcVec3_c& a, gcVec3_c& b, gcVec3_c& n)
{
    a.setNormalized(axisU[0], axisU[1], axisU[2]);
    gcVec3_c v;
    v.setNormalized(axisV[0], axisV[1], axisV[2]);
    n.setUnitOf(gcVec3Cross(a, v));
    b.setUnitOf(gcVec3Cross(n, a));
}

CString dlSurfaceFinishBumpPath(int32_t type, const uoRenderAppearance* r)
{
    if (!r)
        return {};
    switch (type) {
    case 0:
        if (r->name.find(u"knurl") != CString::npos)
            return Knurled(*r);
        if (r->name.find(u"dimple") != CString::npos)
            return Dimpled(*r);
        if (r->name.find(u"circularmeshplastic") != CString::npos
            || r->name.find(u"diamondmeshplastic") != CString::npos)
            return r->bumpImageFileName();
        return {};
    case 2:
    case 18:
    case 19:
    case 20:
        return r->bumpImageFileName();
    case 3:
        return Finish("ilbrushed_bump.jpg");
    case 4:
        return Finish("ilburnished_bump.jpg");
    case 5:
        return Finish("ilcast_bump.jpg");
    case 6:
        return Finish("ilwrought_bump.jpg");
    case 7:
        return Finish("ilmachined_bump.jpg");
    case 8:
        return Knurled(*r);
    case 9:
        return Finish("treadplate_bump.png");
    case 10:
        return Dimpled(*r);
    case 11:
        return Finish("ilwire_bump.jpg");
    case 12:
        return Finish("ilsand_bump.jpg");
    case 13:
        return Finish("ilrough1_bump.jpg");
    case 14:
        return Finish("ilrough2_bump.jpg");
    case 15:
        return Finish("ilrough3_bump.jpg");
    case 16:
        return Finish("ildiamondtread_bump.png");
    case 17:
        return Finish("iltreadplate_bump.png");
    default:
        return {};
    }
}

void dlConvertMaterial(dlMaterial& material, const moVisualProperties_c& appearance)
{
    static const uoMaterialProperties kDefault;
    const uoMaterialProperties& m = appearance.material ? *appearance.material : kDefault;
    const uoMaterialTextureProperties* t = m.texture.get();
    const uoRenderAppearance* r = m.appearance.get();

    material.Ambient = float(m.ambient);
    material.Diffuse = float(m.diffuse);
    material.Emission = float(m.emission);
    material.Specular = float(m.specular);
    material.Transparency = float(m.transparency);

    material.Name += Narrow(m.firstName());
    material.MaterialName += Narrow(m.secondName());
    material.ImageName += Narrow(appearance.secondName);
    material.SourceName += Narrow(appearance.firstName);

    dlTexture& tex = material.Texture;
    if (r) {
        material.AppearanceName += Narrow(suLowerAscii(r->name));
        material.ImageName += BaseName(Narrow(suLowerAscii(r->imageFileName())));
        if (material.AppearanceName == "texture")
            material.AppearanceName = "custom_texture";
        tex.MappingType = r->mappingKind;
        for (int i = 0; i < 3; i++) {
            tex.AxisU[i] = r->axisU[i];
            tex.AxisV[i] = r->axisV[i];
            tex.Origin[i] = r->origin[i];
        }
        tex.MappingScale = r->mappingScale;
        material.Colour = uint32_t(r->colour);
        material.Index = r->index;
        material.Reflection = r->reflection;
        material.SpecularColour = r->specularColour;
        material.Flag5 = (r->flags >> 5) & 1;
        material.Flag6 = (r->flags >> 6) & 1;
        material.Luminous = r->luminous;
        material.Emission = r->luminous;
        if (!(r->flags & 0x200))
            material.GatedValue1 = r->gatedValue1;
        if (r->flags & 0x400)
            material.GatedValue2 = r->gatedValue2;
        material.Roughness = r->roughness;
        material.RefractionIndex = r->refractionIndex;
        material.TransparencyRoughness = r->transparencyRoughness;
        material.Flag12 = (r->flags >> 12) & 1;
        material.Flag14 = (r->flags >> 14) & 1;
        material.FinishIndex = r->finishIndex;
    }

    if (t) {
        if (r)
            material.BumpFile += Narrow(dlSurfaceFinishBumpPath(material.FinishIndex, r));
        if (tex.MappingType != 1) {
            tex.ExtentU = float(1.0 / dlTextureSize(*t, 0));
            tex.ExtentV = float(1.0 / dlTextureSize(*t, 1));
            tex.Rotation = float((360 - t->rotationDegrees()) * kPi / 180);
            tex.OffsetU = float(t->param1());
            tex.OffsetV = float(t->param2());
            tex.FileName = t->fileName();
            // The texture point (0.5, 0.5) in model space.
            float px = 0.5f * tex.ExtentU, py = 0.5f * tex.ExtentV;
            const float a = -tex.Rotation;
            const float rx = px * std::cos(a) - py * std::sin(a);
            const float ry = px * std::sin(a) + py * std::cos(a);
            px = rx - float(t->param1());
            py = ry - float(t->param2());
            gcVec3_c u, v, n;
            dlUnitFrame(tex.AxisU, tex.AxisV, u, v, n);
            for (int i = 0; i < 3; i++)
                tex.Centre[i] = px * float(u.component(i)) + py * float(v.component(i)) + tex.Origin[i];
        }
    } else {
        tex.MappingType = 1;
    }

    const uint32_t colour = appearance.colour;
    material.Red = float(colour & 0xFF) / 255.0f;
    material.Green = float((colour >> 8) & 0xFF) / 255.0f;
    material.Blue = float((colour >> 16) & 0xFF) / 255.0f;
    if (!r)
        material.Colour = colour;
}
