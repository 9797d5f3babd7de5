// scene.h -- the renderer scene of a part document: renderer materials of
// older documents and their conversion into visual properties, the scene
// settings (`vxSceneData_c` with its wall settings and colours), the scene
// walls and the scene kinds with their wall generation.
//
// All classes are only loaded, never stored. V is the stream's document
// version (suLoadingVersion); "from N" is read when V >= N.
//
// Ownership: objects read with ReadObject (scene data, visual properties of
// newer walls) belong to the archive's load table; a wall or scene that
// holds one keeps the table alive and lets go of the object with
// suDeleteObject. Walls belong to their scene's map, wall settings to their
// scene data's map; a repeated number replaces (and frees) the earlier one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <tallyreel/archive.h>
#include <tallyreel/box.h>
#include <tallyreel/export.h>
#include <tallyreel/geom.h>
#include <tallyreel/object.h>
#include <tallyreel/text.h>
#include <tallyreel/visprops.h>

// ---- renderer materials

// The material record of the earlier renderer. Values that the conversion
// does not use are carried in stream order in carriedWord, carriedReal and
// carriedText.
class TALLYREEL_API VXMaterialProperties_c : public CObject
{
public:
    static constexpr int kCarriedWords = 30;
    static constexpr int kCarriedReals = 31;
    static constexpr int kCarriedTexts = 2;

    VXMaterialProperties_c();

    virtual CString queryText() const { return {}; }
    virtual void applyText(const CString&) {}
    virtual int queryFlag1() const { return 0; }
    virtual int queryFlag2() const { return 1; }

    // Reads the stream form (the wrapper's Serialize calls it).
    void serializeIn(CArchive& ar);
    // Fills the visual properties' colour and its material's factors,
    // names, texture and render appearance (the material must exist).
    void convertTo(moVisualProperties_c& target) const;

    int32_t type = -1;
    uint32_t colour = 0, colour2 = 0, colour3 = 0;
    int32_t mappingType = 4;
    double scaleU = 0, scaleV = 0;
    int32_t scaleFlag = 0;
    double offsetU = 0, offsetV = 0;
    double rotation = 0; // degrees
    double width = 1.0, height = 1.0;
    double angle1 = 0, angle2 = 0; // degrees
    double mappingScale = 0;
    CString textureFile;
    double ambient = 1.0, diffuse = 1.0, specular = 1.0, shininess = 0.3125, transparency = 0, emission = 0;
    gcVec3_c axisU{1, 0, 0}, axisV{0, 1, 0}, origin{0, 0, 0};
    CString extraFile;
    CString appearanceName; // from 3556
    int32_t link1 = 0, link2 = 0;

    int32_t carriedWord[kCarriedWords];
    double carriedReal[kCarriedReals];
    CString carriedText[kCarriedTexts];
};

class TALLYREEL_API moVXMaterialProperties_c : public CObject
{
    TR_DECLARE_SERIAL(moVXMaterialProperties_c)
public:
    moVXMaterialProperties_c();
    ~moVXMaterialProperties_c() override;
    moVXMaterialProperties_c(const moVXMaterialProperties_c&) = delete;
    moVXMaterialProperties_c& operator=(const moVXMaterialProperties_c&) = delete;

    void Serialize(CArchive& ar) override;
    CString queryText() const { return record->queryText(); }
    void applyText(const CString& text) { record->applyText(CString(text)); }
    int queryFlag1() const { return 0; }
    int queryFlag2() const { return 1; }
    // A mapping scale of exactly 0 becomes 1.0; then the record's conversion.
    void convertTo(moVisualProperties_c& target);

    std::unique_ptr<VXMaterialProperties_c> record;
};

// ---- scene settings

class TALLYREEL_API color : public CObject
{
    TR_DECLARE_SERIAL(color)
public:
    color() = default;
    color(double r, double g, double b)
        : red(r)
        , green(g)
        , blue(b)
    {}
    color(const color& other) = default;
    color& operator=(const color& other) = default;
    // Three doubles (the embedded form has no class tag).
    void Serialize(CArchive& ar) override;

