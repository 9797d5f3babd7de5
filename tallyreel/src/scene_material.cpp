// scene_material.cpp -- renderer materials of older documents: the stream
// form of moVXMaterialProperties_c and the conversion of its record into
// visual properties, a material, a texture and a render appearance.
#include <tallyreel/scene.h>

#include "scene_internal.h"

#include <cmath>

#include <tallyreel/except.h>

namespace {

// The constants of the format's conversion (not the full double values).
constexpr double kPi = 3.1415926535898;
constexpr double kFullCircle = 6.2831853071796;

// An object list: a count, then that many objects, freed at once.
void DropObjectList(CArchive& ar)
{
    uint64_t n = ar.ReadCount();
    ar.checkCount(n, 2);
    for (uint64_t i = 0; i < n; i++)
        suDeleteObject(ar.ReadObject(nullptr));
}

void ReadVec(CArchive& ar, gcVec3_c& v)
{
    ar >> v.x >> v.y >> v.z;
}

// v rotated by angle (radians) about the axis, as a transform of that
// rotation alone.
gcVec3_c RotateAbout(const gcVec3_c& v, double angle, const gcVec3_c& axis)
{
    gcVec3_c out = v;
    out.applyTransform(gcXformRotation(angle, axis));
    return out;
}

} // namespace

TR_IMPLEMENT_SERIAL(moVXMaterialProperties_c, CObject, 1 | VERSIONABLE_SCHEMA)

VXMaterialProperties_c::VXMaterialProperties_c()
{
    for (int32_t& w : carriedWord)
        w = 0;
    for (double& r : carriedReal)
        r = 0;
    carriedWord[10] = 0xFFFFFF;
    carriedWord[23] = -1;
    carriedWord[25] = 12;
    carriedWord[27] = -1;
    carriedReal[1] = -1.0;
    carriedReal[2] = 0.1;
    carriedReal[3] = 0.01;
    carriedReal[5] = 1.0;
    carriedReal[26] = 1.0;
}

void VXMaterialProperties_c::serializeIn(CArchive& ar)
{
    const uint32_t v = suLoadingVersion(ar);
    int32_t* w = carriedWord;
    double* r = carriedReal;
    ar >> type >> colour >> colour2 >> colour3 >> r[0];
    if (type == 0) {
        colour = 0xFFFFFF;
        type = 4;
    }
    ar >> w[0] >> mappingType >> w[1];
    ar >> offsetU >> offsetV >> rotation >> width >> height;
    // The format tests these three in this order.
    if (v >= 3613)
        ar >> r[1] >> w[2];
    if (v >= 3644)
        ar >> w[3];
    if (v >= 3634)
        ar >> scaleU >> scaleV >> scaleFlag;
    ar >> w[4] >> w[5] >> angle1 >> angle2 >> w[6] >> w[7] >> w[8];
    ar >> carriedText[0] >> textureFile >> w[9];
    ar >> ambient >> diffuse >> specular >> shininess >> transparency >> emission;
    ar >> w[10];
    for (int i = 2; i <= 13; i++)
        ar >> r[i];
    ar >> w[11];
    ReadVec(ar, axisU);
    ReadVec(ar, axisV);
    DropObjectList(ar);
    ReadVec(ar, origin);
    DropObjectList(ar);
    ar >> mappingScale >> r[14] >> w[12] >> w[13];
    for (int i = 15; i <= 18; i++)
        ar >> r[i];
    if (v < 3870 || v > 3880)
        ar >> w[14];
    for (int i = 19; i <= 24; i++)
        ar >> r[i];
    ar >> extraFile >> w[15];
    if (v >= 3215)
        ar >> w[16] >> w[17] >> w[18] >> w[19];
    if (v >= 3230)
        ar >> w[20];
    if (v >= 3236)
        ar >> w[21];
    if (v >= 3262)
        ar >> r[25] >> w[22];
    if (v >= 3267)
        ar >> w[23];
    if (v >= 3469)
        ar >> r[26];
    if (v >= 3511)
        ar >> w[24] >> r[27] >> w[25];
    if (v >= 3556)
        ar >> appearanceName;
    if (v >= 3570)
        ar >> w[26];
    if (v >= 3691)
        ar >> w[27];
    if (v >= 3995)
        ar >> carriedText[1] >> r[28] >> r[29] >> w[28];
    if (v >= 4152)
        ar >> w[29] >> r[30];
}

