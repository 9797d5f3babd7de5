// Block streams, XML form: blocks are elements, attribute blocks are
// attributes, values and strings are the elements' text. The reader is a small
// streaming parser over a 1024-byte window of the stream.
//
// Sections: writer; reader input; reader tags; shared with the text form.
#include "strm_internal.h"

#include <string.h>

#include <lingra/lang.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// --- Writer -------------------------------------------------------------------------

void PutBlanks(BlockWriter* w, int n)
{
    for (; n > 0; --n)
        BlkWriterPut(w, " ", 1);
}

bool IsXmlMode(int mode)
{
    return mode == BLK_MODE_XML || mode == BLK_MODE_XML_DECL;
}

ZTresult XmlBegin(void* self, const ZtBlockDesc* desc, int32_t flags) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        WLevel* outer = w->depth >= 0 ? &w->levels[w->depth] : nullptr;
        if (outer && (outer->flags & (ZT_BLOCK_INLINE | ZT_BLOCK_ATTRIBUTE)))
            return ZTe_FALSE;
        if (w->depth + 1 >= BLK_MAX_LEVELS)
            BlkCorrupt(__LINE__, "blocks nested too deeply");
        if (!outer && (w->mode & 16))
            BlkWriterPutText(w, kDeclaration);
        const char* name = desc && desc->name ? desc->name : "";
        uint32_t newFlags;
        int32_t count = 0;
        if ((flags & ZT_BLOCK_ATTRIBUTE) && outer && (outer->flags & BW_TAGOPEN)) {
            BlkWriterPutText(w, " ");
            BlkWriterPutText(w, name);
            BlkWriterPutText(w, "=\"");
            newFlags = static_cast<uint32_t>(flags) | ZT_BLOCK_INLINE | BW_SEPARATED;
            count = static_cast<int32_t>(strlen(name)) + 3;
        } else {
            if (outer && !((outer->flags & BW_TEXT) && !(outer->flags & BW_HASCHILD))) {
                if (!(outer->flags & BW_TEXT))
                    BlkXmlSeparator(w);
                if (outer->flags & BW_LINEUSED) {
                    BlkWriterPutText(w, "\n");
                    outer->flags &= ~BW_LINEUSED;
                    outer->count = 0;
                }
                count = 2 * (w->depth + 1);
                PutBlanks(w, count);
            }
            BlkWriterPutText(w, "<");
            BlkWriterPutText(w, name);
            newFlags = (static_cast<uint32_t>(flags) & ~uint32_t{ZT_BLOCK_ATTRIBUTE}) | BW_TAGOPEN;
            w->wroteElement = 1;
        }
        char* copy = StringCopy(name);
        if (outer)
            outer->flags |= BW_HASCHILD;
        WLevel& level = w->levels[++w->depth];
        level.name = copy;
        level.flags = newFlags;
        level.count = count;
        return ZTe_OK;
    });
}

ZTresult XmlEnd(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (w->depth < 0)
            return ZTe_OK;
        WLevel& level = w->levels[w->depth];
        if (level.flags & BW_TAGOPEN) {
            BlkWriterPutText(w, "/>\n");
        } else if (level.flags & ZT_BLOCK_ATTRIBUTE) {
            BlkWriterPutText(w, "\"");
        } else {
            if (!(level.flags & BW_LINEUSED))
                PutBlanks(w, 2 * w->depth);
            BlkWriterPutText(w, "</");
            BlkWriterPutText(w, level.name ? level.name : "");
            BlkWriterPutText(w, ">\n");
            if (w->depth > 0)
                w->levels[w->depth - 1].flags &= ~BW_LINEUSED;
        }
        if (level.name)
            StringFree(level.name);
        level.name = nullptr;
        level.flags = 0;
        w->depth--;
        return ZTe_OK;
    });
}

bool StartsWith(const char* p, const char* prefix)
{
    return prefix && *prefix && strncmp(p, prefix, strlen(prefix)) == 0;
}