    double red = 0, green = 0, blue = 0;
};

// The settings of one wall: two strings, then int32 intValue1, reflective,
// intValue2 and, from 3601, intValue3 (0 below).
class TALLYREEL_API vxWallInfo_c : public CObject
{
    TR_DECLARE_SERIAL(vxWallInfo_c)
public:
    vxWallInfo_c() = default;
    vxWallInfo_c(const vxWallInfo_c& other) = default;
    vxWallInfo_c& operator=(const vxWallInfo_c& other) = default;
    void Serialize(CArchive& ar) override;

    CString text1, text2;
    int32_t intValue1 = 0;
    int32_t reflective = 0;
    int32_t intValue2 = 0;
    int32_t intValue3 = 0;
};

// The scene settings. Wall entries: from 3576 an int32 wall number before
// each bare wall layout, below it the entry's position; wall 0 is the floor.
class TALLYREEL_API vxSceneData_c : public CObject
{
    TR_DECLARE_SERIAL(vxSceneData_c)
public:
    vxSceneData_c() = default;
    vxSceneData_c(const vxSceneData_c&) = delete;
    vxSceneData_c& operator=(const vxSceneData_c&) = delete;
    ~vxSceneData_c() override;
    void Serialize(CArchive& ar) override;

    CString backplateImageName() const { return backplateImage; }
    CString environmentImageName() const { return environmentImage; }
    // The settings of the wall number; null when there are none.
    vxWallInfo_c* findEntry(int32_t wall) const;
    const std::map<int32_t, std::unique_ptr<vxWallInfo_c>>& entries() const { return m_entries; }

    CString scenePath;
    CString sceneName = u"SCENE";
    CString sceneName2;
    int32_t floorShadowMode = 0; // 2: the floor shows shadows
    int32_t intValue1 = 0, intValue2 = 0, intValue3 = 0;
    double realValue1 = 0, realValue2 = 0, realValue3 = 0, realValue4 = 0;
    int32_t intValue4 = 0, intValue5 = 0, intValue6 = 0;
    int32_t backgroundType = 1;
    color backgroundColor1{1, 1, 1};
    color backgroundColor2{1, 1, 1};
    CString backplateImage;
    double realValue5 = 1.0;
    int32_t intValue7 = 0, intValue8 = 0;
    color color3, color4;
    CString environmentImage;
    double realValue6 = 1.0, realValue7 = 1.0;
    int32_t intValue9 = 2;
    int32_t intValue10 = 0;
    color color5;
    double realValue8 = 0, realValue9 = 0;
    int32_t intValue11 = 0;
    int32_t intValue12 = 1;
    int32_t intValue13 = 0, intValue14 = 0, intValue15 = 1;                          // from 3596
    int32_t intValue16 = 1;                                                          // from 3898
    double backgroundBrightness = 0, renderingBrightness = 0, sceneReflectivity = 0; // from 4501
    int32_t intValue17 = 1;                                                          // from 4881
    // Not in the stream.
    double realValue10 = 0;
    int32_t intValue18 = 0;
    double floorReflectivity = 1.0; // set by the scene from its own
    double sceneValue = 0;          // set by the scene from its realValue2

private:
    std::map<int32_t, std::unique_ptr<vxWallInfo_c>> m_entries;
};

// ---- walls

// A wall of a renderer scene: an appearance and, by kind, a geometry. Walls
// have no class of their own: scenes make them from a type code (1
// rectangular, 2 circular, 3 spherical).
//
// Stream form (base): below 4479 a renderer material object (or null),
// converted at once into visual properties; int32 intValue2; from 3909
// int32 intValue3; from 4479 a visual-properties object (or null) and int32
// intValue1. A rectangular wall then has 18 floats: the four corners, then
// normal and tangent interleaved (nx, tx, ny, ty, nz, tz).
class TALLYREEL_API ilWall_c : public CObject
{
public:
    ilWall_c() = default;
    // Takes over the visual properties (null: none).
    explicit ilWall_c(moVisualProperties_c* visual)
        : visualProperties(visual)
    {}
    ~ilWall_c() override;

