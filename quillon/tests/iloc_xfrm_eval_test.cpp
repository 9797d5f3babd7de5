// iloc_xfrm_eval_test.cpp -- transform evaluation: the matrix of each kind
// and rotation order, local matrices as list products, pivot inverses, world
// matrices under a parent, values of missing transforms, solving for one
// transform, and step lists rebuilt when a list changes.
#include <gtest/gtest.h>

#include <math.h>

#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <sollum/ckpt.h>
#include <sollum/mathmatrix.h>

#include <quillon/evalmod.h>
#include <quillon/xfrm.h>

#include "fault_points.h"
#include "iloc_fixture.h"

namespace {

class XfrmEvalTest : public ILocTest
{
protected:
    void TearDown() override
    {
        for (CineEval* c : contexts)
            CineEvalDestroy(c);
        ILocTest::TearDown();
    }

    // An evaluated context; stops the test (an exception) where it could
    // not be made.
    CineEval* Context()
    {
        CineEval* c = CineEvalCreateSpecial(scene, 1);
        if (!c)
            throw std::runtime_error("the context was not made");
        contexts.push_back(c);
        CineEvalSetAction(c, CineActionGetDefault(scene, 9));
        CineEvalSetTime(c, 0.0);
        EXPECT_EQ(CinemaEvaluate(c), 1);
        return c;
    }

    // A standard transform with its values, added as one undo step; stops
    // the test where it could not be added.
    CineItem* Std(CineItem* item, int32_t kind, double x, double y, double z)
    {
        CineItem* t = nullptr;
        Step([&] {
            t = XfrmAddStdTransform(item, kind);
            if (t)
                for (int k = 0; k < 3; ++k)
                    CineActionSetConstant(setup, t, XFRM_CHAN_VALUE + k, k == 0 ? x : k == 1 ? y : z);
        });
        if (!t)
            throw std::runtime_error("the transform was not added");
        return t;
    }

    // A matrix channel's value; stops the test where it could not be read.
    static const double* Matrix(CineEval* c, CineItem* item, int32_t channel)
    {
        const auto* m = static_cast<const double*>(CineEvalChannelVal(c, item, channel));
        if (!m)
            throw std::runtime_error("the matrix was not read");
        return m;
    }

    static void ExpectNear(const double* a, const double* b, int n = 16)
    {
        ASSERT_TRUE(a && b);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-9) << "element " << i;
    }

    std::vector<CineEval*> contexts;
};

// a = a x b for 3x3 row-major matrices.
void Multiply3(double* a, const double* b)
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    MatrixCopy(a, r);
}

// The rotation about the axes in order, each later one applied on the left,
// copied transposed into a 4x4.
void ExpectedRotation(const int* axes, const double* angles, double* m4)
{
    double m[9];
    MatrixIdent(m);
    for (int k = 0; k < 3; ++k) {
        double r[9];
        MatrixIdent(r);
        MatrixRotate(r, angles[axes[k]], axes[k]);
        Multiply3(r, m);
        MatrixCopy(m, r);
    }
    Matrix4Ident(m4);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m4[4 * i + j] = m[3 * j + i];
}

TEST_F(XfrmEvalTest, EachKindAndRotationOrderHasItsMatrix)
{
    const double angles[3] = {0.1, 0.2, 0.3};
    struct Row
    {
        int32_t order;
        int axes[3]; // the rotation order it acts as
    };
    const Row rows[] = {{4, {2, 0, 1}}, {0, {0, 1, 2}}, {1, {0, 2, 1}}, {9, {2, 1, 0}}, {-3, {0, 1, 2}}};
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    CineItem* rotation = Std(item, XFRM_ROTATION, angles[0], angles[1], angles[2]);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.order);
        CineActionSetConstantInt(setup, rotation, XFRM_CHAN_ORDER, r.order);
        Matrix4 expected;
        ExpectedRotation(r.axes, angles, expected);
        ExpectNear(Matrix(Context(), rotation, XFRM_CHAN_MATRIX), expected);
        Matrix4 built;
        EXPECT_EQ(XfrmStdTransformMatrix(nullptr, setup, item, XFRM_ROTATION, built), 1);
        ExpectNear(built, expected);
    }

    CineItem* other = Make(ILOC_TYPE_LOCATOR);
    CineItem* scale = Std(other, XFRM_SCALE, 2.0, 3.0, 4.0);
    CineItem* shear = Std(other, XFRM_SHEAR, 0.5, 0.25, 0.125);
    CineItem* translation = Std(other, XFRM_TRANSLATION, 1.0, 2.0, 3.0);
    CineEval* c = Context();
    const double s[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    const double h[16] = {1, 0, 0, 0, 0.5, 1, 0, 0, 0.25, 0.125, 1, 0, 0, 0, 0, 1};
    const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ExpectNear(Matrix(c, scale, XFRM_CHAN_MATRIX), s);
    ExpectNear(Matrix(c, shear, XFRM_CHAN_MATRIX), h);
    ExpectNear(Matrix(c, translation, XFRM_CHAN_MATRIX), t);
}

