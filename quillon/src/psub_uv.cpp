// psub_uv.cpp -- corner and UV questions about one multiresolution polygon:
// the surface normal at a corner, subdivided corner UVs and UV boxes from
// the UV nets, the UV range test, and the walk that hands every node of a
// polygon to a callback with its interpolated UV and displacement.
#include <math.h>
#include <string.h>

#include <unordered_map>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

#include "mesh_internal.h"
#include "psub_internal.h"

namespace {

PSNet* NetOf(Mesh* mesh, MeshPolygon* polygon, VMap* map)
{
    return CkptFrame([&] { return PSUBFindNet(mesh, polygon, map); }, []() -> PSNet* { return nullptr; });
}

inline bool Usable(const MeshPolygon* polygon)
{
    return polygon && polygon->vertexCount >= 3 && polygon->vertexCount <= 255;
}

} // namespace

extern "C" int PSUBCornerNormal(Mesh* mesh, MeshPolygon* polygon, int corner, float* normal)
{
    if (!Usable(polygon) || corner < 0 || corner >= polygon->vertexCount)
        return 0;
    PSNet* net = NetOf(mesh, polygon, nullptr);
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly || !PSUBLevelTable(net->meta, polygon->vertexCount))
        return 0;
    float position[3];
    PSUBTablePointNormal(net, &poly->quads[corner], 1.0, 1.0, position, normal);
    return 1;
}

extern "C" int PSUBGetUVCorner(Mesh* mesh, VMap* map, MeshPolygon* polygon, int corner, float* uv)
{
    if (!polygon || corner < 0 || corner >= polygon->vertexCount || !map)
        return 0;
    PSNet* net = NetOf(mesh, polygon, map);
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly || !poly->quads[corner].vert)
        return 0;
    const PSNode* node = poly->quads[corner].vert->node;
    uv[0] = node->pos[0];
    uv[1] = node->pos[1];
    uv[2] = 0.0f;
    return 1;
}

extern "C" int PSUBGetUVBBox(Mesh* mesh, VMap* map, MeshPolygon* polygon, float* box)
{
    if (!Usable(polygon) || !map)
        return 0;
    PSNet* net = NetOf(mesh, polygon, map);
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly)
        return 0;
    bool first = true;
    for (int i = 0; i < poly->n; ++i)
        PSQuadBound(net, &poly->quads[i], box, &first);
    return first ? 0 : 1;
}

extern "C" int PSUBUVRangeOK(VMap* map, MeshPolygon* polygon)
{
    if (!map || !polygon || polygon->vertexCount < 1)
        return 0;
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    for (int i = 0; i < polygon->vertexCount; ++i) {
        const float* uv = VMapEval(map, polygon->vertexList[i], polygon);
        if (!uv)
            return 0;
        for (int k = 0; k < 2; ++k) {
            if (i == 0 || uv[k] < lo[k])
                lo[k] = uv[k];
            if (i == 0 || uv[k] > hi[k])
                hi[k] = uv[k];
        }
    }
    return hi[0] - lo[0] < 1.0 && hi[1] - lo[1] < 1.0 && trunc(lo[0] + 0.5) == trunc(hi[0] + 0.5) ? 1 : 0;
}

// --- UV nodes --------------------------------------------------------------------------------