    void Serialize(CArchive& ar) override;
    virtual ilWall_c* clone() const = 0;
    virtual int isRect() const { return 0; }
    virtual int isCircle() const { return 0; }
    virtual int isSphere() const { return 0; }

    moVisualProperties_c* visualProperties = nullptr;
    int32_t intValue1 = 0, intValue2 = 0, intValue3 = 0;

protected:
    ilWall_c(const ilWall_c& other);
    ilWall_c& operator=(const ilWall_c& other);

private:
    // Holds the load table while visualProperties is one of its objects.
    std::shared_ptr<suLoadTable> m_table;
};

class TALLYREEL_API ilRectWall_c : public ilWall_c
{
public:
    ilRectWall_c() = default;
    ilRectWall_c(const gcVec3_c corners[4], const gcVec3_c& normal, const gcVec3_c& tangent,
                 moVisualProperties_c* visual = nullptr);
    ilRectWall_c(const ilRectWall_c& other) = default;
    ilRectWall_c& operator=(const ilRectWall_c& other) = default;

    void Serialize(CArchive& ar) override;
    ilWall_c* clone() const override { return new ilRectWall_c(*this); }
    int isRect() const override { return 1; }
    // Every coordinate stored as a float.
    void setGeometry(const gcVec3_c corners[4], const gcVec3_c& normal, const gcVec3_c& tangent);

    float corners[4][3] = {};
    float normal[3] = {};
    float tangent[3] = {};
};

class TALLYREEL_API ilCircleWall_c : public ilWall_c
{
public:
    ilCircleWall_c() = default;
    ilCircleWall_c(const gcVec3_c& centre, double radius, moVisualProperties_c* visual = nullptr);
    ilCircleWall_c(const ilCircleWall_c& other) = default;
    ilCircleWall_c& operator=(const ilCircleWall_c& other) = default;

    ilWall_c* clone() const override { return new ilCircleWall_c(*this); }
    int isCircle() const override { return 1; }
    void setCentre(const gcVec3_c& c);
    void setRadius(double r) { radius = r; }

    float centre[3] = {};
    double radius = -1.0;
};

class TALLYREEL_API ilSphereWall_c : public ilWall_c
{
public:
    ilSphereWall_c() = default;
    ilSphereWall_c(const gcVec3_c& centre, double radius, moVisualProperties_c* visual = nullptr);
    ilSphereWall_c(const ilSphereWall_c& other) = default;
    ilSphereWall_c& operator=(const ilSphereWall_c& other) = default;

    ilWall_c* clone() const override { return new ilSphereWall_c(*this); }
    int isSphere() const override { return 1; }

    gcVec3_c centre;
    double radius = -1.0;
};

// ---- scenes

// A shared background bitmap, counted. Making one registers it in the
// process-wide map under its name (an entry of that name stays in place).
class TALLYREEL_API ilSharedBackgroundDib_c
{
public:
    static ilSharedBackgroundDib_c* make(const CString& name, int32_t dib);
    // Decrements the count; at 0 the record leaves the map (when it is the
    // one registered) and is freed.
    void release();

    int32_t refCount = 1;
    int32_t dib = 0;
    CString name;
};
// The process-wide map of shared backgrounds, by case-sensitive name.
using sharedBackgroundDibMap_c = std::map<CString, ilSharedBackgroundDib_c*>;
TALLYREEL_API sharedBackgroundDibMap_c& ilSharedBackgroundDibMap();

using ilWallMap = std::map<int32_t, std::unique_ptr<ilWall_c>>;

// The room around the model. Stream form: a node name (dropped), six int32
// (ignored), the scene data object (or null), int32 wall count and per wall
// (from 3576 an int32 wall number, then) the int32 type and the wall; the
// bounds record, int32 floorOrientation, the transform, an object of any
// class (dropped), int32 floorDirection, double floorOffset, int32
// floorOffsetNegated, doubles realValue1 and realValue2, int32
// floorShadows, float floorReflectivity, int32 intValue1; from 3666 int32
// intValue3; from 3898 int32 intValue7; from 4624 int32 intValue8.
// A wall type other than 1, 2 or 3 throws the generic archive exception.
class TALLYREEL_API ilScene_c
{
public:
    ilScene_c() = default;
    // Takes over the scene data (null: none).
    ilScene_c(const gcBox_c& bounds, const gcXform_c& transform, int32_t floorOrientation,
              vxSceneData_c* sceneData);
    ilScene_c(const ilScene_c&) = delete;
    ilScene_c& operator=(const ilScene_c&) = delete;
    virtual ~ilScene_c();