TEST_F(XfrmEvalTest, LocalMatrixIsTheProductOfTheListInOrder)
{
    CineItem* empty = Make(ILOC_TYPE_LOCATOR);
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    CineItem* s = Std(item, XFRM_SCALE, 2.0, 2.0, 2.0);
    CineItem* r = Std(item, XFRM_ROTATION, 0.0, 0.0, 0.5);
    CineItem* t = Std(item, XFRM_TRANSLATION, 1.0, 2.0, 3.0);
    CineEval* c = Context();
    Matrix4 expected;
    Matrix4Ident(expected);
    for (CineItem* each : {s, r, t})
        Matrix4Compose(expected, Matrix(c, each, XFRM_CHAN_MATRIX));
    Matrix4 local;
    EXPECT_EQ(XfrmLocalTransform4(c, item, local), 1);
    ExpectNear(local, expected);
    // The origin lands on the translation; a unit X is scaled and turned first.
    const double origin[3] = {0, 0, 0}, unit[3] = {1, 0, 0};
    double p[3];
    Matrix4Multiply(p, local, origin);
    const double moved[3] = {1, 2, 3};
    ExpectNear(p, moved, 3);
    Matrix4Multiply(p, local, unit);
    EXPECT_NEAR(sqrt((p[0] - 1) * (p[0] - 1) + (p[1] - 2) * (p[1] - 2)), 2.0, 1e-9);

    // Only an item with transforms has a local-matrix modifier.
    EXPECT_EQ(CineChannelIsModified(item, XFRMCORE_LOCAL), 1);
    EXPECT_EQ(CineChannelIsModified(empty, XFRMCORE_LOCAL), 0);
    Matrix4 identity;
    Matrix4Ident(identity);
    EXPECT_EQ(XfrmLocalTransform4(c, empty, local), 1);
    ExpectNear(local, identity);
}

TEST_F(XfrmEvalTest, PivotInversesUndoTheirPivots)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    CineItem* pivot = Std(item, XFRM_PIVOT, 1.0, 2.0, 3.0);
    CineItem* turn = Std(item, XFRM_PIVOT_ROTATION, 0.3, -0.2, 0.7);
    ASSERT_TRUE(pivot && turn);
    CineEval* c = Context();
    const double* v = Matrix(c, XfrmGetInverseTransformItem(pivot), XFRM_CHAN_MATRIX);
    const double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    ExpectNear(v, moved);
    Matrix4 transposed;
    Matrix4Copy(transposed, Matrix(c, turn, XFRM_CHAN_MATRIX));
    Matrix4Transpose(transposed);
    ExpectNear(Matrix(c, XfrmGetInverseTransformItem(turn), XFRM_CHAN_MATRIX), transposed);

    // [V, rotation, V', pivot rotation, P]: the pivots cancel at the origin.
    Matrix4 local;
    XfrmLocalTransform4(c, item, local);
    const double origin[3] = {0, 0, 0};
    double p[3];
    Matrix4Multiply(p, local, origin);
    const double zero[3] = {0, 0, 0};
    ExpectNear(p, zero, 3);
    double position[3];
    EXPECT_EQ(XfrmLocalPivotPosition(c, item, position), 1);
    const double at[3] = {1, 2, 3};
    ExpectNear(position, at, 3);
    double m3[9], turned[9];
    EXPECT_EQ(XfrmLocalPivotRotation(c, item, m3), 1);
    Matrix4GetSubMatrix(turned, Matrix(c, turn, XFRM_CHAN_MATRIX), 1);
    ExpectNear(m3, turned, 9);
}

