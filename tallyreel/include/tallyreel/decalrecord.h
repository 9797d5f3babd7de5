// decalrecord.h -- the decal appearance records of the tessellation data:
// how a decal's image is mapped, its mask, its texture and material, and
// the faces it is placed on.
//
// Stream form (loading only; V is the stream's document version):
//   uint8 mapping type; ten floats (axisU, axisV, origin, mapping scale);
//   string mask file, uint8 mask mode, int32 mask invert; uint32 count and
//   that many int32 mask colours; the texture and the material (matprops.h,
//   no presence words); int32 count (<= 0: none) and per placement int32
//   face id, floats transU, transV, angleUV, and from 4828 floats rotation,
//   offsetU, offsetV and int32 mirror; from 4504 int32
//   useUnderlyingAppearance; from 4540 int32 decalId.
//
// Counts reserve nothing: a count larger than the stream ends in the
// end-of-file archive exception once the stream is exhausted.
#pragma once

#include <cstdint>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/export.h>
#include <tallyreel/matprops.h>
#include <tallyreel/text.h>

// One face a decal is placed on.
struct TALLYREEL_API uoDecalPlacement
{
    int32_t faceId = 0;
    float transU = 0, transV = 0; // 999 or more: a marker the decal conversion interprets
    float angleUV = 0;
    float rotationDegrees = 0; // mapping type 0
    float offsetU = 0, offsetV = 0;
    int32_t mirror = 0; // not 0: the first texture axis is mirrored
};

class TALLYREEL_API uoAppearanceData
{
public:
    // Reads the record, appending to its lists.
    void serializeIn(CArchive& ar);

    uint8_t mappingType = 2; // 0..4
    float axisU[3] = {1, 0, 0};
    float axisV[3] = {0, 1, 0};
    float origin[3] = {0, 0, 0};
    float mappingScale = 1.0f;
    CString maskFile; // used when maskColours is empty
    uint8_t maskMode = 0;
    int32_t maskInvert = 0;
    std::vector<int32_t> maskColours; // 0x00BBGGRR, made transparent
    uoMaterialTextureProperties texture;
    uoMaterialProperties material;
    int32_t useUnderlyingAppearance = 1;
    std::vector<uoDecalPlacement> placements;
    int32_t decalId = 0;
};
