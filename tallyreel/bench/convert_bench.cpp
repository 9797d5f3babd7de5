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
//   ReadAndConvertAssembly: an assembly of 10^4 components placing 100
//     part tessellations (one face of 200 triangles each) read and
//     converted end to end (documents per second), with the peak resident
//     memory above the memory before the first read and the bytes the
//     tessellations take when each is held once.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <tallyreel/convert.h>
#include <tallyreel/file.h>
#include <tallyreel/model.h>
#include <tallyreel/tess.h>

#include <docwriter/componentrecords.h>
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

// Writes the document the display lists make to path in a child process,
// so the writer's buffers never count in this process's peak.
bool WriteInChild(const std::string& path, const std::function<docwriter::DisplayListsForm()>& lists)
{
    const pid_t writer = fork();
    if (writer == 0) {
        docwriter::DocumentLayout layout;
        layout.displayLists = docwriter::WriteDisplayLists(lists(), 5000);
        const docwriter::Bytes document = docwriter::BuildDocument(layout).build();
        FILE* f = fopen(path.c_str(), "wb");
        const bool written = f && fwrite(document.data(), 1, document.size(), f) == document.size();
        if (f)
            fclose(f);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    return writer > 0 && waitpid(writer, &status, 0) == writer && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// Reads the document once per iteration; `check` tells a good model. The
// peak is measured from the first read.
void ReadDocumentRepeatedly(benchmark::State& state, const std::string& path,
                            const std::function<bool(const dlModel&)>& check)
{
    if (FILE* clear = fopen("/proc/self/clear_refs", "w")) {
        fputs("5", clear); // resets the peak to the memory now
        fclose(clear);
    }
    const double start = StatusMB("VmRSS:");
    for (auto _ : state) {
        dlModel* model = dlModel::ReadModel(path);
        if (!model || !check(*model)) {
            state.SkipWithError("the document was not converted");
            delete model;
            break;
        }
        benchmark::DoNotOptimize(model);
        delete model;
    }
    state.counters["peak_above_start_MB"] = StatusMB("VmHWM:") - start;
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void ReadAndConvertDocument(benchmark::State& state)
{
    char folder[] = "/tmp/convert_benchXXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/big.ilfprt";
    const bool written = WriteInChild(path, [] {
        docwriter::DisplayListsForm lists;
        lists.lights = 0;
        lists.part = BigPart();
        return lists;
    });
    if (!written) {
        state.SkipWithError("the document was not written");
    } else {
        ReadDocumentRepeatedly(state, path, [](const dlModel& m) {
            return m.InstanceCount == 1 && m.Instances[0].Part->BodyCount == 1;
        });
        state.counters["vertices_twice_MB"] = 2.0 * kVertices * (12 + 12 + 8) / (1024.0 * 1024.0);
    }
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(ReadAndConvertDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kComponents = 10000;
constexpr int kTessellations = 100;
constexpr int kPartVertices = 202;

void ReadAndConvertAssembly(benchmark::State& state)
{
    char folder[] = "/tmp/convert_benchXXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/big.ilfasm";
    const bool written = WriteInChild(path, [] {
        docwriter::DisplayListsForm lists;
        lists.lights = 0;
        lists.assembly = true;
        for (int t = 0; t < kTessellations; t++) {
            docwriter::PartForm part;
            part.bodies.resize(1);
            part.bodies[0].faces.push_back(docwriter::SampleFace(kPartVertices, 1));
            lists.components.tessellations.push_back(part);
        }
        for (int i = 0; i < kComponents; i++) {
            docwriter::ShadedComponentForm c;
            const int t = i % kTessellations;
            const std::string name =
                "Part" + std::to_string(t) + "-" + std::to_string(i / kTessellations) + "@Top";
            c.viewer.name = std::u16string(name.begin(), name.end());
            c.viewer.transform.translation[0] = i;
            c.tess = t;
            lists.components.components.push_back(c);
        }
        return lists;
    });
    if (!written) {
        state.SkipWithError("the document was not written");
    } else {
        ReadDocumentRepeatedly(state, path, [](const dlModel& m) {
            size_t parts = 0;
            for (const auto& entry : m.Parts)
                parts += entry.second.size();
            return m.InstanceCount == kComponents && parts == size_t(kTessellations);
        });
        state.counters["tessellations_once_MB"] =
            double(kTessellations) * kPartVertices * (12 + 12 + 8) / (1024.0 * 1024.0);
    }
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(ReadAndConvertAssembly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
