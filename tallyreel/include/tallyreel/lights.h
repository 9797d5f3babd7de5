// lights.h -- the lights and the scene settings of the display-list model.
//
// Plain value records: the document reader fills them from the document's
// light objects and scene settings, the CAD scene loader reads them. Lights
// are read through their members, the scene through its accessors. Copies
// copy every member.
#pragma once

#include <cstdint>
#include <string>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

class TALLYREEL_API dlLight
{
public:
    // Kinds of the document's lights.
    enum { Eye = 0, Ambient = 1, Spot = 2, Point = 3, Direction = 4, Plain = 5 };

    int32_t Kind = Direction;
    float Value1 = 1.0f;
    float Intensity = 1.0f; // the ambient light's radiance
    float Value2 = 1.0f;
    float Red = 1, Green = 1, Blue = 1; // 0..1
    float Position[3] = {};             // spot, point: position; direction: the direction
    float Vector[3] = {0, 0, 1};        // direction: the direction; others: the base vector
    float ConeAngle = 0;                // half-angle in degrees
    float Value4 = 0;
    float Angles[3] = {}; // spot, direction: rotation of the light's orientation
    float Radius = 0;     // spot radius or point radius
    uint8_t Flag = 1;     // the document light's flag word is non-zero
    CString Name;
    uint8_t Enabled = 0;
    float Radiance = 0;
    float SpotEdge = 0;
    uint8_t Shadows = 0; // ray-traced shadows
    int32_t ShadowSamples = 0;
    float Spread = 0; // direction lights
    uint8_t Volumetrics = 0;
    float VolumeRadius = 0;
    int32_t VolumeSamples = 0;
    float VolumeHeight = 0;   // percentage of the distance to the target
    float TargetDistance = 0; // spot lights: position to target
};

// Background, floor and environment of a document.
class TALLYREEL_API dlScene
{
public:
    int32_t getFloorOrient() const { return FloorOrient; }
    void setFloorOrient(int32_t orient) { FloorOrient = orient; }
    bool getFloorDir() const { return FloorDir; }
    void setFloorDir(bool dir) { FloorDir = dir; }
    bool getFloorVisibility() const { return FloorVisibility; }
    void setFloorVisibility(bool visible) { FloorVisibility = visible; }
    // "reflect", "shadow" or empty.
    std::string getFloorType() const { return FloorType; }
    void setFloorType(const char* type) { FloorType = Text(type); }
    int32_t getBackgroundType() const { return BackgroundType; }
    void setBackgroundType(int32_t type) { BackgroundType = type; }
    // "Env_Solid", "Env_Gradient", "Env_Backplate", "Environment" or empty.
    std::string getBackgroundTypeStr() const { return BackgroundTypeStr; }
    void setBackgroundTypeStr(const char* type) { BackgroundTypeStr = Text(type); }
    std::string getBackPlateImage() const { return BackPlateImage; }
    void setBackPlateImage(const char* path) { BackPlateImage = Text(path); }
    bool getBkplVisibility() const { return BkplVisibility; }
    void setBkplVisibility(bool visible) { BkplVisibility = visible; }
    std::string getEnvironmentImage() const { return EnvironmentImage; }
    void setEnvironmentImage(const char* path) { EnvironmentImage = Text(path); }
    bool getEnvVisibility() const { return EnvVisibility; }
    void setEnvVisibility(bool visible) { EnvVisibility = visible; }
    void getBackgroundColor1(double& r, double& g, double& b) const { Get(BackgroundColor1, r, g, b); }
    void setBackgroundColor1(double r, double g, double b) { Set(BackgroundColor1, r, g, b); }
    void getBackgroundColor2(double& r, double& g, double& b) const { Get(BackgroundColor2, r, g, b); }
    void setBackgroundColor2(double r, double g, double b) { Set(BackgroundColor2, r, g, b); }
    double getBackgroundBrightness() const { return BackgroundBrightness; }
    void setBackgroundBrightness(double value) { BackgroundBrightness = value; }
    double getRenderingBrightness() const { return RenderingBrightness; }
    void setRenderingBrightness(double value) { RenderingBrightness = value; }
    double getSceneReflectivity() const { return SceneReflectivity; }
    void setSceneReflectivity(double value) { SceneReflectivity = value; }

private:
    // A null text sets the empty text.
    static std::string Text(const char* text) { return text ? text : ""; }
    static void Get(const double (&c)[3], double& r, double& g, double& b) { r = c[0], g = c[1], b = c[2]; }
    static void Set(double (&c)[3], double r, double g, double b) { c[0] = r, c[1] = g, c[2] = b; }

    int32_t FloorOrient = 2;
    bool FloorDir = false;
    bool FloorVisibility = false;
    std::string FloorType;
    int32_t BackgroundType = 0; // 0..4
    std::string BackgroundTypeStr;
    std::string BackPlateImage;
    bool BkplVisibility = false;
    std::string EnvironmentImage;
    bool EnvVisibility = false;
    double BackgroundColor1[3] = {};
    double BackgroundColor2[3] = {};
    double BackgroundBrightness = 0;
    double RenderingBrightness = 0;
    double SceneReflectivity = 0;
};
