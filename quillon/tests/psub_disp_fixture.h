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
        ASSERT_NE(Net(), nullptr);
        ASSERT_EQ(PSUBDispToObject(mesh), 1);
        for (auto& [index, by] : moves) {
            ASSERT_LT(index, PSNodeCount(Net()));
            PSNode* node = At(index);
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = node->pos[k] + by[k];
            PSUBSetNodePos(mesh, node, p);
        }
        PSUBDispToLocal(mesh);
        ASSERT_EQ(Meta()->editActive, 0);
    }
    // The node of an index; a test that asks past the net (a step before
    // failed) fails and gets a spare node.
    PSNode* At(uint32_t index)
    {
        PSNet* net = Net();
        if (net && index < PSNodeCount(net))
            return PSNodeAt(net, index);
        ADD_FAILURE() << "no node " << index;
        spare_ = PSNode{};
        return &spare_;
    }

    static bool HasShort(const PSNode* n) { return (n->flags & (PSN_DISP | PSN_DISP_LONG)) == PSN_DISP; }
    static bool HasLong(const PSNode* n)
    {
        return (n->flags & (PSN_DISP | PSN_DISP_LONG)) == (PSN_DISP | PSN_DISP_LONG);
    }
    int Records(PSNet* net, bool longOnes = false)
    {
        int n = 0;
        if (!net) {
            ADD_FAILURE() << "no net";
            return -1;
        }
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
        if (!net)
            ADD_FAILURE() << "no net";
        float bestD = 1e30f;
        for (uint32_t i = 0; net && i < PSNodeCount(net); ++i) {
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
        if (!(n->flags & PSN_DISP))
            return {0.0f, 0.0f, 0.0f};
        const float* d = static_cast<const PSDisp*>(n->link)->disp;
        return {d[0], d[1], d[2]};
    }
    // A mesh of its own, made current (the one before is given back).
    Mesh* Swap(Mesh* next)
    {
        Mesh* before = mesh;
        mesh = next;
        return before;
    }

private:
    PSNode spare_{};
};
