// iloc_xfrm_query.cpp -- reading evaluated transforms: world and local
// matrices of positioned items from an evaluation or from a modifier's
// attributes, pivot positions and rotations, and solving the list for one
// transform.
#include <zteval.h>

#include <sollum/ckpt.h>
#include <sollum/mathmatrix.h>

#include <quillon/evalmod.h>

#include "iloc_xfrm_internal.h"

namespace {

// The evaluated matrix channel into m4 (identity when it cannot be read).
void ReadChannel(CineEval* context, CineItem* item, int32_t channel, double* m4)
{
    const auto* m =
        context && item ? static_cast<const double*>(CineEvalChannelVal(context, item, channel)) : nullptr;
    if (m)
        Matrix4Copy(m4, m);
    else
        Matrix4Ident(m4);
}

void ReadAttribute(void* attributes, int32_t index, double* m4)
{
    const auto* m = static_cast<const double*>(
        CkptGuard(static_cast<void*>(nullptr), [&] { return CineEval2AttrReadVal(attributes, index); }));
    if (m)
        Matrix4Copy(m4, m);
    else
        Matrix4Ident(m4);
}

// The 3x3 part (transposed out of the 4x4) and the translation of an
// evaluated matrix channel, each when asked for.
int Parts(CineEval* context, CineItem* item, int32_t channel, double* m3, double* offset)
{
    Matrix4 m;
    ReadChannel(context, item, channel, m);
    if (m3)
        Matrix4GetSubMatrix(m3, m, 1);
    if (offset)
        Matrix4GetTranslation(offset, m);
    return 1;
}

CineItem* CoreAncestor(CineItem* item)
{
    return CineItemParentOfType(item, ILOC_TYPE_XFRMCORE);
}

} // namespace

