// convert_light.cpp -- document lights into the model's light records:
// values and colours copied, a spot's and a direction light's direction
// turned into three rotation angles.
#include <tallyreel/convert.h>

#include <cmath>

#include <tallyreel/doclight.h>
#include <tallyreel/geom.h>
#include <tallyreel/model.h>
#include <tallyreel/obarray.h>
#include <tallyreel/runtime.h>

namespace {

void Store(float out[3], const gcVec3_c& v)
{
    out[0] = float(v.x), out[1] = float(v.y), out[2] = float(v.z);
}

// The angles of the rotation that takes the direction d onto the reference.
void Angles(gcVec3_c d, const gcVec3_c& reference, float out[3])
{
    d.normalize();
    gcMatrix3_c m;
    m.rotation(gcVec3AngleBetween(d, reference), gcVec3Cross(d, reference));
    double a = 0, b = 0, c = 0;
    dlEulerAngles(m, a, b, c);
    out[0] = float(a), out[1] = float(b), out[2] = float(c);
}

void Convert(const moLight_c& l, dlLight& out)
{
    out.Kind = l.kindOf();
    out.Value1 = float(l.value1);
    out.Intensity = float(l.intensity);
    out.Value2 = float(l.value2);
    out.ConeAngle = float(l.baseConeHalfAngle);
    out.Value4 = float(l.value4);
    out.Red = float(l.colour & 0xFF) / 255.0f;
    out.Green = float((l.colour >> 8) & 0xFF) / 255.0f;
    out.Blue = float((l.colour >> 16) & 0xFF) / 255.0f;
    out.Flag = l.flag != 0 ? 1 : 0;
    out.Name = l.getName();
    out.Enabled = l.enabled == 1 ? 1 : 0;
    out.Radiance = float(l.radiance);
    out.Shadows = l.shadows == 1 ? 1 : 0;
    out.ShadowSamples = int32_t(l.shadowSamples);

    if (const auto* spot = dynamic_cast<const moSpotLight_c*>(&l)) {
        Store(out.Position, spot->position);
        Store(out.Vector, l.baseVector);
        out.ConeAngle = float(spot->coneHalfAngle);
        const gcVec3_c d = gcVec3Sub2(spot->target, spot->position);
        out.TargetDistance = float(gcVec3Length(d));
        out.Radius = float(l.spotRadius);
        Angles(d, gcVec3_c(0, 0, -1), out.Angles);
        out.SpotEdge = float(l.spotEdge);
        out.Volumetrics = l.volumetrics == 1 ? 1 : 0;
        out.VolumeSamples = int32_t(l.volumeSamples);
        out.VolumeHeight = float(l.volumeHeight);
    } else if (const auto* point = dynamic_cast<const moPointLight_c*>(&l)) {
        Store(out.Position, point->position);
        Store(out.Vector, l.baseVector);
        out.Radius = float(l.pointRadius);
        out.Volumetrics = l.volumetrics == 1 ? 1 : 0;
        out.VolumeSamples = int32_t(l.volumeSamples);
        out.VolumeRadius = float(l.volumeRadius);
    } else if (const auto* direction = dynamic_cast<const moDirectionLight_c*>(&l)) {
        Store(out.Position, direction->direction);
        Store(out.Vector, direction->direction);
        Angles(direction->direction, gcVec3_c(0, 0, 1), out.Angles);
        out.Spread = float(l.spread);
    } else {
        Store(out.Position, l.baseVector);
        Store(out.Vector, l.baseVector);
    }
}

} // namespace

void dlEulerAngles(const gcMatrix3_c& m, double& a, double& b, double& c)
{
    const auto& r = m.rows;
    if ((r[1][0] != 0 || r[0][0] != 0) && (r[2][1] != 0 || r[2][2] != 0)) {
        a = std::atan2(r[2][1], r[2][2]);
        b = -std::asin(r[2][0]);
        c = std::atan2(r[1][0], r[0][0]);
    } else if ((r[0][1] == 0 && r[0][0] == 0) || (r[1][2] == 0 && r[2][2] == 0)) {
        a = 0;
        b = std::asin(r[0][2]);
        c = 0;
    } else {
        a = -std::atan2(r[1][2], r[2][2]);
        b = std::asin(r[0][2]);
        c = -std::atan2(r[0][1], r[0][0]);
    }
}

void dlConvertLights(dlModel& model, const suObArray* lights)
{
    if (!lights) {
        model.LightCount = 0;
        return;
    }
    size_t count = lights->GetSize();
    if (count > size_t(dlModel::MaxLights)) {
        suLog("%zu lights: the model keeps the first %d", count, int(dlModel::MaxLights));
        count = size_t(dlModel::MaxLights);
    }
    model.LightCount = int32_t(count);
    for (size_t i = 0; i < count; i++) {
        if (const auto* light = dynamic_cast<const moLight_c*>(lights->GetAt(i)))
            Convert(*light, model.Lights[i]);
    }
}
