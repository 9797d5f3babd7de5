// material.h -- the appearances of the display-list model: texture
// mappings, materials and decals.
//
// Every appearance of the model is a `dlMaterial` (a part's, a body's, a
// face's, an instance's override, and the base of every decal). The CAD
// scene loader keys its engine materials by these objects, so equality and
// ordering are defined field by field:
//   - two floats are equal when their difference, taken in single
//     precision, is below 0.00001; otherwise the smaller one is less. This
//     equality is not transitive, so these orderings must not key ordered
//     containers that rely on a strict weak order (see `dlPart`'s groups);
//   - decals compare by identity: every decal takes a serial number when it
//     is made (`suNextSerial`); a copy is a new decal, an assignment keeps
//     the target's identity.
//
// Ownership: a decal list holds shared owners, so a copied material shares
// its decals with its source (the same identities) and every decal is
// destroyed once, when its last list lets it go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

class dlDecal;

using dlDecalList = std::vector<std::shared_ptr<dlDecal>>;

// -1, 0 or 1: a is less, equal or greater under the float rule above.
TALLYREEL_API int dlCompareFloats(float a, float b);

// How an image is mapped onto a surface.
class TALLYREEL_API dlTexture
{
public:
    uint32_t MappingType = 1; // 1: no texture mapping; decals use 2 to 6
    float AxisU[3] = {};
    float AxisV[3] = {};
    float Rotation = 0; // radians
    float Origin[3] = {};
    float ExtentU = 0; // 1 / the texture's size along AxisU
    float ExtentV = 0;
    float OffsetU = 0;
    float OffsetV = 0;
    float MappingScale = 0;
    float Centre[3] = {}; // texture point (0.5, 0.5, 0) in model space; not compared
    CString FileName;

    // Differ in the mapping type, a float of the frame, extents, rotation,
    // offsets or scale, or the file name. `Centre` takes no part.
    bool operator!=(const dlTexture& other) const;
    // Mapping type, AxisU, AxisV, Origin, ExtentV before ExtentU, Rotation,
    // offsets, scale; then the file name.
    bool operator<(const dlTexture& other) const;
};

class TALLYREEL_API dlMaterial
{
public:
    dlMaterial();
    dlMaterial(const dlMaterial& other);
    // Copies every member; the target's old decals are let go and it shares
    // the source's.
    dlMaterial& operator=(const dlMaterial& other);
    virtual ~dlMaterial();

    virtual bool isDecal() const { return false; }
    // Every plain material orders before every decal; see material.cpp for
    // the field order.
    virtual bool operator<(const dlMaterial& other) const;
    // Lighting factors, colours, the same decal objects in the same order,
    // render values and the bump file; neither the texture nor the names.
    bool operator==(const dlMaterial& other) const;

    // Appends a decal (null is ignored); the list shares its ownership.
    void addDecals(std::shared_ptr<dlDecal> decal);
    dlDecalList& getDecals() { return Decals; }
    const dlDecalList& getDecals() const { return Decals; }

    float Red = 1, Green = 0, Blue = 0;
    float Ambient = 0.5f;
    float Diffuse = 1.0f;
    float Specular = 0;
    float Roughness = 0;
    float Transparency = 0;
    float Emission = 0;
    dlTexture Texture;
    uint32_t Colour = 0xFFFFFF; // 0x00BBGGRR
    int32_t Index = -1;
    float Reflection = 0;
    int32_t AuxMode = 0;
    uint32_t SpecularColour = 0xFFFFFF; // 0x00BBGGRR
    uint8_t Flag5 = 0, Flag6 = 0;
    float Luminous = 0;
    float GatedValue1 = 0, GatedValue2 = 0;
    float RefractionIndex = 1.0f;
    float TransparencyRoughness = 0;
    uint8_t Flag12 = 0, Flag14 = 0;
    int32_t FinishIndex = 0;
    dlDecalList Decals;
    std::string Name;
    std::string MaterialName;   // "texture" for decals
    std::string ImageName;      // image text and the image's file title
    std::string AppearanceName; // lower case; "custom_texture" for decals
    std::string SourceName;
    std::string BumpFile;
};

