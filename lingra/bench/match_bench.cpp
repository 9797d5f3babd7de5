// The wildcard matcher against the C library's fnmatch on file-name
// workloads: an extension pattern, a case-folded one, a class and a plain
// comparison.
#include <benchmark/benchmark.h>

#include <fnmatch.h>
#include <strings.h>

#include <string>
#include <vector>

#include <lingra/match.h>

namespace {

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        const char* stems[] = {"render", "scene_backup", "Texture01", "mesh", "README", "notes-2024", "a"};
        const char* exts[] = {".txt", ".TXT", ".png", ".lxo", ".tar.gz", "", ".txt.bak"};
        std::vector<std::string> v;
        unsigned seed = 7;
        for (int i = 0; i < 1000; ++i) {
            seed = seed * 1103515245u + 12345u;
            std::string n = stems[(seed >> 8) % 7];
            n += std::to_string(i);
            n += exts[(seed >> 16) % 7];
            v.push_back(n);
        }
        return v;
    }();
    return names;
}

template <class Fn>
void Run(benchmark::State& state, Fn match)
{
    const auto& names = Names();
    for (auto _ : state) {
        int hits = 0;
        for (const std::string& n : names)
            hits += match(n.c_str());
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_Lingra_Extension(benchmark::State& s)
{
    Run(s, [](const char* n) { return LingraMatch(n, "*.txt", LINGRA_MATCH_PATTERN, 0); });
}
void BM_Fnmatch_Extension(benchmark::State& s)
{
    Run(s, [](const char* n) { return fnmatch("*.txt", n, 0) == 0 ? 1 : 0; });
}

void BM_Lingra_ExtensionNoCase(benchmark::State& s)
{
    Run(s,
        [](const char* n) { return LingraMatch(n, "*.TXT", LINGRA_MATCH_PATTERN | LINGRA_MATCH_NOCASE, 0); });
}
void BM_Fnmatch_ExtensionNoCase(benchmark::State& s)
{
    Run(s, [](const char* n) { return fnmatch("*.TXT", n, FNM_CASEFOLD) == 0 ? 1 : 0; });
}

void BM_Lingra_ClassPrefix(benchmark::State& s)
{
    Run(s, [](const char* n) { return LingraMatch(n, "[a-s]e#?", LINGRA_MATCH_PATTERN, 0); });
}
void BM_Fnmatch_ClassPrefix(benchmark::State& s)
{
    Run(s, [](const char* n) { return fnmatch("[a-s]e?*", n, 0) == 0 ? 1 : 0; });
}

void BM_LingraInternal_PlainNoCase(benchmark::State& s)
{
    Run(s,
        [](const char* n) { return LingraMatchInternal(n, "scene_backup500.lxo", LINGRA_MATCH_NOCASE, 0); });
}
void BM_Strcasecmp_Plain(benchmark::State& s)
{
    Run(s, [](const char* n) { return strcasecmp(n, "scene_backup500.lxo") == 0 ? 1 : 0; });
}

} // namespace

BENCHMARK(BM_Lingra_Extension);
BENCHMARK(BM_Fnmatch_Extension);
BENCHMARK(BM_Lingra_ExtensionNoCase);
BENCHMARK(BM_Fnmatch_ExtensionNoCase);
BENCHMARK(BM_Lingra_ClassPrefix);
BENCHMARK(BM_Fnmatch_ClassPrefix);
BENCHMARK(BM_LingraInternal_PlainNoCase);
BENCHMARK(BM_Strcasecmp_Plain);
