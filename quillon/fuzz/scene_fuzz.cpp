// scene_fuzz.cpp -- libFuzzer target for the "$Cinema" scene loader: the
// input is written to a file and loaded as a new scene, with items of a type
// whose channels take every kind of value (floats, hinted integers, strings,
// gradients), and the mesh item module's "mesh" client, which reads mesh
// blocks under their numbers. Every input must
// end in a scene or a refusal, never a crash, a leak or a read out of
// bounds; envelope keys of a loaded scene stay in time order, and a refused
// file leaves no scene behind.
//
// Build and run (clang from Debian; a separate build folder):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
//     -DGLISTEN_TESTS=OFF -DGLISTEN_FUZZ=ON -DGLISTEN_SANITIZE=address,undefined
//   cmake --build build/fuzz --target quillon_scene_fuzz
//   mkdir -p build/fuzz/corpus
//   build/fuzz/bin/quillon_scene_fuzz build/fuzz/corpus quillon/fuzz/scene-seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/texthint.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/env.h>
#include <quillon/imesh.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/mesh.h>
#include <quillon/poly.h>

namespace {

const TextHint kModes[] = {{0, "off"}, {1, "soft"}, {2, "hard"}, {0, nullptr}};

std::string s_path;

bool Started()
{
    static const bool started = [] {
        CkptInitialize();
        if (CinemaStartup() != 1 || PolyTypeStartup() != 1 || IMeshStartup() != 1)
            return false;
        UndoSysMasterEnable();
        if (CinePackageDefine("Locator") != 1 || CineDefineType(0, 0, nullptr) <= 0)
            return false;
        if (CinePackageAddChannel("Locator", 1, "s0", 0, "float", 4, 0.0, 1, "pos", 0, "distance", 6, 2, 1,
                                  "count", 0, "integer", 5, 7, 1, "mode", 0, "integer", 8, kModes, 0, 1,
                                  "label", 0, "string", 3, 0, "string", 1, "ramp", 2, nullptr, 3, 0, nullptr,
                                  4, 2.5, 1, nullptr)
            != 1)
            return false;
        if (CinePackageDefine("Extra") != 1)
            return false;
        char pattern[] = "/tmp/scenefuzzXXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            return false;
        close(fd);
        s_path = pattern;
        return true;
    }();
    return started;
}

// Every envelope of every action of the scene has its keys in time order.
void CheckKeys(Cinema* scene)
{
    for (CineAction* action = CineActionFirst(scene); action; action = CineActionNext(action)) {
        const int items = CineItemCount(scene, -1);
        for (int i = 0; i < items; ++i) {
            CineItem* item = CineItemByIndex(scene, -1, i);
            const int32_t channels = CineChannelCount(item);
            for (int32_t c = 0; c < channels; ++c) {
                Env* env = CineActionEnv(action, item, c);
                if (!env)
                    continue;
                ListHeader* keys = EnvGetKeyList(env);
                double last = -1e300;
                for (ListNode* n = keys->head; n->succ; n = n->succ) {
                    const double time = reinterpret_cast<EnvKey*>(n)->time;
                    if (time < last)
                        abort();
                    last = time;
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Started())
        return 0;
    FILE* out = fopen(s_path.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);
    const int before = CinemaCount();
    Cinema* scene = CinemaLoad(s_path.c_str(), 0);
    if (scene) {
        CheckKeys(scene);
        CinemaDestroy(scene);
    } else if (CinemaCount() != before) {
        abort(); // a refused file left a scene
    }
    CkptLatchCode();
    UndoSysClear();
    return 0;
}
