// Block streams: the module, the reader and writer objects, the exported
// wrappers, and the binary form.
//
// Sections: binary writer; binary reader; creation; shared helpers; module;
// readers; writers.
#include "strm_internal.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/module.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

namespace {

ZtModuleCount s_module;

const char* ReadTypeName(int mode)
{
    return mode == BLK_MODE_TEXT                              ? "block.readtext"
        : (mode == BLK_MODE_XML || mode == BLK_MODE_XML_DECL) ? "block.readxml"
                                                              : "block.readbin";
}

const char* WriteTypeName(int mode)
{
    return mode == BLK_MODE_TEXT                              ? "block.writetext"
        : (mode == BLK_MODE_XML || mode == BLK_MODE_XML_DECL) ? "block.writexml"
                                                              : "block.writebin";
}

bool IsBinary(int mode)
{
    return mode != BLK_MODE_TEXT && mode != BLK_MODE_XML && mode != BLK_MODE_XML_DECL;
}

void FreeWriter(BlockWriter* w)
{
    for (int i = 0; i < BLK_MAX_LEVELS; ++i)
        if (w->levels[i].name)
            StringFree(w->levels[i].name);
    for (uint32_t i = 0; i < w->pending.count; ++i)
        FreeHeap(w->pending.items[i], sizeof(PendingLength));
    OrdFree(&w->pending);
    if (IsBinary(w->mode) && (w->mode & BLK_MODE_CLOSE))
        StrmWriteDestroy(w->stream);
    FreeHeap(w, sizeof(BlockWriter));
}

void FreeReader(BlockReader* r)
{
    BlkXmlInputFree(r);
    if (IsBinary(r->mode) && (r->mode & BLK_MODE_CLOSE))
        StrmReadDestroy(r->stream);
    FreeHeap(r, sizeof(BlockReader));
}

void WriterReference(void* data, int flag)
{
    if (flag == 0)
        FreeWriter(static_cast<BlockWriter*>(data));
}

void ReaderReference(void* data, int flag)
{
    if (flag == 0)
        FreeReader(static_cast<BlockReader*>(data));
}

// --- Binary writer --------------------------------------------------------------

template <class Put>
void PutStream(BlockWriter* w, int64_t bytes, Put&& put)
{
    const int32_t code = put();
    if (ZT_FAILED(code))
        CkptRecover(code);
    w->position += bytes;
    if (w->depth >= 0)
        w->levels[w->depth].pending->counted += bytes;
}

void PutU4(BlockWriter* w, uint32_t v)
{
    PutStream(w, 4, [&] { return w->stream->writeU4(w->stream, &v, 1); });
}

ZTresult BinBegin(void* self, const ZtBlockDesc* desc, int32_t flags) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (w->depth + 1 >= BLK_MAX_LEVELS)
            BlkCorrupt(__LINE__, "blocks nested too deeply");
        // Once appended, the record belongs to the writer's list.
        auto* rec = CkptInner<PendingLength*>(nullptr, [&] {
            auto* p = static_cast<PendingLength*>(StdAlloc(sizeof(PendingLength)));
            CkptArm2PS(0, StdFreeArm, p, sizeof(PendingLength));
            OrdAppend(&w->pending, p);
            return p;
        });
        const int depth = w->depth + 1;
        rec->fieldPos = w->stream->position + 4;
        rec->twoByte = depth >= std::max(2, w->fourByteLevels);
        w->depth = depth;
        w->levels[depth].pending = rec;
        w->levels[depth].flags = static_cast<uint32_t>(flags);
        PutU4(w, desc->id);
        if (rec->twoByte) {
            const uint16_t placeholder = 0x3333;
            PutStream(w, 2, [&] { return w->stream->writeU2(w->stream, &placeholder, 1); });
        } else {
            PutU4(w, 0x33333333u);
        }
        return ZTe_OK;
    });
}

