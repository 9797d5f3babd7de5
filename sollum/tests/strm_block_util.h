// strm_block_util.h -- helpers for the block stream tests: writing into
// memory, and a walker that reads any block tree without knowing it.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/scan.h>
#include <sollum/stream.h>

// What a writer produced in memory, in the given mode. A stream or writer
// that could not be made stops the test (an exception): the body writes to
// it.
inline std::string WrittenBy(int mode, const std::function<void(IZtBlockWrite*)>& body)
{
    WriteStream* s = MemStrmWriteCreate();
    if (!s)
        throw std::runtime_error("the memory stream was not made");
    IZtBlockWrite* w = BlkWriteCreate(s, mode);
    if (!w) {
        StrmWriteDestroy(s);
        throw std::runtime_error("the block writer was not made");
    }
    body(w);
    BlkWriteDestroy(w);
    const int64_t length = s->length;
    auto* data = static_cast<char*>(MemStrmWritePurge(s, nullptr));
    std::string out = data ? std::string(data, static_cast<size_t>(length)) : std::string();
    MemStrmFreeBlock(data);
    StrmWriteDestroy(s);
    return out;
}

// Reads whatever a block stream holds, entering every block named in list,
// reading values of each kind and strings, to the end. Answers the number of
// blocks entered; failures raise into the caller's frame.
inline int WalkBlocks(IZtBlockRead* r, const BlockDesc* list, int depth = 0)
{
    int blocks = 0;
    for (int guard = 0; guard < 64; ++guard) {
        const uint32_t id = BlkFindBlock(r, list, ZT_BLOCKFIND_TAGEND);
        if (id == 0)
            break;
        if (id == ZT_BLOCK_TAGEND)
            continue;
        ++blocks;
        if (depth < 60)
            blocks += WalkBlocks(r, list, depth + 1);
        uint8_t bytes[64];
        double doubles[8];
        char text[40];
        BlkReadU1(r, bytes, -3);
        BlkReadI2(r, reinterpret_cast<int16_t*>(bytes), -2);
        BlkReadFP(r, reinterpret_cast<float*>(bytes), -2);
        BlkReadFP8(r, doubles, -1);
        BlkReadString(r, text, sizeof text, 0);
        BlkReadIDCode(r, list);
        BlkReadEnd(r);
    }
    return blocks;
}

// Reads data in the mode with WalkBlocks inside a frame: the blocks entered,
// or the failure code.
inline int WalkData(const std::string& data, int mode, const BlockDesc* list)
{
    ReadStream* s = MemStrmReadCreate(data.data(), static_cast<int64_t>(data.size()), 0);
    int result = CkptFrame(
        [&] {
            IZtBlockRead* r = BlkReadCreate(s, mode);
            CkptArm1(
                1, [](void* p) { BlkReadDestroy(static_cast<IZtBlockRead*>(p)); }, r);
            return WalkBlocks(r, list);
        },
        [] { return static_cast<int>(CkptLatchCode()); });
    StrmReadDestroy(s);
    return result;
}
