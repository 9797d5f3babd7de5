// block_bytes.h -- the bytes of one outer block written to memory: the
// block files' writer in a mode, the outer block, what body writes in it.
#pragma once

#include <stdexcept>
#include <string>

#include <sollum/block.h>
#include <sollum/stream.h>

// Throws when the memory stream or the writer cannot be made.
template <class Body>
std::string BlockBytes(int mode, const BlockDesc& outer, Body&& body)
{
    WriteStream* s = MemStrmWriteCreate();
    IZtBlockWrite* w = s ? BlkWriteCreate(s, mode) : nullptr;
    if (!w) {
        StrmWriteDestroy(s);
        throw std::runtime_error("could not be made");
    }
    BlkWriteBlock(w, &outer, 0);
    body(w);
    BlkWriteEnd(w);
    BlkWriteDestroy(w);
    const int64_t length = s->length;
    auto* data = static_cast<char*>(MemStrmWritePurge(s, nullptr));
    std::string out = data ? std::string(data, static_cast<size_t>(length)) : std::string();
    MemStrmFreeBlock(data);
    StrmWriteDestroy(s);
    return out;
}
