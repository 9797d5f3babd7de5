// mbin_fixture.h -- a shader tree of material groups for tests of the
// modules that bin surfaces: while a MaterialGroups lives, the bins of its
// scene's meshes and surface items are keyed by one group per material
// name (in the order given), so polygons and surfaces of different listed
// materials fall into different bins. The scene gets a render item when it
// has none (bins follow the render item's shader tree).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itemtype.h>
#include <quillon/mbin.h>

#include "../src/mbin_internal.h"

class MaterialGroups
{
public:
    MaterialGroups(Cinema* scene, std::initializer_list<const char*> materials)
    {
        const int32_t render = CineLookupType("polyRender");
        if (render > 0 && !CineItemByIndex(scene, CineLookupType("render"), 0))
            CineItemCreate(scene, render);
        const int32_t locator = CineLookupType("locator");
        uint32_t index = 0;
        for (const char* material : materials) {
            MBinGroupNode node;
            node.tagType = MBIN_TAG_MATERIAL;
            node.tag = material;
            node.groupIndex = index++;
            node.groupItem = locator > 0 ? CineItemCreate(scene, locator) : nullptr;
            Tree().push_back(node);
        }
        previous_ = MBinSetGroupReader(Read);
    }
    ~MaterialGroups()
    {
        MBinSetGroupReader(previous_);
        Tree().clear();
    }
    MaterialGroups(const MaterialGroups&) = delete;
    MaterialGroups& operator=(const MaterialGroups&) = delete;

private:
    static std::vector<MBinGroupNode>& Tree()
    {
        static std::vector<MBinGroupNode> tree;
        return tree;
    }
    static void Read(EvalStack*, std::vector<MBinGroupNode>* out) { *out = Tree(); }
    MBinGroupReaderFn previous_ = nullptr;
};
