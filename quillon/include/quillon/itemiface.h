// itemiface.h -- scenes seen by plug-ins: the "sceneservice3" and
// "sceneservice2" interfaces of the object "global", IZtScene and
// IZtStringTag on "scene" objects, IZtItem and IZtStringTag on "item"
// objects, the graph objects of IZtScene's graph methods (IZtSceneGraph with
// IZtItemGraph or channelgraph), and the older scene interface of "scene"
// objects (ztscene.h).
//
// Every method answers a result code and never lets a failure escape; out
// objects carry a reference for the caller and are null when a method
// fails. Methods whose engine functions are not built yet answer
// ZTe_NOTIMPL: mesh instances, and the clip load of the older scene
// interface while the clip module has not installed its load. The transform methods of the older
// scene service go through the item's locator interface (ztlocator.h).
#pragma once

#include <stdint.h>

#include <quillon/export.h>

typedef struct CineItem CineItem;
typedef struct Cinema Cinema;

// The mesh-instance queries of the scene services: an instance's source
// (null when the item is no instance), the count and members of an item's
// instances.
typedef struct CineMeshInstFuncs
{
    CineItem* (*source)(CineItem* item);
    int (*count)(CineItem* item);
    CineItem* (*byIndex)(CineItem* item, int index);
} CineMeshInstFuncs;

// The clip load of the older scene interface: loads the file into the scene
// (still flag, load option) and answers the scene's item for it, or null.
typedef CineItem* (*CineImageLoadFn)(Cinema* scene, const char* path, int still, int option);

QUILLON_EXTERN_C_BEGIN

// Counted: the first start starts the scene module and adds the interfaces
// (once per life of the object model); the last stop stops the scene module.
QUILLON_API int IZtItemStartup(void);
QUILLON_API void IZtItemShutdown(void);
// Installs the mesh-instance queries (the table is kept, not copied; null
// removes them).
QUILLON_API void IZtItemSetMeshInstFuncs(const CineMeshInstFuncs* funcs);
// Installs the clip load (the clip module does; null removes it). Without
// one the clip load answers ZTe_NOTIMPL.
QUILLON_API void IZtItemSetImageLoadHook(CineImageLoadFn load);

QUILLON_EXTERN_C_END
