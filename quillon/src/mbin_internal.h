// mbin_internal.h -- the records of the mesh bins shared by the mbin
// sources: bin sets, bins, their keys and the group tree.
#pragma once

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <sollum/evalstack.h>
#include <sollum/ord.h>

#include <quillon/cinema.h>
#include <quillon/export.h>
#include <quillon/mbin.h>
#include <quillon/mesh.h>

// One shader-tree group that has a mask: what it tests, what it is
// restricted to, and its inner groups.
struct MBinGroupNode
{
    uint32_t tagType = 0;   // 'MATR', 'PART', 'PICK' or another selection kind
    std::string tag;        // empty: tests no tag
    CineItem* maskObject = nullptr;
    CineItem* groupItem = nullptr;
    uint32_t groupIndex = 0;
    int pass = 0;
    std::vector<MBinGroupNode> children;
};

// What a key build gives: the passing groups, in the order of the shader
// tree, as a length-counted list of group indexes.
struct MeshBinKey
{
    CineItem* item = nullptr;
    std::vector<CineItem*> maskObjects; // in walk order
    std::vector<CineItem*> groupItems;  // sorted by item handle
    const char* material = nullptr;     // the tag strings, not owned
    const char* part = nullptr;
    const char* pick = nullptr;
    std::vector<uint32_t> key;
    uint32_t scanPosition = 0;
    uint32_t tagUse = 0; // 1 material, 2 part, 4 selection set
};

struct MBinKeyHash
{
    size_t operator()(const std::vector<uint32_t>& key) const noexcept
    {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t v : key)
            h = (h ^ v) * 1099511628211ull;
        return static_cast<size_t>(h ^ key.size());
    }
};

struct MeshBinSet;
struct MBinLayerCache;

struct MeshBin
{
    MeshBinSet* set = nullptr;
    void* tcData = nullptr;
    int tcValid = 0;
    MeshBinKey k;
    double smoothAmount = 0.0, smoothCos = 0.0;
    std::string name;
    int smoothValid = 0;
    int vertexFeatures = 0;
    int polygonCount = 0;
    int32_t lock = 0;
    uint32_t flags = 0;
    int vbValid = 0;
    uint32_t signature = 0, savedSignature = 0;
    int isNew = 1;
    double furAmplitude = 0.0;
    int displaced = -1, furry = -1;
    uint32_t generation = 0; // the group tree it was initialised from
    MeshBinSmooth smooth{};
    MBinLayerCache* layerCache = nullptr; // built lazily, under the module lock
    int layerCacheCount = 0;
};

struct MeshBinSet
{
    Mesh* mesh = nullptr;      // root source; null for an item's set
    CineItem* item = nullptr;  // the mesh item or the surface item
    CineItem* rootItem = nullptr;
    std::unordered_map<std::vector<uint32_t>, MeshBin*, MBinKeyHash> bins;
    std::vector<MeshBin*> order; // every bin, in the order made
    OrdArray binList{};          // the bins of the last pass
    std::vector<MBinGroupNode> groups;
    int groupCount = 0;
    uint32_t scanNode = 0;
    int groupsValid = 0;
    uint32_t generation = 1;
    int passOpen = 0;
    MeshBin* lastBin = nullptr;
    const char* lastMaterial = nullptr;
    const char* lastPart = nullptr;
    const char* lastPick = nullptr;
};

// Builds a group tree from the evaluated bin stack (null: none). The shader
// tree installs the reader of its group entries; without one no group is
// read and every polygon lands in the bin with the empty key.
typedef void (*MBinGroupReaderFn)(EvalStack* stack, std::vector<MBinGroupNode>* out);
QUILLON_API MBinGroupReaderFn MBinSetGroupReader(MBinGroupReaderFn reader);

// The key of a tag set over the group tree (passing flags updated).
QUILLON_API void MBinKeyBuild(std::vector<MBinGroupNode>& groups, CineItem* item, const char* material,
                              const char* part, const char* pick, MeshBinKey* out);
// Whether `pick` holds `element` as a whole ';'-separated element.
QUILLON_API int MBinPickHas(const char* pick, const char* element);
// The member test of the key build (wide: mesh instances name their source,
// replicators everything) or of the object tests (narrow).
QUILLON_API int MBinIsMember(CineItem* object, CineItem* item, int wide);
// The set of a bin, and the group index stored on a group item (0 when none).
QUILLON_API uint32_t MBinGroupIndex(CineItem* groupItem);
