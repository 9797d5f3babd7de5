// displists_fuzz.cpp -- libFuzzer target for the "DisplayLists" stream: the
// first four bytes, a little-endian number N, pick the document version
// registered for the stream (N % 6000); the rest is read into part lists,
// as the document reader does, and what was read is converted into a model.
// Every input must end in lists or an archive exception and a model, never
// a crash, a hang or a leak. Commands: see
// document_fuzz.cpp; seeds made by tallyreel_fuzz_seeds (displists/).
#include <cstdint>

#include <tallyreel/dlists.h>
#include <tallyreel/file.h>
#include <tallyreel/model.h>
#include <tallyreel/runtime.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        suSetLogSink([](void*, const char*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    if (size < 4)
        return 0;
    CMemFile file;
    file.Write(data + 4, size - 4);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    suArchiveVersionMap registration(&ar);
    uint32_t n =
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    registration.version = n % 6000;
    CPartDisplayLists lists;
    gcXform_c modelXform;
    int32_t value = 3;
    bool flag = false;
    try {
        lists.read(ar, modelXform, value, flag);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {}
    dlModel model;
    lists.convert(&model, u"/nonexistent/fuzz.ilfprt");
    return 0;
}
