// scenedata.h -- the application's own scene data stored inside a CAD
// document: mask materials, the environment, an optional camera and an
// optional scene, read from the stream "ThirdPtyStore/Glisten/ShaderData".
//
// The stream is an archive of versioned records (versions 0 to 10; a
// version above 10 reads like 10). Every record is one `serialize` that
// loads or stores by the archive's mode; storing always writes version 10.
// A field that a version does not hold keeps the constructor's value:
// -1.0e8 stands for "not set" (the loader applies an environment or camera
// value only above it). Narrow text is UTF-8; strings are stored in the
// 16-bit form and read in either form.
//
// Camera records carry custom views: files of the user's custom-views
// folder ($XDG_CONFIG_HOME or ~/.config, then "Brightforge/Presets/Views/"),
// copied into the stream when storing and written back into that folder
// when reading. A stored name keeps only its last component; a name that is
// empty, "." or "..", or holds a control character, is skipped (its bytes
// are still consumed). A length beyond the bytes left throws end of file
// before anything is allocated or written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

class CArchive;

// The archive a record is read from or written to, with the storage
// version that governs the records' version guards.
class TALLYREEL_API GNArchive
{
public:
    GNArchive(CArchive& archive, uint32_t version)
        : ar(archive)
        , version(version)
    {}
    bool isLoading() const;

    CArchive& ar;
    uint32_t version;
};

class TALLYREEL_API GNSerializable
{
public:
    virtual void serialize(GNArchive& ar) = 0;

protected:
    GNSerializable() = default;
    GNSerializable(const GNSerializable&) = default;
    GNSerializable& operator=(const GNSerializable&) = default;
    ~GNSerializable() = default;
};

class TALLYREEL_API GNFloatChannel final : public GNSerializable
{
public:
    GNFloatChannel() = default;
    GNFloatChannel(const std::string& name, float value)
        : FloatVal(value)
        , ChannelName(name)
    {}
    void serialize(GNArchive& ar) override;

    void setChannelName(const std::string& name) { ChannelName = name; }
    std::string getChannelName() const { return ChannelName; }
    void setFloatVal(float value) { FloatVal = value; }
    float getFloatVal() const { return FloatVal; }

    float FloatVal = 0.0f;
    std::string ChannelName;
};

class TALLYREEL_API GNStringTag final : public GNSerializable
{
public:
    GNStringTag() = default;
    GNStringTag(uint32_t id, const std::string& tag)
        : TagID(id)
        , Tag(tag)
    {}
    void serialize(GNArchive& ar) override;

    void setTagID(uint32_t id) { TagID = id; }
    uint32_t getTagID() const { return TagID; }
    void setTag(const std::string& tag) { Tag = tag; }
    std::string getTag() const { return Tag; }

    uint32_t TagID = 0; // a four-character code
    std::string Tag;
};

// The material assigned to one mask (a named selection of the model).
class TALLYREEL_API GNMaskMaterial final : public GNSerializable
{
public:
    GNMaskMaterial() = default;
    GNMaskMaterial(const GNMaskMaterial&) = default;
    void operator=(const GNMaskMaterial& other);
    void serialize(GNArchive& ar) override;

    void setMaskName(const char* text) { MaskName = text ? text : ""; }
    std::string getMaskName() const { return MaskName; }
    void setMaskType(const char* text) { MaskType = text ? text : ""; }
    std::string getMaskType() const { return MaskType; }
    void setMaskPTag(const char* text) { MaskPTag = text ? text : ""; }
    std::string getMaskPTag() const { return MaskPTag; }
    void setMaterialName(const char* text) { MaterialName = text ? text : ""; }
    std::string getMaterialName() const { return MaterialName; }
    // Red, green, blue (0 to 1) and the diffuse amount.
    void setDiffuseColor(const float colour[4]);
    float* getDiffuseColor() { return DiffuseColor; }
    void setMaterialAtRoot(bool atRoot) { MaterialAtRoot = atRoot; }
    bool getMaterialAtRoot() const { return MaterialAtRoot; }
    bool getAdvMaterialIsSet() const { return AdvMaterialIsSet; }
    std::vector<GNFloatChannel>& getFloatChannels() { return FloatChannels; }
    std::vector<GNStringTag>& getStringTags() { return StringTags; }
    void addFloatChannel(const std::string& name, float value) { FloatChannels.emplace_back(name, value); }
    void addStringTag(uint32_t id, const std::string& tag) { StringTags.emplace_back(id, tag); }

    float DiffuseColor[4] = {};
    std::string MaskType;
    std::string MaskPTag;
    std::string MaskName;
    std::string MaterialName;
    bool MaterialAtRoot = false;
    std::vector<GNFloatChannel> FloatChannels;
    std::vector<GNStringTag> StringTags;
    bool AdvMaterialIsSet = true; // false when read from a version-0 stream
};

