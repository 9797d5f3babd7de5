// Costs of the texture side of the model items, each against a reference
// measured in the same run:
// - resolving every frame of a 10,000-file sequence folder (each
//   resolution walks the folder's listing) against bisection in a sorted
//   index of the frame numbers;
// - seam lookups through a seam map's quadtree against a scan of every
//   seam record;
// - a Gaussian blur of a 2048 x 2048 float RGBA image (a separable pass
//   over bands on every processor) against a direct two-dimensional
//   convolution with the same kernel on one thread.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/geomdist.h>
#include <sollum/heap.h>
#include <sollum/image.h>
#include <sollum/imageutil.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/clip.h>
#include <quillon/ifilt.h>
#include <quillon/iloc.h>
#include <quillon/imesh.h>
#include <quillon/meshvmap.h>
#include <quillon/poly.h>
#include <quillon/seam.h>

namespace {

constexpr int kFiles = 10000;

// The thread's checkpoint stack, once for the program.
void Started()
{
    static const bool started = [] {
        CkptInitialize();
        return true;
    }();
    (void)started;
}

struct SequenceFolder
{
    std::string dir;
    std::string pattern;
    SequenceFolder()
    {
        Started();
        ImageFilterStartup();
        char tmpl[] = "/tmp/clip_bench_XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        for (int i = 1; i <= kFiles; ++i) {
            char name[32];
            snprintf(name, sizeof(name), "/f%05d.tga", i);
            std::ofstream(dir + name) << "x";
        }
        pattern = dir + "/f[#####].tga";
    }
    ~SequenceFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

SequenceFolder& Folder()
{
    static SequenceFolder folder;
    return folder;
}

void BM_SequenceResolveEveryFrame(benchmark::State& state)
{
    SequenceFolder& f = Folder();
    int frame = 1;
    for (auto _ : state) {
        char* name = VideoSeqResolvePattern(f.pattern.c_str(), frame, 1.0, 1, kFiles, 1, VIDEOSEQ_HOLD, nullptr);
        benchmark::DoNotOptimize(name);
        StringFree(name);
        frame = frame % kFiles + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SequenceResolveEveryFrame);

void BM_SequenceSortedIndexReference(benchmark::State& state)
{
    std::vector<int> frames;
    for (int i = 1; i <= kFiles; ++i)
        if (i % 7) // some frames missing
            frames.push_back(i);
    int frame = 1;
    for (auto _ : state) {
        auto it = std::upper_bound(frames.begin(), frames.end(), frame);
        benchmark::DoNotOptimize(it == frames.begin() ? frames.front() : *(it - 1));
        frame = frame % kFiles + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SequenceSortedIndexReference);

// A 64 x 64 grid of quads in which every column is an island of its own:
// 63 seams of 64 segments, two records each.
struct SeamScene
{
    Cinema* scene = nullptr;
    UVSMap* map = nullptr;
    std::vector<std::pair<float, float>> points;
    SeamScene()
    {
        Started();
        UVSMapStartup();
        UndoSysMasterEnable();
        scene = CinemaCreate(ILOC_TYPE_SCENE);
        CineAction* setup = CineActionGetDefault(scene, 0);
        CineItem* layer = CineItemCreate(scene, ILOC_TYPE_LOCATOR);
        CineItem* item = CineItemCreate(scene, IMESH_TYPE_MESH);
        Mesh* mesh = static_cast<Mesh*>(CineActionWriteCustom(setup, item, IMESH_CHAN_MESH));
        constexpr int n = 64;
        std::vector<MeshVertex*> v;
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) {
                const double p[3] = {static_cast<double>(x), static_cast<double>(y), 0.0};
                v.push_back(MeshNewVertex(mesh, p));
            }
        VMap* uv = VMapFindPublic(mesh, VMAP_TEXTURE, "Texture", 1);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                MeshVertex* q[4] = {v[y * (n + 1) + x], v[y * (n + 1) + x + 1], v[(y + 1) * (n + 1) + x + 1],
                                    v[(y + 1) * (n + 1) + x]};
                MeshPolygon* p = MeshNewPolygon(mesh, PolyTypeCodeLookup(POLY_FACE), 4, q, 0);
                const int cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
                for (int i = 0; i < 4; ++i) {
                    const float value[2] = {(x + 0.1f + 0.8f * cx[i]) / n, (y + cy[i]) / static_cast<float>(n)};
                    VMapPSet(uv, q[i], p, value);
                }
            }
        MeshChangeEvent(mesh, MESH_CHANGE_VERTICES | MESH_CHANGE_POLYGONS);
        map = UVSMapGet(layer, "Texture");
        UVSMapValidate(map);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 4096; ++i)
            points.emplace_back(unit(random), unit(random));
    }
};