TEST_F(XfrmEvalTest, WorldMatricesAndMissingTransforms)
{
    CineItem* parent = Make(ILOC_TYPE_LOCATOR);
    CineItem* child = Make(ILOC_TYPE_LOCATOR);
    ASSERT_EQ(CineItemSetParent(child, parent, -1), 0);
    Std(parent, XFRM_TRANSLATION, 1.0, 0.0, 0.0);
    Std(child, XFRM_TRANSLATION, 0.0, 2.0, 0.0);
    CineEval* c = Context();
    double position[3];
    EXPECT_EQ(XfrmWorldPosition(c, child, position), 1);
    const double both[3] = {1, 2, 0};
    ExpectNear(position, both, 3);
    Matrix4 world, composed, m;
    XfrmWorldTransform4(c, child, world);
    Matrix4Ident(composed);
    for (int32_t channel : {XFRMCORE_WSCL, XFRMCORE_WROT, XFRMCORE_WPOS})
        Matrix4Compose(composed, Matrix(c, child, channel));
    ExpectNear(world, composed);
    XfrmWorldPosition4(c, child, m);
    ExpectNear(m + 12, both, 3);
    double m3[9], offset[3];
    XfrmWorldTransform3Off(c, child, m3, offset);
    ExpectNear(offset, both, 3);
    EXPECT_EQ(XfrmWorldPivotPosition(c, child, position), 0);
    ExpectNear(position, both, 3);

    // Values of transforms that are missing, and of one that is there.
    struct Row
    {
        int32_t kind;
        double value[3];
        int found;
    };
    const Row rows[] = {
        {XFRM_SCALE, {1, 1, 1}, 0}, {XFRM_ROTATION, {0, 0, 0}, 0}, {XFRM_TRANSLATION, {0, 2, 0}, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        double v[3] = {9, 9, 9};
        EXPECT_EQ(XfrmStdTransformValues(c, nullptr, child, r.kind, v, 0.0), r.found);
        ExpectNear(v, r.value, 3);
        double w[3] = {9, 9, 9};
        EXPECT_EQ(XfrmStdTransformValues(nullptr, setup, child, r.kind, w, 0.0), r.found);
        ExpectNear(w, r.value, 3);
    }
    Matrix4 identity;
    Matrix4Ident(identity);
    EXPECT_EQ(XfrmStdTransformMatrix(c, nullptr, child, XFRM_SCALE, m), 0);
    ExpectNear(m, identity);
}

TEST_F(XfrmEvalTest, SolvingForOneTransform)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    Std(item, XFRM_SCALE, 2.0, 1.0, 0.5);
    CineItem* rotation = Std(item, XFRM_ROTATION, 0.3, 0.2, 0.1);
    Std(item, XFRM_TRANSLATION, 1.0, 2.0, 3.0);
    CineEval* c = Context();
    Matrix4 local, q, built;
    XfrmLocalTransform4(c, item, local);
    XfrmExtractTransform(c, item, XFRM_ROTATION, local, q);
    ExpectNear(q, Matrix(c, rotation, XFRM_CHAN_MATRIX));
    XfrmBuildTransform(c, item, rotation, q, built);
    ExpectNear(built, local);
    // Asking for a new local matrix gives the rotation that makes it.
    Matrix4 wanted, turn;
    const double angles[3] = {0.0, 0.0, 1.0};
    XfrmRotationMatrix(4, angles, turn);
    Matrix4Copy(wanted, local);
    Matrix4Compose(wanted, turn);
    XfrmExtractTransform(c, item, XFRM_ROTATION, wanted, q);
    XfrmBuildTransform(c, item, rotation, q, built);
    ExpectNear(built, wanted);
}

TEST_F(XfrmEvalTest, AChangedListRebuildsTheSteps)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    Std(item, XFRM_TRANSLATION, 1.0, 0.0, 0.0);
    Matrix4 local;
    XfrmLocalTransform4(Context(), item, local);
    EXPECT_DOUBLE_EQ(local[0], 1.0);
    EXPECT_DOUBLE_EQ(local[12], 1.0);
    // The scale goes first: the list [scale, translation] keeps the
    // translation and scales the axes.
    Std(item, XFRM_SCALE, 2.0, 2.0, 2.0);
    XfrmLocalTransform4(Context(), item, local);
    EXPECT_DOUBLE_EQ(local[0], 2.0);
    EXPECT_DOUBLE_EQ(local[12], 1.0);
    // Moved to the end, the scale scales the translation too.
    XfrmMoveRelative(XfrmGetStdTransform(item, XFRM_SCALE, 0), XfrmGetStdTransform(item, XFRM_TRANSLATION, 0),
                     1);
    XfrmLocalTransform4(Context(), item, local);
    EXPECT_DOUBLE_EQ(local[0], 2.0);
    EXPECT_DOUBLE_EQ(local[12], 2.0);
}

// Each allocation of the evaluation that builds a new item's transform
// modifiers (their step lists among them) fails in turn: frames and armed
// actions balance, nothing leaks, and the scene still evaluates.
TEST_F(XfrmEvalTest, EveryFailedAllocationOfTheModifiersLeavesNothing)
{
    long points = 0;
    for (long n = 1;; ++n) {
        CineItem* item = Make(ILOC_TYPE_LOCATOR);
        ASSERT_NE(item, nullptr);
        Std(item, XFRM_SCALE, 2.0, 2.0, 2.0);
        Std(item, XFRM_TRANSLATION, 1.0, 2.0, 3.0);
        ASSERT_FALSE(HasFailure()) << n;
        CineEval* c = CineEvalCreateSpecial(scene, 1);
        ASSERT_NE(c, nullptr);
        CineEvalSetAction(c, CineActionGetDefault(scene, 9));
        CineEvalSetTime(c, 0.0);
        const int level = CkptLevel();
        const int armed = CkptArmed();
        Matrix4 local;
        int evaluated = 0;
        bool fired = false;
        {
            FaultPoints faults(FaultKind::Alloc, n);
            evaluated = CinemaEvaluate(c);
            XfrmLocalTransform4(c, item, local);
            fired = faults.fired();
        }
        CkptLatchCode();
        EXPECT_EQ(CkptLevel(), level) << n;
        EXPECT_EQ(CkptArmed(), armed) << n;
        EXPECT_EQ(CinemaEvaluate(c), 1) << n;
        CineEvalDestroy(c);
        if (!fired) {
            EXPECT_EQ(evaluated, 1);
            EXPECT_DOUBLE_EQ(local[0], 2.0);
            EXPECT_DOUBLE_EQ(local[12], 1.0);
            points = n - 1;
            break;
        }
    }
    EXPECT_GT(points, 0);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

} // namespace
