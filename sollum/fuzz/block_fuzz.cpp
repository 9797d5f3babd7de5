// block_fuzz.cpp -- libFuzzer target for the block stream readers (binary,
// XML and text form) and the IFF reader. The first input byte picks the
// reader; the rest is the data. Every input must end in a result or a
// failure code, never a crash or a read out of bounds.
//
// Build and run (clang from Debian; a separate build folder):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
//     -DGLISTEN_TESTS=OFF -DGLISTEN_FUZZ=ON -DGLISTEN_SANITIZE=address,undefined
//   cmake --build build/fuzz --target sollum_block_fuzz
//   mkdir -p build/fuzz/corpus
//   build/fuzz/bin/sollum_block_fuzz build/fuzz/corpus sollum/fuzz/seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/iff.h>
#include <sollum/scan.h>
#include <sollum/stream.h>

namespace {

const BlockDesc kList[] = {
    {ZT_ID4('F', 'O', 'R', 'M'), "form"}, {ZT_ID4('T', 'E', 'S', 'T'), "test"},
    {ZT_ID4('N', 'A', 'M', 'E'), "name"}, {ZT_ID4('S', 'U', 'B', 'B'), "subb"},
    {ZT_ID4('A', 'A', 'A', 'A'), "atom"}, {ZT_ID4('T', 'Y', 'P', 'E'), "type"},
    {ZT_ID4('K', 'I', 'T', ' '), "kit"},  {0, nullptr},
};

void ReadValues(IZtBlockRead* r)
{
    uint8_t bytes[64];
    double doubles[8];
    char text[40];
    BlkReadU1(r, bytes, -5);
    BlkReadI2(r, reinterpret_cast<int16_t*>(bytes), -3);
    BlkReadU4(r, reinterpret_cast<uint32_t*>(bytes), -2);
    BlkReadFP(r, reinterpret_cast<float*>(bytes), -2);
    BlkReadFP8(r, doubles, -2);
    BlkReadString(r, text, sizeof text, 0);
    BlkReadString(r, text, 3, ZT_BLOCKSTR_UNQUOTED);
    BlkReadIDCode(r, kList);
}

void Walk(IZtBlockRead* r, int depth)
{
    for (int n = 0; n < 200; ++n) {
        const uint32_t id = BlkFindBlock(r, kList, n & 1 ? ZT_BLOCKFIND_TAGEND : 0);
        if (id == 0)
            return;
        if (id == ZT_BLOCK_TAGEND)
            continue;
        ReadValues(r);
        Walk(r, depth + 1);
        BlkReadEnd(r);
    }
}

void ReadIff(ReadStream* s)
{
    IFFReader* r = IFFRCreate(s);
    CkptArm1(
        1, [](void* p) { IFFRDestroy(static_cast<IFFReader*>(p)); }, r);
    IFFRFormType(r, ZT_ID4('T', 'E', 'S', 'T'));
    IFFRSetProp(
        r, ZT_ID4('P', 'R', 'O', 'P'),
        [](IFFReader* in, void*, uint32_t) -> void* {
            uint32_t v = 0;
            BlkReadU4(IFFToBlockRead(in), &v, -1);
            return reinterpret_cast<void*>(static_cast<uintptr_t>(v) + 1);
        },
        nullptr, nullptr);
    const uint32_t stops[] = {ZT_ID4('N', 'A', 'M', 'E'), ZT_ID4('S', 'U', 'B', 'B'), 0};
    for (int n = 0; n < 200 && IFFRParse(r, stops); ++n) {
        ReadValues(IFFToBlockRead(r));
        Walk(IFFToBlockRead(r), 1);
        IFFRChunkLength(r);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        CkptInitialize();
        DBenable(0);
        return StreamStartup() == 1;
    }();
    if (!started || size < 1)
        return 0;
    const int pick = data[0] % 4;
    ReadStream* s = MemStrmReadCreate(data + 1, static_cast<int64_t>(size - 1), 0);
    CkptFrame(
        [&] {
            if (pick == 3) {
                ReadIff(s);
                return 0;
            }
            const int mode = pick == 0 ? BLK_MODE_BINARY : pick == 1 ? BLK_MODE_XML : BLK_MODE_TEXT;
            IZtBlockRead* r = BlkReadCreate(s, mode);
            CkptArm1(
                1, [](void* p) { BlkReadDestroy(static_cast<IZtBlockRead*>(p)); }, r);
            Walk(r, 0);
            return 0;
        },
        [] { return 0; });
    StrmReadDestroy(s);
    return 0;
}
