// explode_fuzz.cpp -- libFuzzer target for the implode decoder: the bytes
// go through suExplode in the callers' chunks of 2048 bytes and again one
// byte at a time; both must give the same result and the same output.
// Commands: see document_fuzz.cpp; seeds in tallyreel/fuzz/seeds/implode
// (made by tallyreel_fuzz_seeds).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <tallyreel/explode.h>

namespace {

struct Source
{
    const uint8_t* data;
    size_t size;
    size_t chunk;
    size_t at;
    static size_t Read(void* c, const uint8_t** bytes)
    {
        auto* s = static_cast<Source*>(c);
        size_t n = s->size - s->at < s->chunk ? s->size - s->at : s->chunk;
        *bytes = s->data + s->at;
        s->at += n;
        return n;
    }
};

int Keep(void* c, const uint8_t* bytes, size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(c);
    if (n == 0 || n > 4096)
        abort(); // blocks are never empty nor larger than the window
    out->insert(out->end(), bytes, bytes + n);
    return out->size() > (64u << 20) ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> a, b;
    Source big{data, size, 2048, 0}, small{data, size, 1, 0};
    int ra = suExplode(Source::Read, &big, Keep, &a);
    int rb = suExplode(Source::Read, &small, Keep, &b);
    if (ra != rb || a != b)
        abort();
    return 0;
}
