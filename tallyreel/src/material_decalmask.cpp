// material_decalmask.cpp -- decal images combined with their masks.
#include <memory>
#include <vector>

#include <tallyreel/bitmap.h>
#include <tallyreel/material.h>
#include <tallyreel/runtime.h>
#include <tallyreel/texfile.h>

namespace {

struct MaskFileEntry
{
    CString image, mask;
    bool invert;
    CString result;
};

struct MaskColourEntry
{
    CString image;
    std::vector<uint32_t> colours;
    CString result;
};

// Library-wide, guarded by the library lock; never emptied.
std::vector<MaskFileEntry>& MaskFileCache()
{
    static auto* cache = new std::vector<MaskFileEntry>;
    return *cache;
}
std::vector<MaskColourEntry>& MaskColourCache()
{
    static auto* cache = new std::vector<MaskColourEntry>;
    return *cache;
}

CString ResolveDecalImage(const CString& name, const CString& referenceFolder)
{
    return suAnsiToWide(
        gnh_getTextureFilename(name, suWideToAnsi(referenceFolder).c_str(), TextureImageDecal, CString()));
}

// An image read with power-of-two sides, flipped; freed on scope exit.
struct Pixels
{
    int width = 0, height = 0, stride = 0;
    std::unique_ptr<uint8_t[]> data;
    bool load(const CString& path)
    {
        uint8_t* p = nullptr;
        if (!gnh_GetBitmapDataFromFile(path, width, height, stride, &p, 1, nullptr, nullptr))
            return false;
        data.reset(p);
        return true;
    }
    uint8_t* at(int row, int column) const
    {
        return data.get() + size_t(row) * size_t(stride) + size_t(column) * 4;
    }
};

} // namespace

void dlDecal::generateNewImageUsingMaskFile(const CString& referenceFolder, const CString& maskFile,
                                            bool invert)
{
    suLibraryLock lock;
    const CString image = ResolveDecalImage(Texture.FileName, referenceFolder);
    const CString mask = ResolveDecalImage(maskFile, referenceFolder);
    for (const MaskFileEntry& e : MaskFileCache()) {
        if (e.invert == invert && suEqualNoCase(e.image, image) && suEqualNoCase(e.mask, mask)) {
            Texture.FileName = e.result;
            return;
        }
    }
    Pixels picture, alpha;
    if (!picture.load(image))
        return;
    if (alpha.load(mask)) {
        bool same = alpha.width == picture.width && alpha.height == picture.height;
        float fx = float(alpha.width) / float(picture.width),
              fy = float(alpha.height) / float(picture.height);
        for (int r = 0; r < picture.height; r++) {
            for (int c = 0; c < picture.width; c++) {
                const uint8_t* m = same ? alpha.at(r, c) : alpha.at(int(float(r) * fy), int(float(c) * fx));
                picture.at(r, c)[3] = invert ? uint8_t(255 - m[0]) : m[0];
            }
        }
    }
    CString saved = gnh_SaveAsBitmap(picture.width, picture.height, picture.stride, picture.data.get());
    if (saved.empty())
        return;
    Texture.FileName = saved;
    MaskFileCache().push_back({image, mask, invert, saved});
}

void dlDecal::generateNewImageUsingMaskColors(const CString& referenceFolder)
{
    suLibraryLock lock;
    const CString image = ResolveDecalImage(Texture.FileName, referenceFolder);
    for (const MaskColourEntry& e : MaskColourCache()) {
        if (e.colours == ColorMask && suEqualNoCase(e.image, image)) {
            Texture.FileName = e.result;
            return;
        }
    }
    Pixels picture;
    if (!picture.load(image))
        return;
    if (!ColorMask.empty()) {
        for (int r = 0; r < picture.height; r++) {
            for (int c = 0; c < picture.width; c++) {
                uint8_t* p = picture.at(r, c);
                uint32_t colour = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                bool masked = false;
                for (uint32_t m : ColorMask)
                    masked = masked || m == colour;
                p[3] = masked ? 0 : 255;
            }
        }
    }
    CString saved = gnh_SaveAsBitmap(picture.width, picture.height, picture.stride, picture.data.get());
    if (saved.empty())
        return;
    Texture.FileName = saved;
    MaskColourCache().push_back({image, ColorMask, saved});
}
