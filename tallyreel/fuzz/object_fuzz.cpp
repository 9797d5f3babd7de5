// object_fuzz.cpp -- libFuzzer target for the document object readers: the
// first two bytes, a little-endian number N, pick the document version
// registered for the stream (N % 6000) and the reader (N / 6000): 1 reads
// material properties, 2 decal appearance records, 3 stored growable
// arrays, anything else objects
// with ReadObject (any registered class, lights, visual properties and
// tessellation records among them), until the
// bytes end or a reader throws. Every input must end in objects or an
// archive exception, never a crash, a hang or a leak. Commands: see
// document_fuzz.cpp; seeds in tallyreel/fuzz/seeds/object (made by
// tallyreel_fuzz_seeds).
#include <cstdint>

#include <tallyreel/archive.h>
#include <tallyreel/decalrecord.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/file.h>
#include <tallyreel/linefont.h>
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
    unsigned n = data[0] | (data[1] << 8);
    registration.version = n % 6000;
    try {
        for (int i = 0; i < 64 && ar.remaining() > 0; i++) {
            if (n / 6000 == 1) {
                uoMaterialProperties material;
                material.serializeIn(ar);
            } else if (n / 6000 == 2) {
                uoAppearanceData record;
                record.serializeIn(ar);
            } else if (n / 6000 == 3) {
                amDynamicArrayFree(suDynArrayRead(ar));
            } else if (n / 6000 == 4) {
                uiLFEntry entry;
                entry.serializeIn(ar);
                moLineAttributes_c attributes;
                attributes.serializeIn(ar);
                moLineStyleList styles;
                styles.serializeIn(ar);
            } else {
                ar.ReadObject(nullptr);
            }
        }
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    return 0;
}
