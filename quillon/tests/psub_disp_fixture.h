// psub_disp_fixture.h -- what the displacement, session, undo and table
// tests share: sculpting nodes of a multiresolution mesh through object
// mode, reading displacement records and counting them.
#pragma once

#include <math.h>

#include <utility>
#include <vector>

#include "psub_fixture.h"

class PsubDispTest : public PsubTest
{
protected:
    // Moves the shown position of each node (by index) by its offset in
    // object mode, then folds everything back into local displacements (as
    // the scene loader imports them). Entering object mode rebuilds the
    // net: node pointers taken before are stale, indices stay.
    void Sculpt(const std::vector<std::pair<uint32_t, std::array<float, 3>>>& moves)
    {
        PSUBDispToObject(mesh);
        for (auto& [index, by] : moves) {
            PSNode* node = At(index);
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = node->pos[k] + by[k];
            PSUBSetNodePos(mesh, node, p);
        }
        PSUBDispToLocal(mesh);
    }
    PSNode* At(uint32_t index) { return PSNodeAt(Net(), index); }

    static bool HasShort(const PSNode* n) { return (n->flags & (PSN_DISP | PSN_DISP_LONG)) == PSN_DISP; }
    static bool HasLong(const PSNode* n)
    {
        return (n->flags & (PSN_DISP | PSN_DISP_LONG)) == (PSN_DISP | PSN_DISP_LONG);
    }
    int Records(PSNet* net, bool longOnes = false)
    {
        int n = 0;
        for (uint32_t i = 0; i < PSNodeCount(net); ++i)
            n += longOnes ? HasLong(PSNodeAt(net, i)) : ((PSNodeAt(net, i)->flags & PSN_DISP) != 0);
        return n;
    }
    // The index of the node of the given level nearest to (x, y) in its
    // working position.
    uint32_t NodeNear(float x, float y, int level = -1)
    {
        PSNet* net = Net();
        PSNode* best = nullptr;
        float bestD = 1e30f;
        for (uint32_t i = 0; i < PSNodeCount(net); ++i) {
            PSNode* n = PSNodeAt(net, i);
            if (level >= 0 && PSNodeLevelOf(n) != level)
                continue;
            const float d = (n->pos[0] - x) * (n->pos[0] - x) + (n->pos[1] - y) * (n->pos[1] - y);
            if (d < bestD) {
                bestD = d;
                best = n;
            }
        }
        return best ? best->index : 0;
    }
    static std::array<float, 3> Local(const PSNode* n)
    {
        const float* d = static_cast<const PSDisp*>(n->link)->disp;
        return {d[0], d[1], d[2]};
    }
};