void PutEscaped(BlockWriter* w, const char* text)
{
    const char* special7 = LingraSpecial(LINGRA_SPECIAL_TRADEMARK);
    const char* special3 = LingraSpecial(LINGRA_SPECIAL_COPYRIGHT);
    const char* special2 = LingraSpecial(LINGRA_SPECIAL_DEGREE);
    const char* p = text;
    while (*p) {
        if (strncmp(p, "]]>", 3) == 0) {
            BlkWriterPutText(w, "]]&gt;");
            p += 3;
            continue;
        }
        int code = 0, length = 0;
        const char* next = LingraPullChar(p, &code, &length);
        if (!next)
            break;
        if (length >= 2) {
            BlkWriterPut(w, p, length);
            p = next;
            continue;
        }
        const char* entity = nullptr;
        const char* special = nullptr;
        switch (*p) {
        case '"':
            entity = "&quot;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        default:
            if (StartsWith(p, special7)) {
                entity = "&trade;";
                special = special7;
            } else if (StartsWith(p, special3)) {
                entity = "&copy;";
                special = special3;
            } else if (StartsWith(p, special2)) {
                entity = "&deg;";
                special = special2;
            }
            break;
        }
        if (entity) {
            BlkWriterPutText(w, entity);
            p = special ? p + strlen(special) : next;
            continue;
        }
        const uint8_t c = static_cast<uint8_t>(*p);
        if (c == '\t' || c == '\n' || c == '\r' || c > 31)
            BlkWriterPut(w, p, 1);
        p = next;
    }
}

ZTresult XmlWriteString(void* self, const char* text) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockWriter* w = BlkWriterOf(self);
        if (w->depth < 0)
            return ZTe_FALSE;
        WLevel& level = w->levels[w->depth];
        if (level.flags & BW_TEXT)
            return ZTe_FALSE;
        BlkXmlSeparator(w);
        const char* t = text ? text : "";
        PutEscaped(w, t);
        if (strcmp(t, "\n") == 0 || strcmp(t, "\r") == 0) {
            level.flags |= BW_TEXT | BW_HASCHILD;
            level.flags &= ~BW_LINEUSED;
        } else {
            level.flags |= BW_TEXT | BW_LINEUSED;
            level.flags &= ~(BW_SEPARATED | BW_HASCHILD);
        }
        return ZTe_OK;
    });
}

int32_t XmlWriterDepth(void* self) noexcept
{
    return BlkWriterOf(self)->depth;
}

// --- Reader input ----------------------------------------------------------------------

// Makes at least k + 1 bytes available when the data has them.
void Need(BlockReader* r, int k)
{
    XmlInput* x = r->xml;
    if (x->index + k < x->last || x->ended)
        return;
    if (x->index > 0) {
        memmove(x->buffer, x->buffer + x->index, static_cast<size_t>(x->last - x->index));
        x->last -= x->index;
        x->index = 0;
    }
    while (x->last <= k && !x->ended) {
        const int want = BLK_XML_BUFFER - x->last < 512 ? BLK_XML_BUFFER - x->last : 512;
        const int32_t got = r->stream->read(r->stream, x->buffer + x->last, want);
        if (got < 0)
            CkptRecover(got);
        if (got == 0) {
            x->ended = 1;
            break;
        }
        // A zero byte ends the document.
        const void* zero = memchr(x->buffer + x->last, 0, static_cast<size_t>(got));
        if (zero) {
            x->last = static_cast<int>(static_cast<const uint8_t*>(zero) - x->buffer);
            x->ended = 1;
        } else {
            x->last += got;
        }
    }
}

// The byte k places ahead, or -1 past the end of the data.
int PeekAt(BlockReader* r, int k)
{
    Need(r, k);
    const XmlInput* x = r->xml;
    return x->index + k < x->last ? x->buffer[x->index + k] : -1;
}

int Peek(BlockReader* r)
{
    return PeekAt(r, 0);
}

