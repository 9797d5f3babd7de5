// pipe_bench.cpp -- compressed stream pipes against the whole-stream codec.
//   PipeWrite / WholeStreamEncode: 16 MB of sample data compressed through
//     a storing pipe (worker thread, 4096-byte hand-overs), against the
//     document codec compressing the same data in one call (MB/s).
//   PipeRead / WholeStreamDecode: the block data of those 16 MB read back
//     through a reading pipe in 64 KiB calls, against the document
//     decompressor (MB/s).
//   HandOver / HandOverBaseline: 64 MB of zeros (which deflate quickly)
//     written through a storing pipe in 4096-byte writes, against the
//     document codec on the same zeros; items are 4096-byte hand-overs, so
//     the difference of the times per item is the cost of one hand-over
//     between client and worker.
#include <benchmark/benchmark.h>

#include <vector>

#include <tallyreel/codec.h>
#include <tallyreel/file.h>
#include <tallyreel/pipe.h>
#include <tallyreel/runtime.h>

#include <docwriter/compress.h>

namespace {

constexpr size_t kSample = 16u << 20;

const docwriter::Bytes& Sample()
{
    static const docwriter::Bytes plain = docwriter::SamplePlain(kSample, 11);
    return plain;
}

const docwriter::Bytes& SampleBlocks()
{
    static const docwriter::Bytes blocks = docwriter::BlockEncode(Sample()).bytes;
    return blocks;
}

void Fill(CMemFile& file, const docwriter::Bytes& bytes)
{
    file.Write(bytes.data(), bytes.size());
    file.SeekToBegin();
}

// A memory file that stays readable after the pipe closes it.
class KeptFile : public CMemFile
{
public:
    void Close() override {}
};

// Writes the bytes through a storing pipe in calls of `piece` bytes.
void WriteThroughPipe(const docwriter::Bytes& plain, size_t piece)
{
    KeptFile target;
    suCompressedFile_c pipe(&target, true, 0);
    for (size_t at = 0; at < plain.size(); at += piece)
        pipe.Write(plain.data() + at, std::min(piece, plain.size() - at));
    pipe.Close();
    benchmark::DoNotOptimize(target.GetLength());
}

void PipeWrite(benchmark::State& state)
{
    const docwriter::Bytes& plain = Sample();
    for (auto _ : state)
        WriteThroughPipe(plain, 65536);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(PipeWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeStreamEncode(benchmark::State& state)
{
    suSetLogSink([](void*, const char*) {}, nullptr);
    CMemFile source;
    Fill(source, Sample());
    for (auto _ : state) {
        CMemFile target;
        suPkZipProc_c proc(&source, &target, 4);
        benchmark::DoNotOptimize(proc.compress());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Sample().size()));
}
BENCHMARK(WholeStreamEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void PipeRead(benchmark::State& state)
{
    std::vector<uint8_t> buffer(65536);
    const docwriter::Bytes& blocks = SampleBlocks(); // made once, outside the timing
    for (auto _ : state) {
        KeptFile source;
        Fill(source, blocks);
        suCompressedFile_c pipe(&source, false, 0);
        size_t total = 0;
        for (size_t n; (n = pipe.Read(buffer.data(), buffer.size())) > 0;)
            total += n;
        pipe.Close();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Sample().size()));
}
BENCHMARK(PipeRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeStreamDecode(benchmark::State& state)
{
    CMemFile source;
    Fill(source, SampleBlocks());
    for (auto _ : state) {
        CMemFile target;
        suPkZipProc_c proc(&source, &target, 0);
        benchmark::DoNotOptimize(proc.decompress(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Sample().size()));
}
BENCHMARK(WholeStreamDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

const docwriter::Bytes& Zeros()
{
    static const docwriter::Bytes zeros(64u << 20, 0);
    return zeros;
}

void HandOver(benchmark::State& state)
{
    const docwriter::Bytes& zeros = Zeros();
    for (auto _ : state)
        WriteThroughPipe(zeros, suCompressedStream_c::kBufferSize);
    state.SetItemsProcessed(int64_t(state.iterations())
                            * int64_t(zeros.size() / suCompressedStream_c::kBufferSize));
}
BENCHMARK(HandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void HandOverBaseline(benchmark::State& state)
{
    CMemFile source;
    Fill(source, Zeros());
    for (auto _ : state) {
        CMemFile target;
        suPkZipProc_c proc(&source, &target, 4);
        benchmark::DoNotOptimize(proc.compress());
    }
    state.SetItemsProcessed(int64_t(state.iterations())
                            * int64_t(Zeros().size() / suCompressedStream_c::kBufferSize));
}
BENCHMARK(HandOverBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
