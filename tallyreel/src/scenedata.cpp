// scenedata.cpp -- the scene data classes: setters of arrays, copies and
// the ownership of the camera and scene objects.
#include <cstring>

#include <tallyreel/scenedata.h>

void GNMaskMaterial::operator=(const GNMaskMaterial& other)
{
    if (this == &other)
        return;
    memcpy(DiffuseColor, other.DiffuseColor, sizeof DiffuseColor);
    MaskType = other.MaskType;
    MaskPTag = other.MaskPTag;
    MaskName = other.MaskName;
    MaterialName = other.MaterialName;
    MaterialAtRoot = other.MaterialAtRoot;
    FloatChannels = other.FloatChannels;
    StringTags = other.StringTags;
    AdvMaterialIsSet = other.AdvMaterialIsSet;
}

void GNMaskMaterial::setDiffuseColor(const float colour[4])
{
    memcpy(DiffuseColor, colour, sizeof DiffuseColor);
}

void GNCameraData::setRotation(const float v[3])
{
    memcpy(Rotation, v, sizeof Rotation);
}

void GNCameraData::setTranslation(const float v[3])
{
    memcpy(Translation, v, sizeof Translation);
}

void GNTextureInfo::setScale(const float v[3])
{
    memcpy(Scale, v, sizeof Scale);
}
void GNTextureInfo::setPosition(const float v[3])
{
    memcpy(Position, v, sizeof Position);
}
void GNTextureInfo::setRotation(const float v[3])
{
    memcpy(Rotation, v, sizeof Rotation);
}
void GNTextureInfo::getScale(float v[3]) const
{
    memcpy(v, Scale, sizeof Scale);
}
void GNTextureInfo::getPosition(float v[3]) const
{
    memcpy(v, Position, sizeof Position);
}
void GNTextureInfo::getRotation(float v[3]) const
{
    memcpy(v, Rotation, sizeof Rotation);
}

GNData::GNData(const GNData& other)
    : GNSerializable(other)
    , MaskMaterials(other.MaskMaterials)
    , EnvironmentMaterial(other.EnvironmentMaterial)
    , CameraData(other.CameraData ? new GNCameraData(*other.CameraData) : nullptr)
    , SceneData(other.SceneData ? new GNSceneData(*other.SceneData) : nullptr)
    , StorageVersion(other.StorageVersion)
{}

GNData& GNData::operator=(const GNData& other)
{
    if (this == &other)
        return *this;
    MaskMaterials = other.MaskMaterials;
    EnvironmentMaterial = other.EnvironmentMaterial;
    setCameraData(other.CameraData ? new GNCameraData(*other.CameraData) : nullptr);
    setSceneData(other.SceneData ? new GNSceneData(*other.SceneData) : nullptr);
    StorageVersion = other.StorageVersion;
    return *this;
}

GNData::~GNData()
{
    delete CameraData;
    delete SceneData;
}

void GNData::setCameraData(GNCameraData* camera)
{
    if (camera == CameraData)
        return;
    delete CameraData;
    CameraData = camera;
}

void GNData::setSceneData(GNSceneData* scene)
{
    if (scene == SceneData)
        return;
    delete SceneData;
    SceneData = scene;
}
