// tallyreel_bench.cpp -- throughput of the document reader's layers.
//   OpenSmallDocument: writer documents read end to end (documents per second).
//   PlainStream / PreadBaseline: a 100 MB plain stream read through the
//     compound layer, against pread of the same file.
//   BlockDecode / ZlibInflateBaseline: a 100 MB block stream decompressed by
//     the document decompressor, against a zpipe-style inflate loop over the
//     same blocks (aim: within 1.3x).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include <tallyreel/codec.h>
#include <tallyreel/compound.h>
#include <tallyreel/file.h>
#include <tallyreel/reader.h>
#include <tallyreel/runtime.h>

#include <docwriter/compress.h>
#include <docwriter/document.h>

namespace {

constexpr size_t kBig = 100u << 20;

std::string TempPath(const char* name)
{
    const char* base = getenv("TMPDIR");
    return std::string(base && base[0] == '/' ? base : "/tmp") + "/tallyreel-bench-"
        + std::to_string(getpid()) + name;
}

void OpenSmallDocument(benchmark::State& state)
{
    suSetLogSink([](void*, const char*) {}, nullptr);
    docwriter::DocumentLayout layout;
    layout.dlVersion = 4000;
    layout.configs = std::vector<docwriter::ConfigEntry>{{u"Default", 1}};
    layout.displayLists = docwriter::SamplePlain(20000, 1);
    layout.displayListsForm = docwriter::StreamForm::Zlb;
    std::string path = TempPath(".ilfprt");
    docwriter::BuildDocument(layout).write(path);
    CString wide = suAnsiToWide(path);
    for (auto _ : state) {
        dlDocReader reader;
        dlModel* model = nullptr;
        benchmark::DoNotOptimize(reader.readDocument(wide, &model));
        delete model;
    }
    state.SetItemsProcessed(state.iterations());
    unlink(path.c_str());
}
BENCHMARK(OpenSmallDocument);

struct BigPlainFile
{
    std::string path = TempPath("-plain.ilfprt");
    BigPlainFile()
    {
        docwriter::CompoundWriter w;
        w.addStream("Big", docwriter::SamplePlain(kBig, 2));
        w.write(path);
    }
    ~BigPlainFile() { unlink(path.c_str()); }
};

void PlainStream(benchmark::State& state)
{
    static BigPlainFile file;
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        std::shared_ptr<cfbStorage> root;
        cfbStorage::openFile(file.path, false, root);
        std::shared_ptr<cfbStream> s;
        root->openStream(u"Big", false, s);
        size_t got = 0;
        for (uint64_t at = 0; at < s->size(); at += got)
            s->read(at, buffer.data(), buffer.size(), &got);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBig));
}
BENCHMARK(PlainStream)->Unit(benchmark::kMillisecond);

void PreadBaseline(benchmark::State& state)
{
    static BigPlainFile file;
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        int fd = open(file.path.c_str(), O_RDONLY);
        for (off_t at = 0; at < off_t(kBig); at += off_t(buffer.size()))
            benchmark::DoNotOptimize(pread(fd, buffer.data(), buffer.size(), at));
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBig));
}
BENCHMARK(PreadBaseline)->Unit(benchmark::kMillisecond);

const docwriter::BlockData& BigBlocks()
{
    static docwriter::BlockData d = docwriter::BlockEncode(docwriter::SamplePlain(kBig, 3));
    return d;
}

void BlockDecode(benchmark::State& state)
{
    const docwriter::BlockData& d = BigBlocks();
    CMemFile source;
    source.Write(d.bytes.data(), d.bytes.size());
    for (auto _ : state) {
        CMemFile target;
        suPkZipProc_c proc(&source, &target, 0);
        benchmark::DoNotOptimize(proc.decompress(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBig));
}
BENCHMARK(BlockDecode)->Unit(benchmark::kMillisecond);

// zlib's own streaming loop (as in its zpipe example) over each block, its
// output appended to memory as the decompressor's is.
void ZlibInflateBaseline(benchmark::State& state)
{
    const docwriter::BlockData& d = BigBlocks();
    unsigned char chunk[16384];
    for (auto _ : state) {
        std::vector<uint8_t> out;
        size_t written = 0;
        for (size_t h : d.headers) {
            uint32_t packed;
            memcpy(&packed, &d.bytes[h + 4], 4);
            z_stream z{};
            inflateInit(&z);
            z.next_in = const_cast<Bytef*>(&d.bytes[h + 8]);
            z.avail_in = packed;
            int rc;
            do {
                z.next_out = chunk;
                z.avail_out = sizeof chunk;
                rc = inflate(&z, Z_NO_FLUSH);
                size_t n = sizeof chunk - z.avail_out;
                out.insert(out.end(), chunk, chunk + n);
                written += n;
            } while (rc == Z_OK);
            inflateEnd(&z);
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBig));
}
BENCHMARK(ZlibInflateBaseline)->Unit(benchmark::kMillisecond);

} // namespace