ZTresult BinEnd(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (w->depth < 0)
            return ZTe_OK;
        PendingLength* rec = w->levels[w->depth].pending;
        int64_t pad = 0;
        if (rec->counted & 1) {
            const uint8_t zero = 0;
            PutStream(w, 1, [&] { return w->stream->write(w->stream, &zero, 1); });
            pad = 1;
        }
        const int64_t length = rec->counted - pad - (rec->twoByte ? 6 : 8);
        // A length that its field cannot hold is a failure, never a silent cut.
        if (length > (rec->twoByte ? 0xFFFF : int64_t{0xFFFFFFFF}))
            CkptRecover(ZTe_IO_ERROR);
        w->levels[w->depth].pending = nullptr;
        w->depth--;
        if (w->depth >= 0)
            w->levels[w->depth].pending->counted += rec->counted;
        // The data length replaces the whole count until the lengths are patched.
        rec->counted = length;
        if (w->depth >= 0)
            return ZTe_OK;
        // The lengths are patched in place; the stream then goes back to the
        // end of the block, so that a further outermost block follows it
        // instead of overwriting its data.
        WriteStream* s = w->stream;
        const int64_t end = s->position;
        while (w->pending.count > 0) {
            auto* p = static_cast<PendingLength*>(OrdShift(&w->pending));
            int32_t code = s->seek(s, p->fieldPos);
            if (!ZT_FAILED(code)) {
                if (p->twoByte) {
                    const uint16_t v = static_cast<uint16_t>(p->counted);
                    code = s->writeU2(s, &v, 1);
                } else {
                    const uint32_t v = static_cast<uint32_t>(p->counted);
                    code = s->writeU4(s, &v, 1);
                }
            }
            FreeHeap(p, sizeof(PendingLength));
            if (ZT_FAILED(code))
                CkptRecover(code);
        }
        const int32_t code = s->seek(s, end);
        if (ZT_FAILED(code))
            CkptRecover(code);
        return ZTe_OK;
    });
}

int32_t WriterDepth(void* self) noexcept
{
    return BlkWriterOf(self)->depth;
}

template <int K>
ZTresult BinWriteValues(void* self, const void* values, int32_t count) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (count <= 0)
            return ZTe_OK;
        WriteStream* s = w->stream;
        const int64_t bytes = static_cast<int64_t>(count) * BlkKindSize(K);
        if constexpr (K == BK_I1 || K == BK_U1) {
            PutStream(w, bytes, [&] { return s->write(s, values, count); });
        } else if constexpr (K == BK_I2 || K == BK_U2) {
            PutStream(w, bytes, [&] { return s->writeU2(s, values, count); });
        } else if constexpr (K == BK_FP8) {
            // 64-bit floats: the 8 bytes of the IEEE double, most significant first.
            const auto* d = static_cast<const uint8_t*>(values);
            for (int32_t i = 0; i < count; ++i) {
                uint8_t be[8];
                for (int b = 0; b < 8; ++b)
                    be[b] = d[i * 8 + 7 - b];
                PutStream(w, 8, [&] { return s->write(s, be, 8); });
            }
        } else {
            PutStream(w, bytes, [&] { return s->writeU4(s, values, count); });
        }
        return ZTe_OK;
    });
}

ZTresult BinWriteString(void* self, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        const int64_t n = text ? static_cast<int64_t>(strlen(text)) : 0;
        if (n > INT32_MAX - 2)
            CkptRecover(ZTe_INVALIDARG);
        if (n > 0)
            PutStream(w, n, [&] { return w->stream->write(w->stream, text, static_cast<int32_t>(n)); });
        const uint8_t zeros[2] = {0, 0};
        const int32_t z = (n & 1) ? 1 : 2;
        PutStream(w, z, [&] { return w->stream->write(w->stream, zeros, z); });
        return ZTe_OK;
    });
}

ZTresult BinWriteIdentifier(void* self, const ZtBlockDesc* desc) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        PutU4(BlkWriterOf(self), desc ? desc->id : 0);
        return ZTe_OK;
    });
}

// --- Binary reader --------------------------------------------------------------

