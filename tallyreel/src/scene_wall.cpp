// scene_wall.cpp -- scene walls: the base layout with the appearance (a
// renderer material converted at once, or visual properties), rectangular,
// circular and spherical walls, copies.
#include <tallyreel/scene.h>

#include "scene_internal.h"

ilWall_c::~ilWall_c()
{
    suDeleteObject(visualProperties);
}

ilWall_c::ilWall_c(const ilWall_c& other)
    : CObject()
    , visualProperties(other.visualProperties ? new moVisualProperties_c(*other.visualProperties) : nullptr)
    , intValue1(other.intValue1)
    , intValue2(other.intValue2)
    , intValue3(other.intValue3)
{}

ilWall_c& ilWall_c::operator=(const ilWall_c& other)
{
    if (this == &other)
        return *this;
    moVisualProperties_c* copy =
        other.visualProperties ? new moVisualProperties_c(*other.visualProperties) : nullptr;
    suDeleteObject(visualProperties);
    visualProperties = copy;
    m_table.reset();
    intValue1 = other.intValue1;
    intValue2 = other.intValue2;
    intValue3 = other.intValue3;
    return *this;
}

void ilWall_c::Serialize(CArchive& ar)
{
    const uint32_t v = suLoadingVersion(ar);
    if (v < 4479) {
        auto* renderer = ar.readObject<moVXMaterialProperties_c>();
        if (renderer) {
            auto* visual = new moVisualProperties_c(255, 255, 255, new uoMaterialProperties);
            suDeleteObject(visualProperties);
            visualProperties = visual;
            m_table.reset();
            renderer->convertTo(*visual);
            suDeleteObject(renderer);
        }
    }
    ar >> intValue2;
    if (v >= 3909)
        ar >> intValue3;
    if (v >= 4479) {
        moVisualProperties_c* visual = nullptr;
        ar >> visual;
        suDeleteObject(visualProperties);
        visualProperties = visual;
        m_table = visual ? ar.loadTable() : nullptr;
        ar >> intValue1;
    }
}

ilRectWall_c::ilRectWall_c(const gcVec3_c c[4], const gcVec3_c& n, const gcVec3_c& t,
                           moVisualProperties_c* visual)
    : ilWall_c(visual)
{
    setGeometry(c, n, t);
}

void ilRectWall_c::setGeometry(const gcVec3_c c[4], const gcVec3_c& n, const gcVec3_c& t)
{
    for (int i = 0; i < 4; i++)
        SceneStoreFloats(corners[i], c[i]);
    SceneStoreFloats(normal, n);
    SceneStoreFloats(tangent, t);
}

void ilRectWall_c::Serialize(CArchive& ar)
{
    ilWall_c::Serialize(ar);
    for (auto& corner : corners)
        ar >> corner[0] >> corner[1] >> corner[2];
    for (int i = 0; i < 3; i++)
        ar >> normal[i] >> tangent[i];
}

ilCircleWall_c::ilCircleWall_c(const gcVec3_c& c, double r, moVisualProperties_c* visual)
    : ilWall_c(visual)
    , radius(r)
{
    setCentre(c);
}

void ilCircleWall_c::setCentre(const gcVec3_c& c)
{
    SceneStoreFloats(centre, c);
}

ilSphereWall_c::ilSphereWall_c(const gcVec3_c& c, double r, moVisualProperties_c* visual)
    : ilWall_c(visual)
    , centre(c)
    , radius(r)
{}

ilWall_c* ilMakeWall(int32_t type)
{
    switch (type) {
    case 1:
        return new ilRectWall_c;
    case 2:
        return new ilCircleWall_c;
    case 3:
        return new ilSphereWall_c;
    default:
        return nullptr;
    }
}
