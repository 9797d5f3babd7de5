// iloc_world_test.cpp -- the world channels of positioned items: "$fk4"
// composes an item's local matrix with its positioned parent's world scale,
// rotation and position, and "$world" composes the three into
// "worldMatrix".
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include <capture.h>

#include <sollum/mathmatrix.h>

#include "iloc_fixture.h"

namespace {

class ILocWorldTest : public ILocTest
{
protected:
    void SetLocal(CineItem* item, const double* m)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        auto* local = static_cast<double*>(CineActionWriteCustom2(setup, item, XFRMCORE_LOCAL));
        if (local)
            Matrix4Copy(local, m);
        UndoBlockEnd();
        ASSERT_NE(local, nullptr);
    }
    void SetTranslation(CineItem* item, double x, double y, double z)
    {
        Matrix4 m;
        const double t[3] = {x, y, z};
        Matrix4CreateTranslation(m, t);
        SetLocal(item, m);
    }
    // The evaluated matrix channel, copied.
    std::vector<double> Read(CineItem* item, int32_t channel)
    {
        CineEval* eval = Evaluation();
        std::vector<double> out;
        if (eval)
            if (auto* m = static_cast<const double*>(CineEvalChannelVal(eval, item, channel)))
                out.assign(m, m + 16);
        CineEvalDestroy(eval);
        return out;
    }
    static void ExpectNear(const std::vector<double>& got, const double* want)
    {
        ASSERT_EQ(got.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << "element " << i;
    }
};

TEST_F(ILocWorldTest, ChildCarriesItsParentsTranslation)
{
    CineItem* parent = Make(ILOC_TYPE_GROUP_LOCATOR);
    CineItem* child = Make(ILOC_TYPE_LOCATOR);
    ASSERT_TRUE(parent && child);
    ASSERT_EQ(CineItemSetParent(child, parent, -1), 0);
    SetTranslation(parent, 1, 2, 3);
    SetTranslation(child, 10, 0, 0);
    Matrix4 want;
    const double t[3] = {11, 2, 3};
    Matrix4CreateTranslation(want, t);
    ExpectNear(Read(child, XFRMCORE_WORLD), want);
    ExpectNear(Read(child, XFRMCORE_WPOS), want);
    Matrix4 identity;
    Matrix4Ident(identity);
    ExpectNear(Read(child, XFRMCORE_WROT), identity);
    ExpectNear(Read(child, XFRMCORE_WSCL), identity);
}

// The parent's scale and rotation act on the child's offset; the world
// channels split the result into scale, rotation and position again.
TEST_F(ILocWorldTest, ParentScaleAndRotationTurnTheChild)
{
    CineItem* parent = Make(ILOC_TYPE_LOCATOR);
    CineItem* child = Make(ILOC_TYPE_CAMERA);
    ASSERT_TRUE(parent && child);
    ASSERT_EQ(CineItemSetParent(child, parent, -1), 0);
    // Parent: scale 2, then a quarter turn about Z, then a move by (5, 0, 0).
    Matrix4 p, r;
    const double s[3] = {2, 2, 2};
    Matrix4CreateScale(p, s);
    Matrix4CreateRotation(r, M_PI / 2, 2);
    Matrix4Compose(p, r);
    const double move[3] = {5, 0, 0};
    Matrix4SetTranslation(p, move);
    SetLocal(parent, p);
    SetTranslation(child, 1, 0, 0);

    const std::vector<double> world = Read(child, XFRMCORE_WORLD);
    ASSERT_EQ(world.size(), 16u);
    // The child's origin: (1, 0, 0) scaled, turned and moved.
    double origin[3] = {0, 0, 0}, point[3] = {0, 0, 0};
    Matrix4 expected;
    Matrix4Copy(expected, p);
    Matrix4 local;
    const double one[3] = {1, 0, 0};
    Matrix4CreateTranslation(local, one);
    Matrix4Compose(local, expected);
    Matrix4Multiply(point, local, origin);
    double got[3];
    Matrix4Multiply(got, world.data(), origin);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], point[k], 1e-9);
    EXPECT_NEAR(Read(child, XFRMCORE_WSCL)[0], 2.0, 1e-9);
    ExpectNear(world, local);
}

TEST_F(ILocWorldTest, ItemsWithoutPositionedParentDecomposeTheirOwnMatrix)
{
    CineItem* item = Make(ILOC_TYPE_LIGHT);
    ASSERT_NE(item, nullptr);
    Matrix4 m;
    Matrix4CreateRotation(m, 0.3, 0);
    const double t[3] = {4, 5, 6};
    Matrix4SetTranslation(m, t);
    SetLocal(item, m);
    ExpectNear(Read(item, XFRMCORE_WORLD), m);
    const std::vector<double> pos = Read(item, XFRMCORE_WPOS);
    ASSERT_EQ(pos.size(), 16u);
    EXPECT_EQ(pos[12], 4.0);
    EXPECT_EQ(pos[14], 6.0);
}

TEST_F(ILocWorldTest, SingularLocalMatrixGivesIdentityWorld)
{
    CineItem* item = Make(ILOC_TYPE_LOCATOR);
    ASSERT_NE(item, nullptr);
    Matrix4 m;
    Matrix4Ident(m);
    m[15] = 0.0;
    SetLocal(item, m);
    Matrix4 identity;
    Matrix4Ident(identity);
    std::string out;
    {
        DebugCapture capture;
        DBenable(1);
        ExpectNear(Read(item, XFRMCORE_WORLD), identity);
        DBenable(0);
        out = capture.str();
    }
    EXPECT_NE(out.find("FK Modifier: Matrix Decompose failed: "), std::string::npos);
}

} // namespace
