// mesh_fuzz.cpp -- libFuzzer target for MeshRead over the binary and XML
// block forms. Input starting with '<' is read as XML, anything else as the
// binary form. Every input must end in a mesh or a failure code, never a
// crash, a leak or a read out of bounds.
//
// Build and run (clang from Debian; a separate build folder):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
//     -DGLISTEN_TESTS=OFF -DGLISTEN_FUZZ=ON -DGLISTEN_SANITIZE=address,undefined
//   cmake --build build/fuzz --target quillon_mesh_fuzz
//   mkdir -p build/fuzz/corpus
//   build/fuzz/bin/quillon_mesh_fuzz build/fuzz/corpus quillon/fuzz/mesh-seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/stream.h>

#include <quillon/mesh.h>
#include <quillon/meshblock.h>
#include <quillon/poly.h>

namespace {

const BlockDesc kMesh[] = {{ZT_ID4('M', 'E', 'S', 'H'), "mesh"}, {0, nullptr}};

bool Started()
{
    static const bool started = [] {
        CkptInitialize();
        return StreamStartup() == 1 && PolyTypeStartup() == 1;
    }();
    return started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Started())
        return 0;
    const bool xml = size > 0 && data[0] == '<';
    ReadStream* stream = MemStrmReadCreate(data, static_cast<int64_t>(size), 0);
    IZtBlockRead* reader = BlkReadCreate(stream, xml ? BLK_MODE_XML : BLK_MODE_BINARY);
    Mesh* mesh = MeshCreate();
    CkptBoundary([&] {
        if (BlkFindBlock(reader, kMesh, 0))
            MeshRead(mesh, reader);
    });
    MeshDestroy(mesh);
    BlkReadDestroy(reader);
    StrmReadDestroy(stream);
    return 0;
}
