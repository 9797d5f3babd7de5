// bitmap.h -- image files into 32-bit pixel buffers and pixel buffers into
// numbered bitmaps of the bitmap folder.
//
// Pixels are 4 bytes: blue, green, red, alpha (an image without alpha reads
// as 255), rows top to bottom, width x 4 bytes per row. Decoding: JPEG,
// PNG, BMP, GIF (its first frame), TGA and HDR (stb_image), TIFF (libtiff);
// other formats do not load. An image whose header claims more than 2^28
// pixels is refused before it is decoded. Resampling: stb_image_resize.
//
// The bitmap folder is made and removed by the CAD loader, which outlives
// this library (it is unloaded after each load): the loader makes one per
// process (`gnh_MakeTempBMPFolder`) and hands it over with
// `gnh_SetTempBMPFolder`. Without a folder nothing is saved. Bitmaps are
// named "N.bmp", N one more than the largest number of the folder's
// bitmaps. They are 32-bit with an alpha mask (V4 header), rows bottom-up.
#pragma once

#include <cstdint>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

// Reads the image at path. Its longer side is brought to at most 2048
// pixels (the shorter one scaled with it, never below 1). With flag set,
// each side then becomes the nearest power of two (2^k below 1.5 x 2^k,
// else 2^(k+1)) and the rows are flipped. Answers 1 with a new[] buffer
// the caller deletes, the final width and height and the stride; 0 when the
// image does not load, leaving the out arguments alone. *loadedWidth and
// *loadedHeight (when both are given) receive the file's own size once it
// has loaded.
TALLYREEL_API int gnh_GetBitmapDataFromFile(const CString& path, int& width, int& height, int& stride,
                                            uint8_t** pixels, int flag, int* loadedWidth, int* loadedHeight);
// The size an image of width x height reads at (the rules above).
TALLYREEL_API void suBitmapTargetSize(int width, int height, int flag, int* outWidth, int* outHeight);
// The same without the loaded size; the last two arguments are not used.
TALLYREEL_API int gnh_GetPictureFileData(const CString& path, int& width, int& height, int& stride,
                                         uint8_t** pixels, int flag, int unused1, int unused2);
// Writes the pixels, flipped vertically, as the next numbered bitmap of the
// bitmap folder; answers its path, or empty when nothing was written (no
// folder, a folder that is not ours, a failed write: a partial file is
// removed).
TALLYREEL_API CString gnh_SaveAsBitmap(int width, int height, int stride, const uint8_t* pixels);
// Removes the bitmap folder's files and the folder. The folder stays the
// bitmap folder: the next save makes it again (numbering starts at 1).
TALLYREEL_API void gnh_ClearTempBMPFiles();

// Makes a new private folder "gnt<pid>-XXXXXX" (mode 0700) under the
// system's temporary folder and answers its path (ending in "/"), or empty.
TALLYREEL_API CString gnh_MakeTempBMPFolder();
// Hands over the bitmap folder (empty: none).
TALLYREEL_API void gnh_SetTempBMPFolder(const CString& folder);
TALLYREEL_API CString gnh_GetTempBMPFolder();
