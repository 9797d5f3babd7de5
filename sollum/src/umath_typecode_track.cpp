// umath_typecode_track.cpp -- value tracks: drags and wheel clicks turned into value
// steps with sticky detents.
#include <math.h>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/typecode.h>
#include <sollum/units.h>

ExoTrack* ExoTrackCreate(int32_t code)
{
    ExoType* type = ExoTypeLookup(code, nullptr);
    if (!type)
        return nullptr;
    return CkptInner<ExoTrack*>(nullptr, [&] {
        auto* track = static_cast<ExoTrack*>(StdAlloc(sizeof(ExoTrack)));
        CkptArm2PS(0, StdFreeArm, track, sizeof(ExoTrack));
        track->type = type;
        track->value = ExoAlloc(type);
        if (!track->value)
            CkptRecover(ZTe_OUTOFMEMORY);
        track->detents = 1;
        return track;
    });
}

void ExoTrackDestroy(ExoTrack* track)
{
    if (!track)
        return;
    ExoFree(track->type, track->value);
    FreeHeap(track, sizeof(ExoTrack));
}

void ExoTrackSetScale(ExoTrack* track, double scale)
{
    if (track->type->code != EXOCODE_DISTANCE)
        return;
    track->step.scale = scale;
    track->step.flags |= EXOSTEP_UNITS;
    track->unitStep = NiceUnitStep(100.0 * scale, 5, 0);
}

void ExoTrackDetents(ExoTrack* track, int on)
{
    track->detents = on ? 1 : 0;
}

void ExoTrackSetFlags(ExoTrack* track, uint32_t flags)
{
    track->step.flags = (track->step.flags & EXOSTEP_UNITS) | (flags & (EXOSTEP_FINE | EXOSTEP_COARSE));
}

void ExoTrackSet(ExoTrack* track, void* value)
{
    track->type->modify(track->type, track->value, EXOOP_COPY, value);
}

void ExoTrackSetInt(ExoTrack* track, int32_t value)
{
    track->type->modify(track->type, track->value, EXOOP_RAW, &value);
}

void ExoTrackSetFloat(ExoTrack* track, double value)
{
    track->type->modify(track->type, track->value, EXOOP_RAW, &value);
}

void ExoTrackGet(ExoTrack* track, void* out)
{
    track->type->modify(track->type, out, EXOOP_COPY, track->value);
}

int32_t ExoTrackInt(ExoTrack* track)
{
    auto* raw = reinterpret_cast<int32_t*>(track->type->query(track->type, track->value, EXOOP_RAW, nullptr));
    return raw ? *raw : 0;
}

double ExoTrackFloat(ExoTrack* track)
{
    auto* raw = reinterpret_cast<double*>(track->type->query(track->type, track->value, EXOOP_RAW, nullptr));
    return raw ? *raw : 0.0;
}

void ExoTrackDelta(ExoTrack* track, int32_t k)
{
    if (k == 0)
        return;
    const int32_t direction = k > 0 ? 1 : -1;
    if (direction != track->step.count) {
        track->hold = 0;
        track->step.count = direction;
    }
    const bool coarse = (track->step.flags & EXOSTEP_COARSE) != 0;
    for (int32_t i = k > 0 ? k : -k; i > 0; --i) {
        if (track->detents && track->hold > 0) {
            --track->hold;
            continue;
        }
        track->type->modify(track->type, track->value, EXOOP_STEP, &track->step);
        intptr_t mark;
        if (track->step.flags & EXOSTEP_UNITS) {
            const double v = ExoTrackFloat(track);
            const double u = track->unitStep;
            mark = (u != 0.0 && nearbyint(v / u) * u == v) ? 2 : 0;
        } else {
            mark = track->type->query(track->type, track->value, EXOOP_DETENT, nullptr);
        }
        if (mark == 1)
            track->hold = coarse ? 2 : 12;
        else if (mark == 2)
            track->hold = coarse ? 12 : 36;
        else if (track->type->code == EXOCODE_INTEGER)
            track->hold = (track->step.flags & EXOSTEP_FINE) ? 4 : 1;
    }
}
