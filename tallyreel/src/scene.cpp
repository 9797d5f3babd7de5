// scene.cpp -- renderer scenes: loading, copying, the floor switches, the
// wall generation of cubical and spherical scenes, and the shared
// background map.
#include <tallyreel/scene.h>

#include <tallyreel/except.h>
#include <tallyreel/view.h>

// ---- shared backgrounds

sharedBackgroundDibMap_c& ilSharedBackgroundDibMap()
{
    static sharedBackgroundDibMap_c map;
    return map;
}

ilSharedBackgroundDib_c* ilSharedBackgroundDib_c::make(const CString& name, int32_t dib)
{
    auto* record = new ilSharedBackgroundDib_c;
    record->dib = dib;
    record->name = name;
    ilSharedBackgroundDibMap().emplace(name, record);
    return record;
}

void ilSharedBackgroundDib_c::release()
{
    if (--refCount > 0)
        return;
    auto& map = ilSharedBackgroundDibMap();
    auto it = map.find(name);
    if (it != map.end() && it->second == this)
        map.erase(it);
    delete this;
}

// ---- the scene

ilScene_c::ilScene_c(const gcBox_c& b, const gcXform_c& xf, int32_t orientation, vxSceneData_c* data)
    : bounds(b)
    , floorOrientation(orientation)
    , transform(xf)
    , m_sceneData(data)
{}

ilScene_c::~ilScene_c()
{
    m_walls.clear();
    dropSceneData();
    if (m_sharedBackground)
        m_sharedBackground->release();
    intValue9 = 0;
}

void ilScene_c::dropSceneData()
{
    suDeleteObject(m_sceneData);
    m_sceneData = nullptr;
    m_table.reset();
}

void ilScene_c::assign(const ilScene_c& o)
{
    if (this == &o)
        return;
    m_walls.clear();
    for (const auto& [number, wall] : o.m_walls)
        m_walls[number].reset(wall->clone());
    dropSceneData();
    if (m_sharedBackground)
        m_sharedBackground->release();
    m_sharedBackground = nullptr;
    bounds = o.bounds;
    floorOrientation = o.floorOrientation;
    transform = o.transform;
    floorDirection = o.floorDirection;
    floorOffset = o.floorOffset;
    floorOffsetNegated = o.floorOffsetNegated;
    realValue1 = o.realValue1;
    realValue2 = o.realValue2;
    floorShadows = o.floorShadows;
    floorReflectivity = o.floorReflectivity;
    intValue1 = o.intValue1;
    intValue2 = o.intValue2;
    intValue3 = o.intValue3;
    intValue4 = o.intValue4;
    intValue5 = o.intValue5;
    intValue6 = o.intValue6;
    intValue7 = o.intValue7;
    intValue8 = o.intValue8;
}

void ilScene_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const uint32_t v = suLoadingVersion(ar);
    moNodeName_c* node = nullptr;
    ar >> node;
    suDeleteObject(node);
    for (int i = 0; i < 6; i++) {
        uint32_t ignored;
        ar >> ignored;
    }
    // Only a scene-data object is taken as the scene data (else bad class).
    auto* data = ar.readObject<vxSceneData_c>();
    dropSceneData();
    m_sceneData = data;
    if (data)
        m_table = ar.loadTable();

    int32_t count = 0;
    ar >> count;
    for (int32_t i = 0; i < count; i++) {
        int32_t number = i, type = 0;
        if (v >= 3576)
            ar >> number;
        ar >> type;
        std::unique_ptr<ilWall_c> wall(ilMakeWall(type));
        if (!wall) // the walls after it cannot be located
            throw CArchiveException(CArchiveException::genericException, {}, "unknown wall type");
        ilWall_c* loading = wall.get();
        m_walls[number] = std::move(wall); // a repeated number frees the earlier wall
        loading->Serialize(ar);
    }

    bounds.serializeIn(ar);
    ar >> floorOrientation;
    transform.serializeIn(ar);
    suDeleteObject(ar.ReadObject(nullptr));
    ar >> floorDirection >> floorOffset >> floorOffsetNegated >> realValue1 >> realValue2;
    if (m_sceneData)
        m_sceneData->sceneValue = realValue2;
    ar >> floorShadows >> floorReflectivity;
    if (m_sceneData)
        m_sceneData->floorReflectivity = double(floorReflectivity);
    ar >> intValue1;
    if (v >= 3666)
        ar >> intValue3;
    if (v >= 3898)
        ar >> intValue7;
    if (v >= 4624)
        ar >> intValue8;
}

bool ilScene_c::isFloorReflective() const
{
    vxWallInfo_c* floor = m_sceneData ? m_sceneData->findEntry(0) : nullptr;
    return floor && floorReflectivity > 0 && floor->reflective == 1;
}

void ilScene_c::setFloorReflective(int flag)
{
    floorReflectivity = flag != 0 ? 1.0f : 0.0f;
    if (vxWallInfo_c* floor = m_sceneData ? m_sceneData->findEntry(0) : nullptr)
        floor->reflective = flag;
}

bool ilScene_c::hasFloorShadows() const
{
    return floorShadows != 0 && m_sceneData && m_sceneData->floorShadowMode == 2;
}

void ilScene_c::setFloorShadows(int flag)
{
    floorShadows = flag;
    if (m_sceneData)
        m_sceneData->floorShadowMode = flag != 0 ? 2 : 0;
}

