// tblx_tableau_dump.cpp -- the debug print of a tableau on the channel
// "tableaudump": its time, bake map, environments, and every element of
// every kind with its placement and instances.
#include <math.h>
#include <stdio.h>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/mathmatrix.h>
#include <sollum/xcom.h>

#include "tblx_internal.h"

namespace {

constexpr const char* kChannel = "tableaudump";
const char* const kKindText[TABLEAU_KINDS] = {"surface", "volume", "light", "filter", "proxy"};

// "[x y z], speed=d, scaled" of a placement: its start position, the
// distance it moves by the end, and whether its start matrix scales.
void Placement(const char* lead, void (*xfrm)(void*, int, double*, double*), void* data)
{
    double start[3], end[3], matrix[9], ignored[9];
    xfrm(data, 0, start, matrix);
    xfrm(data, 1, end, ignored);
    const double dx = end[0] - start[0], dy = end[1] - start[1], dz = end[2] - start[2];
    DBSprintf(kChannel, "%s[%f %f %f], speed=%f, %s\n", lead, start[0], start[1], start[2],
              sqrt(dx * dx + dy * dy + dz * dz), MatrixIsUnity(matrix, 0.001) ? "unscaled" : "scaled");
}

// The layered-shader dump of a shader of the engine's own (a plug-in's
// shader prints nothing).
void DumpShader(void* shader)
{
    if (shader && XObjectIsType(shader, "lShader"))
        LShaderDump(shader);
}

struct InstRef
{
    TableauElt* elt;
    int index;
};

void EltXfrm(void* data, int endpoint, double* position, double* matrix)
{
    TableauEltXfrm(static_cast<TableauElt*>(data), endpoint, position, matrix);
}

void InstXfrm(void* data, int endpoint, double* position, double* matrix)
{
    auto* ref = static_cast<InstRef*>(data);
    TableauInstXfrm(ref->elt, ref->index, endpoint, position, matrix);
}

void DumpElement(TableauElt* elt, int index)
{
    DBSprintf(kChannel, "    %d: elt=%p shader=%p, item#%p\n", index, elt->element, elt->shader,
              static_cast<void*>(elt->item));
    DBSprintf(kChannel, "      %d gradient UVs, vertex description %p\n", elt->uvGradientCount, elt->vertex);
    if (elt->instance)
        Placement("      ", EltXfrm, elt);
    if (elt->kind == TABLEAU_LIGHT)
        DumpShader(elt->shader);
    DBSprintf(kChannel, "      %d instances\n", static_cast<int>(elt->instances.count));
    for (uint32_t i = 0; i < elt->instances.count; ++i) {
        auto* inst = static_cast<TableauInst*>(elt->instances.items[i]);
        char lead[64];
        snprintf(lead, sizeof(lead), "        inst %d item#%p ", static_cast<int>(i), static_cast<void*>(inst->item));
        InstRef ref{elt, static_cast<int>(i)};
        Placement(lead, InstXfrm, &ref);
    }
}

} // namespace

extern "C" {

void TableauDump(Tableau* tableau)
{
    if (!DBtest(kChannel))
        return;
    CkptInnerVoid([&] {
        DBSprintf(kChannel, "TABLEAU %p (at %f for %f s)\n", static_cast<void*>(tableau), tableau->time,
                  tableau->duration);
        if (tableau->bakeUV)
            DBSprintf(kChannel, "  bake UV \"%s\"\n", tableau->bakeUV);
        DBSprintf(kChannel, "  %d environment(s)\n", static_cast<int>(tableau->environments.count));
        for (uint32_t i = 0; i < tableau->environments.count; ++i) {
            DBSprintf(kChannel, "  : %p\n", tableau->environments.items[i]);
            DumpShader(tableau->environments.items[i]);
        }
        for (int k = 0; k < TABLEAU_KINDS; ++k) {
            const OrdArray* list = &tableau->elements[k];
            if (list->count == 0)
                continue;
            DBSprintf(kChannel, "  %d %s elements\n", static_cast<int>(list->count), kKindText[k]);
            for (uint32_t i = 0; i < list->count; ++i)
                DumpElement(static_cast<TableauElt*>(list->items[i]), static_cast<int>(i));
        }
    });
}

} // extern "C"