// A material with a mask, placed on one face.
class TALLYREEL_API dlDecal : public dlMaterial
{
public:
    dlDecal();
    // A new decal (a new identity) with the source's values.
    dlDecal(const dlDecal& other);
    // Takes the source's values and keeps this decal's identity.
    dlDecal& operator=(const dlDecal& other);
    ~dlDecal() override;

    bool isDecal() const override { return true; }
    // Never before a plain material; instance decals first; see
    // material.cpp for the field order.
    bool operator<(const dlMaterial& other) const override;
    // The material's equality and the mask, placement and identifiers;
    // `FaceId` takes no part.
    bool operator==(const dlDecal& other) const;

    // The identity the orderings compare.
    uint64_t serial() const { return m_serial; }

    // Decal images with their masks in the alpha channel (written to the
    // bitmap folder, see bitmap.h); on success Texture.FileName names the
    // new image, otherwise it is unchanged. The image and the mask are
    // sought as decal images from the reference folder. Results are kept
    // for the library's life: the same image, mask and invert flag (paths
    // compared ignoring case), or the same image and colour list, reuse the
    // first result without reading a file.
    // Alpha from the mask's blue byte (255 minus it when inverted), the mask
    // sampled at the image's scale; a mask that does not load gives an
    // unmasked copy.
    void generateNewImageUsingMaskFile(const CString& referenceFolder, const CString& maskFile, bool invert);
    // Alpha 0 for the pixels whose colour is in ColorMask, 255 for the rest.
    void generateNewImageUsingMaskColors(const CString& referenceFolder);

    std::vector<uint32_t> getColorMask() const { return ColorMask; }
    void setColorMask(std::vector<uint32_t> colours) { ColorMask = std::move(colours); }
    const CString& getMaskFilename() const { return MaskFilename; }
    void setMaskFilename(const CString& name) { MaskFilename = name; }
    int32_t getMaskInvert() const { return MaskInvert; }
    void setMaskInvert(int32_t invert) { MaskInvert = invert; }
    float getTextureTransU() const { return TextureTransU; }
    void setTextureTransU(float value) { TextureTransU = value; }
    float getTextureTransV() const { return TextureTransV; }
    void setTextureTransV(float value) { TextureTransV = value; }
    float getTextureAngleUV() const { return TextureAngleUV; }
    void setTextureAngleUV(float value) { TextureAngleUV = value; }
    int32_t getFaceId() const { return FaceId; }
    void setFaceId(int32_t id) { FaceId = id; }
    int32_t getUODecalId() const { return UODecalId; }
    void setUODecalId(int32_t id) { UODecalId = id; }
    int32_t getUseUnderlyingAppearance() const { return UseUnderlyingAppearance; }
    void setUseUnderlyingAppearance(int32_t use) { UseUnderlyingAppearance = use; }
    const std::string& getPickDecalTag() const { return PickDecalTag; }
    void setPickDecalTag(const std::string& tag) { PickDecalTag = tag; }
    int32_t getInstanceDecal() const { return InstanceDecal; }
    void setInstanceDecal(int32_t flag) { InstanceDecal = flag; }

    CString MaskFilename;
    int32_t MaskInvert = 0;
    std::vector<uint32_t> ColorMask; // 0x00BBGGRR colours that become transparent
    float TextureTransU = 0, TextureTransV = 0;
    float TextureAngleUV = 0;
    int32_t FaceId = -1;
    int32_t UODecalId = 0;
    int32_t UseUnderlyingAppearance = 1;
    std::string PickDecalTag;
    int32_t InstanceDecal = 0; // non-zero: a decal of an instance

private:
    uint64_t m_serial;
};
