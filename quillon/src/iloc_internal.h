// iloc_internal.h -- what the sources of the locator module share: the
// steps of ILocatorStartup that the transform sources fill (the transform
// item types, the locator interface object, the transform listener), the
// channel-table helper the item types are defined with, and the names of
// the module's graphs.
//
// Start-up order (iloc_module.cpp), all inside the first start's frame:
//   1. the scene database and the polygon/vertex math module;
//   2. "glstate"; the packages "locator", "light", "camera", "groupLocator";
//   3. the package "xfrmcore" with its channels, then ILocDefineTransforms();
//   4. "layerXfrm"; the package "scene";
//   5. the types 48, 3, 6, 5, 17 and 24 (18-22 are made by step 3);
//   6. the modifiers "$world" and "$fk4";
//   7. ILocTransformListener attached to "cinema-db" (filter 0x13000, 0);
//   8. the graphs "xfrmCore" (kind 25) and "xfrmLocal" (kind 17);
//   9. ILocDefineLocatorObject().
// The last stop detaches the listener, then calls ILocTransformsStop().
#pragma once

#include <stdint.h>

#include <sollum/hygraph.h>
#include <sollum/texthint.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/item.h>

#define ILOC_GRAPH_CORE "xfrmCore"
#define ILOC_GRAPH_LOCAL "xfrmLocal"

// --- Filled by the transform sources ---------------------------------------------
//
// Each runs inside the first start's frame and raises its failures there;
// what it registers lives as long as the scene database's run (packages,
// types, modifiers) or the object model (object types), so a later first
// start finds it and defines nothing twice.

// Step 3: the packages, item types and modifiers of "transform",
// "translation", "rotation", "scale" and "shear" (types 18-22), the
// "xfrmcore" package function and modifier, "$inverse". The "xfrmcore"
// package and its channels are defined before this runs.
void ILocDefineTransforms(void);
// Step 9: the object type "locator.item" and the query function of package
// "locator" for the locator interface.
void ILocDefineLocatorObject(void);
// Step 7: the transform listener on "cinema-db" (a port callback).
void ILocTransformListener(void* user, void* port, uint32_t code, void* data);
// At the last stop, after the listener is detached.
void ILocTransformsStop(void);

// --- Channel tables ----------------------------------------------------------------

// One channel of a package's table. A row without a default (hasDefault 0)
// keeps the value type's own.
struct ILocChannelRow
{
    const char* name;
    const char* type;
    const char* storage;    // null: the value type itself
    double number;          // the default
    int hasDefault;         // 1: `number`; 2: `number` as an integer
    int vector;             // vector mode code, -1 for none
    const TextHint* hints;  // or null
    int internal;           // 1: internal
    CineChannelEvalFn ctor; // value constructor, or null
};

// Appends the rows to the current package (raises its failures).
void ILocAddChannels(const ILocChannelRow* rows, int count);

template <int N>
inline void ILocAddChannels(const ILocChannelRow (&rows)[N])
{
    ILocAddChannels(rows, N);
}

// The scene's graph of that name, as a hyper graph, or null.
HyGraph* ILocGraph(Cinema* scene, const char* name);

// --- The module's own steps ------------------------------------------------------------

// The value types "glstate" and "layerXfrm" (once per life of the value types).
void ILocDefineGLState(void);
void ILocDefineLayerXfrm(void);
// The packages of the item types (their channels and package functions).
void ILocDefineLocatorPackages(void); // "locator", "light", "camera", "groupLocator"
void ILocDefineCorePackage(void);     // "xfrmcore"
void ILocDefineScenePackage(void);    // "scene"
// The modifiers "$world" and the parent-composing world modifier "$fk4".
void ILocDefineWorldModifiers(void);

// The key of the transform listener on "cinema-db" (for GlobalPortDisable
// and GlobalPortEnable).
extern int g_ilocListener;