    // A new scene of the same kind holding an assign copy.
    virtual ilScene_c* clone() const = 0;
    // Frees this scene's walls and copies the other's (walls cloned); the
    // scene data and shared background become null. Nothing for itself.
    virtual void assign(const ilScene_c& other);
    virtual ilWallMap& walls() { return m_walls; }
    const ilWallMap& walls() const { return m_walls; }
    virtual void createWalls() = 0;
    virtual void updateWalls() = 0;
    virtual void afterCreateWalls() {}
    virtual void refreshView() {}
    virtual int isCubical() const { return 0; }
    virtual int isSpherical() const { return 0; }
    virtual int queryFlag() const { return 0; }
    virtual void notifyA(int) {}
    virtual void notifyB(int) {}
    // Loading only; a storing archive stores nothing.
    virtual void Serialize(CArchive& ar);

    bool isFloorReflective() const;
    void setFloorReflective(int flag);
    bool hasFloorShadows() const;
    void setFloorShadows(int flag);

    vxSceneData_c* sceneData() const { return m_sceneData; }
    ilSharedBackgroundDib_c* sharedBackground() const { return m_sharedBackground; }
    // The corners of face k (0-5) before R: the box's sides, or the tilted
    // room of floor orientation 7.
    void faceCorners(int k, gcVec3_c out[4]) const;
    // p rotated by the transform's rotation alone.
    gcVec3_c rotated(const gcVec3_c& p) const;

    gcBox_c bounds;
    int32_t floorOrientation = 0; // 7: the tilted room
    gcXform_c transform;
    int32_t floorDirection = 0;
    double floorOffset = 0;
    int32_t floorOffsetNegated = 0;
    double realValue1 = 0, realValue2 = 0;
    int32_t floorShadows = 0;
    float floorReflectivity = 0;
    int32_t intValue1 = 1, intValue2 = 0;
    int32_t intValue3 = 0; // from 3666
    int32_t intValue4 = 0, intValue5 = 0, intValue6 = 0;
    int32_t intValue7 = 1; // from 3898
    int32_t intValue8 = 1; // from 4624
    int32_t intValue9 = 0;

private:
    void dropSceneData();

    vxSceneData_c* m_sceneData = nullptr;
    std::shared_ptr<suLoadTable> m_table; // while m_sceneData is one of its objects
    ilWallMap m_walls;
    ilSharedBackgroundDib_c* m_sharedBackground = nullptr;
};

// Six rectangular walls, numbered by face.
class TALLYREEL_API ilCubicalScene_c : public ilScene_c
{
public:
    using ilScene_c::ilScene_c;
    ilScene_c* clone() const override;
    void createWalls() override;
    void updateWalls() override;
    int isCubical() const override { return 1; }
};

// One circular floor wall, number 0.
class TALLYREEL_API ilSphericalScene_c : public ilScene_c
{
public:
    using ilScene_c::ilScene_c;
    ilScene_c* clone() const override;
    void createWalls() override;
    void updateWalls() override;
    int isSpherical() const override { return 1; }
    // Centre and radius of the floor disc.
    void floorDisc(gcVec3_c& centre, double& radius) const;
};

class TALLYREEL_API ilBodyBasedScene_c : public ilScene_c
{
public:
    using ilScene_c::ilScene_c;
    ilScene_c* clone() const override;
    void createWalls() override {}
    void updateWalls() override {}

    int32_t bodyValue = 0;
};

// The wall of a type code (1, 2, 3); null for another code.
TALLYREEL_API ilWall_c* ilMakeWall(int32_t type);
