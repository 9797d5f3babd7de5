// iloc_item.cpp -- the packages of the locator module's item types: their
// channel tables ("xfrmcore", "locator", "light", "camera", "groupLocator",
// "scene"), the helper that turns a table into channel definitions, and the
// package functions that give new items their defaults (a new locator's
// draw size, a loaded scene item's time system).
#include <math.h>

#include <vector>

#include <sollum/ckpt.h>
#include <sollum/evalstack.h>
#include <sollum/exotype.h>

#include <quillon/action.h>
#include <quillon/iloc.h>
#include <quillon/itempackage.h>

#include "iloc_internal.h"

namespace {

// --- Text hints ------------------------------------------------------------------

const TextHint kDefaultOnOffAll[] = {{0, "default"}, {1, "on"}, {2, "off"}, {3, "allOff"}, {0, nullptr}};
const TextHint kDefaultOnOff[] = {{0, "default"}, {1, "on"}, {2, "off"}, {0, nullptr}};
const TextHint kDrawShape[] = {{0, "default"}, {1, "custom"}, {0, nullptr}};
const TextHint kLink[] = {{0, "none"}, {1, "line"}, {2, "custom"}, {0, nullptr}};
const TextHint kFallType[] = {{0, "none"}, {1, "invdist"}, {2, "invdist2"}, {0, nullptr}};
const TextHint kShadType[] = {{0, "none"}, {1, "raytrace"}, {2, "shadowmap"}, {0, nullptr}};
const TextHint kMinOne[] = {{1, "&min"}, {0, nullptr}};
const TextHint kMinZero[] = {{0, "&min"}, {0, nullptr}};
const TextHint kUnitRange[] = {{0, "&min"}, {1, "&max"}, {0, nullptr}};
const TextHint kFilmFit[] = {{0, "fill"}, {1, "horizontal"}, {2, "vertical"}, {3, "overscan"}, {0, nullptr}};
const TextHint kProjType[] = {{0, "persp"}, {1, "ortho"}, {2, "spherical"}, {0, nullptr}};
const TextHint kTimeSys[] = {{0, "seconds"}, {1, "frames"}, {2, "smpte"}, {3, "filmcode"}, {0, nullptr}};

// A light's "stack": a new evaluation stack of the shader tree's type.
void* LightStack(CineItem*, int32_t, CineEval*)
{
    ExoType* type = ExoTypeLookup(0, "evalstack");
    if (!type)
        return nullptr;
    auto** holder = static_cast<EvalStack**>(ExoAlloc(type));
    if (holder && *holder)
        EvalStackSetType(*holder, "shaderStack");
    return holder;
}

// --- Channel tables --------------------------------------------------------------

constexpr int kNone = 0, kFloat = 1, kInt = 2;

// name, value type, storage, default, default kind, vector, hints, internal, constructor
const ILocChannelRow kCoreChannels[] = {
    {"localMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 0, nullptr},
    {"parentMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 0, nullptr},
    {"wposMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 0, nullptr},
    {"wrotMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 0, nullptr},
    {"wsclMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 0, nullptr},
    {"wpivPosMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 0, nullptr},
    {"wpivRotMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 0, nullptr},
    {"worldMatrix", "matrix4", "matrix4", 0, kNone, -1, nullptr, 1, nullptr},
    {"inheritPos", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"inheritRot", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"inheritScl", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
};

const ILocChannelRow kLocatorChannels[] = {
    {"visible", "integer", nullptr, 0, kInt, -1, kDefaultOnOffAll, 0, nullptr},
    {"render", "integer", nullptr, 0, kInt, -1, kDefaultOnOff, 0, nullptr},
    {"select", "integer", nullptr, 0, kInt, -1, kDefaultOnOff, 0, nullptr},
    {"lock", "integer", nullptr, 0, kInt, -1, kDefaultOnOff, 0, nullptr},
    {"size", "float", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"drawShape", "integer", nullptr, 0, kInt, -1, kDrawShape, 0, nullptr},
    {"link", "integer", nullptr, 0, kInt, -1, kLink, 0, nullptr},
    {"center", "integer", nullptr, 0, kInt, -1, kDefaultOnOff, 0, nullptr},
    {"pivot", "integer", nullptr, 0, kInt, -1, kDefaultOnOff, 0, nullptr},
    {"dissolve", "percent", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"glstate", "glstate", "glstate", 0, kNone, -1, nullptr, 1, nullptr},
    {"hVisible", "integer", nullptr, 0, kNone, -1, nullptr, 1, nullptr},
};

const ILocChannelRow kLightChannels[] = {
    {"radiance", "light", nullptr, 3.0, kFloat, -1, nullptr, 0, nullptr},
    {"fallType", "integer", nullptr, 2, kInt, -1, kFallType, 0, nullptr},
    {"range", "percent", "distance", 1.0, kFloat, -1, nullptr, 1, nullptr},
    {"shadType", "integer", nullptr, 1, kInt, -1, kShadType, 0, nullptr},
    {"shadRes", "integer", nullptr, 1024, kInt, -1, nullptr, 0, nullptr},
    {"shadSpot", "float", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"samples", "integer", nullptr, 64, kInt, -1, kMinOne, 0, nullptr},
    {"fast", "boolean", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"stack", "evalstack", nullptr, 0, kNone, -1, nullptr, 0, LightStack},
    {"target", "distance", nullptr, 4.0, kFloat, -1, nullptr, 0, nullptr},
    {"volumetrics", "boolean", nullptr, 0, kInt, -1, nullptr, 0, nullptr},
    {"vsamples", "integer", nullptr, 40, kInt, -1, nullptr, 0, nullptr},
    {"vdissolve", "percent", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
};

const ILocChannelRow kCameraChannels[] = {
    {"focalLen", "distance", nullptr, 0.05, kFloat, -1, nullptr, 0, nullptr},
    {"apertureX", "distance", nullptr, 0.036, kFloat, -1, nullptr, 0, nullptr},
    {"apertureY", "distance", nullptr, 0.024, kFloat, -1, nullptr, 0, nullptr},
    {"offsetX", "distance", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"offsetY", "distance", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"squeeze", "float", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"filmFit", "integer", nullptr, 0, kInt, -1, kFilmFit, 0, nullptr},
    {"focusDist", "distance", nullptr, 1.0, kFloat, -1, nullptr, 0, nullptr},
    {"fStop", "float", nullptr, 4.0, kFloat, -1, nullptr, 0, nullptr},
    {"irisBlades", "integer", nullptr, 0, kInt, -1, kMinZero, 0, nullptr},
    {"irisRot", "angle", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"irisBias", "percent", nullptr, 0.5, kFloat, -1, kUnitRange, 0, nullptr},
    {"distort", "float", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"blurLen", "percent", nullptr, 0.5, kFloat, -1, nullptr, 0, nullptr},
    {"blurOff", "percent", nullptr, 0.0, kFloat, -1, nullptr, 0, nullptr},
    {"ioDist", "distance", nullptr, 0.065, kFloat, -1, nullptr, 0, nullptr},
    {"convDist", "distance", nullptr, 2.0, kFloat, -1, nullptr, 0, nullptr},
    {"projType", "integer", nullptr, 0, kInt, -1, kProjType, 0, nullptr},
    {"target", "distance", nullptr, 4.0, kFloat, -1, nullptr, 0, nullptr},
};

const ILocChannelRow kSceneChannels[] = {
    {"time", "time", nullptr, 0, kNone, -1, nullptr, 1, nullptr},
    {"sceneS", "time", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
    {"sceneE", "time", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
    {"currentS", "time", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
    {"currentE", "time", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
    {"timeSys", "integer", nullptr, 0, kNone, -1, kTimeSys, 0, nullptr},
    {"fps", "float", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
    {"upAxis", "axis", nullptr, 1, kInt, -1, nullptr, 0, nullptr},
    {"drawSize", "float", nullptr, 0, kNone, -1, nullptr, 0, nullptr},
    {"workplane", "layerXfrm", "layerXfrm", 0, kNone, -1, nullptr, 0, nullptr},
};

// --- Package functions -------------------------------------------------------------

const int32_t kLocatorTypes[] = {ILOC_TYPE_LOCATOR, 0};

// Request 8: the types a locator's package answers.
int32_t LocatorQuery(CineItem*, void*, int32_t event, void* pointer)
{
    if (event != CINEPKG_PARENT_TYPES || !pointer)
        return 0;
    *static_cast<const int32_t**>(pointer) = kLocatorTypes;
    return 1;
}

// Request 4: a new locator (not a copy, not an instance) starts with the
// draw size in effect.
void LocatorEvent(CineItem* item, void*, int32_t event, void* from)
{
    if (event != CINEPKG_ADDED || from || CineItemSource(item))
        return;
    CineAction* setup = CineActionGetDefault(CineItemContext(item), 0);
    if (setup)
        CineActionSetConstant(setup, item, ILOC_CHAN_SIZE, ILocDrawSize());
}

// Request 6: a loaded scene item without a time system gets the default.
void SceneEvent(CineItem* item, void*, int32_t event, void*)
{
    if (event != CINEPKG_DEFERRED_COMPLETE)
        return;
    CineAction* setup = CineActionGetDefault(CineItemContext(item), 0);
    if (setup && !CineActionTestChannel(setup, item, SCENE_CHAN_TIMESYS))
        CineActionSetConstantInt(setup, item, SCENE_CHAN_TIMESYS, AnimDefaultTimeSys());
}

void Define(const char* name)
{
    if (!CinePackageDefine(name))
        CkptRecover(ZTe_FAILED);
}

} // namespace

void ILocAddChannels(const ILocChannelRow* rows, int count)
{
    std::vector<CineChannelTag> tags;
    for (int i = 0; i < count; ++i) {
        const ILocChannelRow& row = rows[i];
        tags.push_back({CINECHAN_BEGIN, row.name, 0, 0.0, row.type});
        if (row.storage)
            tags.push_back({CINECHAN_STORAGE, row.storage, 0, 0.0, nullptr});
        if (row.hasDefault == kFloat)
            tags.push_back({CINECHAN_DEFAULT, nullptr, 0, row.number, nullptr});
        else if (row.hasDefault == kInt)
            tags.push_back(
                {CINECHAN_INTEGER, nullptr, static_cast<int32_t>(lround(row.number)), 0.0, nullptr});
        if (row.vector >= 0)
            tags.push_back({CINECHAN_VECTOR, nullptr, row.vector, 0.0, nullptr});
        if (row.hints)
            tags.push_back({CINECHAN_HINTS, nullptr, 0, 0.0, row.hints});
        if (row.ctor)
            tags.push_back({CINECHAN_EVAL, nullptr, 0, 0.0, reinterpret_cast<const void*>(row.ctor)});
        if (row.internal)
            tags.push_back({CINECHAN_INTERNAL, nullptr, 0, 0.0, nullptr});
    }
    tags.push_back({CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr});
    if (!CinePackageAddChannelTags(nullptr, tags.data(), static_cast<int>(tags.size())))
        CkptRecover(ZTe_FAILED);
}

HyGraph* ILocGraph(Cinema* scene, const char* name)
{
    CinemaGraph* graph = scene ? CinemaGraphLookup(scene, name) : nullptr;
    return graph ? CinemaGraphHyGraph(graph) : nullptr;
}

void ILocDefineLocatorPackages()
{
    Define("locator");
    CkptMethod(CinePackageSetLocal(nullptr, LocatorQuery, LocatorEvent, 0));
    ILocAddChannels(kLocatorChannels);
    Define("light");
    ILocAddChannels(kLightChannels);
    Define("camera");
    ILocAddChannels(kCameraChannels);
    Define("groupLocator");
}

void ILocDefineCorePackage()
{
    Define("xfrmcore");
    ILocAddChannels(kCoreChannels);
}

void ILocDefineScenePackage()
{
    Define("scene");
    CkptMethod(CinePackageSetLocal(nullptr, nullptr, SceneEvent, 0));
    ILocAddChannels(kSceneChannels);
}