class TALLYREEL_API GNEnvironmentMaterial final : public GNSerializable
{
public:
    void serialize(GNArchive& ar) override;

    void setEnvironmentName(const char* text) { EnvironmentName = text ? text : ""; }
    std::string getEnvironmentName() const { return EnvironmentName; }
    std::vector<GNStringTag>& getStringTags() { return StringTags; }
    void addStringTag(uint32_t id, const std::string& tag) { StringTags.emplace_back(id, tag); }
    void setWhiteLevel(float v) { WhiteLevel = v; }
    float getWhiteLevel() const { return WhiteLevel; }
    void setClamp(bool v) { Clamp = v; }
    bool getClamp() const { return Clamp; }
    void setGamma(float v) { Gamma = v; }
    float getGamma() const { return Gamma; }
    void setBloom(bool v) { Bloom = v; }
    bool getBloom() const { return Bloom; }
    void setBloomThr(float v) { BloomThr = v; }
    float getBloomThr() const { return BloomThr; }
    void setBloomRad(float v) { BloomRad = v; }
    float getBloomRad() const { return BloomRad; }
    void setToneAmt(float v) { ToneAmt = v; }
    float getToneAmt() const { return ToneAmt; }

    std::string EnvironmentName;
    std::vector<GNStringTag> StringTags;
    float WhiteLevel = -1.0e8f;
    bool Clamp = false;
    float Gamma = -1.0e8f;
    bool Bloom = false;
    float BloomThr = -1.0e8f;
    float BloomRad = -1.0e8f;
    float ToneAmt = -1.0e8f;
};

class TALLYREEL_API GNCameraData final : public GNSerializable
{
public:
    void serialize(GNArchive& ar) override;

    void setRotation(const float v[3]);
    float* getRotation() { return Rotation; }
    void setTranslation(const float v[3]);
    float* getTranslation() { return Translation; }
    void setTarget(float v) { Target = v; }
    float getTarget() const { return Target; }
    void setFocalLength(float v) { FocalLength = v; }
    float getFocalLength() const { return FocalLength; }
    void setProjType(int32_t v) { ProjType = v; }
    int32_t getProjType() const { return ProjType; }
    void setFocusDist(float v) { FocusDist = v; }
    float getFocusDist() const { return FocusDist; }
    void setFStop(float v) { FStop = v; }
    float getFStop() const { return FStop; }
    void setFrameWidth(int32_t v) { FrameWidth = v; }
    int32_t getFrameWidth() const { return FrameWidth; }
    void setFrameHeight(int32_t v) { FrameHeight = v; }
    int32_t getFrameHeight() const { return FrameHeight; }
    void setRDOF(bool v) { RDOF = v; }
    bool getRDOF() const { return RDOF; }
    void setPreviewRenderQuality(const char* t) { PreviewRenderQuality = t ? t : ""; }
    std::string getPreviewRenderQuality() const { return PreviewRenderQuality; }
    void setFullRenderQuality(const char* t) { FullRenderQuality = t ? t : ""; }
    std::string getFullRenderQuality() const { return FullRenderQuality; }
    void setImageFormat(const char* t) { ImageFormat = t ? t : ""; }
    std::string getImageFormat() const { return ImageFormat; }

    // The custom-view block: a count, then per view a name, a length and
    // the file's bytes.
    void readCustomViews(GNArchive& ar);
    void writeCustomViews(GNArchive& ar);
    // Reads one view and writes it into the folder (nothing is written when
    // the folder is empty or the name is unusable).
    void readCustomView(GNArchive& ar, const CString& folder);
    // Stores the file as one view; 0 when it cannot be read (nothing stored).
    int writeCustomView(GNArchive& ar, const CString& path);

    float Rotation[3] = {};
    float Translation[3] = {};
    float Target = 0;
    float FocalLength = -3.4028235e38f;
    int32_t ProjType = -1;
    float FocusDist = -1.0e8f;
    float FStop = -1.0e8f;
    int32_t FrameWidth = 100;
    int32_t FrameHeight = 100;
    bool RDOF = false;
    std::string PreviewRenderQuality;
    std::string FullRenderQuality;
    std::string ImageFormat;
};

class TALLYREEL_API GNSceneData final : public GNSerializable
{
public:
    void serialize(GNArchive& ar) override;