// Reads up to want elements of size bytes (want > 0). Inside a block the
// count is cut to the block; exact asks for all of them (a shortfall is
// ZTe_IO_ERROR). Answers the elements read.
int64_t BinRead(BlockReader* r, int size, int64_t want, bool exact, void* buffer, bool swap)
{
    ReadStream* s = r->stream;
    RLevel* level = r->depth >= 0 ? &r->levels[r->depth] : nullptr;
    if (level) {
        const int64_t available = level->remaining / size;
        if (exact && want > available)
            CkptRecover(ZTe_IO_ERROR);
        want = std::min(want, available);
    }
    if (want <= 0)
        return 0;
    int32_t got;
    if (size == 8) {
        got = s->read(s, buffer, static_cast<int32_t>(want * 8));
        if (got >= 0) {
            got /= 8;
            if (swap)
                for (int32_t i = 0; i < got; ++i)
                    std::reverse(static_cast<uint8_t*>(buffer) + i * 8,
                                 static_cast<uint8_t*>(buffer) + i * 8 + 8);
        }
    } else if (size == 4) {
        got = s->readU4(s, buffer, static_cast<int32_t>(want));
    } else if (size == 2) {
        got = s->readU2(s, buffer, static_cast<int32_t>(want));
    } else {
        got = s->read(s, buffer, static_cast<int32_t>(want));
    }
    if (got < 0)
        CkptRecover(got);
    if (got < want && (level || exact))
        CkptRecover(ZTe_IO_ERROR);
    if (level)
        level->remaining -= int64_t{got} * size;
    r->position += int64_t{got} * size;
    return got;
}

ZTresult BinEndBlock(void* self) noexcept;

bool InList(const ZtBlockDesc* list, uint32_t id)
{
    for (; list && list->id; ++list)
        if (list->id == id)
            return true;
    return false;
}

void LeaveBinaryBlock(BlockReader* r)
{
    const RLevel& level = r->levels[r->depth];
    r->depth--;
    const int64_t skip = level.end - r->position;
    if (skip > 0) {
        const int32_t code = r->stream->skip(r->stream, skip);
        if (ZT_FAILED(code))
            CkptRecover(code);
        r->position = level.end;
    }
}

ZTresult BinFind(void* self, const ZtBlockDesc* list, int32_t flags, uint32_t* id) noexcept
{
    *id = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        for (;;) {
            if (r->depth >= 0 && r->levels[r->depth].remaining < 4)
                return ZTe_FALSE;
            uint32_t found = 0;
            if (BinRead(r, 4, 1, false, &found, true) == 0)
                return ZTe_FALSE;
            const bool four = r->depth + 1 < r->fourByteLevels;
            int64_t length;
            if (four) {
                uint32_t v = 0;
                if (BinRead(r, 4, 1, false, &v, true) == 0)
                    BlkCorrupt(__LINE__, "missing block length");
                length = v;
            } else {
                uint16_t v = 0;
                if (BinRead(r, 2, 1, false, &v, true) == 0)
                    BlkCorrupt(__LINE__, "missing block length");
                length = v;
            }
            const int64_t pad = length & 1;
            if (r->depth >= 0) {
                RLevel& outer = r->levels[r->depth];
                if (outer.remaining < length)
                    BlkCorrupt(__LINE__, "block longer than its parent");
                outer.remaining = std::max<int64_t>(0, outer.remaining - length - pad);
            }
            if (r->depth + 1 >= BLK_MAX_LEVELS)
                BlkCorrupt(__LINE__, "blocks nested too deeply");
            RLevel& level = r->levels[++r->depth];
            level.end = r->position + length + pad;
            level.remaining = length;
            level.flags = 0;
            if (found == 0) {
                LeaveBinaryBlock(r); // an identifier of 0 ends the search
                return ZTe_FALSE;
            }
            if (InList(list, found)) {
                *id = found;
                return ZTe_OK;
            }
            LeaveBinaryBlock(r);
            if (flags & ZT_BLOCKFIND_NEXT)
                return ZTe_FALSE;
        }
    });
}

ZTresult BinEndBlock(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        if (r->depth >= 0)
            LeaveBinaryBlock(r);
        return ZTe_OK;
    });
}

int32_t ReaderDepth(void* self) noexcept
{
    return BlkReaderOf(self)->depth;
}

