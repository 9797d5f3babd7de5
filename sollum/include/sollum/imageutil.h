// imageutil.h -- the image utilities module: a small companion of the image
// library with its own start and stop. Starting it registers the integer
// range value type and prepares the registry of shared MIP maps (mipmap.h)
// with the listener on the "images" port that marks their levels stale when
// an edit of an image ends. It also offers three small image operations.
//
//   IUtilStartup();
//   ImageComposite(dst, src, at);       // src over dst, 8-bit RGBA
//   ImageDrawLine(dst, from, to);       // anti-aliased black line
//   IUtilShutdown();
#pragma once

#include <sollum/export.h>

SOLLUM_EXTERN_C_BEGIN

// Reference-counted start and stop. 1 when the module runs, 0 when the first
// start failed (what it had done is undone, the code latched).
SOLLUM_API int IUtilStartup(void);
SOLLUM_API void IUtilShutdown(void);

// Blends src over dst with its top-left pixel at (trunc(at[0]),
// trunc(at[1])), in 8-bit RGBA; only the part inside dst is visited.
// Answers 0.
SOLLUM_API int ImageComposite(void* dst, void* src, const float* at);
// Draws a one-pixel black anti-aliased line between the two points
// (coordinates truncated toward zero). Pixels outside the image are skipped.
// Answers 0.
SOLLUM_API int ImageDrawLine(void* image, const float* from, const float* to);
// The image at (u, v) of the unit square as four floats, blended from the
// 2 by 2 block of pixels around width * u, height * v; the last column and
// row are read without blending.
SOLLUM_API void ImageGetPixelBlend(void* image, float u, float v, int width, int height, float* out);
// Reports the end of an edit of image on the "images" port (code 2, the
// rectangle 0, 0, 0, 0); the image library must run. Listeners hear it in
// the main loop (PortProcessQueued): the MIP maps of the image then rebuild
// their computed levels on next use.
SOLLUM_API void ImageEditEnd(void* image);

SOLLUM_EXTERN_C_END
