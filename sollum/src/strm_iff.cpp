// IFF files over the binary block form.
#include <sollum/iff.h>

#include "strm_internal.h"

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

namespace {

constexpr uint32_t kForm = ZT_ID4('F', 'O', 'R', 'M');
const char kPropKind[] = "PROP";
const char kTempKind[] = "temp";

struct PropHandler
{
    PropHandler* next; // older handlers
    uint32_t chunk;
    IFFPropReadFn read;
    IFFPropFreeFn free;
    void* user;
    void* value;
};

} // namespace

struct IFFReader
{
    IZtBlockRead* blocks;
    uint32_t formType;
    PropHandler* handlers; // newest first
    BlockDesc* search;     // {chunk, kind} entries ended by chunk 0
    uint32_t capacity;     // entries the search list holds
    uint32_t props;        // property entries at the front
    int started;           // the FORM was examined
    int failed;            // not a FORM of the type
};

struct IFFWriter
{
    IZtBlockWrite* blocks;
};

namespace {

void FreeHandlerValue(PropHandler* h)
{
    if (h->value && h->free)
        h->free(h->value, h->user);
    h->value = nullptr;
}

// Makes room for n entries plus the terminator.
void Reserve(IFFReader* r, uint32_t n)
{
    if (n + 1 <= r->capacity)
        return;
    const uint32_t capacity = (n + 1) * 2;
    r->search = static_cast<BlockDesc*>(
        StdRealloc(r->search, r->capacity * sizeof(BlockDesc), capacity * sizeof(BlockDesc)));
    r->capacity = capacity;
}

PropHandler* HandlerFor(IFFReader* r, uint32_t chunk)
{
    for (PropHandler* h = r->handlers; h; h = h->next)
        if (h->chunk == chunk)
            return h;
    return nullptr;
}

bool InStopList(const uint32_t* stops, uint32_t chunk)
{
    for (; stops && *stops; ++stops)
        if (*stops == chunk)
            return true;
    return false;
}

} // namespace

IFFReader* IFFRCreate(ReadStream* stream)
{
    return CkptInner<IFFReader*>(nullptr, [&] {
        auto* r = static_cast<IFFReader*>(StdAlloc(sizeof(IFFReader)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(IFFReader));
        r->blocks = BlkReadCreateLevels(stream, BLK_MODE_BINARY, 2);
        return r;
    });
}

void IFFRDestroy(IFFReader* r)
{
    if (!r)
        return;
    while (PropHandler* h = r->handlers) {
        r->handlers = h->next;
        FreeHandlerValue(h);
        FreeHeap(h, sizeof(PropHandler));
    }
    if (r->search)
        FreeHeap(r->search, r->capacity * sizeof(BlockDesc));
    BlkReadDestroy(r->blocks);
    FreeHeap(r, sizeof(IFFReader));
}

uint32_t IFFRFormType(IFFReader* r, uint32_t type)
{
    r->formType = type;
    return type;
}

uint32_t IFFRParse(IFFReader* r, const uint32_t* stopList)
{
    return CkptInner<uint32_t>(0, [&]() -> uint32_t {
        IZtBlockRead* b = r->blocks;
        if (r->failed)
            return 0;
        if (!r->started) {
            r->started = 1;
            const BlockDesc form[] = {{kForm, "FORM"}, {0, nullptr}};
            uint32_t type = 0;
            if (BlkFindBlock(b, form, ZT_BLOCKFIND_NEXT) != kForm || BlkReadU4(b, &type, -1) != 1
                || type != r->formType) {
                r->failed = 1;
                return 0;
            }
        }
        while (BlkReadDepth(b) > 0)
            BlkReadEnd(b);
        if (BlkReadDepth(b) < 0)
            return 0;
        uint32_t stops = 0;
        while (stopList && stopList[stops])
            ++stops;
        Reserve(r, r->props + stops);
        for (uint32_t i = 0; i < stops; ++i)
            r->search[r->props + i] = {stopList[i], kTempKind};
        r->search[r->props + stops] = {0, nullptr};
        for (;;) {
            const uint32_t chunk = BlkFindBlock(b, r->search, 0);
            if (chunk == 0)
                return 0;
            if (PropHandler* h = HandlerFor(r, chunk)) {
                FreeHandlerValue(h);
                h->value = h->read(r, h->user, chunk);
                while (BlkReadDepth(b) > 0)
                    BlkReadEnd(b);
                continue;
            }
            if (InStopList(stopList, chunk))
                return chunk;
            BlkReadEnd(b);
        }
    });
}

void IFFRSetProp(IFFReader* r, uint32_t chunk, IFFPropReadFn read, IFFPropFreeFn free, void* user)
{
    CkptInnerVoid([&] {
        Reserve(r, r->props + 1);
        auto* h = static_cast<PropHandler*>(StdAlloc(sizeof(PropHandler)));
        h->chunk = chunk;
        h->read = read;
        h->free = free;
        h->user = user;
        h->next = r->handlers;
        r->handlers = h;
        r->search[r->props++] = {chunk, kPropKind};
        r->search[r->props] = {0, nullptr};
    });
}

void* IFFRGetProp(IFFReader* r, uint32_t chunk)
{
    PropHandler* h = HandlerFor(r, chunk);
    return h ? h->value : nullptr;
}

IZtBlockRead* IFFToBlockRead(IFFReader* r)
{
    return r->blocks;
}

int64_t IFFRChunkLength(IFFReader* r)
{
    const BlockReader* b = BlkReaderOf(r->blocks);
    return b->depth >= 0 ? b->levels[b->depth].remaining : 0;
}

IFFWriter* IFFWCreate(WriteStream* stream)
{
    return CkptInner<IFFWriter*>(nullptr, [&] {
        auto* w = static_cast<IFFWriter*>(StdAlloc(sizeof(IFFWriter)));
        CkptArm2PS(0, StdFreeArm, w, sizeof(IFFWriter));
        w->blocks = BlkWriteCreateLevels(stream, BLK_MODE_BINARY, 2);
        return w;
    });
}

void IFFWDestroy(IFFWriter* w)
{
    if (!w)
        return;
    BlkWriteDestroy(w->blocks);
    FreeHeap(w, sizeof(IFFWriter));
}

void IFFWChunkOpen(IFFWriter* w, uint32_t chunk, uint32_t type)
{
    const BlockDesc desc = {chunk, "*"};
    BlkWriteBlock(w->blocks, &desc, 0);
    if (type)
        BlkWriteU4(w->blocks, &type, 1);
}

void IFFWChunkClose(IFFWriter* w)
{
    BlkWriteEnd(w->blocks);
}

IZtBlockWrite* IFFToBlockWrite(IFFWriter* w)
{
    return w->blocks;
}