int Take(BlockReader* r)
{
    const int c = Peek(r);
    if (c >= 0) {
        r->xml->index++;
        r->position++;
    }
    return c;
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipBlanks(BlockReader* r)
{
    while (IsBlank(Peek(r)))
        Take(r);
}

bool IsNameStart(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(int c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Reads a name, lower-cased, into name (128 bytes); longer names are cut.
// False when no name starts here.
bool ReadName(BlockReader* r, char* name)
{
    if (!IsNameStart(Peek(r)))
        return false;
    int n = 0;
    while (IsNameChar(Peek(r))) {
        int c = Take(r);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (n < 127)
            name[n++] = static_cast<char>(c);
    }
    name[n] = 0;
    return true;
}

// Encodes a character number as UTF-8; 0 for numbers that are no character.
int EncodeUtf8(uint32_t cp, char* out)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// A numeric character reference "#123" or "#x7B"; 0 when malformed.
int DecodeNumeric(const char* name, char* out)
{
    const char* p = name + 1;
    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;
    if (!*p)
        return 0;
    uint32_t v = 0;
    for (; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (hex && *p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (hex && *p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            return 0;
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        if (v > 0x10FFFF)
            return 0;
    }
    return EncodeUtf8(v, out);
}

// One decoded character into out (at least 8 bytes): its byte count, 0 at
// the end of the data.
int DecodeChar(BlockReader* r, char* out)
{
    int c = Take(r);
    if (c < 0)
        return 0;
    if (c == '\r' && Peek(r) == '\n') {
        Take(r);
        c = '\n';
    }
    if (c != '&') {
        out[0] = static_cast<char>(c);
        return 1;
    }
    char name[20];
    int n = 0;
    while (n < 19) {
        const int p = Peek(r);
        if (p < 0 || p == ';')
            break;
        name[n++] = static_cast<char>(Take(r));
    }
    name[n] = 0;
    Take(r); // the character after the name
    const char* text = nullptr;
    if (strcmp(name, "quot") == 0)
        text = "\"";
    else if (strcmp(name, "amp") == 0)
        text = "&";
    else if (strcmp(name, "lt") == 0)
        text = "<";
    else if (strcmp(name, "gt") == 0)
        text = ">";
    else if (strcmp(name, "apos") == 0)
        text = "'";
    else if (strcmp(name, "deg") == 0)
        text = LingraSpecial(LINGRA_SPECIAL_DEGREE);
    else if (strcmp(name, "copy") == 0)
        text = LingraSpecial(LINGRA_SPECIAL_COPYRIGHT);
    else if (strcmp(name, "trade") == 0)
        text = LingraSpecial(LINGRA_SPECIAL_TRADEMARK);
    else if (name[0] == '#') {
        if (const int k = DecodeNumeric(name, out))
            return k;
    }
    if (!text || !*text || strlen(text) > 7)
        text = "X";
    const int k = static_cast<int>(strlen(text));
    memcpy(out, text, static_cast<size_t>(k));
    return k;
}

// --- Reader tags ---------------------------------------------------------------------

enum TagKind { TAG_NONE, TAG_START, TAG_END, TAG_PI, TAG_DECL, TAG_COMMENT };

// In content: the next tag, its "<" and name consumed.
TagKind NextTag(BlockReader* r, char* name)
{
    for (;;) {
        const int c = Take(r);
        if (c < 0)
            return TAG_NONE;
        if (c == '<')
            break;
    }
    TagKind kind = TAG_START;
    const int c = Peek(r);
    if (c == '/') {
        Take(r);
        kind = TAG_END;
    } else if (c == '?') {
        Take(r);
        kind = TAG_PI;
    } else if (c == '!') {
        Take(r);
        if (Peek(r) == '-' && PeekAt(r, 1) == '-') {
            Take(r);
            Take(r);
            return TAG_COMMENT;
        }
        kind = TAG_DECL;
    }
    if (!ReadName(r, name))
        return TAG_NONE; // a tag without a valid name ends the data
    return kind;
}

void SkipPast(BlockReader* r, const char* end)
{
    const int n = static_cast<int>(strlen(end));
    for (;;) {
        int i = 0;
        while (i < n && PeekAt(r, i) == static_cast<uint8_t>(end[i]))
            ++i;
        if (i == n) {
            for (i = 0; i < n; ++i)
                Take(r);
            return;
        }
        if (Take(r) < 0)
            return;
    }
}

// The rest of a start tag: true when it closed with "/>" (or the data
// ended), false after ">" with content to follow.
bool SkipStartTagRest(BlockReader* r)
{
    for (;;) {
        const int c = Take(r);
        if (c < 0)
            return true;
        if (c == '"' || c == '\'') {
            for (int q = Take(r); q >= 0 && q != c; q = Take(r)) {}
        } else if (c == '/' && Peek(r) == '>') {
            Take(r);
            return true;
        } else if (c == '>') {
            return false;
        }
    }
}

// The rest of a processing instruction, comment or declaration whose opening
// NextTag read.
void SkipMarkup(BlockReader* r, TagKind kind)
{
    SkipPast(r, kind == TAG_PI ? "?>" : (kind == TAG_COMMENT ? "-->" : ">"));
}

// Content up to and including the end tag that closes it, counting nested
// elements of any name.
void SkipContent(BlockReader* r)
{
    char name[128];
    int depth = 1;
    for (;;) {
        switch (const TagKind kind = NextTag(r, name)) {
        case TAG_NONE:
            return;
        case TAG_START:
            if (!SkipStartTagRest(r))
                ++depth;
            break;
        case TAG_END:
            SkipPast(r, ">");
            if (--depth == 0)
                return;
            break;
        default: // processing instructions, comments, declarations
            SkipMarkup(r, kind);
            break;
        }
    }
}

void EnterLevel(BlockReader* r, const char* name, int state)
{
    if (r->depth + 1 >= BLK_MAX_LEVELS)
        BlkCorrupt(__LINE__, "elements nested too deeply");
    RLevel& level = r->levels[++r->depth];
    level.flags = 0;
    strcpy(level.name, name);
    r->state = state;
}

ZTresult XmlFind(void* self, const ZtBlockDesc* list, int32_t flags, uint32_t* id) noexcept
{
    *id = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        if (r->depth >= 0 && r->state == 2)
            return ZTe_FALSE;
        char name[128];
        for (;;) {
            if (r->depth >= 0 && (r->levels[r->depth].flags & BR_CLOSED))
                return ZTe_FALSE;
            if (r->state == 1) {
                SkipBlanks(r);
                const int c = Peek(r);
                if (c < 0)
                    return ZTe_FALSE;
                if (c == '>') {
                    Take(r);
                    r->state = 0;
                    if (flags & ZT_BLOCKFIND_TAGEND) {
                        *id = ZT_BLOCK_TAGEND;
                        return ZTe_OK;
                    }
                    continue;
                }
                if (c == '/' && PeekAt(r, 1) == '>') {
                    Take(r);
                    Take(r);
                    r->levels[r->depth].flags |= BR_CLOSED;
                    r->state = 0;
                    return ZTe_FALSE;
                }
                if (!ReadName(r, name) || Peek(r) != '=' || PeekAt(r, 1) != '"')
                    return ZTe_FALSE;
                Take(r);
                Take(r);
                if (const uint32_t found = BlkMatchName(list, name)) {
                    EnterLevel(r, name, 2);
                    *id = found;
                    return ZTe_OK;
                }
                SkipPast(r, "\"");
                continue;
            }
            switch (const TagKind kind = NextTag(r, name)) {
            case TAG_NONE:
                return ZTe_FALSE;
            case TAG_END:
                SkipPast(r, ">");
                if (r->depth >= 0 && strcmp(name, r->levels[r->depth].name) == 0)
                    r->levels[r->depth].flags |= BR_CLOSED;
                break;
            case TAG_START:
                if (const uint32_t found = BlkMatchName(list, name)) {
                    EnterLevel(r, name, 1);
                    *id = found;
                    return ZTe_OK;
                }
                if (!SkipStartTagRest(r))
                    SkipContent(r);
                break;
            default: // processing instructions, comments, declarations
                SkipMarkup(r, kind);
                break;
            }
        }
    });
}

ZTresult XmlEndBlock(void* self) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        if (r->depth < 0)
            return ZTe_OK;
        if (r->state == 2) {
            SkipPast(r, "\"");
            r->state = 1;
        } else if (r->state == 1) {
            if (!SkipStartTagRest(r))
                SkipContent(r);
            r->state = 0;
        } else if (!(r->levels[r->depth].flags & BR_CLOSED)) {
            SkipContent(r);
        }
        r->depth--;
        return ZTe_OK;
    });
}