template <int K>
ZTresult BinReadValues(void* self, void* values, int32_t count, int32_t* read) noexcept
{
    *read = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        if (count == 0)
            return ZTe_OK;
        if (r->depth < 0 && count > 1000)
            CkptRecover(ZTe_IO_ERROR);
        const int64_t want = count < 0 ? -int64_t{count} : count;
        const int64_t got = BinRead(r, BlkKindSize(K), want, count > 0, values, true);
        *read = static_cast<int32_t>(got);
        if (got != want)
            return ZTe_FALSE;
        if constexpr (K == BK_FP) {
            auto* f = static_cast<float*>(values);
            for (int64_t i = 0; i < got; ++i)
                if (IEEEFloatTest(f[i]))
                    f[i] = 0.0f;
        }
        return ZTe_OK;
    });
}

ZTresult BinReadString(void* self, char* buffer, int32_t size, int32_t flags, int32_t* length) noexcept
{
    *length = 0;
    if (buffer && size > 0)
        buffer[0] = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        const bool strict = flags & ZT_BLOCKSTR_STRICT;
        int32_t stored = 0;
        int64_t taken = 0;
        for (;;) {
            char c;
            if (BinRead(r, 1, 1, strict, &c, false) == 0)
                break;
            ++taken;
            if (c == 0)
                break;
            if (buffer && stored < size - 1)
                buffer[stored++] = c;
        }
        if (taken & 1) {
            char pad;
            BinRead(r, 1, 1, strict, &pad, false);
        }
        if (buffer && size > 0) {
            buffer[stored] = 0;
            *length = stored + 1;
        }
        return ZTe_OK;
    });
}

ZTresult BinReadIdentifier(void* self, const ZtBlockDesc* list, uint32_t* id) noexcept
{
    *id = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        if (r->depth >= 0 && r->levels[r->depth].remaining < 4)
            return ZTe_FALSE;
        uint32_t v = 0;
        if (BinRead(r, 4, 1, r->depth >= 0, &v, true) == 0)
            return ZTe_FALSE;
        *id = InList(list, v) ? v : 0;
        return ZTe_OK;
    });
}

// --- Creation -------------------------------------------------------------------

void DefineTypes()
{
    const ZtGUID* readGuid = GUIDLookup(ZT_GUID_BLOCKREAD);
    const ZtGUID* writeGuid = GUIDLookup(ZT_GUID_BLOCKWRITE);
    if (!readGuid || !writeGuid)
        CkptRecover(ZTe_STARTUP);
    const struct
    {
        const char* name;
        IZtBlockReadTable* table;
    } readers[] = {{"block.readbin", &g_blkReadBin},
                   {"block.readtext", &g_blkReadText},
                   {"block.readxml", &g_blkReadXml}};
    const struct
    {
        const char* name;
        IZtBlockWriteTable* table;
    } writers[] = {{"block.writebin", &g_blkWriteBin},
                   {"block.writetext", &g_blkWriteText},
                   {"block.writexml", &g_blkWriteXml}};
    for (const auto& t : readers) {
        XCOMDefineObject(t.name, ReaderReference);
        XCOMAddInterface(t.name, readGuid, t.table);
    }
    for (const auto& t : writers) {
        XCOMDefineObject(t.name, WriterReference);
        XCOMAddInterface(t.name, writeGuid, t.table);
    }
}

template <class Fn>
Fn Slot(void* ifc, int n)
{
    return reinterpret_cast<Fn>(ZT_SLOT(ifc, n));
}

template <class T>
int ReadWrapper(IZtBlockRead* reader, int kind, T* values, int count)
{
    int32_t got = 0;
    const ZTresult code = Slot<ZtBlockReadValuesFn>(reader, 6 + kind)(reader, values, count, &got);
    if (count > 0 && ZT_FAILED(code))
        CkptRecover(code);
    return got;
}

template <class T>
int WriteWrapper(IZtBlockWrite* writer, int kind, const T* values, int count)
{
    const ZTresult code = Slot<ZtBlockWriteValuesFn>(writer, 6 + kind)(writer, values, count);
    if (ZT_FAILED(code))
        CkptRecover(code);
    return code;
}

int Raised(ZTresult code)
{
    if (ZT_FAILED(code))
        CkptRecover(code);
    return code;
}

} // namespace

// --- Shared helpers ---------------------------------------------------------------