SeamScene& Seams()
{
    static SeamScene seams;
    return seams;
}

void BM_SeamLookupQuadtree(benchmark::State& state)
{
    SeamScene& s = Seams();
    size_t i = 0;
    for (auto _ : state) {
        float u, v, angle;
        const auto& p = s.points[i++ % s.points.size()];
        benchmark::DoNotOptimize(UVSMapOppositePixel(s.map, nullptr, p.first, p.second, 0.002f, nullptr, &u, &v, &angle));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["records"] = UVSMapRecordCount(s.map);
}
BENCHMARK(BM_SeamLookupQuadtree);

void BM_SeamLookupScanReference(benchmark::State& state)
{
    SeamScene& s = Seams();
    const int count = UVSMapRecordCount(s.map);
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = s.points[i++ % s.points.size()];
        const double q[3] = {p.first, p.second, 0.0};
        double best = 0.002;
        UVSRecord* found = nullptr;
        for (int r = 0; r < count; ++r) {
            UVSRecord* rec = UVSMapRecordByIndex(s.map, r);
            const double a[3] = {rec->uvA[0], rec->uvA[1], 0.0}, b[3] = {rec->uvB[0], rec->uvB[1], 0.0};
            double d = 0.0;
            const double t = DistancePointLineSegment(q, a, b, &d);
            if (t >= 0.0 && t <= 1.0 && d < best)
                best = d, found = rec;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeamLookupScanReference);

constexpr int kSide = 2048;

struct BlurImages
{
    void* source = nullptr;
    void* target = nullptr;
    std::vector<float> kernel;
    BlurImages()
    {
        Started();
        ImageFilterStartup();
        source = ImageCreate(ZT_PIXFMT_FRGBA, kSide, kSide);
        target = ImageCreate(ZT_PIXFMT_FRGBA, kSide, kSide);
        void* write = ImageToWritable(source);
        std::vector<float> line(4 * kSide);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < 4 * kSide; ++x)
                line[x] = static_cast<float>((x * 7 + y * 13) % 101) / 100.0f;
            ImageSetLine(write, y, ZT_PIXFMT_FRGBA, line.data());
        }
        XObjectRelease(write);
        kernel.resize(static_cast<size_t>(ImageFilterBlurKernel(IFILT_BLUR_GAUSSIAN, 1.0f, nullptr)));
        ImageFilterBlurKernel(IFILT_BLUR_GAUSSIAN, 1.0f, kernel.data());
        float sum = 0.0f;
        for (float w : kernel)
            sum += w;
        for (float& w : kernel)
            w /= sum;
    }
};

BlurImages& Blur()
{
    static BlurImages images;
    return images;
}

void BM_BlurSeparable(benchmark::State& state)
{
    BlurImages& b = Blur();
    const int n = static_cast<int>(b.kernel.size());
    for (auto _ : state)
        IUtilConvolution2Pass(b.source, b.target, n, n, 4, 0, b.kernel.data(), b.kernel.data(), 1);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.counters["taps"] = n;
}
BENCHMARK(BM_BlurSeparable)->Unit(benchmark::kMillisecond);

void BM_BlurDirect2DReference(benchmark::State& state)
{
    BlurImages& b = Blur();
    const int n = static_cast<int>(b.kernel.size()), c = n / 2;
    std::vector<float> in(static_cast<size_t>(4) * kSide * kSide), out(in.size());
    for (int y = 0; y < kSide; ++y) {
        float* row = &in[static_cast<size_t>(4) * kSide * y];
        const void* data = ImageDataLine(b.source, y, ZT_PIXFMT_FRGBA, row);
        if (data != row)
            memcpy(row, data, sizeof(float) * 4 * kSide);
    }
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                float acc[4] = {0, 0, 0, 0};
                for (int j = -c; j <= c; ++j) {
                    const int yy = std::clamp(y + j, 0, kSide - 1);
                    for (int i = -c; i <= c; ++i) {
                        const int xx = std::clamp(x + i, 0, kSide - 1);
                        const float w = b.kernel[j + c] * b.kernel[i + c];
                        const float* p = &in[(static_cast<size_t>(yy) * kSide + xx) * 4];
                        for (int k = 0; k < 4; ++k)
                            acc[k] += w * p[k];
                    }
                }
                std::copy(acc, acc + 4, &out[(static_cast<size_t>(y) * kSide + x) * 4]);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_BlurDirect2DReference)->Unit(benchmark::kMillisecond);

} // namespace
