// decompress_fuzz.cpp -- libFuzzer target for one compressed element: the
// bytes go through the document decompressor (block data or implode data,
// decided by the content) and through the stream decoder (which also tries
// legacy records). Commands: see document_fuzz.cpp; seeds in
// tallyreel/fuzz/seeds/element.
#include <cstdint>

#include <tallyreel/codec.h>
#include <tallyreel/file.h>
#include <tallyreel/runtime.h>

namespace {

struct Source
{
    const uint8_t* data;
    size_t size;
    size_t at;
    static size_t Read(void* c, const uint8_t** bytes)
    {
        auto* s = static_cast<Source*>(c);
        size_t n = s->size - s->at < 2048 ? s->size - s->at : 2048;
        *bytes = s->data + s->at;
        s->at += n;
        return n;
    }
};

int Discard(void*, const uint8_t*, size_t)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        suSetLogSink([](void*, const char*) {}, nullptr);
        suSetPlainSizeLimit(64u << 20);
        return true;
    }();
    (void)quiet;
    CMemFile source, target;
    source.Write(data, size);
    suPkZipProc_c proc(&source, &target, 0);
    proc.decompress(0);

    Source in{data, size, 0};
    CPRawCodecZLib codec;
    codec.decodeStream(Source::Read, &in, Discard, nullptr, 2048);
    return 0;
}
