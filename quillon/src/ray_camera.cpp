// ray_camera.cpp -- camera rays: film coordinates, lens distortion, depth of
// field through a circular or polygonal aperture, stereo eyes, and the
// perspective, orthographic and spherical projections.
#include <quillon/ray.h>

#include <math.h>

#include <sollum/mathmatrix.h>
#include <sollum/mathsample.h>
#include <sollum/mathvec.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The film point in camera space and the camera-space origin offset.
struct Film
{
    double point[3];
    double offset[3];
    bool offsetUsed;
};

void FilmCoordinates(const Bucket* bucket, float dx, float dy, double* sx, double* sy)
{
    const RenderFrameSettings* rs = bucket->settings;
    const BucketCamera* cam = &bucket->camera;
    *sx = 2.0 * (cam->pixel[0] + 0.5 + dx) * rs->invWidth - 1.0;
    *sy = 1.0 - 2.0 * (cam->pixel[1] + 0.5 + dy) * rs->invHeight;
}

// The lens offset of the bucket's lens sample over the aperture.
void LensOffset(Bucket* bucket, double* lx, double* ly)
{
    const RenderFrameSettings* rs = bucket->settings;
    BucketCamera* cam = &bucket->camera;
    float u, v;
    PoissonDiskSample(cam->lensSample, &u, &v);
    if (rs->samplingMode != 1)
    {
        float ox, oy;
        SampleOffset2D(bucket->jitter[0], bucket->jitter[1], &ox, &oy);
        u += ox;
        v += oy;
        if (u > 1.0f)
            u -= 1.0f;
        if (v > 1.0f)
            v -= 1.0f;
    }
    float p = 2.0f * u - 1.0f, q = 2.0f * v - 1.0f;
    SquareToCircle(&p, &q);
    double rho2 = (double)p * p + (double)q * q;
    const double b = rs->apertureBias;
    rho2 = rho2 / ((1.0 - rho2) * (1.0 / b - 2.0) + 1.0);
    const double f = atan2((double)p, (double)q) / (2.0 * kPi) + 0.5;
    double R, theta;
    if (rs->bladeCount < 3)
    {
        R = sqrt(rho2) * cam->apertureRadius;
        theta = 2.0 * kPi * f;
    }
    else
    {
        const double H = rs->bladeHalfAngle;
        const double F = rs->bladeCount * f;
        const double i = floor(F);
        double s = 2.0 * (F - i) - 1.0;
        const double as = fabs(s);
        if (s != 0.0)
            s = s * atan(as * rs->bladeTangent) / (as * H);
        R = cam->apertureRadius * rs->bladeEdge / cos(as * H) * sqrt(rho2);
        theta = H * (2.0 * i + 1.0 + s);
    }
    theta += rs->apertureRotation;
    *lx = R * sin(theta);
    *ly = R * cos(theta);
    cam->lensOffset[0] = (float)*lx;
    cam->lensOffset[1] = (float)*ly;
    cam->lensOffset[2] = 0.0f;
}

// Steps shared by both entry points after the film coordinates: distortion,
// the film point, the lens sample and the stereo eye.
void FilmPoint(Bucket* bucket, double sx, double sy, int lens, Film* film)
{
    const RenderFrameSettings* rs = bucket->settings;
    const BucketCamera* cam = &bucket->camera;
    const double k = cam->distortion;
    if (k != 0.0)
    {
        const double ax = rs->distortAspect * sx;
        const double scale = 1.0 + k * (sy * sy + ax * ax);
        sx *= scale;
        sy *= scale;
    }
    const double t = cam->filmDist;
    film->point[0] = (0.5 * sx * rs->filmScale[0] + rs->filmOffset[0]) * rs->filmAspect;
    film->point[1] = 0.5 * sy * rs->filmScale[1] + rs->filmOffset[1];
    film->point[2] = -t;
    film->offset[0] = film->offset[1] = film->offset[2] = 0.0;
    film->offsetUsed = false;
    if (lens)
    {
        double lx, ly;
        LensOffset(bucket, &lx, &ly);
        film->point[0] -= t * rs->invFocusDist * lx;
        film->point[1] -= t * rs->invFocusDist * ly;
        film->offset[0] = lx;
        film->offset[1] = ly;
        film->offsetUsed = true;
    }
    if (rs->stereo)
    {
        const double e = (rs->eye ? 0.5 : -0.5) * rs->eyeSeparation;
        film->point[0] -= t * e * rs->convergence;
        film->offset[0] += e;
        film->offsetUsed = true;
    }
}

void UnitDirection(const double* matrix, const double* cameraSpace, float* dir)
{
    double world[3];
    MatrixMultiply(world, matrix, cameraSpace);
    VNormalize(world);
    for (int k = 0; k < 3; k++)
        dir[k] = (float)world[k];
}

} // namespace

extern "C" {

void PixelToRay(Bucket* bucket, float dx, float dy, CameraRay* ray, int lens)
{
    const RenderFrameSettings* rs = bucket->settings;
    const BucketCamera* cam = &bucket->camera;
    for (int k = 0; k < 3; k++)
        ray->origin[k] = cam->position[k];
    double sx, sy;
    FilmCoordinates(bucket, dx, dy, &sx, &sy);
    if (rs->projection == RENDER_PROJECT_SPHERICAL)
    {
        const double lambda = sy * kPi / 2.0, phi = sx * kPi;
        const double d[3] = {cos(lambda) * sin(phi), sin(lambda), cos(lambda) * cos(phi)};
        UnitDirection(cam->matrix, d, ray->dir);
        return;
    }
    Film film;
    FilmPoint(bucket, sx, sy, lens, &film);
    if (film.offsetUsed)
    {
        double world[3];
        MatrixMultiply(world, cam->matrix, film.offset);
        for (int k = 0; k < 3; k++)
            ray->origin[k] += world[k];
    }
    if (rs->projection == RENDER_PROJECT_ORTHOGRAPHIC)
    {
        const double scale = rs->orthoScale / cam->filmDist;
        const double p[3] = {film.point[0] * scale, film.point[1] * scale, 0.0};
        double world[3];
        MatrixMultiply(world, cam->matrix, p);
        for (int k = 0; k < 3; k++)
        {
            ray->origin[k] += world[k];
            ray->dir[k] = (float)-cam->matrix[3 * k + 2];
        }
        return;
    }
    UnitDirection(cam->matrix, film.point, ray->dir);
}

void PixelToDirectionPersp(Bucket* bucket, float dx, float dy, float* dir, int lens)
{
    double sx, sy;
    FilmCoordinates(bucket, dx, dy, &sx, &sy);
    Film film;
    FilmPoint(bucket, sx, sy, lens, &film);
    UnitDirection(bucket->camera.matrix, film.point, dir);
}

} // extern "C"
