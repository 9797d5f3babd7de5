// intrange_fuzz.cpp -- libFuzzer target for the integer-range parser. The
// input is the text of a range ("1-5,12-10,20", open ends "..."); the range
// is read, written back, read again, and walked both ways from both ends
// for a bounded number of steps. Every input must end in a range or a
// failure code, never a crash, a hang or an overflow.
//
// Build and run as block_fuzz.cpp describes, with the target sollum_intrange_fuzz:
//   cmake --build build/fuzz --target sollum_intrange_fuzz
//   mkdir -p build/fuzz/intrange-corpus
//   build/fuzz/bin/sollum_intrange_fuzz build/fuzz/intrange-corpus sollum/fuzz/intrange-seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/intrange.h>
#include <sollum/xcom.h>

namespace {

void Walk(IZtIntRange* range, ZTresult (*start)(IZtIntRange*, int32_t*),
          ZTresult (*step)(IZtIntRange*, int32_t*))
{
    int32_t value = 0;
    ZTresult rc = start(range, &value);
    for (int n = 0; n < 1000 && rc == ZTe_OK; ++n) {
        IntRngTest(range, value);
        rc = step(range, &value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        CkptInitialize();
        DBenable(0);
        return ExoTypeStartup() == 1 && IntRngDefineType() == 1;
    }();
    if (!started)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    void* object = IntRngCreateObject();
    if (!object)
        return 0;
    auto* range = static_cast<IZtIntRange*>(XObjectQuery(object, GUIDLookup(ZT_GUID_INTRANGE)));
    XObjectRelease(object);
    if (!range)
        return 0;
    if (IntRngFromString(range, text.c_str()) == ZTe_OK) {
        char written[4096];
        IntRngToString(range, written, sizeof written);
        IntRngFromString(range, written);
        IntRngAllBefore(range);
        IntRngAllAfter(range);
        Walk(range, IntRngMin, IntRngNext);
        Walk(range, IntRngMax, IntRngPrev);
        Walk(range, IntRngFirst, IntRngNext);
        Walk(range, IntRngLast, IntRngPrev);
    }
    XObjectRelease(range);
    CkptLatchCode();
    return 0;
}
