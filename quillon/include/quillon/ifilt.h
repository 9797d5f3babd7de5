// ifilt.h -- image filter items: scene items whose channels describe an
// operation on an image (a blur, a gamma curve, a brightness offset), and
// the filter objects ("ifilt.blur", "ifilt.gamma", "ifilt.brightness") that
// the add functions append to an image stack from an item's channels at an
// evaluation. The image library runs them when it evaluates the stack.
//
// Channel selections ("channels"): 0 RGB, 1 RGBA, 2 A, 3 R, 4 G, 5 B;
// unselected channels pass unchanged, and so does every channel for a
// value outside 0-5. Negative blur sizes count as 0.
//
// ImageFilterStartup is counted and starts the clip module; no start-up path
// of the engine calls it.
#pragma once

#include <stdint.h>

#include <sollum/evalstack.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>

enum {
    IFILT_TYPE_IMAGEFILTER = 31,
};

// Blur types of "blurType".
enum {
    IFILT_BLUR_GAUSSIAN = 0,
    IFILT_BLUR_TENT = 1,
    IFILT_BLUR_SQUARE = 2,
};

QUILLON_EXTERN_C_BEGIN

// 1, or 0 when the first start failed (nothing stays registered then).
QUILLON_API int ImageFilterStartup(void);
QUILLON_API void ImageFilterShutdown(void);

// Append a filter made from the item's channels at the evaluation; the
// stack takes the reference. 1, or 0 after a failure.
QUILLON_API int ImageStackAddBlurFilter(EvalStack* stack, CineItem* item, CineEval* eval);
QUILLON_API int ImageStackAddGammaFilter(EvalStack* stack, CineItem* item, CineEval* eval);
QUILLON_API int ImageStackAddBrightFilter(EvalStack* stack, CineItem* item, CineEval* eval);

// The blur kernel of a type and size (weights as made, not normalised):
// its tap count, with the weights written to taps when it is not null.
QUILLON_API int ImageFilterBlurKernel(int blurType, float size, float* taps);

QUILLON_EXTERN_C_END
