// Block streams, text form: indented lines, "{ name" ... "}" per block, and
// the value slots that the text and XML forms share.
#include "strm_internal.h"

#include <stdlib.h>
#include <string.h>

#include <lingra/lang.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

namespace {

constexpr int kTokenSize = 101; // 100 characters and the terminator

bool IsXmlWriter(const BlockWriter* w)
{
    return w->mode & 4;
}

void PutBlanks(BlockWriter* w, int n)
{
    static const char blanks[] = "                                                                ";
    while (n > 0) {
        const int k = n < 64 ? n : 64;
        BlkWriterPut(w, blanks, k);
        n -= k;
    }
}

// Indentation before a line of the text form at the writer's depth.
void Indent(BlockWriter* w)
{
    if (w->depth < 0)
        return;
    if (w->levels[w->depth].flags & ZT_BLOCK_INLINE)
        PutBlanks(w, 1);
    else
        PutBlanks(w, 2 * (w->depth + 1));
}

// --- Text writer -------------------------------------------------------------------

ZTresult TextBegin(void* self, const ZtBlockDesc* desc, int32_t flags) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (w->depth >= 0) {
            WLevel& outer = w->levels[w->depth];
            if (outer.flags & ZT_BLOCK_INLINE)
                return ZTe_FALSE;
            outer.flags |= BW_HASCHILD;
        }
        if (w->depth + 1 >= BLK_MAX_LEVELS)
            BlkCorrupt(__LINE__, "blocks nested too deeply");
        if (w->depth >= 0)
            PutBlanks(w, 2 * (w->depth + 1));
        const char* name = desc && desc->name ? desc->name : "";
        if (flags & ZT_BLOCK_INLINE) {
            BlkWriterPutText(w, name);
        } else {
            BlkWriterPutText(w, "{ ");
            BlkWriterPutText(w, name);
            BlkWriterPutText(w, "\n");
        }
        WLevel& level = w->levels[++w->depth];
        level.flags = static_cast<uint32_t>(flags);
        level.count = 0;
        return ZTe_OK;
    });
}

ZTresult TextEnd(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (w->depth < 0)
            return ZTe_OK;
        const uint32_t flags = w->levels[w->depth].flags;
        w->depth--;
        if (flags & ZT_BLOCK_INLINE) {
            BlkWriterPutText(w, "\n");
        } else {
            if (w->depth >= 0)
                PutBlanks(w, 2 * (w->depth + 1));
            BlkWriterPutText(w, "}\n");
        }
        return ZTe_OK;
    });
}

// Before a value call: the text form refuses values after a child block and
// indents; the XML form writes the separator unless the element holds text.
// False when the call is refused.
bool BeforeValues(BlockWriter* w)
{
    if (IsXmlWriter(w)) {
        if (w->depth < 0)
            return false; // no element to hold the values
        if (!(w->levels[w->depth].flags & BW_TEXT))
            BlkXmlSeparator(w);
        return true;
    }
    if (w->depth >= 0 && (w->levels[w->depth].flags & BW_HASCHILD))
        return false;
    Indent(w);
    return true;
}

void AfterValues(BlockWriter* w, int count)
{
    if (w->depth < 0) {
        BlkWriterPutText(w, "\n");
        return;
    }
    WLevel& level = w->levels[w->depth];
    level.count += count;
    if (IsXmlWriter(w)) {
        level.flags &= ~BW_SEPARATED;
        level.flags |= BW_LINEUSED;
    } else if (!(level.flags & ZT_BLOCK_INLINE)) {
        BlkWriterPutText(w, "\n");
    }
}

template <int K>
ZTresult SharedWriteValues(void* self, const void* values, int32_t count) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (count <= 0)
            return ZTe_OK;
        if (!BeforeValues(w))
            return ZTe_FALSE;
        char text[64];
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0)
                BlkWriterPutText(w, " ");
            BlkFormatValue(K, values, i, text, sizeof text);
            BlkWriterPutText(w, text);
        }
        AfterValues(w, count);
        return ZTe_OK;
    });
}

ZTresult SharedWriteIdentifier(void* self, const ZtBlockDesc* desc) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (!BeforeValues(w))
            return ZTe_FALSE;
        BlkWriterPutText(w, desc && desc->name ? desc->name : "");
        AfterValues(w, 1);
        return ZTe_OK;
    });
}

