// scene_settings.cpp -- the scene settings: colours, wall settings and
// vxSceneData_c with its numbered wall entries.
#include <tallyreel/scene.h>

TR_IMPLEMENT_SERIAL(color, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(vxWallInfo_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(vxSceneData_c, CObject, 1 | VERSIONABLE_SCHEMA)

void color::Serialize(CArchive& ar)
{
    suLoadingVersion(ar); // write-only on a storing archive
    ar >> red >> green >> blue;
}

void vxWallInfo_c::Serialize(CArchive& ar)
{
    const uint32_t v = suLoadingVersion(ar);
    ar >> text1 >> text2 >> intValue1 >> reflective >> intValue2;
    if (v >= 3601)
        ar >> intValue3;
    else
        intValue3 = 0;
}

vxSceneData_c::~vxSceneData_c() = default;

vxWallInfo_c* vxSceneData_c::findEntry(int32_t wall) const
{
    auto it = m_entries.find(wall);
    return it == m_entries.end() ? nullptr : it->second.get();
}

void vxSceneData_c::Serialize(CArchive& ar)
{
    const uint32_t v = suLoadingVersion(ar);
    ar >> scenePath >> sceneName >> sceneName2;
    ar >> floorShadowMode >> intValue1 >> intValue2 >> intValue3;
    int32_t count = 0;
    ar >> count;
    for (int32_t i = 0; i < count; i++) {
        int32_t number = i;
        if (v >= 3576)
            ar >> number;
        // A repeated number replaces (and frees) the earlier record.
        auto& slot = m_entries[number];
        slot = std::make_unique<vxWallInfo_c>();
        slot->Serialize(ar);
    }
    ar >> realValue1 >> realValue2 >> realValue3 >> realValue4;
    ar >> intValue4 >> intValue5 >> intValue6 >> backgroundType;
    backgroundColor1.Serialize(ar);
    backgroundColor2.Serialize(ar);
    ar >> backplateImage >> realValue5 >> intValue7 >> intValue8;
    color3.Serialize(ar);
    color4.Serialize(ar);
    ar >> environmentImage >> realValue6 >> realValue7 >> intValue9 >> intValue10;
    color5.Serialize(ar);
    ar >> realValue8 >> realValue9 >> intValue11 >> intValue12;
    if (v >= 3596)
        ar >> intValue13 >> intValue14 >> intValue15;
    if (v >= 3898)
        ar >> intValue16;
    if (v >= 4501)
        ar >> backgroundBrightness >> renderingBrightness >> sceneReflectivity;
    if (v >= 4881)
        ar >> intValue17;
}
