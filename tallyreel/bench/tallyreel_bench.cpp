// tallyreel_bench.cpp -- throughput of the document reader's layers.
//   OpenSmallDocument: writer documents read end to end (documents per second).
//   PlainStream / PreadBaseline: a 100 MB plain stream read through the
//     compound layer, against pread of the same file.
//   BlockDecode / ZlibInflateBaseline: a 100 MB block stream decompressed by
//     the document decompressor, against a zpipe-style inflate loop over the
//     same blocks (aim: within 1.3x).
//   Explode / ExplodeZlibBaseline: 50 MB of output from implode data (the
//     writer's greedy encoder, coded literals) against zlib's inflate of
//     the same output, both in the callers' 2048-byte input chunks (aim:
//     the same order of magnitude).
//   ReadRecords / ReadObjects / MemcpyRecordsBaseline: 10^6 boxes and
//     transforms read from memory with their readers, the same as objects
//     through ReadObject, against memcpy of their bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include <tallyreel/box.h>
#include <tallyreel/codec.h>
#include <tallyreel/explode.h>
#include <tallyreel/compound.h>
#include <tallyreel/file.h>
#include <tallyreel/reader.h>
#include <tallyreel/runtime.h>

#include <docwriter/compress.h>
#include <docwriter/document.h>
#include <docwriter/records.h>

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

// ---- implode

constexpr size_t kExplodeOutput = 50u << 20;

const docwriter::Bytes& ExplodePlain()
{
    static docwriter::Bytes plain = docwriter::SamplePlain(kExplodeOutput, 4);
    return plain;
}

struct ChunkSource
{
    const docwriter::Bytes* data;
    size_t at = 0;
    static size_t Read(void* c, const uint8_t** bytes)
    {
        auto* s = static_cast<ChunkSource*>(c);
        size_t n = std::min<size_t>(2048, s->data->size() - s->at);
        *bytes = s->data->data() + s->at;
        s->at += n;
        return n;
    }
};

struct MemorySink
{
    std::vector<uint8_t> out;
    static int Write(void* c, const uint8_t* bytes, size_t n)
    {
        auto* s = static_cast<MemorySink*>(c);
        s->out.insert(s->out.end(), bytes, bytes + n);
        return 0;
    }
};

void Explode(benchmark::State& state)
{
    static docwriter::Bytes packed = docwriter::Implode(ExplodePlain(), 1, 6);
    for (auto _ : state) {
        ChunkSource in{&packed};
        MemorySink sink;
        sink.out.reserve(kExplodeOutput);
        if (suExplode(ChunkSource::Read, &in, MemorySink::Write, &sink) != suExplodeOk
            || sink.out.size() != kExplodeOutput)
            state.SkipWithError("decoding failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kExplodeOutput));
}
BENCHMARK(Explode)->Unit(benchmark::kMillisecond);

void ExplodeZlibBaseline(benchmark::State& state)
{
    static docwriter::Bytes packed = docwriter::Deflate(ExplodePlain());
    for (auto _ : state) {
        std::vector<uint8_t> out(kExplodeOutput);
        z_stream z{};
        inflateInit(&z);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        int rc = Z_OK;
        for (size_t at = 0; rc == Z_OK && at < packed.size(); at += 2048) {
            z.next_in = const_cast<Bytef*>(&packed[at]);
            z.avail_in = uInt(std::min<size_t>(2048, packed.size() - at));
            while (rc == Z_OK && z.avail_in > 0)
                rc = inflate(&z, Z_NO_FLUSH);
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END)
            state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kExplodeOutput));
}
BENCHMARK(ExplodeZlibBaseline)->Unit(benchmark::kMillisecond);

// ---- small records

constexpr size_t kRecords = 1000000;

// A small object: a box and a transform.
class trBenchRecord : public CObject
{
    TR_DECLARE_SERIAL(trBenchRecord)
public:
    void Serialize(CArchive& ar) override
    {
        box.serializeIn(ar);
        xform.serializeIn(ar);
    }
    gcBox_c box;
    gcXform_c xform;
};
TR_IMPLEMENT_SERIAL(trBenchRecord, CObject, 1)

void WriteRecordFields(docwriter::ArchiveWriter& w, size_t i)
{
    docwriter::BoxForm box;
    box.radius = double(i);
    docwriter::WriteBox(w, box);
    docwriter::XformForm xf;
    xf.translation[0] = double(i);
    docwriter::WriteXform(w, xf);
}

const docwriter::Bytes& RecordBytes(bool asObjects)
{
    static docwriter::Bytes plain, objects;
    docwriter::Bytes& target = asObjects ? objects : plain;
    if (target.empty()) {
        docwriter::ArchiveWriter w;
        for (size_t i = 0; i < kRecords; i++) {
            if (asObjects)
                w.beginObject("trBenchRecord");
            WriteRecordFields(w, i);
        }
        target = w.bytes();
    }
    return target;
}

void ReadRecords(benchmark::State& state)
{
    const docwriter::Bytes& bytes = RecordBytes(false);
    CMemFile file(bytes.size());
    file.Write(bytes.data(), bytes.size());
    for (auto _ : state) {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        gcBox_c box;
        gcXform_c xf;
        for (size_t i = 0; i < kRecords; i++) {
            box.serializeIn(ar);
            xf.serializeIn(ar);
        }
        benchmark::DoNotOptimize(box.radius);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadRecords)->Unit(benchmark::kMillisecond);

void ReadObjects(benchmark::State& state)
{
    const docwriter::Bytes& bytes = RecordBytes(true);
    CMemFile file(bytes.size());
    file.Write(bytes.data(), bytes.size());
    for (auto _ : state) {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        for (size_t i = 0; i < kRecords; i++)
            benchmark::DoNotOptimize(ar.ReadObject(nullptr));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadObjects)->Unit(benchmark::kMillisecond);

void MemcpyRecordsBaseline(benchmark::State& state)
{
    const docwriter::Bytes& bytes = RecordBytes(false);
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(MemcpyRecordsBaseline)->Unit(benchmark::kMillisecond);

} // namespace