    void setEnvironmentImage(const char* t) { EnvironmentImage = t ? t : ""; }
    std::string getEnvironmentImage() const { return EnvironmentImage; }
    void setBackPlateImage(const char* t) { BackPlateImage = t ? t : ""; }
    std::string getBackPlateImage() const { return BackPlateImage; }
    void setFloor(const char* t) { Floor = t ? t : ""; }
    std::string getFloor() const { return Floor; }
    void setFloorType(const char* t) { FloorType = t ? t : ""; }
    std::string getFloorType() const { return FloorType; }
    void setEnvVisibility(bool v) { EnvVisibility = v; }
    bool getEnvVisibility() const { return EnvVisibility; }
    void setBkplVisibility(bool v) { BkplVisibility = v; }
    bool getBkplVisibility() const { return BkplVisibility; }
    void setFloorVisibility(bool v) { FloorVisibility = v; }
    bool getFloorVisibility() const { return FloorVisibility; }
    void setFloorFlip(bool v) { FloorFlip = v; }
    bool getFloorFlip() const { return FloorFlip; }

    std::string EnvironmentImage;
    std::string BackPlateImage;
    std::string Floor = "ZX";
    std::string FloorType = "shadow";
    bool EnvVisibility = false;
    bool BkplVisibility = false;
    bool FloorVisibility = true;
    bool FloorFlip = false;
};

// A texture placement record (stored in no stream of this system).
class TALLYREEL_API GNTextureInfo final : public GNSerializable
{
public:
    void serialize(GNArchive& ar) override;

    void setScale(const float v[3]);
    void setPosition(const float v[3]);
    void setRotation(const float v[3]);
    void getScale(float v[3]) const;
    void getPosition(float v[3]) const;
    void getRotation(float v[3]) const;
    void setProjectionType(int32_t v) { ProjectionType = v; }
    int32_t getProjectionType() const { return ProjectionType; }
    void setProjectionAxis(int32_t v) { ProjectionAxis = v; }
    int32_t getProjectionAxis() const { return ProjectionAxis; }
    void setHorizontalWrap(float v) { HorizontalWrap = v; }
    float getHorizontalWrap() const { return HorizontalWrap; }
    void setVerticalWrap(float v) { VerticalWrap = v; }
    float getVerticalWrap() const { return VerticalWrap; }

    float Scale[3] = {};
    float Position[3] = {};
    float Rotation[3] = {};
    int32_t ProjectionType = 0;
    int32_t ProjectionAxis = 2;
    float HorizontalWrap = 1.0f;
    float VerticalWrap = 1.0f;
};

// One document's scene data. It owns its camera and scene objects; a copy
// makes its own.
class TALLYREEL_API GNData final : public GNSerializable
{
public:
    static constexpr uint32_t kStoredVersion = 10;

    GNData() = default;
    GNData(const GNData& other);
    GNData& operator=(const GNData& other);
    ~GNData();
    void serialize(GNArchive& ar) override;

    std::vector<GNMaskMaterial>& getMaskMaterials() { return MaskMaterials; }
    void addMaskMaterial(const GNMaskMaterial& m) { MaskMaterials.push_back(m); }
    GNEnvironmentMaterial& getEnvironmentMaterial() { return EnvironmentMaterial; }
    void setEnvironment(const GNEnvironmentMaterial& e) { EnvironmentMaterial = e; }
    bool hasCameraData() const { return CameraData != nullptr; }
    GNCameraData* getCameraData() { return CameraData; }
    // Takes ownership; deletes the camera held before unless it is the same.
    void setCameraData(GNCameraData* camera);
    bool hasSceneData() const { return SceneData != nullptr; }
    GNSceneData* getSceneData() { return SceneData; }
    void setSceneData(GNSceneData* scene);
    uint32_t getStorageVersion() const { return StorageVersion; }
    void setStorageVersion(uint32_t v) { StorageVersion = v; }

    // The scene data of the document at path (the caller deletes it); null
    // when the document does not open, its versions are not accepted, or it
    // has no "ShaderData" stream. A damaged stream throws the archive's
    // exception; the document is never left in the storage cache.
    static GNData* ReadGlistenData(const char* path);
    // Writing documents is not offered: answers false and writes nothing.
    static bool WriteGlistenData(const char* path, GNData* data);
    // Whether the path opens as a compound-file document. A document that
    // was in the storage cache before the call stays there.
    static bool ILFileExists(const char* path);

    std::vector<GNMaskMaterial> MaskMaterials;
    GNEnvironmentMaterial EnvironmentMaterial;
    GNCameraData* CameraData = nullptr;
    GNSceneData* SceneData = nullptr;
    uint32_t StorageVersion = 1;
};

// The custom-views folder, made level by level ("Brightforge/", "Presets/",
// "Views/" under the configuration folder). Answers 1 when the last level
// exists or was made, else 0. *folder receives the path up to the level
// reached once the first level exists; it is left alone when the first
// level cannot be had.
TALLYREEL_API int gnh_getGNCustomViewsFolder(CString* folder);
