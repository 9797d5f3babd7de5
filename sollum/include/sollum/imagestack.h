// imagestack.h -- image stacks: an image described as a chain of filters
// (an evaluation stack of the type "imageStack"). The bottom filter makes an
// image, every filter above changes the image below it. Every image a stack
// produces, at any size, is kept in the "imageStack" cache; later requests
// are answered from there when a cached image fits.
#pragma once

#include <stdint.h>

#include <ztcom.h>
#include <ztimage.h>

#include <sollum/evalstack.h>
#include <sollum/export.h>
#include <sollum/imagecache.h>

#define ZT_GUID_IMAGEFILTER "1B4493FB-2EB7-5C25-BF72-CF573FF110FB"
#define ZT_GUID_IMAGEFILTERMETRICS "0932B26C-4B5E-5E4D-97C3-D5B160E2E047"

// The image path of a filter.
typedef struct IZtImageFilterTable
{
    ZT_COMMON_SLOTS;
    /* 3: 1 per-pixel filter, 2 whole-image filter */
    int (*Kind)(void* self);
    /* 4: bottom filter: an object answering IZtImage of width x height */
    ZTresult (*Generate)(void* self, int width, int height, int reserved, void** out);
    /* 5: whole-image filter: a new image made from source */
    ZTresult (*FilterImage)(void* self, int reserved, void* source, void** out);
    /* 6: per-pixel filter: four floats (RGBA) in and out */
    void (*FilterPixel)(void* self, const float* in, float* out);
} IZtImageFilterTable;

// The metrics path of a filter.
typedef struct IZtImageFilterMetricsTable
{
    ZT_COMMON_SLOTS;
    /* 3: bottom filter: fills out */
    ZTresult (*BaseMetrics)(void* self, ImageMetrics* out);
    /* 4: filter above: changes the metrics of the stack below */
    ZTresult (*ModifyMetrics)(void* self, const ImageMetrics* in, ImageMetrics* out);
} IZtImageFilterMetricsTable;

ZT_CHECK_COMMON(IZtImageFilterTable);
ZT_CHECK_SLOT(IZtImageFilterTable, Kind, 3);
ZT_CHECK_SLOT(IZtImageFilterTable, Generate, 4);
ZT_CHECK_SLOT(IZtImageFilterTable, FilterImage, 5);
ZT_CHECK_SLOT(IZtImageFilterTable, FilterPixel, 6);
ZT_CHECK_COMMON(IZtImageFilterMetricsTable);
ZT_CHECK_SLOT(IZtImageFilterMetricsTable, BaseMetrics, 3);
ZT_CHECK_SLOT(IZtImageFilterMetricsTable, ModifyMetrics, 4);

typedef struct IZtImageFilter
{
    const IZtImageFilterTable* table;
    void* object;
} IZtImageFilter;

typedef struct IZtImageFilterMetrics
{
    const IZtImageFilterMetricsTable* table;
    void* object;
} IZtImageFilterMetrics;

// Evaluation modes.
enum {
    IMAGESTACK_SMALLER = 0, // a cached image no larger than asked, at its own size
    IMAGESTACK_EXACT = 1,   // exactly the size asked
    IMAGESTACK_LARGER = 2,  // a cached image at least as large, at its own size
};

SOLLUM_EXTERN_C_BEGIN

SOLLUM_API EvalStack* ImageStackCreate(void);
// Takes over the caller's reference to the filter object.
SOLLUM_API void ImageStackAddFilter(EvalStack* stack, void* filter);
SOLLUM_API EvalStack* ImageStackAddRef(EvalStack* stack);
SOLLUM_API void ImageStackDestroy(EvalStack* stack);
// An image of the stack borrowed from the cache (add a reference to keep
// it), or null. Format 0 accepts any format.
SOLLUM_API void* ImageStackEvaluate(EvalStack* stack, int width, int height, int mode);
SOLLUM_API void* ImageStackEvaluateFormat(EvalStack* stack, int width, int height, int mode, int format);
SOLLUM_API void ImageStackFetchMetrics(EvalStack* stack, ImageMetrics* metrics);
// The metrics, and the image at exactly their size.
SOLLUM_API void* ImageStackBaseImage(EvalStack* stack, ImageMetrics* metrics);
// The colour at u, v in [0, 1] (four floats): 1, or 0 with a zero colour.
SOLLUM_API int ImageStackEvaluateSample(EvalStack* stack, float u, float v, float size, float* colour);

SOLLUM_EXTERN_C_END
