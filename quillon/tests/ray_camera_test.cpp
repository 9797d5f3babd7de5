// ray_camera_test.cpp -- camera rays: the film centre and edges in each
// projection, distortion, aperture sampling (disc and blades), stereo.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <sollum/math.h>
#include <sollum/mathmatrix.h>

#include <quillon/ray.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 100 x 100 film, camera at (1, 2, 3) turned a quarter round y, so that its
// -z axis looks along world -x.
class CameraFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(VMathStartup(), 1);
        memset(&rs, 0, sizeof rs);
        memset(&bucket, 0, sizeof bucket);
        rs.width = rs.height = 100;
        rs.invWidth = rs.invHeight = 0.01f;
        rs.distortAspect = 1;
        rs.filmScale[0] = rs.filmScale[1] = 1;
        rs.filmAspect = 1;
        rs.orthoScale = 1;
        rs.apertureBias = 0.5f;
        bucket.settings = &rs;
        BucketCamera& cam = bucket.camera;
        cam.position[0] = 1;
        cam.position[1] = 2;
        cam.position[2] = 3;
        // Columns: camera x -> world -z, camera y -> world y, camera z -> world x.
        const double m[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        memcpy(cam.matrix, m, sizeof m);
        cam.filmDist = 1;
        cam.apertureRadius = 0.1f;
    }
    void TearDown() override { VMathShutdown(); }

    // The ray through film coordinates (sx, sy) in -1 .. 1.
    CameraRay At(double sx, double sy, int lens = 0)
    {
        bucket.camera.pixel[0] = 0;
        bucket.camera.pixel[1] = 0;
        CameraRay ray;
        PixelToRay(&bucket, (float)((sx + 1) * 50 - 0.5), (float)((1 - sy) * 50 - 0.5), &ray, lens);
        return ray;
    }

    RenderFrameSettings rs;
    Bucket bucket;
};

void ExpectDir(const CameraRay& ray, double x, double y, double z, double tolerance = 1e-6)
{
    EXPECT_NEAR(ray.dir[0], x, tolerance);
    EXPECT_NEAR(ray.dir[1], y, tolerance);
    EXPECT_NEAR(ray.dir[2], z, tolerance);
}

TEST_F(CameraFixture, TheFilmCentreLooksAlongTheCamerasAxisInEachProjection)
{
    CameraRay centre = At(0, 0);
    ExpectDir(centre, -1, 0, 0);
    EXPECT_EQ(centre.origin[0], 1);
    EXPECT_EQ(centre.origin[2], 3);
    // The top right corner: camera (0.5, 0.5, -1), world (1, 0.5, -0.5)... up
    // and to the camera's right (world -z).
    CameraRay corner = At(1, 1);
    const double n = sqrt(1.5);
    ExpectDir(corner, -1 / n, 0.5 / n, -0.5 / n);
    float dir[3];
    PixelToDirectionPersp(&bucket, 99.5f, -0.5f, dir, 0);
    EXPECT_EQ(memcmp(dir, corner.dir, sizeof dir), 0);

    rs.projection = RENDER_PROJECT_SPHERICAL;
    ExpectDir(At(0, 0), 1, 0, 0); // the camera's +z
    ExpectDir(At(-1, 0), -1, 0, 0);
    ExpectDir(At(1, 0), -1, 0, 0);
    ExpectDir(At(0, 1), 0, 1, 0);
    ExpectDir(At(0.5, 0), 0, 0, -1); // a quarter round to the camera's +x

    rs.projection = RENDER_PROJECT_ORTHOGRAPHIC;
    rs.orthoScale = 4;
    for (double s : {-1.0, 0.0, 0.5, 1.0})
    {
        SCOPED_TRACE(s);
        CameraRay ray = At(s, -s);
        EXPECT_EQ(ray.dir[0], -1.0f);
        EXPECT_EQ(ray.dir[1], 0.0f);
        EXPECT_EQ(ray.dir[2], 0.0f);
        // The film point (0.5 s, -0.5 s) scaled by 4: camera x is world -z.
        EXPECT_NEAR(ray.origin[2], 3 - 2 * s, 1e-6);
        EXPECT_NEAR(ray.origin[1], 2 - 2 * s, 1e-6);
        EXPECT_EQ(ray.origin[0], 1);
    }
}

TEST_F(CameraFixture, APositiveDistortionPushesPointsOutward)
{
    auto angle = [](const CameraRay& r) { return acos(-r.dir[0]); };
    for (double s : {0.25, 0.5, 1.0})
    {
        SCOPED_TRACE(s);
        bucket.camera.distortion = 0;
        const double plain = angle(At(s, s));
        bucket.camera.distortion = 0.2f;
        const double pushed = angle(At(s, s));
        // r^2 = 2 s^2: the film point scales by 1 + 0.2 r^2.
        EXPECT_NEAR(tan(pushed), tan(plain) * (1 + 0.2 * 2 * s * s), 1e-5);
        bucket.camera.distortion = -0.2f;
        EXPECT_LT(angle(At(s, s)), plain);
    }
    bucket.camera.distortion = 0.2f;
    ExpectDir(At(0, 0), -1, 0, 0); // the centre stays
}

