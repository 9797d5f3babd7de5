// Value types: number formatting against std::to_chars, and the expression
// evaluator against strtod on plain numbers.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <charconv>

#include <sollum/evaluate.h>
#include <sollum/exotype.h>

namespace {

const double kNumbers[] = {1.0, 1.23456, -0.00001, 123456.789, 0.5, 3.14159265, -42.0, 1e-3};

void BM_EncodeDouble(benchmark::State& state)
{
    ExoTypeStartup();
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeDouble(kNumbers[i++ & 7], buffer, 40, 4, 1));
        benchmark::DoNotOptimize(buffer);
    }
    ExoTypeShutdown();
}
BENCHMARK(BM_EncodeDouble);

void BM_ToCharsFixed4(benchmark::State& state)
{
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        auto r =
            std::to_chars(buffer, buffer + sizeof(buffer), kNumbers[i++ & 7], std::chars_format::fixed, 4);
        benchmark::DoNotOptimize(r.ptr);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ToCharsFixed4);

const char* const kTexts[] = {"1.0", "1.23456", "-0.00001", "123456.789", "0.5", "3.14159265", "-42", "1e-3"};

void BM_ExprEvaluatePlain(benchmark::State& state)
{
    size_t i = 0;
    ExprPair r;
    for (auto _ : state) {
        ExprEvaluate(kTexts[i++ & 7], ExprPlainTerms(), &r, 0);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ExprEvaluatePlain);

void BM_Strtod(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(strtod(kTexts[i++ & 7], nullptr));
}
BENCHMARK(BM_Strtod);

void BM_ExprEvaluateExpression(benchmark::State& state)
{
    ExprPair r;
    for (auto _ : state) {
        ExprEvaluate("-(1.5+2)*3^2/4", ExprPlainTerms(), &r, 0);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ExprEvaluateExpression);

} // namespace
