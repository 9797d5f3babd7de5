// convert_bench.cpp -- the conversion of tessellated faces into the model.
//   ConvertFace / MemcpyFaceBaseline: one face of 10^6 triangles (one strip:
//     positions, normals, texture points) converted into the model's
//     interleaved vertices (vertices per second), against memcpy of the
//     same three arrays into fresh blocks.
//   ReadAndConvertDocument: a part document holding that face read and
//     converted end to end (dlModel::ReadModel, documents per second), with
//     the peak resident memory above the memory before the first read, and
//     the bytes the vertices take once in the tessellation and once in the
//     model.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tallyreel/convert.h>
#include <tallyreel/file.h>
#include <tallyreel/model.h>
#include <tallyreel/tess.h>

#include <docwriter/displistrecords.h>
#include <docwriter/document.h>

namespace {

constexpr int kTriangles = 1000000;
constexpr int kVertices = kTriangles + 2;

docwriter::PartForm BigPart()
{
    docwriter::PartForm p;
    p.bodies.resize(1);
    p.bodies[0].faces.push_back(docwriter::SampleFace(kVertices, 1));
    return p;
}

const docwriter::Bytes& PartBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::ArchiveWriter w;
        docwriter::WritePart(w, BigPart(), 5000);
        return w.bytes();
    }();
    return bytes;
}

void ConvertFace(benchmark::State& state)
{
    const docwriter::Bytes& bytes = PartBytes();
    CMemFile file(bytes.size());
    file.Write(bytes.data(), bytes.size());
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    suArchiveVersionMap registration(&ar);
    auto* tess = ar.readObject<uoTempPartTessData_c>();
    for (auto _ : state) {
        dlPart part;
        dlConvertPartBodies(&part, tess, -1);
        benchmark::DoNotOptimize(part.Bodies[0].Faces[0].Vertices.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(ConvertFace)->Unit(benchmark::kMillisecond);

void MemcpyFaceBaseline(benchmark::State& state)
{
    const docwriter::Bytes& bytes = PartBytes();
    const size_t sizes[] = {size_t(kVertices) * 12, size_t(kVertices) * 12, size_t(kVertices) * 8};
    for (auto _ : state) {
        size_t at = 0;
        for (size_t size : sizes) {
            void* block = malloc(size);
            memcpy(block, bytes.data() + at, size);
            benchmark::DoNotOptimize(block);
            free(block);
            at += size;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(MemcpyFaceBaseline)->Unit(benchmark::kMillisecond);

// A size of /proc/self/status in MB (0 when absent).
double StatusMB(const char* key)
{
    double kb = 0;
    if (FILE* f = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, f)) {
            if (strncmp(line, key, strlen(key)) == 0)
                kb = atof(line + strlen(key));
        }
        fclose(f);
    }
    return kb / 1024.0;
}

void ReadAndConvertDocument(benchmark::State& state)
{
    char folder[] = "/tmp/convert_benchXXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/big.ilfprt";
    // The document is written by a child process, so the writer's buffers
    // never count in this process's peak.
    const pid_t writer = fork();
    if (writer == 0) {
        docwriter::DisplayListsForm lists;
        lists.lights = 0;
        lists.part = BigPart();
        docwriter::DocumentLayout layout;
        layout.displayLists = docwriter::WriteDisplayLists(lists, 5000);
        const docwriter::Bytes document = docwriter::BuildDocument(layout).build();
        FILE* f = fopen(path.c_str(), "wb");
        const bool written = f && fwrite(document.data(), 1, document.size(), f) == document.size();
        if (f)
            fclose(f);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the document was not written");
        return;
    }
    // The peak is measured from here.
    const double start = StatusMB("VmRSS:");
    if (FILE* clear = fopen("/proc/self/clear_refs", "w")) {
        fputs("5", clear); // resets the peak
        fclose(clear);
    }
    for (auto _ : state) {
        dlModel* model = dlModel::ReadModel(path);
        if (!model || model->InstanceCount != 1 || model->Instances[0].Part->BodyCount != 1) {
            state.SkipWithError("the document was not converted");
            delete model;
            break;
        }
        benchmark::DoNotOptimize(model);
        delete model;
    }
    state.counters["peak_above_start_MB"] = StatusMB("VmHWM:") - start;
    state.counters["vertices_twice_MB"] = 2.0 * kVertices * (12 + 12 + 8) / (1024.0 * 1024.0);
    state.SetItemsProcessed(int64_t(state.iterations()));
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(ReadAndConvertDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