IZtBlockReadTable g_blkReadBin = {
    nullptr,
    nullptr,
    nullptr,
    BinFind,
    BinEndBlock,
    ReaderDepth,
    BinReadValues<BK_I1>,
    BinReadValues<BK_I2>,
    BinReadValues<BK_I4>,
    BinReadValues<BK_U1>,
    BinReadValues<BK_U2>,
    BinReadValues<BK_U4>,
    BinReadValues<BK_FP>,
    BinReadValues<BK_FP8>,
    BinReadString,
    BinReadIdentifier,
};

IZtBlockWriteTable g_blkWriteBin = {
    nullptr,
    nullptr,
    nullptr,
    BinBegin,
    BinEnd,
    WriterDepth,
    BinWriteValues<BK_I1>,
    BinWriteValues<BK_I2>,
    BinWriteValues<BK_I4>,
    BinWriteValues<BK_U1>,
    BinWriteValues<BK_U2>,
    BinWriteValues<BK_U4>,
    BinWriteValues<BK_FP>,
    BinWriteValues<BK_FP8>,
    BinWriteString,
    BinWriteIdentifier,
};

BlockWriter* BlkWriterOf(void* self)
{
    return static_cast<BlockWriter*>(XObjectPtr(self));
}

BlockReader* BlkReaderOf(void* self)
{
    return static_cast<BlockReader*>(XObjectPtr(self));
}

uint32_t BlkMatchName(const BlockDesc* list, const char* name)
{
    for (; list && list->id; ++list)
        if (list->name && strcmp(list->name, name) == 0)
            return list->id;
    return 0;
}

void BlkCorrupt(int line, const char* what)
{
    DBfail("strm", line, "damaged block data:", what);
    CkptRecover(ZTe_IO_ERROR);
    // With no frame open the raise returns; a slot always runs inside one.
    abort();
}

void BlkWriterPut(BlockWriter* w, const void* data, int64_t bytes)
{
    if (bytes <= 0)
        return;
    const int32_t code = w->stream->write(w->stream, data, static_cast<int32_t>(bytes));
    if (ZT_FAILED(code))
        CkptRecover(code);
    w->position += bytes;
}

void BlkWriterPutText(BlockWriter* w, const char* text)
{
    BlkWriterPut(w, text, static_cast<int64_t>(strlen(text)));
}

int BlkFormatValue(int kind, const void* values, int index, char* out, int size)
{
    std::to_chars_result r{};
    char* end = out + size - 1;
    switch (kind) {
    case BK_I1:
        r = std::to_chars(out, end, static_cast<const int8_t*>(values)[index]);
        break;
    case BK_I2:
        r = std::to_chars(out, end, static_cast<const int16_t*>(values)[index]);
        break;
    case BK_I4:
        r = std::to_chars(out, end, static_cast<const int32_t*>(values)[index]);
        break;
    case BK_U1:
        r = std::to_chars(out, end, static_cast<const uint8_t*>(values)[index], 16);
        break;
    case BK_U2:
        r = std::to_chars(out, end, static_cast<const uint16_t*>(values)[index], 16);
        break;
    case BK_U4:
        r = std::to_chars(out, end, static_cast<const uint32_t*>(values)[index], 16);
        break;
    case BK_FP:
        r = std::to_chars(out, end, double{static_cast<const float*>(values)[index]},
                          std::chars_format::general, 6);
        break;
    default:
        r = std::to_chars(out, end, static_cast<const double*>(values)[index], std::chars_format::general, 6);
        break;
    }
    if (r.ec != std::errc())
        r.ptr = out;
    *r.ptr = 0;
    return static_cast<int>(r.ptr - out);
}