int32_t XmlReaderDepth(void* self) noexcept
{
    return BlkReaderOf(self)->depth;
}

// Whether the character ends a token or string in the current state.
bool EndsText(const BlockReader* r, int c)
{
    return c < 0 || (r->state == 2 ? c == '"' : c == '<');
}

ZTresult XmlReadString(void* self, char* buffer, int32_t size, int32_t, int32_t* length) noexcept
{
    *length = 0;
    if (buffer && size > 0)
        buffer[0] = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        if (!BlkXmlValuesStart(r))
            return ZTe_FALSE;
        int32_t stored = 0;
        char ch[8];
        while (!EndsText(r, Peek(r))) {
            const int k = DecodeChar(r, ch);
            if (k == 0)
                break;
            if (buffer && stored + k <= size - 1) {
                memcpy(buffer + stored, ch, static_cast<size_t>(k));
                stored += k;
            }
        }
        if (buffer && size > 0)
            buffer[stored] = 0;
        *length = stored + 1;
        return ZTe_OK;
    });
}

ZTresult XmlReadIdentifier(void* self, const ZtBlockDesc* list, uint32_t* id) noexcept
{
    *id = 0;
    return CkptBoundary([&]() -> ZTresult {
        BlockReader* r = BlkReaderOf(self);
        char token[101];
        if (!BlkXmlValuesStart(r) || !BlkXmlToken(r, token, sizeof token))
            return ZTe_FALSE;
        *id = BlkMatchName(list, token);
        return *id ? ZTe_OK : ZTe_FALSE;
    });
}

} // namespace

