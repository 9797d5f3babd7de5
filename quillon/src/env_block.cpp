// env_block.cpp -- an envelope in a block stream: "ends" (the behaviours,
// only when one of them is not constant) and one "key" block per key.
#include <ztcom.h>

#include <sollum/block.h>
#include <sollum/ckpt.h>

#include "env_internal.h"

namespace {

const BlockDesc kEnds = {1, "ends"};
const BlockDesc kKey = {2, "key"};
const BlockDesc kBlocks[] = {{9999, "-p-a-d-"}, kEnds, kKey, {0, nullptr}};

void WriteSide(const Env* env, const EnvKey* key, int32_t s, IZtBlockWrite* writer)
{
    const EnvSide* side = EnvKeySide(key, s);
    const int32_t flags = static_cast<int32_t>(side->flags);
    BlkWriteI4(writer, &flags, 1);
    if (env->type == ENV_INTEGER) {
        BlkWriteI4(writer, &side->valueInt, 1);
    } else {
        const float value = static_cast<float>(side->value);
        BlkWriteFP(writer, &value, 1);
    }
    // The slope the side has (non-manual slopes are computed when read).
    const float rest[2] = {static_cast<float>(EnvKeySlope(env, key, s)), static_cast<float>(side->weight)};
    BlkWriteFP(writer, rest, 2);
}

void ReadSide(const Env* env, EnvSide* side, IZtBlockRead* reader)
{
    int32_t flags = 0;
    BlkReadI4(reader, &flags, 1);
    side->flags = static_cast<uint32_t>(flags);
    if (env->type == ENV_INTEGER) {
        BlkReadI4(reader, &side->valueInt, 1);
    } else {
        float value = 0.0f;
        BlkReadFP(reader, &value, 1);
        side->value = value;
    }
    float rest[2] = {0.0f, 0.0f};
    BlkReadFP(reader, rest, 2);
    side->slope = rest[0];
    side->weight = rest[1];
}

// Reads one "key" block's key and inserts it in time order (a file may hold
// keys whose times came together when they were written).
void ReadKey(Env* env, IZtBlockRead* reader)
{
    EnvKey* key = CkptInner<EnvKey*>(nullptr, [&] {
        auto* k = static_cast<EnvKey*>(StdAlloc(sizeof(EnvKey)));
        CkptArm1(
            0, [](void* p) { EnvKeyFree(static_cast<EnvKey*>(p)); }, k);
        float time = 0.0f;
        BlkReadFP(reader, &time, 1);
        k->time = time;
        BlkReadU4(reader, &k->flags, 1);
        ReadSide(env, &k->in, reader);
        if (k->flags & (ENVKEY_BROKEN_VALUE | ENVKEY_BROKEN_SLOPE | ENVKEY_BROKEN_WEIGHT))
            ReadSide(env, &k->out, reader);
        return k;
    });
    if (key)
        EnvInsertKey(env, key);
}

} // namespace

extern "C" {

int EnvSave(Env* env, IZtBlockWrite* writer)
{
    return CkptInner(0, [&] {
        if (env->preBehavior != ENV_CONSTANT || env->postBehavior != ENV_CONSTANT) {
            BlkWriteBlock(writer, &kEnds, ZT_BLOCK_INLINE);
            const uint32_t ends[2] = {static_cast<uint32_t>(env->preBehavior),
                                      static_cast<uint32_t>(env->postBehavior)};
            BlkWriteU4(writer, ends, 2);
            BlkWriteEnd(writer);
        }
        for (uint32_t i = 0; i < env->index.count; ++i) {
            const EnvKey* key = EnvKeyAtIndex(env, i);
            BlkWriteBlock(writer, &kKey, ZT_BLOCK_INLINE);
            const float time = static_cast<float>(key->time);
            BlkWriteFP(writer, &time, 1);
            BlkWriteU4(writer, &key->flags, 1);
            WriteSide(env, key, 0, writer);
            if (key->flags & (ENVKEY_BROKEN_VALUE | ENVKEY_BROKEN_SLOPE | ENVKEY_BROKEN_WEIGHT))
                WriteSide(env, key, 1, writer);
            BlkWriteEnd(writer);
        }
        return 1;
    });
}

int EnvLoad(Env* env, IZtBlockRead* reader)
{
    // The clear announces nothing.
    struct Quiet
    {
        Env* env;
        Port* port;
    } quiet{env, env->port};
    env->port = nullptr;
    CkptInnerVoid([&] {
        CkptArm1(
            1,
            [](void* q) {
                auto* held = static_cast<Quiet*>(q);
                held->env->port = held->port;
            },
            &quiet);
        EnvClearKeys(env);
    });
    env->preBehavior = ENV_CONSTANT;
    env->postBehavior = ENV_CONSTANT;
    while (const uint32_t id = BlkFindBlock(reader, kBlocks, 0)) {
        if (id == kEnds.id) {
            // A missing post-behaviour stays constant.
            uint32_t ends[2] = {ENV_CONSTANT, ENV_CONSTANT};
            BlkReadU4(reader, ends, -2);
            env->preBehavior = static_cast<int32_t>(ends[0]);
            env->postBehavior = static_cast<int32_t>(ends[1]);
        } else if (id == kKey.id) {
            ReadKey(env, reader);
        }
        BlkReadEnd(reader);
    }
    return 1;
}

} // extern "C"