TEST_F(CameraFixture, LensSamplesCoverTheDiscUniformlyWithBiasOneHalf)
{
    rs.samplingMode = 1;
    const double R = bucket.camera.apertureRadius;
    double sumR2 = 0, sumX = 0, sumY = 0;
    int quadrants[4] = {0, 0, 0, 0};
    for (int n = 0; n < 4096; n++)
    {
        bucket.camera.lensSample = n;
        CameraRay ray = At(0, 0, 1);
        // The lens offset moves the origin through the camera matrix:
        // camera x is world -z, camera y world y.
        const double x = -(ray.origin[2] - 3), y = ray.origin[1] - 2;
        EXPECT_EQ(ray.origin[0], 1);
        const double r2 = x * x + y * y;
        ASSERT_LE(r2, R * R * (1 + 1e-6));
        sumR2 += r2;
        sumX += x;
        sumY += y;
        quadrants[(x >= 0) + 2 * (y >= 0)]++;
    }
    // Uniform over the disc: E(r^2) = R^2 / 2. The Poisson-disc sequence
    // itself leans slightly towards the square's edges (its E((2u - 1)^2) is
    // 0.3385 against 1/3), hence 2%.
    EXPECT_NEAR(sumR2 / 4096, R * R / 2, R * R / 2 * 0.02);
    EXPECT_NEAR(sumX / 4096, 0, R * 0.02);
    EXPECT_NEAR(sumY / 4096, 0, R * 0.02);
    for (int q : quadrants)
        EXPECT_NEAR(q, 1024, 60);
}

TEST_F(CameraFixture, FocusedLensRaysMeetAtTheFocusDistance)
{
    rs.invFocusDist = 0.25f; // focus at 4
    CameraRay pinhole = At(0.3, -0.2);
    const double focus[3] = {pinhole.origin[0] + 4 * pinhole.dir[0] / -pinhole.dir[0],
                             pinhole.origin[1] + 4 * pinhole.dir[1] / -pinhole.dir[0],
                             pinhole.origin[2] + 4 * pinhole.dir[2] / -pinhole.dir[0]};
    for (int n : {1, 17, 300})
    {
        bucket.camera.lensSample = n;
        CameraRay ray = At(0.3, -0.2, 1);
        const double t = (ray.origin[0] - focus[0]) / -ray.dir[0];
        EXPECT_NEAR(ray.origin[1] + t * ray.dir[1], focus[1], 1e-5);
        EXPECT_NEAR(ray.origin[2] + t * ray.dir[2], focus[2], 1e-5);
    }
}

TEST_F(CameraFixture, BladeOffsetsKeepToTheirSectorAndTurnWithTheAperture)
{
    rs.samplingMode = 1;
    rs.bladeCount = 6;
    rs.bladeHalfAngle = (float)(kPi / 6);
    rs.bladeTangent = tanf(rs.bladeHalfAngle);
    rs.bladeEdge = cosf(rs.bladeHalfAngle);
    const double H = rs.bladeHalfAngle;
    int perBlade[6] = {0};
    for (int n = 0; n < 4096; n++)
    {
        bucket.camera.lensSample = n;
        rs.apertureRotation = 0;
        At(0, 0, 1);
        const double x = bucket.camera.lensOffset[0], y = bucket.camera.lensOffset[1];
        double theta = atan2(x, y);
        if (theta < 0)
            theta += 2 * kPi;
        const int blade = (int)floor(theta / (2 * H));
        ASSERT_GE(blade, 0);
        ASSERT_LT(blade, 6);
        perBlade[blade]++;
        // Inside the hexagon whose corners lie on the aperture circle.
        const double across = theta - H * (2 * blade + 1);
        EXPECT_LE(sqrt(x * x + y * y) * cos(across), bucket.camera.apertureRadius * rs.bladeEdge * (1 + 1e-5));
        // The aperture rotation turns the offset and nothing else.
        rs.apertureRotation = 0.3f;
        At(0, 0, 1);
        const double x2 = bucket.camera.lensOffset[0], y2 = bucket.camera.lensOffset[1];
        EXPECT_NEAR(x2, x * cos(0.3) + y * sin(0.3), 1e-6);
        EXPECT_NEAR(y2, y * cos(0.3) - x * sin(0.3), 1e-6);
    }
    for (int count : perBlade)
        EXPECT_NEAR(count, 4096 / 6, 60);
}

TEST_F(CameraFixture, StereoEyesSitHalfTheSeparationAside)
{
    rs.stereo = 1;
    rs.eyeSeparation = 0.2f;
    rs.convergence = 0.5f;
    for (int eye : {0, 1})
    {
        SCOPED_TRACE(eye);
        rs.eye = eye;
        CameraRay ray = At(0, 0);
        const double e = (eye ? 0.1 : -0.1);
        // Camera x is world -z.
        EXPECT_NEAR(ray.origin[2], 3 - e, 1e-6);
        // The film point moved by -t e c: the eyes look towards each other.
        const double fx = -e * 0.5;
        EXPECT_NEAR(ray.dir[2], -fx / sqrt(fx * fx + 1), 1e-6);
    }
}

} // namespace
