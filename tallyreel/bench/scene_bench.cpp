// scene_bench.cpp -- renderer scenes.
//   ReadCubicalScenes: 10^4 cubical scenes of version 4478 (six walls, each
//     converting a renderer material, and scene settings) read from memory
//     (scenes per second).
//   DecodeScenesBaseline: the same bytes decoded field by field (numbers
//     summed, strings and class names skipped) without building objects.
//   CopyScenesBaseline: memcpy of the same bytes, the floor of any reader.
//   CubicalWallGeneration: createWalls then updateWalls of a cubical scene
//     in the tilted and the plain room (per second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>
#include <tallyreel/scene.h>

#include <docwriter/scenerecords.h>

namespace {

constexpr int kScenes = 10000;
constexpr unsigned kVersion = 4478;

const docwriter::Bytes& SceneBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::ArchiveWriter w;
        docwriter::WriteRendererScene(w, docwriter::SampleRendererScene(kVersion), kVersion);
        return w.bytes();
    }();
    return bytes;
}

void ReadCubicalScenes(benchmark::State& state)
{
    const docwriter::Bytes& one = SceneBytes(); // made before the timing
    CMemFile file;
    file.Write(one.data(), one.size());
    for (auto _ : state) {
        for (int i = 0; i < kScenes; i++) {
            file.SeekToBegin();
            CArchive ar(&file, CArchive::load);
            suArchiveVersionMap version(&ar);
            version.version = kVersion;
            ilCubicalScene_c scene;
            scene.Serialize(ar);
            benchmark::DoNotOptimize(scene.walls().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kScenes);
}
BENCHMARK(ReadCubicalScenes)->Unit(benchmark::kMillisecond);

// A field-by-field decoder of the version-4478 layouts the sample scene uses.
class Cursor
{
public:
    explicit Cursor(const uint8_t* p)
        : m_p(p)
    {}
    template <class T>
    T get()
    {
        T v;
        memcpy(&v, m_p, sizeof v);
        m_p += sizeof v;
        return v;
    }
    void i32(int n)
    {
        for (int i = 0; i < n; i++)
            sum += get<int32_t>();
    }
    void f64(int n)
    {
        for (int i = 0; i < n; i++)
            sum += get<double>();
    }
    uint64_t length()
    {
        uint8_t b = get<uint8_t>();
        if (b < 0xFF)
            return b;
        uint16_t w = get<uint16_t>();
        if (w < 0xFFFF)
            return w;
        uint32_t d = get<uint32_t>();
        return d < 0xFFFFFFFF ? d : get<uint64_t>();
    }
    void str()
    {
        bool wide = false;
        if (m_p[0] == 0xFF && m_p[1] == 0xFE && m_p[2] == 0xFF) {
            m_p += 3;
            wide = true;
        }
        m_p += length() * (wide ? 2 : 1);
    }
    // An object's tag; answers false for null.
    bool tag()
    {
        uint16_t t = get<uint16_t>();
        if (t == 0xFFFF) {
            get<uint16_t>();
            m_p += get<uint16_t>();
        } else if (t == 0x7FFF) {
            get<uint32_t>();
        }
        return t != 0;
    }
    void nodeNames()
    {
        uint16_t n = get<uint16_t>();
        for (int i = 0; i < n; i++) {
            tag();
            str();
        }
    }
    void material()
    {
        if (!tag())
            return;
        i32(4), f64(1), i32(3), f64(5), f64(1), i32(1), i32(1), f64(2), i32(1), i32(2), f64(2), i32(3);
        str(), str(), i32(1), f64(6), i32(1), f64(12), i32(1), f64(6);
        nodeNames();
        f64(3);
        nodeNames();
        f64(2), i32(2), f64(4), i32(1), f64(6);
        str(), i32(1), i32(4), i32(1), i32(1), f64(1), i32(1), i32(1), f64(1), i32(1), f64(1), i32(1);
        str(), i32(1), i32(1), str(), f64(2), i32(1), i32(1), f64(1);
    }
    void settings()
    {
        if (!tag())
            return;
        str(), str(), str(), i32(4);
        int32_t n = get<int32_t>();
        for (int i = 0; i < n; i++)
            i32(1), str(), str(), i32(4);
        f64(4), i32(4), f64(6), str(), f64(1), i32(2), f64(6), str(), f64(2), i32(2), f64(3), f64(2), i32(2);
        i32(3), i32(1);
    }
    void scene()
    {
        tag(), str(), i32(6);
        settings();
        int32_t n = get<int32_t>();
        for (int i = 0; i < n; i++) {
            i32(2);
            material();
            i32(2);
            for (int k = 0; k < 18; k++)
                sum += get<float>();
        }
        f64(10), i32(1);
        if (get<uint8_t>())
            f64(9);
        f64(4), get<uint8_t>();
        tag(), str();
        i32(1), f64(1), i32(1), f64(2), i32(1), sum += get<float>(), i32(3);
    }

    size_t consumed(const uint8_t* base) const { return size_t(m_p - base); }

    double sum = 0;

private:
    const uint8_t* m_p;
};

void DecodeScenesBaseline(benchmark::State& state)
{
    const docwriter::Bytes& one = SceneBytes();
    Cursor check(one.data());
    check.scene();
    if (check.consumed(one.data()) != one.size()) {
        state.SkipWithError("the decoder does not match the layout");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kScenes; i++) {
            Cursor c(one.data());
            c.scene();
            benchmark::DoNotOptimize(c.sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * kScenes);
}
BENCHMARK(DecodeScenesBaseline)->Unit(benchmark::kMillisecond);

void CopyScenesBaseline(benchmark::State& state)
{
    const docwriter::Bytes& one = SceneBytes();
    std::vector<uint8_t> target(one.size());
    for (auto _ : state) {
        for (int i = 0; i < kScenes; i++) {
            memcpy(target.data(), one.data(), one.size());
            benchmark::DoNotOptimize(target.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kScenes);
}
BENCHMARK(CopyScenesBaseline)->Unit(benchmark::kMillisecond);

void CubicalWallGeneration(benchmark::State& state)
{
    gcBox_c box;
    box.setFromMinMax(gcVec3_c(0, 0, 0), gcVec3_c(2, 4, 6));
    ilCubicalScene_c scene(box, gcXformRotation(0.3, *gcVec3_c::zAxis()), int32_t(state.range(0)), nullptr);
    for (auto _ : state) {
        scene.createWalls();
        scene.updateWalls();
        benchmark::DoNotOptimize(scene.walls().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CubicalWallGeneration)->Arg(0)->Arg(7);

} // namespace