ZTresult TextWriteString(void* self, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (!BeforeValues(w))
            return ZTe_FALSE;
        BlkWriterPutText(w, "\"");
        const char* p = text ? text : "";
        while (*p) {
            int code = 0, length = 0;
            const char* next = LingraPullChar(p, &code, &length);
            if (!next)
                break;
            if (length >= 2) {
                BlkWriterPut(w, p, length);
            } else if (code == '\\' || code == '"') {
                const char escaped[2] = {'\\', static_cast<char>(code)};
                BlkWriterPut(w, escaped, 2);
            } else if ((code & 0xFF) > 31) {
                BlkWriterPut(w, p, 1);
            }
            p = next;
        }
        BlkWriterPutText(w, "\"");
        AfterValues(w, 1);
        return ZTe_OK;
    });
}

int32_t TextWriterDepth(void* self) noexcept
{
    return BlkWriterOf(self)->depth;
}

// --- Text reader -------------------------------------------------------------------

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next byte without consuming it, or -1 at the end of the data.
int Peek(BlockReader* r)
{
    char c;
    const int32_t code = r->stream->peek(r->stream, &c);
    if (ZT_FAILED(code))
        CkptRecover(code);
    return code == 0 ? static_cast<uint8_t>(c) : -1;
}

int TakeByte(BlockReader* r)
{
    char c;
    const int32_t got = r->stream->read(r->stream, &c, 1);
    if (got < 0)
        CkptRecover(got);
    if (got == 0)
        return -1;
    r->position++;
    return static_cast<uint8_t>(c);
}

void LineBreakRead(BlockReader* r)
{
    r->lineHasContent = 0;
    if (r->depth >= 0 && (r->levels[r->depth].flags & BR_INLINE))
        r->levels[r->depth].flags |= BR_LINEENDED;
}

// One character: a run of carriage returns and line feeds reads as one line
// feed. -1 at the end of the data.
int ReadChar(BlockReader* r)
{
    const int c = TakeByte(r);
    if (c == '\r' || c == '\n') {
        for (int n = Peek(r); n == '\r' || n == '\n'; n = Peek(r))
            TakeByte(r);
        LineBreakRead(r);
        return '\n';
    }
    if (c > 0 && c != ' ' && c != '\t')
        r->lineHasContent = 1;
    return c;
}

bool ContentEnded(BlockReader* r)
{
    const int c = Peek(r);
    if (c < 0)
        return true;
    if (r->depth < 0)
        return false;
    const RLevel& level = r->levels[r->depth];
    if (level.flags & BR_INLINE)
        return (level.flags & BR_LINEENDED) || c == '\r' || c == '\n';
    return !r->lineHasContent && c == '}';
}

// Blanks skipped, then up to 100 characters until the next blank.
bool TextToken(BlockReader* r, char* token)
{
    for (;;) {
        if (ContentEnded(r))
            return false;
        if (!IsBlank(Peek(r)))
            break;
        ReadChar(r);
    }
    int n = 0;
    for (int c = Peek(r); c > 0 && !IsBlank(c) && n < kTokenSize - 1; c = Peek(r))
        token[n++] = static_cast<char>(ReadChar(r));
    token[n] = 0;
    return n > 0;
}

void SkipRestOfLine(BlockReader* r)
{
    for (int c = ReadChar(r); c >= 0 && c != '\n'; c = ReadChar(r)) {}
}

void LeaveTextBlock(BlockReader* r)
{
    RLevel& level = r->levels[r->depth];
    if (level.flags & BR_INLINE) {
        if (!(level.flags & BR_LINEENDED))
            SkipRestOfLine(r);
    } else {
        int nested = 0;
        for (;;) {
            const int c = Peek(r);
            if (c < 0)
                break;
            const bool lineStart = !r->lineHasContent;
            ReadChar(r);
            if (lineStart && c == '{') {
                ++nested;
            } else if (lineStart && c == '}') {
                if (nested == 0)
                    break;
                --nested;
            }
        }
    }
    r->depth--;
}

ZTresult TextFind(void* self, const ZtBlockDesc* list, int32_t flags, uint32_t* id) noexcept
{
    *id = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        for (;;) {
            // An inline block is one line and holds no blocks.
            if (r->depth >= 0 && (r->levels[r->depth].flags & BR_INLINE))
                return ZTe_FALSE;
            if (r->lineHasContent)
                SkipRestOfLine(r);
            char token[kTokenSize];
            if (!TextToken(r, token))
                return ZTe_FALSE;
            if (r->depth + 1 >= BLK_MAX_LEVELS)
                BlkCorrupt(__LINE__, "blocks nested too deeply");
            RLevel& level = r->levels[++r->depth];
            level.flags = 0;
            if (strcmp(token, "{") == 0) {
                if (!TextToken(r, token))
                    token[0] = 0;
            } else {
                level.flags = BR_INLINE;
            }
            if (const uint32_t found = token[0] ? BlkMatchName(list, token) : 0) {
                *id = found;
                return ZTe_OK;
            }
            LeaveTextBlock(r);
            if (flags & ZT_BLOCKFIND_NEXT)
                return ZTe_FALSE;
        }
    });
}

