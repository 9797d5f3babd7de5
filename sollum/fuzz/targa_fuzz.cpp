// targa_fuzz.cpp -- libFuzzer target for the Targa reader: the header, then
// the pixels of images up to a million pixels. Every input must end in an
// image or a failure code, never a crash or a read out of bounds.
//
// Build and run as block_fuzz.cpp describes, with the target sollum_targa_fuzz:
//   cmake --build build/fuzz --target sollum_targa_fuzz
//   mkdir -p build/fuzz/targa-corpus
//   build/fuzz/bin/sollum_targa_fuzz build/fuzz/targa-corpus sollum/tests/data/image -max_total_time=120
#include <stddef.h>
#include <stdint.h>

#include <ztimage.h>

#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/image.h>
#include <sollum/stream.h>
#include <sollum/targa.h>
#include <sollum/xcom.h>

namespace {

void CloseRead(void* stream)
{
    StrmReadDestroy(static_cast<ReadStream*>(stream));
}

void ReleaseArm(void* ifc)
{
    if (ifc)
        XObjectRelease(ifc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        CkptInitialize();
        return ImageStartup() == 1;
    }();
    if (!started)
        return 0;
    CkptBoundary([&] {
        ReadStream* in = MemStrmReadCreate(data, static_cast<int64_t>(size), 0);
        if (!in)
            return ZTe_OUTOFMEMORY;
        CkptArm1(1, CloseRead, in);
        TargaState state{};
        if (ZT_FAILED(TargaReadHeader(&state, in)))
            return ZTe_FAILED;
        if (static_cast<int64_t>(state.width) * state.height > (1 << 20))
            return ZTe_OK; // large images only cost memory here
        void* image = ImageCreate(static_cast<PixelFormat>(state.format), state.width, state.height);
        CkptArm1(1, ReleaseArm, image);
        void* write = XObjectMorph(image, GUIDLookup(ZT_GUID_IMAGEWRITE));
        CkptArm1(1, ReleaseArm, write);
        return TargaReadPixels(&state, write);
    });
    return 0;
}
