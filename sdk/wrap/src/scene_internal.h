// scene_internal.h -- the state record of the scene helper, shared by its
// item, mesh and shader-tree sources.
#pragma once

#include <new>
#include <vector>

#include <ztwrap/scene.h>

struct CZtSceneState
{
    ZTresult result = ZTe_OK;
    CZtUser_SceneService service;
    CZtUser_Scene scene;
    bool sceneKnown = false;
    int sceneIndex = 0;
    CZtUser_ChannelWrite setup;
    CZtUser_ChannelWrite edit;
    CZtUser_Item item;
    CZtUser_StringTag itemTags;
    CZtUser_Mesh mesh;
    int current = -1;
    std::vector<void*> items; // the items' IZtItem pointers; the scene owns them
    CZtUser_Point points;
    std::vector<ZtPointID> pointList;
    CZtUser_Edge edges;
    CZtUser_Polygon polygons;
    CZtUser_StringTag polygonTags;
    std::vector<ZtPolygonID> polygonList;
    std::vector<ZtPointID> vertices;
    uint32_t polygonType = 0x46414345; // 'FACE'
    CZtUser_MeshMap maps;
    std::vector<ZtMeshMapID> mapList;
    std::vector<float> stored; // a point's stored map value (setMapValue)
    bool renderKnown = false;
    int renderIndex = 0;
    int groupIndex = 0;
};

// Appends to a list of the state; a shortage of memory is ZTe_OUTOFMEMORY,
// any other failure ZTe_FAILED.
template <class T>
ZTresult ZtSceneAppend(std::vector<T>& list, T value) noexcept
{
    try {
        list.push_back(value);
        return ZTe_OK;
    } catch (const std::bad_alloc&) {
        return ZTe_OUTOFMEMORY;
    } catch (...) {
        return ZTe_FAILED;
    }
}

// The element at an index of a list: ZTe_OUTOFBOUNDS outside it.
template <class T>
ZTresult ZtSceneAt(const std::vector<T>& list, int index, T* out) noexcept
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return ZTe_OUTOFBOUNDS;
    *out = list[static_cast<size_t>(index)];
    return ZTe_OK;
}
