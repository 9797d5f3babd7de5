// object_fuzz.cpp -- libFuzzer target for the document object readers: the
// first two bytes pick the document version registered for the stream
// (below 6000), the rest is read as objects with ReadObject (any
// registered class) until the bytes end or a reader throws. Every input
// must end in objects or an archive exception, never a crash, a hang or a
// leak. Commands: see document_fuzz.cpp; seeds in
// tallyreel/fuzz/seeds/object (made by tallyreel_fuzz_seeds).
#include <cstdint>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>
#include <tallyreel/runtime.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        suSetLogSink([](void*, const char*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    if (size < 2)
        return 0;
    CMemFile file;
    file.Write(data + 2, size - 2);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    suArchiveVersionMap registration(&ar);
    registration.version = (data[0] | (data[1] << 8)) % 6000;
    try {
        for (int i = 0; i < 64 && ar.remaining() > 0; i++)
            ar.ReadObject(nullptr);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    return 0;
}
