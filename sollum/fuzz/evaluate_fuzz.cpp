// evaluate_fuzz.cpp -- libFuzzer target for the value evaluator and the
// text forms of the value types. The first input byte picks the term set
// (plain, pixels, percent, angle, time, distance, light) and whether a
// terminator character ends the text; the second picks a value type by its
// code and a time and unit system; the rest is the text. The text is
// evaluated, then parsed as the value type's display and raw text, whose
// texts are read back. Every input must end in a number and texts, never a
// crash, a hang or an undefined conversion (build with
// -DGLISTEN_SANITIZE=address,undefined).
//
// Build and run as block_fuzz.cpp describes, with the target sollum_evaluate_fuzz:
//   cmake --build build/fuzz --target sollum_evaluate_fuzz
//   mkdir -p build/fuzz/evaluate-corpus
//   build/fuzz/bin/sollum_evaluate_fuzz build/fuzz/evaluate-corpus sollum/fuzz/evaluate-seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/colorsys.h>
#include <sollum/debug.h>
#include <sollum/evaluate.h>
#include <sollum/exotype.h>
#include <sollum/timesys.h>
#include <sollum/units.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        CkptInitialize();
        DBenable(0);
        return ExoTypeStartup() == 1;
    }();
    if (!started || size < 2)
        return 0;
    const ExprTermSet* const sets[] = {ExprPlainTerms(), ExprPixelTerms(), ExprPercentTerms(),
                                       ExprAngleTerms(), TimeTermSet(),    DistanceTermSet(),
                                       LightTermSet()};
    const ExprTermSet* terms = sets[(data[0] & 7) % 7];
    const int terminator = data[0] & 8 ? ',' : 0;
    TimeSystemSet((data[1] >> 6) & 3);
    UnitSystemSet((data[1] >> 4) & 3);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    ExprPair pair{0.0, 0};
    ExprEvaluate(text.c_str(), terms, &pair, terminator);
    ExprToUnit(&pair, 0.01);

    ExoType* type = ExoTypeLookup(1 + (data[1] & 31), nullptr);
    if (type) {
        void* value = ExoAlloc(type);
        if (value) {
            char out[300];
            ExoTextBuf buf = {out, static_cast<int>(sizeof out) - 1};
            for (int op : {EXOOP_TEXT, EXOOP_RAWTEXT}) {
                type->modify(type, value, op, const_cast<char*>(text.c_str()));
                type->query(type, value, EXOOP_TEXT, &buf);
                type->query(type, value, EXOOP_RAWTEXT, &buf);
            }
            ExoFree(type, value);
        }
    }
    CkptLatchCode();
    return 0;
}
