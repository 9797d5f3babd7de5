// matprops_bench.cpp -- throughput of the material readers and the image
// search.
//   ReadMaterials / MemcpyMaterialsBaseline: 10^5 materials with textures,
//     render appearances and user properties read from memory with their
//     reader, against a field-by-field memcpy decode of the same bytes
//     (materials per second).
//   TextureLookups / StatBaseline: gnh_getTextureFilename of an image that
//     lies in the last of 20 folders of a list file, against one stat per
//     candidate the search tries (lookups per second).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <tallyreel/file.h>
#include <tallyreel/matprops.h>
#include <tallyreel/texfile.h>

#include <docwriter/records.h>

namespace {

constexpr size_t kMaterials = 100000;

const docwriter::Bytes& MaterialBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::ArchiveWriter w;
        docwriter::MaterialForm m = docwriter::SampleMaterial();
        for (size_t i = 0; i < kMaterials; i++)
            docwriter::WriteMaterial(w, m, 5000);
        return w.bytes();
    }();
    return bytes;
}

void ReadMaterials(benchmark::State& state)
{
    const docwriter::Bytes& bytes = MaterialBytes();
    CMemFile file(bytes.size());
    file.Write(bytes.data(), bytes.size());
    for (auto _ : state) {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        suArchiveVersionMap registration(&ar);
        for (size_t i = 0; i < kMaterials; i++) {
            uoMaterialProperties m;
            m.serializeIn(ar);
            benchmark::DoNotOptimize(m.appearance.get());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kMaterials));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadMaterials)->Unit(benchmark::kMillisecond);

// The same fields decoded with memcpy from a cursor; strings in the short
// 16-bit form the writer uses.
struct Cursor
{
    const uint8_t* p;
    template <class T>
    T get()
    {
        T v;
        memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    std::u16string text()
    {
        p += 3; // 0xFF 0xFFFE
        size_t n = *p++;
        if (n == 0xFF) {
            n = get<uint16_t>();
        }
        std::u16string s(n, u'\0');
        memcpy(s.data(), p, n * 2);
        p += n * 2;
        return s;
    }
};

struct PlainMaterial
{
    std::u16string materialName, name, extraText, textureFile, appearanceName, imageFile, bumpFile;
    double factors[6], texture[15];
    int32_t options[6], textureWords[2], appearanceWords[8];
    float appearance[40];
    std::vector<std::pair<int32_t, std::u16string>> user;
};

void Decode(Cursor& c, PlainMaterial& m)
{
    m.materialName = c.text();
    m.name = c.text();
    for (double& f : m.factors)
        f = c.get<double>();
    if (c.get<int32_t>()) {
        for (int i = 0; i < 13; i++)
            m.texture[i] = c.get<double>();
        m.textureFile = c.text();
        m.textureWords[0] = c.get<int16_t>();
        m.textureWords[1] = c.get<int32_t>();
        m.texture[13] = c.get<double>();
        m.texture[14] = c.get<double>();
    }
    for (int i = 0; i < 5; i++)
        m.options[i] = c.get<int32_t>();
    m.extraText = c.text();
    m.options[5] = c.get<int32_t>();
    if (c.get<int32_t>()) {
        float* f = m.appearance;
        int32_t* w = m.appearanceWords;
        *w++ = c.get<int32_t>();
        *w++ = c.get<int32_t>();
        m.appearanceName = c.text();
        *w++ = c.get<uint8_t>();
        *w++ = c.get<int32_t>();
        for (int i = 0; i < 10; i++)
            *f++ = c.get<float>();
        *w++ = c.get<int32_t>();
        for (int i = 0; i < 5; i++)
            *f++ = c.get<float>();
        *w++ = c.get<int32_t>();
        *f++ = c.get<float>();
        *f++ = c.get<float>();
        m.imageFile = c.text();
        *w++ = c.get<int32_t>();
        *f++ = c.get<float>();
        *f++ = c.get<float>();
        m.bumpFile = c.text();
        for (int i = 0; i < 3; i++)
            *f++ = c.get<float>();
        *w++ = c.get<int32_t>();
        *f++ = c.get<float>();
        *w++ = c.get<int32_t>();
        for (int i = 0; i < 11; i++)
            *f++ = c.get<float>();
    }
    m.user.clear();
    for (int32_t n = c.get<int32_t>(); n > 0; n--) {
        int32_t kind = c.get<int32_t>();
        if (kind == 0 || kind == 1)
            m.user.emplace_back(kind, std::u16string(1, char16_t(c.get<int32_t>())));
        else
            m.user.emplace_back(kind, kind == 2 ? c.text() : std::u16string());
    }
}

void MemcpyMaterialsBaseline(benchmark::State& state)
{
    const docwriter::Bytes& bytes = MaterialBytes();
    for (auto _ : state) {
        Cursor c{bytes.data()};
        for (size_t i = 0; i < kMaterials; i++) {
            PlainMaterial m;
            Decode(c, m);
            benchmark::DoNotOptimize(m.factors);
        }
        if (c.p != bytes.data() + bytes.size())
            state.SkipWithError("the decode did not take every byte");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kMaterials));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(MemcpyMaterialsBaseline)->Unit(benchmark::kMillisecond);

constexpr int kFolders = 20;

// A document folder with a list of kFolders folders, the image in the last.
struct LookupTree
{
    std::filesystem::path root;
    std::filesystem::path previous = std::filesystem::current_path();
    LookupTree()
    {
        const char* base = getenv("TMPDIR");
        root = std::filesystem::path(base && base[0] == '/' ? base : "/tmp")
            / ("tallyreel-bench-lookup-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "doc");
        std::ofstream list(root / "doc" / "__ImageLocations__.txt");
        list << "DEFAULT_COLOR\t255\n";
        for (int i = 0; i < kFolders; i++) {
            std::filesystem::create_directories(root / ("f" + std::to_string(i)));
            list << "folder" << i << "\t" << (root / ("f" + std::to_string(i))).string() << "\n";
        }
        std::ofstream(root / ("f" + std::to_string(kFolders - 1)) / "img.png") << "x";
        for (int i = 0; i < 8; i++) // neighbours that a case-blind match must pass
            for (int k = 0; k < kFolders; k++)
                std::ofstream(root / ("f" + std::to_string(k)) / ("other" + std::to_string(i) + ".png"))
                    << "x";
        std::filesystem::current_path(root); // the bare name is sought here first
    }
    ~LookupTree()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }
    std::string doc() const { return (root / "doc").string() + "/"; }
};

void TextureLookups(benchmark::State& state)
{
    LookupTree tree;
    std::string doc = tree.doc();
    std::string expected = (tree.root / ("f" + std::to_string(kFolders - 1)) / "img.png").string();
    for (auto _ : state) {
        std::string found =
            gnh_getTextureFilename(u"C:\\parts\\img.png", doc.c_str(), TextureImageWithFolder, u"");
        if (found != expected)
            state.SkipWithError("the image was not found");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(TextureLookups);

void StatBaseline(benchmark::State& state)
{
    LookupTree tree;
    // The candidates: the bare name here, next to the document, each folder.
    std::vector<std::string> candidates = {"img.png", tree.doc() + "img.png"};
    for (int i = 0; i < kFolders; i++)
        candidates.push_back((tree.root / ("f" + std::to_string(i)) / "img.png").string());
    for (auto _ : state) {
        struct stat st;
        int found = 0;
        for (const std::string& c : candidates)
            found += stat(c.c_str(), &st) == 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(StatBaseline);

} // namespace