namespace {

struct UV
{
    float u = 0.0f, v = 0.0f;
};

// The UVs of a polygon's nodes, kept beside the nodes (their links stay
// untouched, so nothing needs putting back on any path).
using UVTable = std::unordered_map<PSNode*, UV>;

UV Mid(const UV& a, const UV& b)
{
    return {a.u + (b.u - a.u) * 0.5f, a.v + (b.v - a.v) * 0.5f};
}

void FillUVs(VMap* map, MeshPolygon* polygon, PSPoly* poly, int level, UVTable& uvs)
{
    const int n = poly->n;
    std::vector<UV> corner(static_cast<size_t>(n));
    double su = 0.0, sv = 0.0;
    for (int i = 0; i < n; ++i) {
        const float* value = VMapEval(map, polygon->vertexList[i], polygon);
        UV& c = corner[static_cast<size_t>(i)];
        if (value)
            c = {value[0], value[1]};
        uvs[poly->quads[i].corner[0]] = c;
        su += c.u;
        sv += c.v;
    }
    const UV mean = {static_cast<float>(su / n), static_cast<float>(sv / n)};
    for (int i = 0; i < n; ++i) {
        uvs[poly->quads[i].corner[2]] = mean;
        uvs[poly->quads[i].corner[1]] = Mid(corner[static_cast<size_t>(i)], corner[static_cast<size_t>((i + 1) % n)]);
    }
    for (int p = 1; p < level; ++p) {
        auto fill = [&](PSQuad* q) {
            if (!q->children)
                return;
            UV c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = uvs[q->corner[k]];
            uvs[q->children[0].corner[2]] = {(c[0].u + c[1].u + c[2].u + c[3].u) * 0.25f,
                                             (c[0].v + c[1].v + c[2].v + c[3].v) * 0.25f};
            for (int s = 0; s < 4; ++s)
                uvs[q->children[s].corner[1]] = Mid(c[s], c[(s + 1) & 3]);
        };
        for (int i = 0; i < n; ++i)
            PSQuadTreeAtLevel(&poly->quads[i], p, fill);
    }
}

// The displacement a node hands to the callback: during a session the
// object delta of a long record, else the local displacement.
void ReadDisp(PSNode* node, bool session, float* disp)
{
    disp[0] = disp[1] = disp[2] = 0.0f;
    if (!(node->flags & PSN_DISP))
        return;
    if (!session)
        memcpy(disp, static_cast<PSDisp*>(node->link)->disp, sizeof(float) * 3);
    else if (node->flags & PSN_DISP_LONG)
        memcpy(disp, static_cast<PSDispLong*>(node->link)->delta, sizeof(float) * 3);
}

void StoreDisp(PSNode* node, bool session, const float* disp)
{
    if (!session) {
        if (!(node->flags & PSN_DISP)) {
            auto* d = static_cast<PSDisp*>(StdAlloc(sizeof(PSDisp)));
            d->link = node->link;
            node->link = d;
            node->flags |= PSN_DISP;
        }
        memcpy(static_cast<PSDisp*>(node->link)->disp, disp, sizeof(float) * 3);
        return;
    }
    if (!(node->flags & PSN_DISP_LONG)) {
        auto* d = static_cast<PSDispLong*>(StdAlloc(sizeof(PSDispLong)));
        if (node->flags & PSN_DISP) {
            auto* old = static_cast<PSDisp*>(node->link);
            d->link = old->link;
            memcpy(d->disp, old->disp, sizeof(float) * 3);
            FreeHeap(old, sizeof(PSDisp));
        } else {
            d->link = node->link;
        }
        node->link = d;
        node->flags |= PSN_DISP | PSN_DISP_LONG;
    }
    memcpy(static_cast<PSDispLong*>(node->link)->delta, disp, sizeof(float) * 3);
}

} // namespace

extern "C" void PSUBEnumeratePolyUVNodes(Mesh* mesh, VMap* map, MeshPolygon* polygon, PSUVNodeFn visit,
                                         uint32_t options, void* user)
{
    if (!Usable(polygon) || !visit || !PSUBUVRangeOK(map, polygon))
        return;
    PSNet* net = NetOf(mesh, polygon, nullptr);
    PSPoly* poly = net ? PSUBPolyOf(net, polygon) : nullptr;
    if (!poly)
        return;
    const int level = (options & PSUB_OPT_FINEST) ? net->meta->level : net->meta->curLevel;
    const bool session = PSUBEditActive(net->meta);
    CkptInnerVoid([&] {
        int count = 0;
        PSNode** nodes = PSUBPolyNodeList(mesh, polygon, options, 0, &count, nullptr, nullptr, nullptr);
        if (!nodes)
            return;
        CkptArm2PS(1, StdFreeArm, nodes, sizeof(PSNode*) * static_cast<size_t>(count > 0 ? count : 1));
        UVTable uvs;
        uvs.reserve(static_cast<size_t>(count));
        FillUVs(map, polygon, poly, level, uvs);
        for (int i = 0; i < count; ++i) {
            PSNode* node = nodes[i];
            const UV& at = uvs[node];
            float uv[2] = {at.u, at.v};
            float disp[3];
            ReadDisp(node, session, disp);
            if (visit(user, polygon, node, uv, disp))
                StoreDisp(node, session, disp);
        }
    });
}
