// ray.h -- the ray core's records and camera rays: the per-thread render
// context (`Bucket`) and the render settings (`RenderFrameSettings`) with the
// fields the ray code reads, and the camera ray of a film position.
//
// Both records are one each for the whole renderer; the render job and the
// ray evaluation complete them. A bucket belongs to one render thread, so
// camera rays touch only their bucket and allocate nothing.
#pragma once

#include <stdint.h>

#include <quillon/export.h>

typedef struct Bucket Bucket;
typedef struct RenderFrameSettings RenderFrameSettings;

// Projections of the render camera.
#define RENDER_PROJECT_PERSPECTIVE 0
#define RENDER_PROJECT_ORTHOGRAPHIC 1
#define RENDER_PROJECT_SPHERICAL 2

// The render settings (the fields of camera rays).
struct RenderFrameSettings
{
    int width, height;
    int upAxis; // 0 X, 1 Y, 2 Z
    int projection;
    uint8_t stereo;
    uint8_t lens; // callers ask for depth of field when set
    float invWidth, invHeight;
    float distortAspect;
    float filmScale[2];
    float filmOffset[2];
    float filmAspect; // horizontal film aspect
    float eyeSeparation;
    int eye; // 0 left, else right
    float convergence;
    float orthoScale;
    float invFocusDist;
    float apertureRotation;
    float apertureBias;
    int bladeCount;       // below 3: a circular aperture
    float bladeHalfAngle; // H
    float bladeTangent;   // A
    float bladeEdge;      // E
    int samplingMode;     // 1: lens samples without per-pixel offsets
};

// The camera of a bucket: camera space to world space through the matrix;
// the camera looks along its -z axis.
typedef struct BucketCamera
{
    float position[3];
    double matrix[9];
    float filmDist;
    float apertureRadius;
    float distortion;
    float pixel[2]; // the current pixel
    int lensSample; // index into the Poisson-disc sequence
    float lensOffset[3];
} BucketCamera;

// The per-thread render context (the fields of camera rays).
struct Bucket
{
    RenderFrameSettings* settings;
    int threadIndex;
    int jitter[2]; // the jitter coordinates of the per-pixel sample offsets
    BucketCamera camera;
};

// A camera ray: origin then direction, as at the start of "sample.ray".
typedef struct CameraRay
{
    double origin[3];
    float dir[3];
} CameraRay;

QUILLON_EXTERN_C_BEGIN

// The ray through film position (pixel + 0.5 + dx, pixel + 0.5 + dy) of the
// bucket's current pixel, with lens distortion, stereo and the bucket's
// projection; lens non-zero samples the aperture with the bucket's lens
// sample. The direction has unit length.
QUILLON_API void PixelToRay(Bucket* bucket, float dx, float dy, CameraRay* ray, int lens);
// The unit direction of the same ray of a perspective camera.
QUILLON_API void PixelToDirectionPersp(Bucket* bucket, float dx, float dy, float* dir, int lens);

QUILLON_EXTERN_C_END
