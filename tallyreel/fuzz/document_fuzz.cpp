// document_fuzz.cpp -- libFuzzer target for whole documents: the bytes open
// as a compound file (from memory) and every element is walked and read,
// then the same bytes go through the document reader as a part document
// (its OLE items first) and through the application data store.
// Every input must end in a result code, never a crash, a hang or a leak.
//
// Build and run (clang from Debian; a separate build folder):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
//     -DGLISTEN_TESTS=OFF -DGLISTEN_FUZZ=ON -DGLISTEN_SANITIZE=address,undefined
//   cmake --build build/fuzz --target tallyreel_document_fuzz tallyreel_decompress_fuzz \
//     tallyreel_explode_fuzz tallyreel_object_fuzz
//   mkdir -p build/fuzz/corpus-doc tallyreel/fuzz/seeds/doc
//   build/fuzz/bin/tallyreel_fuzz_seeds tallyreel/fuzz/seeds
//   build/fuzz/bin/tallyreel_document_fuzz build/fuzz/corpus-doc tallyreel/fuzz/seeds/doc -max_total_time=300
// (likewise tallyreel_explode_fuzz with seeds/implode and
// tallyreel_object_fuzz with seeds/object).
// The document seeds are written by tallyreel_fuzz_seeds from the
// descriptions in tallyreel/fuzz/seeds/ (NAME.txt to doc/NAME.ilfprt).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <tallyreel/codec.h>
#include <tallyreel/compound.h>
#include <tallyreel/reader.h>
#include <tallyreel/runtime.h>
#include <tallyreel/scenedata.h>

namespace {

void Walk(cfbStorage& storage, int depth)
{
    if (depth > 8)
        return;
    for (const cfbElementInfo& e : storage.elements()) {
        if (e.type == STGTY_STORAGE) {
            std::shared_ptr<cfbStorage> sub;
            if (storage.openStorage(e.name, sub) == S_OK)
                Walk(*sub, depth + 1);
        } else {
            std::shared_ptr<cfbStream> s;
            if (storage.openStream(e.name, false, s) != S_OK)
                continue;
            uint8_t buffer[4096];
            size_t got = 0;
            for (uint64_t at = 0; at < s->size() && at < (1u << 20); at += got)
                if (s->read(at, buffer, sizeof buffer, &got) != S_OK || got == 0)
                    break;
        }
    }
}

std::string& DocumentPath()
{
    static std::string path = [] {
        const char* base = getenv("TMPDIR");
        return std::string(base && base[0] == '/' ? base : "/tmp") + "/tallyreel-fuzz-"
            + std::to_string(getpid()) + ".ilfprt";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        suSetLogSink([](void*, const char*) {}, nullptr);
        suSetPlainSizeLimit(64u << 20);
        atexit([] { unlink(DocumentPath().c_str()); });
        return true;
    }();
    (void)quiet;
    std::shared_ptr<cfbStorage> root;
    if (cfbStorage::openBytes(data, size, root) == S_OK)
        Walk(*root, 0);

    FILE* f = fopen(DocumentPath().c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    dlDocReader reader;
    dlModel* model = nullptr;
    reader.readDocument(suAnsiToWide(DocumentPath()), &model);
    delete model;
    try {
        delete GNData::ReadGlistenData(DocumentPath().c_str());
    } catch (const CException&) {
        // A damaged "ShaderData" stream ends in its archive exception.
    }
    return 0;
}