// --- Shared with the text form ------------------------------------------------------------

void BlkXmlSeparator(BlockWriter* w)
{
    WLevel& level = w->levels[w->depth];
    if (level.flags & BW_TAGOPEN) {
        BlkWriterPutText(w, ">");
        level.flags &= ~BW_TAGOPEN;
        level.flags |= BW_SEPARATED | BW_LINEUSED;
        level.count = 10;
    }
    if (!(level.flags & BW_SEPARATED)) {
        if (level.count < 16) {
            BlkWriterPutText(w, " ");
            level.flags |= BW_LINEUSED;
            level.count++;
        } else {
            BlkWriterPutText(w, "\n");
            level.flags &= ~BW_LINEUSED;
            level.count = 0;
        }
        level.flags |= BW_SEPARATED;
    }
}

bool BlkXmlValuesStart(BlockReader* r)
{
    if (r->depth < 0 || (r->levels[r->depth].flags & BR_CLOSED))
        return false;
    if (r->state == 1) {
        SkipBlanks(r);
        if (Peek(r) != '>')
            return false;
        Take(r);
        r->state = 0;
    }
    return true;
}

bool BlkXmlToken(BlockReader* r, char* token, int size)
{
    SkipBlanks(r);
    int n = 0, chars = 0;
    char ch[8];
    for (int c = Peek(r); chars < 100 && !IsBlank(c) && !EndsText(r, c); c = Peek(r)) {
        const int k = DecodeChar(r, ch);
        if (k == 0 || n + k > size - 1)
            break;
        memcpy(token + n, ch, static_cast<size_t>(k));
        n += k;
        ++chars;
    }
    token[n] = 0;
    return n > 0;
}

void BlkXmlInputCreate(BlockReader* r)
{
    r->xml = static_cast<XmlInput*>(StdAlloc(sizeof(XmlInput)));
    Need(r, BLK_XML_BUFFER - 1);
}

void BlkXmlInputFree(BlockReader* r)
{
    if (r->xml)
        FreeHeap(r->xml, sizeof(XmlInput));
    r->xml = nullptr;
}

IZtBlockReadTable g_blkReadXml;
IZtBlockWriteTable g_blkWriteXml;

void BlkFillXmlTables()
{
    IZtBlockReadTable& r = g_blkReadXml;
    r = g_blkReadText; // the value slots are shared
    r.FindBlock = XmlFind;
    r.EndBlock = XmlEndBlock;
    r.Depth = XmlReaderDepth;
    r.String = XmlReadString;
    r.Identifier = XmlReadIdentifier;

    IZtBlockWriteTable& w = g_blkWriteXml;
    w = g_blkWriteText;
    w.BeginBlock = XmlBegin;
    w.EndBlock = XmlEnd;
    w.Depth = XmlWriterDepth;
    w.String = XmlWriteString;
}

void BlkWriteXMLDocType(IZtBlockWrite* writer, const BlockDesc* desc, const char* const* ids)
{
    CkptInnerVoid([&] {
        BlockWriter* w = BlkWriterOf(writer);
        if (!IsXmlMode(w->mode) || !(w->mode & 16) || w->wroteElement || w->depth >= 0)
            return;
        BlkWriterPutText(w, kDeclaration);
        w->mode &= ~16;
        BlkWriterPutText(w, "<!DOCTYPE ");
        BlkWriterPutText(w, desc && desc->name ? desc->name : "");
        BlkWriterPutText(w, " PUBLIC ");
        for (int i = 0; ids && ids[i]; ++i) {
            if (i > 0)
                BlkWriterPutText(w, "\n\t");
            BlkWriterPutText(w, "\"");
            BlkWriterPutText(w, ids[i]);
            BlkWriterPutText(w, "\"");
        }
        BlkWriterPutText(w, ">\n");
    });
}

void BlkWriteXMLComment(IZtBlockWrite* writer, const char* text)
{
    CkptInnerVoid([&] {
        BlockWriter* w = BlkWriterOf(writer);
        if (!IsXmlMode(w->mode))
            return;
        if (w->depth >= 0 && (w->levels[w->depth].flags & (BW_TAGOPEN | ZT_BLOCK_ATTRIBUTE)))
            return;
        BlkWriterPutText(w, "<!-- ");
        BlkWriterPutText(w, text ? text : "");
        BlkWriterPutText(w, " -->\n");
    });
}