bool BlkParseValue(int kind, const char* token, void* values, int index)
{
    switch (kind) {
    case BK_I1:
    case BK_I2:
    case BK_I4: {
        int32_t v;
        if (!PullInteger(token, &v))
            return false;
        if (kind == BK_I1)
            static_cast<int8_t*>(values)[index] = static_cast<int8_t>(v);
        else if (kind == BK_I2)
            static_cast<int16_t*>(values)[index] = static_cast<int16_t>(v);
        else
            static_cast<int32_t*>(values)[index] = v;
        return true;
    }
    case BK_U1:
    case BK_U2:
    case BK_U4: {
        uint32_t v;
        if (!PullHexInt(token, &v))
            return false;
        if (kind == BK_U1)
            static_cast<uint8_t*>(values)[index] = static_cast<uint8_t>(v);
        else if (kind == BK_U2)
            static_cast<uint16_t*>(values)[index] = static_cast<uint16_t>(v);
        else
            static_cast<uint32_t*>(values)[index] = v;
        return true;
    }
    default: {
        // A token that is a whole C-locale number reads correctly rounded;
        // anything else (a comma, a leading '+') goes to the scanner.
        double v;
        const char* end = token + strlen(token);
        const auto r = std::from_chars(token, end, v);
        if ((r.ec != std::errc() || r.ptr != end) && !PullDouble(token, &v))
            return false;
        if (kind == BK_FP)
            static_cast<float*>(values)[index] = static_cast<float>(v);
        else
            static_cast<double*>(values)[index] = v;
        return true;
    }
    }
}

// --- Module -------------------------------------------------------------------------

int StreamStartup(void)
{
    return ZtModuleStart(s_module, [] {
        ZtModuleRequire(XCOMStartup, XCOMShutdown);
        GUIDSetAlias("sideeffect", "75A235A4-7CE4-5F7F-BDE5-E6B4CCE01F4F");
        GUIDSetClass("sideeffect", "sideeffect");
        BlkFillTextTables();
        BlkFillXmlTables();
        DefineTypes();
    });
}

void StreamShutdown(void)
{
    ZtModuleStop(s_module, [] { XCOMShutdown(); });
}

// --- Readers ----------------------------------------------------------------------------

IZtBlockRead* BlkReadCreateLevels(ReadStream* stream, int mode, int fourByteLevels)
{
    return CkptInner<IZtBlockRead*>(nullptr, [&] {
        if (!stream) // the answer of a stream open that failed
            CkptRecover(ZTe_INVALIDARG);
        auto* r = static_cast<BlockReader*>(StdAlloc(sizeof(BlockReader)));
        CkptArm2PS(0, StdFreeArm, r, sizeof(BlockReader));
        r->stream = stream;
        r->mode = mode;
        r->depth = -1;
        r->fourByteLevels = fourByteLevels;
        if (mode == BLK_MODE_XML || mode == BLK_MODE_XML_DECL) {
            // Armed first: the input's first read may fail after its buffer
            // is made.
            CkptArm1(
                0, [](void* p) { BlkXmlInputFree(static_cast<BlockReader*>(p)); }, r);
            BlkXmlInputCreate(r);
        }
        return static_cast<IZtBlockRead*>(
            XObjectAllocate(ReadTypeName(mode), r, GUIDLookup(ZT_GUID_BLOCKREAD)));
    });
}

IZtBlockRead* BlkReadCreate(ReadStream* stream, int mode)
{
    // A plain binary reader reads 4-byte lengths at the outer two levels, as
    // the binary writer writes them.
    return BlkReadCreateLevels(stream, mode, 2);
}

void BlkReadDestroy(IZtBlockRead* reader)
{
    if (reader)
        XObjectRelease(reader);
}

ReadStream* BlkReadStream(IZtBlockRead* reader)
{
    return BlkReaderOf(reader)->stream;
}

uint32_t BlkFindBlock(IZtBlockRead* reader, const BlockDesc* list, int flags)
{
    uint32_t id = 0;
    Raised(reader->table->FindBlock(reader, list, flags, &id));
    return id;
}

void BlkReadEnd(IZtBlockRead* reader)
{
    Raised(reader->table->EndBlock(reader));
}

int BlkReadDepth(IZtBlockRead* reader)
{
    return reader->table->Depth(reader);
}

