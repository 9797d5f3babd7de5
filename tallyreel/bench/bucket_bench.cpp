// bucket_bench.cpp -- curve records read through a view bucket.
//   ReadViewBucketCurves: a view bucket whose first curve list holds 10^5
//     curve records of 8 points (3D, one line font each 16th) read from
//     memory (curve records per second).
#include <benchmark/benchmark.h>

#include <tallyreel/bucket.h>
#include <tallyreel/file.h>

#include <docwriter/wirerecords.h>

namespace {

constexpr int kCurves = 100000;
constexpr int kPoints = 8;

const docwriter::Bytes& BucketBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::ViewBucketForm view;
        std::vector<docwriter::WireCurveForm>& list = view.bucket.curveLists[0];
        list.resize(kCurves);
        for (int i = 0; i < kCurves; i++) {
            docwriter::WireCurveForm& c = list[size_t(i)];
            c.pointCount = kPoints;
            for (int k = 0; k < kPoints * 3; k++)
                c.coords.push_back(float(i + k));
            c.kind = 2;
            c.parameters = {0.0, 1.0};
            if (i % 16 == 0)
                c.lineFont = docwriter::LFEntryForm{};
        }
        docwriter::ArchiveWriter w;
        docwriter::WriteViewBucket(w, view, 5000);
        return w.bytes();
    }();
    return bytes;
}

void ReadViewBucketCurves(benchmark::State& state)
{
    const docwriter::Bytes& bytes = BucketBytes();
    for (auto _ : state) {
        CMemFile file(bytes.size());
        file.Write(bytes.data(), bytes.size());
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        suArchiveVersionMap registration(&ar);
        uiViewBucket_c* view = nullptr;
        ar >> view;
        benchmark::DoNotOptimize(view);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
}
BENCHMARK(ReadViewBucketCurves)->Unit(benchmark::kMillisecond);

} // namespace