ZTresult TextEndBlock(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        if (r->depth >= 0)
            LeaveTextBlock(r);
        return ZTe_OK;
    });
}

int32_t TextReaderDepth(void* self) noexcept
{
    return BlkReaderOf(self)->depth;
}

template <int K>
ZTresult SharedReadValues(void* self, void* values, int32_t count, int32_t* read) noexcept
{
    *read = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        const bool xml = r->xml != nullptr;
        if (count == 0)
            return ZTe_OK;
        const int32_t want = count < 0 ? -count : count;
        if (xml && !BlkXmlValuesStart(r))
            return ZTe_FALSE;
        int32_t got = 0;
        char token[kTokenSize];
        while (got < want) {
            const bool have = xml ? BlkXmlToken(r, token, kTokenSize) : TextToken(r, token);
            if (!have || !BlkParseValue(K, token, values, got))
                break;
            *read = ++got;
        }
        if (got == want)
            return ZTe_OK;
        return xml ? ZTe_FALSE : ZTe_IO_SHORTREAD;
    });
}

ZTresult TextReadString(void* self, char* buffer, int32_t size, int32_t flags, int32_t* length) noexcept
{
    *length = 0;
    if (buffer && size > 0)
        buffer[0] = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        for (;;) {
            if (ContentEnded(r))
                return ZTe_FALSE;
            if (!IsBlank(Peek(r)))
                break;
            ReadChar(r);
        }
        int32_t taken = 0, stored = 0;
        auto store = [&](int c) {
            ++taken;
            if (buffer && stored < size - 1)
                buffer[stored++] = static_cast<char>(c);
        };
        if (Peek(r) == '"') {
            ReadChar(r);
            for (;;) {
                int c = TakeByte(r);
                if (c < 0 || c == '"')
                    break;
                if (c == '\\') {
                    c = TakeByte(r);
                    if (c < 0)
                        break;
                } else if (c == '\r' || c == '\n') {
                    if (c == '\r' && Peek(r) == '\n')
                        TakeByte(r);
                    LineBreakRead(r);
                    c = '\n';
                }
                store(c);
            }
            r->lineHasContent = 1;
        } else if (flags & ZT_BLOCKSTR_UNQUOTED) {
            while (!ContentEnded(r) && taken < size)
                store(ReadChar(r));
        } else {
            return ZTe_FALSE;
        }
        if (buffer && size > 0)
            buffer[stored] = 0;
        *length = taken + 1;
        return ZTe_OK;
    });
}

ZTresult TextReadIdentifier(void* self, const ZtBlockDesc* list, uint32_t* id) noexcept
{
    *id = 0;
    return CkptBoundary([&]() -> ZTresult {
        char token[kTokenSize];
        if (TextToken(BlkReaderOf(self), token))
            *id = BlkMatchName(list, token);
        return ZTe_OK;
    });
}

} // namespace

IZtBlockReadTable g_blkReadText;
IZtBlockWriteTable g_blkWriteText;

void BlkFillTextTables()
{
    IZtBlockReadTable& r = g_blkReadText;
    r.FindBlock = TextFind;
    r.EndBlock = TextEndBlock;
    r.Depth = TextReaderDepth;
    r.I1 = SharedReadValues<BK_I1>;
    r.I2 = SharedReadValues<BK_I2>;
    r.I4 = SharedReadValues<BK_I4>;
    r.U1 = SharedReadValues<BK_U1>;
    r.U2 = SharedReadValues<BK_U2>;
    r.U4 = SharedReadValues<BK_U4>;
    r.FP = SharedReadValues<BK_FP>;
    r.FP8 = SharedReadValues<BK_FP8>;
    r.String = TextReadString;
    r.Identifier = TextReadIdentifier;

    IZtBlockWriteTable& w = g_blkWriteText;
    w.BeginBlock = TextBegin;
    w.EndBlock = TextEnd;
    w.Depth = TextWriterDepth;
    w.I1 = SharedWriteValues<BK_I1>;
    w.I2 = SharedWriteValues<BK_I2>;
    w.I4 = SharedWriteValues<BK_I4>;
    w.U1 = SharedWriteValues<BK_U1>;
    w.U2 = SharedWriteValues<BK_U2>;
    w.U4 = SharedWriteValues<BK_U4>;
    w.FP = SharedWriteValues<BK_FP>;
    w.FP8 = SharedWriteValues<BK_FP8>;
    w.String = TextWriteString;
    w.Identifier = SharedWriteIdentifier;
}