int BlkReadI1(IZtBlockRead* r, int8_t* v, int n)
{
    return ReadWrapper(r, BK_I1, v, n);
}
int BlkReadU1(IZtBlockRead* r, uint8_t* v, int n)
{
    return ReadWrapper(r, BK_U1, v, n);
}
int BlkReadI2(IZtBlockRead* r, int16_t* v, int n)
{
    return ReadWrapper(r, BK_I2, v, n);
}
int BlkReadU2(IZtBlockRead* r, uint16_t* v, int n)
{
    return ReadWrapper(r, BK_U2, v, n);
}
int BlkReadI4(IZtBlockRead* r, int32_t* v, int n)
{
    return ReadWrapper(r, BK_I4, v, n);
}
int BlkReadU4(IZtBlockRead* r, uint32_t* v, int n)
{
    return ReadWrapper(r, BK_U4, v, n);
}
int BlkReadFP(IZtBlockRead* r, float* v, int n)
{
    return ReadWrapper(r, BK_FP, v, n);
}
int BlkReadFP8(IZtBlockRead* r, double* v, int n)
{
    return ReadWrapper(r, BK_FP8, v, n);
}

int BlkReadString(IZtBlockRead* reader, char* buffer, int size, int flags)
{
    int32_t length = 0;
    Raised(reader->table->String(reader, buffer, size, flags, &length));
    return length;
}

uint32_t BlkReadIDCode(IZtBlockRead* reader, const BlockDesc* list)
{
    uint32_t id = 0;
    Raised(reader->table->Identifier(reader, list, &id));
    return id;
}

// --- Writers ---------------------------------------------------------------------------

IZtBlockWrite* BlkWriteCreateLevels(WriteStream* stream, int mode, int fourByteLevels)
{
    return CkptInner<IZtBlockWrite*>(nullptr, [&] {
        if (!stream)
            CkptRecover(ZTe_INVALIDARG);
        auto* w = static_cast<BlockWriter*>(StdAlloc(sizeof(BlockWriter)));
        CkptArm2PS(0, StdFreeArm, w, sizeof(BlockWriter));
        w->stream = stream;
        w->mode = mode;
        w->depth = -1;
        w->fourByteLevels = fourByteLevels;
        return static_cast<IZtBlockWrite*>(
            XObjectAllocate(WriteTypeName(mode), w, GUIDLookup(ZT_GUID_BLOCKWRITE)));
    });
}

IZtBlockWrite* BlkWriteCreate(WriteStream* stream, int mode)
{
    return BlkWriteCreateLevels(stream, mode, 0);
}

void BlkWriteDestroy(IZtBlockWrite* writer)
{
    if (writer)
        XObjectRelease(writer);
}

WriteStream* BlkWriteStream(IZtBlockWrite* writer)
{
    return BlkWriterOf(writer)->stream;
}

int BlkWriteBlock(IZtBlockWrite* writer, const BlockDesc* desc, int flags)
{
    return Raised(writer->table->BeginBlock(writer, desc, flags));
}

void BlkWriteEnd(IZtBlockWrite* writer)
{
    Raised(writer->table->EndBlock(writer));
}

int BlkWriteDepth(IZtBlockWrite* writer)
{
    return writer->table->Depth(writer);
}

int BlkWriteI1(IZtBlockWrite* w, const int8_t* v, int n)
{
    return WriteWrapper(w, BK_I1, v, n);
}
int BlkWriteU1(IZtBlockWrite* w, const uint8_t* v, int n)
{
    return WriteWrapper(w, BK_U1, v, n);
}
int BlkWriteI2(IZtBlockWrite* w, const int16_t* v, int n)
{
    return WriteWrapper(w, BK_I2, v, n);
}
int BlkWriteU2(IZtBlockWrite* w, const uint16_t* v, int n)
{
    return WriteWrapper(w, BK_U2, v, n);
}
int BlkWriteI4(IZtBlockWrite* w, const int32_t* v, int n)
{
    return WriteWrapper(w, BK_I4, v, n);
}
int BlkWriteU4(IZtBlockWrite* w, const uint32_t* v, int n)
{
    return WriteWrapper(w, BK_U4, v, n);
}
int BlkWriteFP(IZtBlockWrite* w, const float* v, int n)
{
    return WriteWrapper(w, BK_FP, v, n);
}
int BlkWriteFP8(IZtBlockWrite* w, const double* v, int n)
{
    return WriteWrapper(w, BK_FP8, v, n);
}

int BlkWriteString(IZtBlockWrite* writer, const char* text)
{
    return Raised(writer->table->String(writer, text));
}

int BlkWriteIDCode(IZtBlockWrite* writer, const BlockDesc* desc)
{
    return Raised(writer->table->Identifier(writer, desc));
}
