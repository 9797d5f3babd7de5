// part.h -- the building blocks of the display-list model: boxes,
// transforms, faces, bodies, parts and the instances that place them.
//
// A `dlPart` is one part model in one configuration with its tessellated
// bodies; a body is a list of faces; a face is a set of triangle strips. A
// `dlInstance` places a part with a transform, a visibility, and optionally
// an override material and decals of its own.
//
// Ownership: the model owns its parts and its instance array; a part owns
// its bodies, a body its faces and its material, a face its arrays, its
// material and (shared with copies of materials) its decals; an instance
// owns its override material and its decals. None of these copies: they
// are made and filled in place by the document reader.
//
// A part groups its instances by look (`addAssociatedInstance`) so the CAD
// scene loader builds one surface per look. Because the float equality of
// the appearances is not transitive, the groups are a list in creation
// order, and an instance joins the first group whose look neither orders
// before nor after its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tallyreel/export.h>
#include <tallyreel/material.h>

class dlAssemblyNode;
class dlPart;

// An axis-aligned box with a cached radius. A new box is unset: minima at
// the largest float, maxima at its negative.
class TALLYREEL_API dlBBox
{
public:
    static constexpr float Unset = 3.4028235e38f;

    float Minimum[3] = {Unset, Unset, Unset};
    float Maximum[3] = {-Unset, -Unset, -Unset};
    float Radius = -1; // negative: not computed

    // Extends the box by the point (three floats); the radius is computed
    // again on the next getRadius.
    void addPoint(const float* point);
    // Half the diagonal, in single precision, cached; +infinity when unset.
    float getRadius();
    // 0 while all six values are the unset ones, 1 otherwise.
    int32_t isSet() const;
    // Length of the diagonal in double precision (finite when unset).
    double getDiagonalLength() const;
};

// A 4x4 transform of row vectors: rows 0 to 2 rotation and scale, row 3 the
// translation (x, y, z, 1). `Angles` are filled by the CAD scene loader.
class TALLYREEL_API dlXform
{
public:
    float Matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float Angles[3] = {};
};

class TALLYREEL_API dlFace
{
public:
    dlFace();
    ~dlFace();
    dlFace(const dlFace&) = delete;
    dlFace& operator=(const dlFace&) = delete;

    // Appends a decal (null is ignored).
    void addDecal(std::shared_ptr<dlDecal> decal);
    dlDecalList getDecalList() const { return Decals; }

    int32_t VertexCount = 0;
    std::unique_ptr<float[]> Vertices;  // 6 per vertex: position, normal; strip after strip
    std::unique_ptr<float[]> TexCoords; // 2 per vertex, or null
    int32_t StripCount = 0;
    std::unique_ptr<int32_t[]> StripStarts;  // first vertex of each strip
    std::unique_ptr<int32_t[]> StripLengths; // vertices of each strip
    std::unique_ptr<dlMaterial> Material;
    dlBBox BoundingBox;
    int32_t TriangleCount = 0; // sum of (length - 2) over the strips
    int32_t FaceId = -1;       // the face's number in the document; decals name it
    int32_t SecondaryFaceId = -1;
    int32_t MaterialLevel = 0;
    dlDecalList Decals;
};

class TALLYREEL_API dlBody
{
public:
    dlBody();
    ~dlBody();
    dlBody(const dlBody&) = delete;
    dlBody& operator=(const dlBody&) = delete;

    int32_t FaceCount = 0;
    std::unique_ptr<dlFace[]> Faces;
    std::unique_ptr<dlMaterial> Material;
    uint8_t BodyFlag = 0; // set: the loader builds the faces again in a second pass
    dlBBox BoundingBox;
    int32_t BodyValue = 100;
};

class TALLYREEL_API dlInstance
{
public:
    dlInstance();
    ~dlInstance();
    dlInstance(const dlInstance&) = delete;
    dlInstance& operator=(const dlInstance&) = delete;

    // Appends a decal (null is ignored).
    void addDecal(std::shared_ptr<dlDecal> decal);
    dlDecalList getDecalList() const { return Decals; }
    // The decals lying on the face with that id, in list order.
    dlDecalList getDecalList(int32_t faceId) const;
    int32_t getVisible() const { return Visible; }
    void setVisible(int32_t visible) { Visible = visible; }

    dlPart* Part = nullptr; // owned by the model
    std::string ConfigurationName;
    dlXform Transform;
    std::string PathName;     // "/"-separated component tokens; "root" in a part document
    std::string InstanceName; // the last token of PathName
    std::unique_ptr<dlMaterial> OverrideMaterial;
    dlAssemblyNode* Node = nullptr; // the hierarchy node holding the instance
    dlDecalList Decals;
    int32_t Visible = 1;
};

// One look of a part and the ids the CAD scene loader keeps for it.
struct TALLYREEL_API dlAppearanceGroup
{
    const dlInstance* Key = nullptr;    // the instance whose look the group has
    std::vector<dlInstance*> Instances; // in the order they joined; the key first
    int32_t ItemId = -1;                // engine item of the look
    int32_t PersistentId = 0;           // number of the group in order of creation
};

class TALLYREEL_API dlPart
{
public:
    dlPart();
    ~dlPart();
    dlPart(const dlPart&) = delete;
    dlPart& operator=(const dlPart&) = delete;

    // Puts the instance into the first group of the same look, or into a new
    // group (item id -1, the next persistent id).
    void addAssociatedInstance(dlInstance* instance);
    // The ids of the instance's group. For a look without a group an entry
    // holding 0 is made (in `UngroupedLooks`) and 0 answered.
    int32_t getAssociatedItemID(const dlInstance* instance);
    void setAssociatedItemID(const dlInstance* instance, int32_t id);
    int32_t getAssociatedPersistentID(const dlInstance* instance);

    int32_t BodyCount = 0;
    std::unique_ptr<dlBody[]> Bodies;
    dlBBox BoundingBox;        // part coordinates
    int32_t InstanceCount = 0; // instances placing the part
    std::string Name;          // "<configuration>component", or the file name of a part document
    std::string ComponentName;
    dlMaterial Material;
    std::vector<dlAppearanceGroup> AppearanceGroups; // in order of creation
    std::vector<dlAppearanceGroup> UngroupedLooks;   // ids asked for looks without a group; no instances

private:
    dlAppearanceGroup& lookEntry(const dlInstance* instance);
};
