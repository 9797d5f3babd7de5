// psys_replicator.cpp -- the "replicator" item type: a locator that places
// a copy of one of its source items at every particle of its particle
// source. This file holds the type with its channels and the links of the
// "particle" graph.
#include <sollum/ckpt.h>
#include <sollum/texthint.h>

#include <quillon/iloc.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>
#include <quillon/psys.h>

#include "psys_internal.h"

namespace {

int32_t s_type = 0;

const TextHint kSourceHints[] = {{0, "particle"}, {1, "surface"}, {2, "polygon"}, {0, "=repli-source"}, {0, nullptr}};

void AddChannels()
{
    constexpr int32_t kXYZ = 2;
    const CineChannelTag tags[] = {
        {CINECHAN_BEGIN, "seed", 0, 0.0, "integer"},
        {CINECHAN_INTEGER, nullptr, 401, 0.0, nullptr},
        {CINECHAN_BEGIN, "posRand", 0, 0.0, "distance"},
        {CINECHAN_VECTOR, nullptr, kXYZ, 0.0, nullptr},
        {CINECHAN_BEGIN, "rotRand", 0, 0.0, "angle"},
        {CINECHAN_VECTOR, nullptr, kXYZ, 0.0, nullptr},
        {CINECHAN_BEGIN, "sclRand", 0, 0.0, "percent"},
        {CINECHAN_VECTOR, nullptr, kXYZ, 0.0, nullptr},
        {CINECHAN_BEGIN, "sclUniform", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
        {CINECHAN_BEGIN, "source", 0, 0.0, "integer"},
        {CINECHAN_INTEGER, nullptr, 1, 0.0, nullptr},
        {CINECHAN_HINTS, nullptr, 0, 0.0, kSourceHints},
        {CINECHAN_BEGIN, "faceCamEnable", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "faceCamPlanar", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "density", 0, 0.0, "percent"},
        {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
        {CINECHAN_BEGIN, "dispDensity", 0, 0.0, "percent"},
        {CINECHAN_DEFAULT, nullptr, 0, 1.0, nullptr},
        {CINECHAN_BEGIN, "hierarchy", 0, 0.0, "boolean"},
        {CINECHAN_INTEGER, nullptr, 0, 0.0, nullptr},
        {CINECHAN_BEGIN, "timeOffset", 0, 0.0, "time"},
        {CINECHAN_BEGIN, "timeRange", 0, 0.0, "time"},
        {CINECHAN_BEGIN, nullptr, 0, 0.0, nullptr},
    };
    if (!CinePackageAddChannelTags(nullptr, tags, static_cast<int>(sizeof(tags) / sizeof(tags[0]))))
        CkptRecover(ZTe_FAILED);
}

} // namespace

void PSysDefineReplicatorType()
{
    // The package and type last as long as the scene database's run.
    if (CinePackageFind("replicator")) {
        s_type = CineLookupType("replicator");
        return;
    }
    if (!CinePackageDefine("replicator"))
        CkptRecover(ZTe_FAILED);
    AddChannels();
    s_type = CineDefineType(0, ILOC_TYPE_LOCATOR, "replicator");
    if (s_type <= 0)
        CkptRecover(ZTe_FAILED);
    CineTypeAddTag(s_type, "isMaskItem", ".");
}

extern "C" {

int32_t ReplicatorItemType(void)
{
    return s_type;
}

} // extern "C"