gcVec3_c ilScene_c::rotated(const gcVec3_c& p) const
{
    return gcVec3Rotate(p, transform);
}

void ilScene_c::faceCorners(int k, gcVec3_c out[4]) const
{
    if (floorOrientation != 7) {
        const gcVec3_c lo = bounds.minCorner(), hi = bounds.maxCorner();
        const double x[2] = {lo.x, hi.x}, y[2] = {lo.y, hi.y}, z[2] = {lo.z, hi.z};
        // Per face, the corners as (x, y, z) picks: 0 the low, 1 the high value.
        static const int kPick[6][4][3] = {
            {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}},
            {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}, {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}},
            {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, {{1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}},
        };
        for (int i = 0; i < 4; i++)
            out[i] = gcVec3_c(x[kPick[k][i][0]], y[kPick[k][i][1]], z[kPick[k][i][2]]);
        return;
    }
    // The tilted room: centred on the origin, y and z extents exchanged.
    const double a = bounds.sizeX() / 2, b = bounds.sizeZ() / 2, h = bounds.sizeY() / 2;
    // Per face, the signs of (a, b, h).
    static const int kSign[6][4][3] = {
        {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},
    };
    gcXform_c tilt = gcXformRotation(-0.5235987755983, *gcVec3_c::yAxis());
    tilt.compose(gcXformRotation(0.31415926535898, *gcVec3_c::xAxis()));
    const double s = floorOffsetNegated != 0 ? -floorOffset : floorOffset;
    const double lift = bounds.sizeZ() / 6 - s;
    for (int i = 0; i < 4; i++) {
        gcVec3_c p(kSign[k][i][0] * a, kSign[k][i][1] * b, kSign[k][i][2] * h);
        p = gcVec3Rotate(p, tilt);
        p.y += lift;
        out[i] = p;
    }
}

namespace {

// Normal from the room's centre through the wall, and the tangent.
void WallFrame(const gcVec3_c corners[4], const gcVec3_c& centre, gcVec3_c& normal, gcVec3_c& tangent)
{
    gcVec3_c m = gcVec3Add2(gcVec3Add2(corners[0], corners[1]), gcVec3Add2(corners[2], corners[3]));
    m *= 0.25;
    normal = gcVec3NormalizedCopy(gcVec3Sub2(m, centre));
    const int up = int(gcVec3Dot(normal, *gcVec3_c::yAxis()));
    if (up == 1 || up == -1)
        tangent = gcVec3_c(0, 0, 1);
    else
        tangent = gcVec3Cross(*gcVec3_c::yAxis(), normal);
}

// Face k's corners after R, with their frame.
void FaceGeometry(const ilScene_c& scene, int k, gcVec3_c corners[4], gcVec3_c& normal, gcVec3_c& tangent)
{
    scene.faceCorners(k, corners);
    for (int i = 0; i < 4; i++)
        corners[i] = scene.rotated(corners[i]);
    WallFrame(corners, scene.rotated(scene.bounds.center()), normal, tangent);
}

} // namespace

// ---- kinds

ilScene_c* ilCubicalScene_c::clone() const
{
    auto* copy = new ilCubicalScene_c;
    copy->assign(*this);
    return copy;
}

void ilCubicalScene_c::createWalls()
{
    for (int k = 0; k < 6; k++) {
        gcVec3_c corners[4], normal, tangent;
        FaceGeometry(*this, k, corners, normal, tangent);
        walls()[k] = std::make_unique<ilRectWall_c>(corners, normal, tangent);
    }
    afterCreateWalls();
}

void ilCubicalScene_c::updateWalls()
{
    // Walls numbered outside 0-5 have no face and stay as they are.
    for (auto& [number, wall] : walls()) {
        if (number < 0 || number > 5 || !wall->isRect())
            continue;
        gcVec3_c corners[4], normal, tangent;
        FaceGeometry(*this, number, corners, normal, tangent);
        static_cast<ilRectWall_c&>(*wall).setGeometry(corners, normal, tangent);
    }
}

ilScene_c* ilSphericalScene_c::clone() const
{
    auto* copy = new ilSphericalScene_c;
    copy->assign(*this);
    return copy;
}

void ilSphericalScene_c::floorDisc(gcVec3_c& centre, double& radius) const
{
    const double ex = bounds.sizeX(), ey = bounds.sizeY();
    radius = (ex > ey ? ex : ey) / 2;
    const gcVec3_c c = bounds.center();
    centre = rotated(gcVec3_c(c.x, c.y, bounds.minCorner().z));
}

void ilSphericalScene_c::createWalls()
{
    gcVec3_c centre;
    double radius;
    floorDisc(centre, radius);
    walls()[0] = std::make_unique<ilCircleWall_c>(centre, radius);
    afterCreateWalls();
}

void ilSphericalScene_c::updateWalls()
{
    auto it = walls().find(0);
    if (it == walls().end())
        return;
    gcVec3_c centre;
    double radius;
    floorDisc(centre, radius);
    if (it->second->isCircle()) {
        auto& circle = static_cast<ilCircleWall_c&>(*it->second);
        circle.setCentre(centre);
        circle.setRadius(radius);
    } else if (it->second->isSphere()) {
        auto& sphere = static_cast<ilSphereWall_c&>(*it->second);
        sphere.centre = centre;
        sphere.radius = radius;
    }
}

ilScene_c* ilBodyBasedScene_c::clone() const
{
    auto* copy = new ilBodyBasedScene_c;
    copy->assign(*this);
    return copy;
}
