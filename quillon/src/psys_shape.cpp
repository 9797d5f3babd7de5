// psys_shape.cpp -- the particle shape filter: a particle vector stack
// filter that stretches, scales and orients every particle's shape from its
// velocity and the settings of a shape item ("pshape", a type no module
// registers; the filter reads it by channel number).
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/mathmatrix.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>

#include <quillon/eval.h>
#include <quillon/psys.h>
#include <quillon/svec.h>
#include <quillon/xfrm.h>

#include "psys_internal.h"

namespace {

// Channels of the shape item the filter reads.
enum {
    kChanObjType = 38,
    kChanSize = 39,
    kChanRandom = 41,
    kChanStretch = 42,
    kChanAspect = 43,
    kChanPreserve = 45,
    kChanAlign = 46,
    kChanTwistAxis = 47,
    kChanTwist = 48,
};

struct ShapeSettings
{
    int objType;
    int stretchMode;
    int twistAxis;
    double align;
    double preserve;
    double matrix[9];
    double inverse[9];
    GenVector* vector; // owned
    PVStack* stack;
    double sizeFactor;
    double randomness;
    double aspect;
    double twist;
};

void FreeSettings(void* data)
{
    auto* s = static_cast<ShapeSettings*>(data);
    if (s->vector)
        GVDestroy(s->vector);
    FreeHeap(s, sizeof(ShapeSettings));
}

void FreeSettingsArm(void* data)
{
    FreeSettings(data);
}

// The stretch scales of a mode and aspect.
void Stretch(const ShapeSettings& s, double* scale)
{
    scale[0] = scale[1] = scale[2] = 1.0;
    if (s.stretchMode == 0)
        return;
    int axis = 0;
    if (s.stretchMode >= 1 && s.stretchMode <= 3)
        axis = s.stretchMode - 1;
    else if (s.stretchMode == 4)
        axis = 2;
    const double other = s.preserve != 0.0 && s.aspect > 0.0 ? 1.0 / sqrt(s.aspect) : 1.0;
    for (int a = 0; a < 3; ++a)
        scale[a] = a == axis ? s.aspect : other;
}

void Apply(void* data, PVector* pv)
{
    const ShapeSettings& s = *static_cast<ShapeSettings*>(data);
    double scale[3];
    Stretch(s, scale);
    const int count = PVParticleCount(pv);
    for (int i = 0; i < count; ++i) {
        PSysDynamics* dyna = PVDynaPacket(pv, i);
        PSysShape* shape = PVShapePacket(pv, i);
        PSysState* state = PVStatePacket(pv, i);
        if (!dyna || !shape || !state)
            CkptRecover(ZTe_OUTOFMEMORY);
        ParticleToSampleVector(pv, i, s.vector);
        // A private state seeded by the id: the numbers the reseeded global
        // generator would give, without disturbing its sequence.
        int32_t random = state->id;
        const double r = NextRandom(&random);
        const double g = (r + 1.0) * s.randomness + 1.0;
        for (int a = 0; a < 3; ++a)
            shape->size[a] = static_cast<float>(shape->baseSize[a] * s.sizeFactor * g * scale[a]);
        double v[3] = {dyna->velocity[0], dyna->velocity[1], dyna->velocity[2]};
        const double length = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        double angles[3] = {0.0, 0.0, 0.0};
        if (s.align != 0.0 && length != 0.0 && VNormalize(v))
            VectorToAngles(v, angles);
        if (s.twistAxis >= 1 && s.twistAxis <= 3)
            angles[s.twistAxis - 1] += s.twist;
        double extent[3];
        AnglesToVector(angles, extent);
        const float l = static_cast<float>(length);
        for (int a = 0; a < 3; ++a)
            shape->extent[a] = static_cast<float>(extent[a] * l);
    }
}

const PVStackFilter kShapeFilter = {FreeSettings, Apply};

} // namespace

extern "C" {

void PShapeModEvaluate(CineEval* eval, CineItem* item, PVStack* stack)
{
    CkptInnerVoid([&] {
        auto* s = static_cast<ShapeSettings*>(StdAlloc(sizeof(ShapeSettings)));
        CkptArm1(0, FreeSettingsArm, s);
        double offset[3];
        XfrmWorldTransform3Off(eval, item, s->matrix, offset);
        if (!MatrixInvert(s->inverse, s->matrix))
            MatrixIdent(s->inverse);
        s->objType = CineEvalChannelInt(eval, item, kChanObjType);
        s->stretchMode = CineEvalChannelInt(eval, item, kChanStretch);
        s->twistAxis = CineEvalChannelInt(eval, item, kChanTwistAxis);
        s->align = CineEvalChannelInt(eval, item, kChanAlign);
        s->preserve = CineEvalChannelInt(eval, item, kChanPreserve);
        s->sizeFactor = CineEvalChannel(eval, item, kChanSize);
        s->randomness = CineEvalChannel(eval, item, kChanRandom);
        s->aspect = CineEvalChannel(eval, item, kChanAspect);
        s->twist = CineEvalChannel(eval, item, kChanTwist);
        s->vector = GVCreate("sample", nullptr, 0);
        if (!s->vector)
            CkptRecover(ZTe_OUTOFMEMORY);
        s->stack = stack;
        if (!PVStackAddFilter(stack, &kShapeFilter, s))
            CkptRecover(ZTe_OUTOFMEMORY);
    });
}

int PShapeObjType(CineEval* eval, CineItem* item)
{
    return CineEvalChannelInt(eval, item, kChanObjType);
}

void* PShapePackage(void)
{
    return nullptr;
}

} // extern "C"
