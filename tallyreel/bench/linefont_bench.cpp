// linefont_bench.cpp -- dual strings and sketch pictures.
//   DualStringRoundTrip / StdStringRoundTripBaseline: 10^6 path strings
//     made narrow, read wide, made wide and read narrow again, against the
//     same conversions between std::string and std::u16string directly.
//   DualStringPathParts / StdStringPathPartsBaseline: folder, title and
//     extension of 10^6 path strings, against std::string searches.
//   ReadSketchPictures / MemcpyMaskBaseline: 10^4 sketch pictures with
//     1-megapixel masks read from memory, against memcpy of the mask bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <tallyreel/archive.h>
#include <tallyreel/dualstring.h>
#include <tallyreel/file.h>
#include <tallyreel/sketch.h>

#include <docwriter/linefontrecords.h>

namespace {

constexpr int kStrings = 1000000;
constexpr int kPictures = 10000;
constexpr uint32_t kSide = 1000; // 1000 x 1000 mask bytes per picture

const std::vector<std::string>& Paths()
{
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        out.reserve(kStrings);
        for (int i = 0; i < kStrings; i++)
            out.push_back("C:\\Designs\\Project " + std::to_string(i % 97) + "\\part" + std::to_string(i)
                          + ".v2.ilfprt");
        return out;
    }();
    return paths;
}

void DualStringRoundTrip(benchmark::State& state)
{
    const std::vector<std::string>& paths = Paths(); // made before the timing
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& p : paths) {
            suDualString_c s(p);
            total += std::u16string(s.wide()).size();
            s.makeWide();
            s.setAt(0, u'D');
            total += strlen(s.narrow());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(DualStringRoundTrip)->Unit(benchmark::kMillisecond);

void StdStringRoundTripBaseline(benchmark::State& state)
{
    const std::vector<std::string>& paths = Paths(); // made before the timing
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& p : paths) {
            std::u16string w = suAnsiToWide(p);
            total += w.size();
            w[0] = u'D';
            total += suWideToAnsi(w).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(StdStringRoundTripBaseline)->Unit(benchmark::kMillisecond);

void DualStringPathParts(benchmark::State& state)
{
    const std::vector<std::string>& paths = Paths(); // made before the timing
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& p : paths) {
            suDualString_c s(p);
            total +=
                s.folderPart(u'\\').length() + s.titlePart(u'\\').length() + s.extensionPart(u'\\').length();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(DualStringPathParts)->Unit(benchmark::kMillisecond);

void StdStringPathPartsBaseline(benchmark::State& state)
{
    const std::vector<std::string>& paths = Paths(); // made before the timing
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& p : paths) {
            size_t sep = p.rfind('\\'), dot = p.rfind('.');
            std::string folder = p.substr(0, sep + 1);
            std::string title = p.substr(sep + 1, dot - sep - 1);
            std::string extension = p.substr(dot + 1);
            total += folder.size() + title.size() + extension.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(StdStringPathPartsBaseline)->Unit(benchmark::kMillisecond);

// One picture's stream bytes (read again for each of the kPictures).
const docwriter::Bytes& PictureBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::ArchiveWriter w;
        docwriter::WriteSketchBitmap(w, docwriter::SampleSketchBitmap(kSide, kSide), 5000);
        return w.bytes();
    }();
    return bytes;
}

void ReadSketchPictures(benchmark::State& state)
{
    const docwriter::Bytes& one = PictureBytes();
    CMemFile file;
    file.Write(one.data(), one.size());
    for (auto _ : state) {
        for (int i = 0; i < kPictures; i++) {
            file.SeekToBegin();
            CArchive ar(&file, CArchive::load);
            suArchiveVersionMap version(&ar);
            version.version = 5000;
            moSketchBitmap_c* picture;
            ar >> picture;
            benchmark::DoNotOptimize(picture);
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPictures) * int64_t(one.size()));
}
BENCHMARK(ReadSketchPictures)->Unit(benchmark::kMillisecond);

void MemcpyMaskBaseline(benchmark::State& state)
{
    const docwriter::Bytes& one = PictureBytes();
    std::vector<uint8_t> target(one.size());
    for (auto _ : state) {
        for (int i = 0; i < kPictures; i++) {
            memcpy(target.data(), one.data(), one.size());
            benchmark::DoNotOptimize(target.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPictures) * int64_t(one.size()));
}
BENCHMARK(MemcpyMaskBaseline)->Unit(benchmark::kMillisecond);

} // namespace