void VXMaterialProperties_c::convertTo(moVisualProperties_c& target) const
{
    uoMaterialProperties& m = *target.material;
    uoMaterialTextureProperties texture;
    uoRenderAppearance appearance;

    uint32_t visualColour, appearanceColour;
    switch (type) {
    case -1:
    case 1:
        visualColour = appearanceColour = colour;
        m.option4 = 0;
        break;
    case 2:
    case 3:
        visualColour = colour;
        appearanceColour = colour2;
        m.option4 = 0;
        break;
    case 4:
        visualColour = appearanceColour = colour;
        m.option4 = 1;
        break;
    default:
        visualColour = appearanceColour = 0xFFFFFF;
        m.option4 = 1;
        break;
    }

    if (!textureFile.empty() || !extraFile.empty()) {
        if (!textureFile.empty()) {
            texture.setFileName(textureFile);
            if (type != 1 && type != 2 && type != 3)
                m.materialName = u"texture";
        }
        float r = float(360.0 - double(float(rotation)));
        if (r >= 360.0f)
            r = float(r - 360.0);
        texture.setRotationDegrees(r);
        if (mappingType != 0) {
            const double a = double(r) * kFullCircle / 360.0;
            const double w = width * 0.5, h = height * 0.5;
            texture.setParam1(float((w * std::cos(a) + h * std::sin(a)) - offsetU));
            texture.setParam2(float((h * std::cos(a) - w * std::sin(a)) - offsetV));
        } else {
            texture.setParam1(offsetU);
            texture.setParam2(offsetV);
        }
        double s0 = float(1.0 / width), s1 = float(1.0 / height);
        if (scaleFlag != 0) {
            s0 *= scaleU;
            s1 *= scaleV;
        }
        texture.setSize(0, s0);
        texture.setSize(1, s1);
        texture.setKind(1);
        m.setTexture(&texture);
    } else {
        m.materialName.clear();
        m.removeTexture();
    }

    target.colour = visualColour;

    if (appearanceName.empty()) {
        m.ambient = ambient > 0.7 ? ambient : 0.7;
        m.diffuse = diffuse > 0.7 ? diffuse : 0.7;
        m.specular = specular;
        m.shininess = shininess;
        m.emission = emission;
    } else {
        m.ambient = 1.0;
        m.diffuse = 1.0;
        m.emission = 0;
        m.specular = 1.0;
        m.shininess = double(0.31f);
    }
    m.setClampedFactor(transparency);

    appearance.name = appearanceName;
    appearance.link1 = link1;
    appearance.link2 = link2;
    appearance.colour = int32_t(appearanceColour);

    switch (mappingType) {
    case 0:
        appearance.mappingKind = 2;
        break;
    case 1:
        appearance.mappingKind = 4;
        SceneStoreFloats(appearance.axisU, axisU);
        SceneStoreFloats(appearance.axisV, axisV);
        SceneStoreFloats(appearance.origin, origin);
        break;
    case 2: {
        appearance.mappingKind = 6;
        gcVec3_c u = axisU;
        gcVec3_c f = gcVec3NormalizedCopy(gcVec3Cross(axisU, axisV));
        const double first = -(2 * angle1 * kPi / 360), second = -(2 * angle2 * kPi / 360);
        u = RotateAbout(RotateAbout(u, first, axisV), second, *gcVec3_c::yAxis());
        f = RotateAbout(RotateAbout(f, first, axisV), second, *gcVec3_c::yAxis());
        SceneStoreFloats(appearance.axisU, u);
        SceneStoreFloats(appearance.axisV, f);
        SceneStoreFloats(appearance.origin, origin);
        appearance.mappingScale = float(mappingScale);
        break;
    }
    case 3:
        appearance.mappingKind = 5;
        SceneStoreFloats(appearance.axisU, RotateAbout(axisU, -(2 * angle1 * kPi / 360), axisV));
        SceneStoreFloats(appearance.axisV, axisV);
        SceneStoreFloats(appearance.origin, origin);
        appearance.mappingScale = float(mappingScale);
        break;
    case 4:
        appearance.mappingKind = 3;
        SceneStoreFloats(appearance.origin, origin);
        break;
    default:
        appearance.mappingKind = 1;
        break;
    }
    m.setAppearance(&appearance);
}

moVXMaterialProperties_c::moVXMaterialProperties_c()
    : record(std::make_unique<VXMaterialProperties_c>())
{}

moVXMaterialProperties_c::~moVXMaterialProperties_c() = default;

void moVXMaterialProperties_c::Serialize(CArchive& ar)
{
    record->serializeIn(ar);
}

void moVXMaterialProperties_c::convertTo(moVisualProperties_c& target)
{
    if (record->mappingScale == 0)
        record->mappingScale = 1.0;
    record->convertTo(target);
}
