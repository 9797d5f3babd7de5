/*
 * vector_guest.c -- a plug-in module written in C that reaches sample
 * packets only through the raw slots of <ztvector.h> and the packet structs
 * of <ztsample.h>: it looks packets up, writes and reads them on a stack's
 * levels, pushes and pops, sets a packet whole, and reports every answer.
 */
#include <string.h>

#include <ztsdk.h>

#include "vector_guest.h"

#define GUEST_API __attribute__((visibility("default")))

static void CopyPos(double* out, const ZtSamplePosition* p)
{
    memcpy(out, p->wPos, sizeof(p->wPos));
}

GUEST_API int GuestRunVector(GuestVectorRun* run)
{
    IZtPacketService* s = (IZtPacketService*)run->service;
    IZtVectorStack* v = (IZtVectorStack*)run->stack;
    void* data = NULL;
    ZtSamplePosition* pos;
    ZtShadeOutput* out;
    ZtSamplePosition source;
    const char* name = NULL;
    int32_t n = 0;

    run->lookup = s->table->Lookup(s, ZT_SAMPLE_CATEGORY, ZT_PACKET_POSITION, &run->position);
    run->lookupOutput = s->table->Lookup(s, ZT_SAMPLE_CATEGORY, ZT_PACKET_SHADEOUTPUT, &run->output);
    run->missing = s->table->Lookup(s, ZT_SAMPLE_CATEGORY, "sample.nothing", &n);
    while (s->table->Name(s, ZT_SAMPLE_CATEGORY, n, &name) == ZTe_OK)
        n++;
    run->count = n;

    run->wrote = v->table->Writable(v, run->position, &data);
    if (run->wrote != ZTe_OK)
        return 0;
    pos = (ZtSamplePosition*)data;
    pos->wPos[0] = 1.0;
    pos->wPos[1] = 2.0;
    pos->wPos[2] = 3.0;
    pos->oPos[0] = 4.0;
    pos->oPos[1] = 5.0;
    pos->oPos[2] = 6.0;
    if (v->table->Writable(v, run->output, &data) != ZTe_OK)
        return 0;
    out = (ZtShadeOutput*)data;
    out->color[0] = 0.5f;
    out->color[1] = 0.25f;
    out->color[2] = 1.0f;

    run->pushed = v->table->Push(v);
    run->readPushed = v->table->Readable(v, run->position, &data);
    if (run->readPushed != ZTe_OK)
        return 0;
    CopyPos(run->wPosPushed, (const ZtSamplePosition*)data);
    if (v->table->Readable(v, run->output, &data) != ZTe_OK)
        return 0;
    memcpy(run->colorPushed, ((const ZtShadeOutput*)data)->color, sizeof(run->colorPushed));
    run->wrotePushed = v->table->Writable(v, run->position, &data);
    if (run->wrotePushed != ZTe_OK)
        return 0;
    ((ZtSamplePosition*)data)->wPos[0] = 9.0;
    run->fastIsCurrent = s->table->FastPacket(s, run->stack, run->position) == data;

    run->popped = v->table->Pop(v);
    if (v->table->Readable(v, run->position, &data) != ZTe_OK)
        return 0;
    CopyPos(run->wPosAfterPop, (const ZtSamplePosition*)data);
    run->popAtZero = v->table->Pop(v);

    memcpy(&source, data, sizeof(source));
    source.wPos[0] = source.wPos[1] = source.wPos[2] = 7.0;
    run->set = v->table->SetPacket(v, run->position, &source);
    if (v->table->Readable(v, run->position, &data) != ZTe_OK)
        return 0;
    CopyPos(run->wPosAfterSet, (const ZtSamplePosition*)data);

    run->optionalOutside = v->table->Optional(v, -1) != NULL;
    run->readOutside = v->table->Readable(v, run->count + 5, &data);
    run->setOutside = v->table->SetPacket(v, -1, &source);
    return 1;
}
