// scenedata.h -- the application's scene data stream ("ShaderData" in the
// storage "ThirdPtyStore/Glisten"), written from the format's tables with
// the fields of a given storage version, and small test images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/compound.h>

namespace docwriter {

struct MaskMaterialForm
{
    std::u16string maskName, maskType, maskPTag, materialName;
    float diffuse[4] = {};
    bool atRoot = false;
    std::vector<std::pair<std::u16string, float>> channels; // from 1
    std::vector<std::pair<uint32_t, std::u16string>> tags;  // from 1
};

struct EnvironmentForm
{
    std::u16string name;
    std::vector<std::pair<uint32_t, std::u16string>> tags;                    // from 2
    float whiteLevel = 0, gamma = 0, bloomThr = 0, bloomRad = 0, toneAmt = 0; // from 8
    bool clamp = false, bloom = false;
};

struct CustomViewForm
{
    std::u16string name;
    Bytes content;
    std::optional<uint32_t> length; // stored instead of the content's length
};

struct CameraForm
{
    float rotation[3] = {}, translation[3] = {}, target = 0;
    float focalLength = 0; // from 4
    int32_t projType = 0;
    std::vector<CustomViewForm> views; // from 6
    std::optional<int32_t> viewCount;  // stored instead of views.size()
    float focusDist = 0, fStop = 0;    // from 8
    int32_t frameWidth = 0, frameHeight = 0;
    bool rdof = false;
    std::u16string preview, full;
    std::u16string imageFormat; // from 9
};

struct SceneForm
{
    std::u16string environmentImage, backPlateImage;
    bool envVisible = false, backPlateVisible = false;
    std::u16string floor; // from 7
    bool floorFlip = false, floorVisible = false;
    std::u16string floorType; // from 10
};

struct ShaderDataForm
{
    uint32_t version = 10;
    std::vector<MaskMaterialForm> masks;
    EnvironmentForm environment;
    std::optional<CameraForm> camera; // from 3
    std::optional<SceneForm> scene;   // from 5
    bool narrowStrings = false;       // strings in the single-byte form
};

// The stream's bytes.
Bytes WriteShaderData(const ShaderDataForm& form);
// A sample whose every field differs from the reader's defaults (two masks,
// camera and scene, no custom views).
ShaderDataForm SampleShaderData();
// A document (versions as given) holding the stream.
CompoundWriter ShaderDataDocument(const Bytes& shaderData, unsigned modelVersion = 5000,
                                  unsigned dlVersion = 0);

// Test images. Pixels are rows top to bottom of blue, green, red, alpha.
struct TestImage
{
    int width = 0, height = 0;
    Bytes pixels;
};
// Uncompressed bitmaps: 24-bit (alpha dropped) or 32-bit with an alpha mask.
Bytes WriteBmp(const TestImage& image, bool withAlpha);
// Uncompressed true-colour Targa, 32-bit, rows top to bottom.
Bytes WriteTga(const TestImage& image);
// PNG (8-bit RGBA), JPEG (quality 95), Radiance HDR and TIFF (8-bit RGBA)
// files.
Bytes WritePng(const TestImage& image);
Bytes WriteJpeg(const TestImage& image);
Bytes WriteHdr(const TestImage& image);
Bytes WriteTiff(const TestImage& image);
// A GIF of the given palette indexes (palette of up to 256 colours as
// red, green, blue), written with literal codes only; frames after the
// first hold `secondFrame` when given.
Bytes WriteGif(int width, int height, const std::vector<uint8_t>& indexes,
               const std::vector<uint8_t>& palette, const std::vector<uint8_t>* secondFrame = nullptr);

} // namespace docwriter
