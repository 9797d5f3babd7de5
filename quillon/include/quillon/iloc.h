// iloc.h -- the locator module: the item types that place things in space
// (every type derived from "xfrmcore": locators, cameras, lights, group
// locators) and the scene item that carries the scene's own settings, the
// drawing-state and work-plane value types, and the module's global
// settings (draw size, default time system, default rotation order).
//
// ILocatorStartup is counted: only the first start defines the types, graphs
// and modifiers, only the last stop detaches the module's "cinema-db"
// listener. Everything runs on the main thread.
//
//   if (!ILocatorStartup()) ...;
//   CineItem* camera = CineItemCreate(scene, ILOC_TYPE_CAMERA);
//   ...
//   ILocatorShutdown();
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>
#include <quillon/item.h>

// Item type codes of the module.
enum {
    ILOC_TYPE_LOCATOR = 3,
    ILOC_TYPE_LIGHT = 5,
    ILOC_TYPE_CAMERA = 6,
    ILOC_TYPE_GROUP_LOCATOR = 17,
    ILOC_TYPE_TRANSFORM = 18,
    ILOC_TYPE_TRANSLATION = 19,
    ILOC_TYPE_ROTATION = 20,
    ILOC_TYPE_SCALE = 21,
    ILOC_TYPE_SHEAR = 22,
    ILOC_TYPE_XFRMCORE = 24,
    ILOC_TYPE_SCENE = 48,
};

// Channels of "xfrmcore", the first 11 channels of every positioned item.
enum {
    XFRMCORE_LOCAL = 0, // "localMatrix"
    XFRMCORE_PARENT = 1,
    XFRMCORE_WPOS = 2,
    XFRMCORE_WROT = 3,
    XFRMCORE_WSCL = 4,
    XFRMCORE_WPIVPOS = 5,
    XFRMCORE_WPIVROT = 6,
    XFRMCORE_WORLD = 7, // "worldMatrix"
    XFRMCORE_INHERIT_POS = 8,
    XFRMCORE_INHERIT_ROT = 9,
    XFRMCORE_INHERIT_SCL = 10,
};

// Channels of "locator" on a locator (after the 11 of "xfrmcore").
enum {
    ILOC_CHAN_VISIBLE = 11,
    ILOC_CHAN_SIZE = 15,
    ILOC_CHAN_DISSOLVE = 20,
    ILOC_CHAN_GLSTATE = 21,
    ILOC_CHAN_HVISIBLE = 22,
};

// Channels of the scene item.
enum {
    SCENE_CHAN_TIME = 0,
    SCENE_CHAN_TIMESYS = 5,
    SCENE_CHAN_FPS = 6,
    SCENE_CHAN_UPAXIS = 7,
    SCENE_CHAN_DRAWSIZE = 8,
    SCENE_CHAN_WORKPLANE = 9,
};

// The "glstate" value: the drawing state of an item in the views, 376 bytes
// copied as a whole. Bit 1 of `flags` is set for an item hidden in the views.
typedef struct ILocGLState
{
    uint8_t state0[24];
    double m0[3][3];
    double m1[3][3];
    uint8_t state1[40];
    double m2[3][3];
    double m3[3][3];
    uint8_t state2[16];
    uint32_t flags;
    uint8_t state3[4];
} ILocGLState;

// The "layerXfrm" value: the work-plane transform of the scene item, 184
// bytes copied as a whole.
typedef struct ILocLayerXfrm
{
    uint8_t state0[24];
    double m0[3][3];
    double m1[3][3];
    uint8_t state1[16];
} ILocLayerXfrm;

#ifdef __cplusplus
static_assert(sizeof(ILocGLState) == 376, "glstate is 376 bytes");
static_assert(offsetof(ILocGLState, flags) == 368, "glstate flags word at 368");
static_assert(sizeof(ILocLayerXfrm) == 184, "layerXfrm is 184 bytes");
#endif

QUILLON_EXTERN_C_BEGIN

// 1 on success; 0 when the first start failed (the code is latched).
QUILLON_API int ILocatorStartup(void);
// 1 when this call was the last stop.
QUILLON_API int ILocatorShutdown(void);

// The global draw size a new locator's "size" starts from. Setting it is an
// undoable change; a negative size (or NaN) is stored as 0.
QUILLON_API double ILocDrawSize(void);
QUILLON_API void ILocSetDrawSize(double size);

// The time system a loaded scene item without one gets (1, frames).
QUILLON_API int AnimDefaultTimeSys(void);
QUILLON_API void AnimSetDefaultTimeSys(int system);

// The rotation order new rotations get (4, "zxy"); an order outside 0-5 is
// stored as 4. Answers what was stored.
QUILLON_API int XfrmDefaultRotationOrder(void);
QUILLON_API int XfrmSetDefaultRotationOrder(int order);

// The scene item of a scene (type 48), or null.
QUILLON_API CineItem* SceneItem(Cinema* scene);
// The evaluated up axis (channel 7) of the scene item of the evaluation's scene.
QUILLON_API int SceneUpAxis(CineEval* evaluation);
// Declares the up axis of the scene item as an input of a modifier
// evaluation; its attribute index.
QUILLON_API int SceneAddUpAxisChannel(void* evaluation, Cinema* scene);

QUILLON_EXTERN_C_END
