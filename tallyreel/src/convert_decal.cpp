// convert_decal.cpp -- decal records into model decals on the faces they
// name: the material of the decal, its texture mapping (the mapping kind,
// the placement's markers and rotation), its centre and its mask image.
#include <tallyreel/convert.h>

#include <cmath>
#include <set>
#include <unistd.h>

#include <tallyreel/component.h>
#include <tallyreel/decalrecord.h>
#include <tallyreel/material.h>
#include <tallyreel/model.h>
#include <tallyreel/tess.h>

#include "convert_internal.h"

namespace {

constexpr double kPi = 3.141592653589793;

uint32_t MappingTypeOf(uint8_t kind)
{
    switch (kind) {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 6;
    case 3:
        return 5;
    case 4:
        return 3;
    default:
        return 1;
    }
}

bool FileExists(const CString& path)
{
    return !path.empty() && access(suWideToAnsi(path).c_str(), F_OK) == 0;
}

} // namespace

dlFace* dlFindFaceById(dlPart* part, int32_t faceId)
{
    if (!part || !part->Bodies)
        return nullptr;
    for (int32_t b = 0; b < part->BodyCount; b++) {
        dlBody& body = part->Bodies[b];
        for (int32_t f = 0; f < body.FaceCount && body.Faces; f++) {
            if (body.Faces[f].FaceId == faceId)
                return &body.Faces[f];
        }
    }
    return nullptr;
}

void dlFillDecal(dlDecal* decal, const uoAppearanceData* record, const uoDecalPlacement* entry,
                 const CString& path)
{
    if (!decal || !record || !entry)
        return;
    const uoMaterialProperties m(record->material);
    decal->Ambient = float(m.ambient);
    decal->Diffuse = float(m.diffuse);
    decal->Specular = float(m.specular);
    decal->Roughness = float(m.shininess);
    decal->Transparency = float(m.transparency);
    decal->Emission = float(m.emission);
    decal->Name += suWideToAnsi(m.firstName());
    if (const uoRenderAppearance* r = m.appearance.get()) {
        decal->AuxMode = r->auxMode;
        decal->Ambient = r->aux2;
        decal->Diffuse = r->aux3;
        decal->Specular = r->aux4;
        decal->Reflection = r->reflection;
        decal->SpecularColour = r->specularColour;
        decal->Flag5 = (r->flags >> 5) & 1;
        decal->Flag6 = (r->flags >> 6) & 1;
        decal->Luminous = r->luminous;
    }
    decal->MaterialName = "texture";
    decal->AppearanceName = "custom_texture";

    dlTexture& tex = decal->Texture;
    tex.MappingType = MappingTypeOf(record->mappingType);
    for (int i = 0; i < 3; i++)
        tex.Origin[i] = record->origin[i];
    const uoMaterialTextureProperties t(record->texture);
    double u0 = 0, u1 = 0, u2 = 0;
    if (t.mappingTriple(0, u0, u1, u2)) {
        double v0 = 0, v1 = 0, v2 = 0;
        t.mappingTriple(1, v0, v1, v2);
        tex.AxisU[0] = float(u0), tex.AxisU[1] = float(u1), tex.AxisU[2] = float(u2);
        tex.AxisV[0] = float(v0), tex.AxisV[1] = float(v1), tex.AxisV[2] = float(v2);
    }
    tex.MappingScale = record->mappingScale;
    decal->TextureTransU = entry->transU;
    decal->TextureTransV = entry->transV;
    decal->TextureAngleUV = entry->angleUV;

    if (tex.MappingType != 1) {
        const double s0 = dlTextureSize(t, 0), s1 = dlTextureSize(t, 1);
        tex.ExtentU = float(1.0 / s0);
        tex.ExtentV = float(1.0 / s1);
        const double r = t.rotationDegrees(), p1 = t.param1(), p2 = t.param2();
        double c = r, a = p1, b = p2;
        if (record->mappingType == 0) {
            if (entry->transU >= 999) {
                decal->TextureTransU = entry->transU - 1000;
                tex.ExtentU = -tex.ExtentU;
                c = 360 - r;
                a = -p1;
            } else if (entry->transV >= 999) {
                decal->TextureTransV = entry->transV - 1000;
                tex.ExtentU = -tex.ExtentU;
                c = 540 - r;
                if (c > 360)
                    c -= 360;
                b = -p2;
            } else {
                c = entry->rotationDegrees;
                a = entry->offsetU;
                b = entry->offsetV;
                if (entry->mirror != 0)
                    tex.ExtentU = -tex.ExtentU;
            }
        }
        tex.Rotation = float((360 - c) * kPi / 180);
        tex.OffsetU = float(a);
        tex.OffsetV = float(b);
        tex.FileName = t.fileName();

        // The centre: the texture point (0.5, 0.5) in model space.
        const float px = float(0.5 / s0), py = float(0.5 / s1);
        const float theta = -tex.Rotation;
        float qx = px * std::cos(theta) + py * std::sin(theta);
        float qy = -px * std::sin(theta) + py * std::cos(theta);
        qx -= float(p1);
        qy -= float(p2);
        gcVec3_c axisA, axisB, normal;
        dlUnitFrame(tex.AxisU, tex.AxisV, axisA, axisB, normal);
        for (int i = 0; i < 3; i++)
            tex.Centre[i] = float(tex.Origin[i] + qx * axisA.component(i) + qy * axisB.component(i));
    }

    if (record->maskColours.empty()) {
        if (FileExists(record->maskFile))
            decal->generateNewImageUsingMaskFile(path, record->maskFile, record->maskInvert != 0);
    } else {
        decal->setColorMask(std::vector<uint32_t>(record->maskColours.begin(), record->maskColours.end()));
        decal->generateNewImageUsingMaskColors(path);
    }
    decal->UODecalId = record->decalId;
    decal->UseUnderlyingAppearance = record->useUnderlyingAppearance;
}

void uoTempPartTessData_c::applyDecals(dlPart* part, const CString& path) const
{
    if (!part)
        return;
    for (const auto& record : decals) {
        if (!record)
            continue;
        const std::vector<uoDecalPlacement> entries = record->placements;
        std::set<int32_t> seen;
        for (const uoDecalPlacement& entry : entries) {
            dlFace* face = dlFindFaceById(part, entry.faceId);
            if (!face || !seen.insert(entry.faceId).second)
                continue;
            auto decal = std::make_shared<dlDecal>();
            face->addDecal(decal);
            dlFillDecal(decal.get(), record.get(), &entry, path);
        }
    }
}

void uoTempPartTessData_c::applyDecalsToRoot(dlInstance* root, const CString& path) const
{
    if (root && root->Part)
        applyDecals(root->Part, path);
}

void uoTempAssemblySHDData_c::applyDecals(dlInstance* instance, dlPart* part, const CString& path) const
{
    if (!part)
        return;
    for (const auto& record : decals) {
        if (!record)
            continue;
        for (const uoDecalPlacement& entry : record->placements) {
            dlFace* face = dlFindFaceById(part, entry.faceId);
            if (!face)
                continue;
            auto decal = std::make_shared<dlDecal>();
            if (instance) {
                decal->setFaceId(entry.faceId);
                instance->addDecal(decal);
            } else {
                face->addDecal(decal);
            }
            dlFillDecal(decal.get(), record.get(), &entry, path);
        }
    }
}