extern "C" {

int XfrmWorldTransform4(CineEval* context, CineItem* item, double* m4)
{
    ReadChannel(context, item, XFRMCORE_WORLD, m4);
    return 1;
}

int XfrmWorldTransform3(CineEval* context, CineItem* item, double* m3)
{
    return Parts(context, item, XFRMCORE_WORLD, m3, nullptr);
}

int XfrmWorldTransform3Off(CineEval* context, CineItem* item, double* m3, double* offset)
{
    return Parts(context, item, XFRMCORE_WORLD, m3, offset);
}

int XfrmWorldPosition(CineEval* context, CineItem* item, double* position)
{
    return Parts(context, item, XFRMCORE_WPOS, nullptr, position);
}

int XfrmWorldPosition4(CineEval* context, CineItem* item, double* m4)
{
    ReadChannel(context, item, XFRMCORE_WPOS, m4);
    return 1;
}

int XfrmWorldRotation(CineEval* context, CineItem* item, double* m3)
{
    return Parts(context, item, XFRMCORE_WROT, m3, nullptr);
}

int XfrmWorldRotation4(CineEval* context, CineItem* item, double* m4)
{
    ReadChannel(context, item, XFRMCORE_WROT, m4);
    return 1;
}

int XfrmWorldScale(CineEval* context, CineItem* item, double* m3)
{
    return Parts(context, item, XFRMCORE_WSCL, m3, nullptr);
}

int XfrmLocalTransform4(CineEval* context, CineItem* item, double* m4)
{
    ReadChannel(context, item, XFRMCORE_LOCAL, m4);
    return 1;
}

int XfrmWorldTransform3_Attr(void* attributes, int32_t index, double* m3)
{
    Matrix4 m;
    ReadAttribute(attributes, index, m);
    Matrix4GetSubMatrix(m3, m, 1);
    return 1;
}

int XfrmWorldTransform3Off_Attr(void* attributes, int32_t index, double* m3, double* offset)
{
    Matrix4 m;
    ReadAttribute(attributes, index, m);
    Matrix4GetSubMatrix(m3, m, 1);
    Matrix4GetTranslation(offset, m);
    return 1;
}

int XfrmWorldPosition_Attr(void* attributes, int32_t index, double* position)
{
    Matrix4 m;
    ReadAttribute(attributes, index, m);
    Matrix4GetTranslation(position, m);
    return 1;
}

int XfrmLocalTransform3_Attr(void* attributes, int32_t index, double* m3)
{
    return XfrmWorldTransform3_Attr(attributes, index, m3);
}

int XfrmLocalPosition_Attr(void* attributes, int32_t index, double* position)
{
    return XfrmWorldPosition_Attr(attributes, index, position);
}

int XfrmLocalPivotPosition(CineEval* context, CineItem* item, double* position)
{
    double v[3];
    const int found = XfrmStdTransformValues(context, nullptr, item, XFRM_PIVOT, v, 0.0);
    Matrix4 m, local;
    Matrix4Ident(m);
    Matrix4SetTranslation(m, v);
    ReadChannel(context, item, XFRMCORE_LOCAL, local);
    Matrix4Compose(m, local);
    Matrix4GetTranslation(position, m);
    return found;
}

int XfrmWorldPivotPosition(CineEval* context, CineItem* item, double* position)
{
    double local[3];
    const int found = XfrmLocalPivotPosition(context, item, local);
    Matrix4 m;
    Matrix4Ident(m);
    Matrix4SetTranslation(m, local);
    if (CineItem* ancestor = CoreAncestor(item)) {
        Matrix4 world;
        ReadChannel(context, ancestor, XFRMCORE_WORLD, world);
        Matrix4Compose(m, world);
    }
    Matrix4GetTranslation(position, m);
    return found;
}

int XfrmLocalPivotRotation(CineEval* context, CineItem* item, double* m3)
{
    CineItem* t = XfrmGetStdTransform(item, XFRM_PIVOT_ROTATION, 0);
    if (!t) {
        MatrixIdent(m3);
        return 0;
    }
    Matrix4 m;
    ReadChannel(context, t, XFRM_CHAN_MATRIX, m);
    Matrix4GetSubMatrix(m3, m, 1);
    return 1;
}

int XfrmWorldPivotRotation(CineEval* context, CineItem* item, double* m3)
{
    const int found = XfrmLocalPivotRotation(context, item, m3);
    if (CineItem* ancestor = CoreAncestor(item)) {
        Matrix4 rotation;
        ReadChannel(context, ancestor, XFRMCORE_WROT, rotation);
        Matrix block;
        Matrix4GetSubMatrix(block, rotation, 1);
        MatrixCompose(m3, block);
    }
    return found;
}

// --- Solving --------------------------------------------------------------------------------

void XfrmExtractTransform(CineEval* context, CineItem* item, int32_t kind, const double* p, double* q)
{
    Matrix4Ident(q);
    CineItem* target = XfrmGetStdTransform(item, kind, 1);
    const std::vector<CineItem*> list = XfrmList(item);
    int at = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == target)
            at = static_cast<int>(i);
    if (at < 0)
        return;
    auto composeInverse = [&](CineItem* t) {
        Matrix4 m;
        ReadChannel(context, t, XFRM_CHAN_MATRIX, m);
        Matrix4Invert(m);
        Matrix4Compose(q, m);
    };
    for (int i = at - 1; i >= 0; --i)
        composeInverse(list[static_cast<size_t>(i)]);
    Matrix4Compose(q, p);
    for (int i = static_cast<int>(list.size()) - 1; i > at; --i)
        composeInverse(list[static_cast<size_t>(i)]);
}

void XfrmBuildTransform(CineEval* context, CineItem* item, CineItem* transform, const double* p, double* q)
{
    Matrix4Ident(q);
    CineItem* inverse = XfrmGetInverseTransformItem(transform);
    for (CineItem* t : XfrmList(item)) {
        Matrix4 m;
        if (t == transform) {
            Matrix4Copy(m, p);
        } else if (t == inverse) {
            Matrix4Copy(m, p);
            Matrix4Invert(m);
        } else {
            ReadChannel(context, t, XFRM_CHAN_MATRIX, m);
        }
        Matrix4Compose(q, m);
    }
}

} // extern "C"
