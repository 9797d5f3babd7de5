// imageutil.h -- the image utilities module: a small companion of the image
// library with its own start and stop. Starting it registers the integer
// range value type and prepares the registry of shared MIP maps (mipmap.h)
// with the listener on the "images" port that marks their levels stale when
// an edit of an image ends. It also offers three small image operations,
// the change and end-of-edit events of painting, and separable convolution.
//
//   IUtilStartup();
//   ImageComposite(dst, src, at);       // src over dst, 8-bit RGBA
//   ImageDrawLine(dst, from, to);       // anti-aliased black line
//   IUtilConvolution2Pass(src, dst, 5, 5, 4, 0, k, k, 1); // blur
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
// Reports the whole image as changed on the "images" port (code 1, the
// rectangle 0, 0, width - 1, height - 1).
SOLLUM_API void ImageUpdate(void* image);

// Filters src into dst with a separable kernel: a vertical pass with
// vertical[vLength], then a horizontal pass with horizontal[hLength], over
// horizontal bands of the image, one per processor. With normalise set each
// kernel is divided by the sum of its weights (kernels summing to 0 are used
// as given). At the image's borders, and across rows or columns shorter
// than the kernel, the taps that fall outside are dropped and the rest
// renormalised to sum 1; inside the image the weights are used as given.
//
// count channels (1, 3 or 4; lowered to the source's channels) are
// filtered, starting at channel first (lowered to the last channel) when
// count is 1, else at channel 0; the other channels are copied from the
// source. An 8-bit source is filtered in float and written back clamped
// and rounded; a float source is filtered directly into dst, which must
// then be a direct image of the same format. dst must have src's size.
// Failures raise into the caller's frame once every band has ended:
// ZTe_INVALIDARG for a destination of another size or format, an empty
// kernel or a null kernel; ZTe_OUTOFMEMORY when a band cannot have its
// buffer or the channel count is not 1, 3 or 4 (each band then prints
// "allocation failed (size ]").
SOLLUM_API void IUtilConvolution2Pass(void* src, void* dst, int hLength, int vLength, int count, int first,
                                      const float* horizontal, const float* vertical, int normalise);
// A copy of the image in its own format; no kernel is applied.
SOLLUM_API void* IUtilConvolution(void* image);
// Does nothing.
SOLLUM_API void IUtilBlend(void);

SOLLUM_EXTERN_C_END
