// matprops_decalrecord.cpp -- reading the decal appearance records.
#include <tallyreel/decalrecord.h>

void uoAppearanceData::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> mappingType;
    for (float* vector : {axisU, axisV, origin})
        ar >> vector[0] >> vector[1] >> vector[2];
    ar >> mappingScale >> maskFile >> maskMode >> maskInvert;
    // Counts reserve nothing; each entry is appended as it is read.
    uint32_t colours = 0;
    ar >> colours;
    for (uint32_t i = 0; i < colours; i++) {
        int32_t colour;
        ar >> colour;
        maskColours.push_back(colour);
    }
    texture.serializeIn(ar);
    material.serializeIn(ar);
    int32_t count = 0;
    ar >> count;
    for (int32_t i = 0; i < count; i++) {
        uoDecalPlacement p;
        ar >> p.faceId >> p.transU >> p.transV >> p.angleUV;
        if (v >= 4828)
            ar >> p.rotationDegrees >> p.offsetU >> p.offsetV >> p.mirror;
        placements.push_back(p);
    }
    if (v >= 4504)
        ar >> useUnderlyingAppearance;
    if (v >= 4540)
        ar >> decalId;
}
