// model_bench.cpp -- the display-list model's two costly steps.
//   AssemblyHierarchy/N: createAssemblyHierarchy over N generated instance
//     paths (depth 4, every part boxed), against SplitPathsBaseline/N,
//     which only splits the same paths into std::string tokens.
//   GroupLooks: addAssociatedInstance of 100k instances into 1k looks,
//     against LooksInAMapBaseline, a std::map keyed by a tuple of the
//     compared fields.
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>

#include <tallyreel/model.h>

namespace {

std::string InstancePath(int i)
{
    return "Frame-" + std::to_string(i % 10) + "@Top/Arm-" + std::to_string(i / 10 % 10) + "@Frame/Hand-"
        + std::to_string(i / 100 % 10) + "@Arm/Finger-" + std::to_string(i) + "@Hand";
}

// N instances of 100 boxed parts.
std::unique_ptr<dlModel> GeneratedAssembly(int count)
{
    auto model = std::make_unique<dlModel>();
    std::vector<dlPart*> parts;
    for (int p = 0; p < 100; p++) {
        auto part = std::make_unique<dlPart>();
        const float low[3] = {0, 0, 0}, high[3] = {float(p), 1, 2};
        part->BoundingBox.addPoint(low);
        part->BoundingBox.addPoint(high);
        parts.push_back(part.get());
        model->addDLPart(dlPartKey(p), std::move(part), -1);
    }
    model->InstanceCount = count;
    model->Instances = std::make_unique<dlInstance[]>(count);
    for (int i = 0; i < count; i++) {
        model->Instances[i].PathName = InstancePath(i);
        model->Instances[i].Part = parts[i % 100];
        model->Instances[i].Transform.Matrix[3][0] = float(i);
    }
    return model;
}

void AssemblyHierarchy(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto model = GeneratedAssembly(int(state.range(0)));
        state.ResumeTiming();
        model->createAssemblyHierarchy();
        benchmark::DoNotOptimize(model->AssemblyRoot.get());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AssemblyHierarchy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SplitPathsBaseline(benchmark::State& state)
{
    std::vector<std::string> paths;
    for (int i = 0; i < state.range(0); i++)
        paths.push_back(InstancePath(i));
    for (auto _ : state) {
        for (const std::string& path : paths) {
            std::vector<std::string> tokens;
            size_t start = 0;
            while (start <= path.size()) {
                size_t end = std::min(path.find('/', start), path.size());
                if (end > start)
                    tokens.push_back(path.substr(start, end - start));
                start = end + 1;
            }
            benchmark::DoNotOptimize(tokens.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SplitPathsBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

constexpr int kInstances = 100000, kLooks = 1000;

// Instance i has look i % 1000: override colours 0.001 apart.
std::unique_ptr<dlInstance[]> LookedInstances()
{
    auto instances = std::make_unique<dlInstance[]>(kInstances);
    for (int i = 0; i < kInstances; i++) {
        auto m = std::make_unique<dlMaterial>();
        m->AppearanceName = "plastic";
        m->Red = float(i % kLooks) * 0.001f;
        m->Green = 0.5f;
        instances[i].OverrideMaterial = std::move(m);
    }
    return instances;
}

void GroupLooks(benchmark::State& state)
{
    auto instances = LookedInstances();
    for (auto _ : state) {
        dlPart part;
        for (int i = 0; i < kInstances; i++)
            part.addAssociatedInstance(&instances[i]);
        benchmark::DoNotOptimize(part.AppearanceGroups.size());
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(GroupLooks)->Unit(benchmark::kMillisecond);

void LooksInAMapBaseline(benchmark::State& state)
{
    auto instances = LookedInstances();
    using Key = std::tuple<size_t, bool, std::string, float, float, float, float, float, float, float, float,
                           float, uint32_t, int32_t>;
    for (auto _ : state) {
        std::map<Key, std::vector<dlInstance*>> looks;
        for (int i = 0; i < kInstances; i++) {
            const dlInstance& in = instances[i];
            const dlMaterial& m = *in.OverrideMaterial;
            Key key{in.Decals.size(), true,       m.AppearanceName, m.Red,      m.Green,
                    m.Blue,           m.Ambient,  m.Diffuse,        m.Specular, m.Roughness,
                    m.Transparency,   m.Emission, m.Colour,         m.Index};
            looks[key].push_back(&instances[i]);
        }
        benchmark::DoNotOptimize(looks.size());
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(LooksInAMapBaseline)->Unit(benchmark::kMillisecond);

} // namespace
