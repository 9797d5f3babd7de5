// font_type1.cpp -- Type 1 font files: recognising the three layouts,
// segment headers, eexec and charstring decryption, the tokenizer, the font
// dictionary parse and the Type 1 build character function.
//
// Sections: glyph name and encoding tables; the reader (bytes, characters,
// tokens); the dictionary parse; opening and building.
//
// Only what outline building needs is read: the full name, lenIV, the
// subroutines and the charstrings of the 229 glyphs of the name table, fully
// decrypted at reading. Files are outside input: counts and lengths are
// checked against the bytes left in the file, and every token ends at the end
// of the data.
#include <array>
#include <string.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/stream.h>

#include "font_internal.h"

namespace font {
namespace {

// --- Glyph name and encoding tables ------------------------------------------

// The glyph name table: .notdef, every glyph the two encodings reach, and
// Scaron, scaron, Ydieresis, Zcaron, zcaron. A glyph's index is its place.
// clang-format off
constexpr const char* kGlyphNames[kGlyphCount] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "minus", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal",
    "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "dotlessi", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent",
    "trademark", "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "exclamdown", "cent", "sterling",
    "currency", "yen", "brokenbar", "section", "dieresis", "copyright", "ordfeminine", "guillemotleft",
    "logicalnot", "hyphen", "registered", "degree", "plusminus", "twosuperior", "threesuperior", "mu",
    "paragraph", "periodcentered", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf",
    "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE",
    "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex",
    "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls", "agrave",
    "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute",
    "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde", "ograve",
    "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
    "udieresis", "yacute", "thorn", "ydieresis", "fraction", "florin", "quotesingle", "quotedblleft",
    "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger", "daggerdbl", "bullet",
    "quotesinglbase", "quotedblbase", "quotedblright", "ellipsis", "perthousand", "emdash", "Lslash", "OE",
    "lslash", "oe", "Scaron", "scaron", "Ydieresis", "Zcaron", "zcaron",
};

// Codes 32-126, the same in both encodings (45 is minus in both).
constexpr const char* kPrintable[95] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright", "parenleft",
    "parenright", "asterisk", "plus", "comma", "minus", "period", "slash", "zero", "one", "two", "three", "four",
    "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "quoteleft",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
    "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
};

// The text encoding from 144 on: ISOLatin1Encoding, with tilde at 152 and
// trademark at 153 (156 has no glyph).
constexpr const char* kTextHigh[112] = {
    "dotlessi", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "tilde", "trademark",
    "ring", "cedilla", nullptr, "hungarumlaut", "ogonek", "caron", "space", "exclamdown", "cent", "sterling",
    "currency", "yen", "brokenbar", "section", "dieresis", "copyright", "ordfeminine", "guillemotleft",
    "logicalnot", "hyphen", "registered", "macron", "degree", "plusminus", "twosuperior", "threesuperior",
    "acute", "mu", "paragraph", "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright",
    "onequarter", "onehalf", "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde",
    "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute",
    "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis",
    "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute",
    "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde", "ograve",
    "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
    "udieresis", "yacute", "thorn", "ydieresis",
};

struct CodeName
{
    int code;
    const char* name;
};

// The accent encoding above 126: StandardEncoding.
constexpr CodeName kAccentHigh[] = {
    {161, "exclamdown"},    {162, "cent"},           {163, "sterling"},       {164, "fraction"},
    {165, "yen"},           {166, "florin"},         {167, "section"},        {168, "currency"},
    {169, "quotesingle"},   {170, "quotedblleft"},   {171, "guillemotleft"},  {172, "guilsinglleft"},
    {173, "guilsinglright"}, {174, "fi"},            {175, "fl"},             {177, "endash"},
    {178, "dagger"},        {179, "daggerdbl"},      {180, "periodcentered"}, {182, "paragraph"},
    {183, "bullet"},        {184, "quotesinglbase"}, {185, "quotedblbase"},   {186, "quotedblright"},
    {187, "guillemotright"}, {188, "ellipsis"},      {189, "perthousand"},    {191, "questiondown"},
    {193, "grave"},         {194, "acute"},          {195, "circumflex"},     {196, "tilde"},
    {197, "macron"},        {198, "breve"},          {199, "dotaccent"},      {200, "dieresis"},
    {202, "ring"},          {203, "cedilla"},        {205, "hungarumlaut"},   {206, "ogonek"},
    {207, "caron"},         {208, "emdash"},         {225, "AE"},             {227, "ordfeminine"},
    {232, "Lslash"},        {233, "Oslash"},         {234, "OE"},             {235, "ordmasculine"},
    {241, "ae"},            {245, "dotlessi"},       {248, "lslash"},         {249, "oslash"},
    {250, "oe"},            {251, "germandbls"},
};
// clang-format on

constexpr bool SameName(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The index of a glyph name; a name outside the table stops compilation.
constexpr uint8_t GlyphIndex(const char* name)
{
    for (int i = 0; i < kGlyphCount; ++i)
        if (SameName(kGlyphNames[i], name))
            return static_cast<uint8_t>(i);
    throw "glyph name not in the table";
}

constexpr std::array<uint8_t, 256> MakeTextEncoding()
{
    std::array<uint8_t, 256> table{};
    for (int c = 32; c <= 126; ++c)
        table[c] = GlyphIndex(kPrintable[c - 32]);
    for (int c = 144; c <= 255; ++c)
        table[c] = kTextHigh[c - 144] ? GlyphIndex(kTextHigh[c - 144]) : 0;
    return table;
}

constexpr std::array<uint8_t, 256> MakeAccentEncoding()
{
    std::array<uint8_t, 256> table{};
    for (int c = 32; c <= 126; ++c)
        table[c] = GlyphIndex(kPrintable[c - 32]);
    for (const CodeName& e : kAccentHigh)
        table[e.code] = GlyphIndex(e.name);
    return table;
}

constexpr std::array<uint8_t, 256> kTextEncoding = MakeTextEncoding();
constexpr std::array<uint8_t, 256> kAccentEncoding = MakeAccentEncoding();

int LookupGlyphName(const char* name)
{
    for (int i = 0; i < kGlyphCount; ++i)
        if (strcmp(kGlyphNames[i], name) == 0)
            return i;
    return -1;
}

// --- The reader -----------------------------------------------------------------

enum Layout { kPlain = 0, kSegmented = 1, kResource = 2 };
enum TokenKind { kLiteral = 0, kString = 1, kBracket = 2, kWord = 3 };

constexpr int kEnd = -1; // a character read at the end of the data
constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharstringKey = 4330;
constexpr int kTokenSize = 1024;

struct Type1Reader
{
    ReadStream* file;
    uint8_t buffer[4096];
    int position;
    int filled;
    bool exhausted; // the file has no more bytes
    bool atEnd;     // a read went past the end of the data
    int layout;
    int64_t segmentCount;
    int64_t segmentLength;
    int pushed; // pushed-back character, 0 when none
    bool encrypted;
    bool atLineStart;
    uint16_t key;
    int kind;
    char token[kTokenSize];
};

// One step of the format's decryption (eexec and charstrings alike).
int Decrypt(int cipher, uint16_t& key)
{
    const int plain = cipher ^ (key >> 8);
    key = static_cast<uint16_t>((static_cast<unsigned>(cipher) + key) * 52845u + 22719u);
    return plain;
}

// The next byte of the file, or kEnd.
int Fetch(Type1Reader& r)
{
    if (r.position == r.filled) {
        if (r.exhausted)
            return kEnd;
        const int32_t n = r.file->read(r.file, r.buffer, sizeof r.buffer);
        if (n < 0)
            Raise(n);
        if (n == 0) {
            r.exhausted = true;
            return kEnd;
        }
        r.filled = n;
        r.position = 0;
    }
    return r.buffer[r.position++];
}

// Bytes of the file not read yet.
int64_t BytesLeft(const Type1Reader& r)
{
    return r.file->remaining + (r.filled - r.position);
}

void ReadSegmentHeader(Type1Reader& r)
{
    uint8_t h[6];
    for (uint8_t& b : h) {
        const int c = Fetch(r);
        if (c == kEnd)
            Raise(ZTe_FONT_BADSEGMENT);
        b = static_cast<uint8_t>(c);
    }
    if (r.layout == kSegmented) {
        if (h[0] != 0x80 || (h[1] != 1 && h[1] != 2))
            Raise(ZTe_FONT_BADSEGMENT);
        r.segmentLength = int64_t(h[2]) | int64_t(h[3]) << 8 | int64_t(h[4]) << 16 | int64_t(h[5]) << 24;
        r.segmentCount = 0;
    } else {
        if (h[0] != 0 || h[1] != 0)
            Raise(ZTe_FONT_BADSEGMENT);
        r.segmentLength = int64_t(h[2]) << 8 | int64_t(h[3]);
        r.segmentCount = 2; // the type and the zero byte
    }
}

// One byte of the font, across segment headers and through eexec; the end
// of the data reads as 0 and sets atEnd.
int ReadByte(Type1Reader& r)
{
    while (r.layout != kPlain && r.segmentCount >= r.segmentLength)
        ReadSegmentHeader(r);
    int c = Fetch(r);
    if (c == kEnd) {
        r.atEnd = true;
        c = 0;
    }
    ++r.segmentCount;
    return r.encrypted ? Decrypt(c, r.key) : c;
}

// One character for the tokenizer: comments at a line start are skipped,
// TAB, LF and CR read as a blank; kEnd at the end of the data.
int ReadChar(Type1Reader& r)
{
    for (;;) {
        const int c = ReadByte(r);
        if (r.atEnd)
            return kEnd;
        if (c == '%' && r.atLineStart) {
            int d;
            do {
                d = ReadByte(r);
                if (r.atEnd)
                    return kEnd;
            } while (d != '\r' && d != '\n');
            continue; // still at a line start
        }
        r.atLineStart = c == '\r' || c == '\n';
        return (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    }
}

bool EndsName(int c)
{
    return c == kEnd || c == ' ' || c == '{' || c == '}' || c == '[' || c == ']' || c == '/' || c == '(';
}

void NextToken(Type1Reader& r)
{
    int c = r.pushed ? r.pushed : ReadChar(r);
    r.pushed = 0;
    while (c == ' ')
        c = ReadChar(r);
    int n = 0;
    auto add = [&](int ch) {
        if (n < kTokenSize - 1)
            r.token[n++] = static_cast<char>(ch);
    };
    if (c == kEnd) {
        r.kind = kWord;
    } else if (c == '(') {
        r.kind = kString;
        for (int depth = 1;;) {
            c = ReadChar(r);
            if (c == kEnd)
                break;
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                break;
            add(c);
        }
    } else if (c == '{' || c == '}' || c == '[' || c == ']') {
        r.kind = kBracket;
        add(c);
    } else {
        r.kind = c == '/' ? kLiteral : kWord;
        if (c != '/')
            add(c);
        for (;;) {
            c = ReadChar(r);
            if (EndsName(c)) {
                r.pushed = c == kEnd ? 0 : c;
                break;
            }
            add(c);
        }
    }
    r.token[n] = 0;

    if (!r.encrypted && r.kind == kWord && strcmp(r.token, "eexec") == 0) {
        if (r.pushed != ' ')
            Fail(__LINE__, ZTe_FONT_BADFILE);
        r.pushed = 0;
        r.key = kEexecKey;
        r.encrypted = true;
        for (int i = 0; i < 4; ++i)
            ReadByte(r);
        NextToken(r);
    }
}

// The integer value of the current token: a word's leading number, 0 for
// any other token or a word that is no number. A number outside the int
// range is bad data.
int TokenInt(const Type1Reader& r)
{
    if (r.kind != kWord)
        return 0;
    const char* p = r.token + (r.token[0] == '-');
    if (*p < '0' || *p > '9')
        return 0;
    int value;
    if (!ParseInt(r.token, &value))
        Fail(__LINE__, ZTe_FONT_BADFILE);
    return value;
}

// --- The dictionary parse -------------------------------------------------------

// The length, the read procedure's name and the blank after it; answers the
// length, checked against the bytes left in the file.
int EntryLength(Type1Reader& r)
{
    NextToken(r);
    const int length = TokenInt(r);
    NextToken(r);
    if (r.pushed)
        r.pushed = 0;
    else
        ReadChar(r);
    if (length < 0 || length > BytesLeft(r))
        Fail(__LINE__, ZTe_FONT_BADFILE);
    return length;
}

void SkipEntry(Type1Reader& r)
{
    const int length = EntryLength(r);
    for (int i = 0; i < length; ++i)
        ReadByte(r);
}

void ReadEntry(Type1Reader& r, int lenIV, Charstring* into)
{
    const int length = EntryLength(r);
    const int stored = length - lenIV;
    if (stored < 0)
        Fail(__LINE__, ZTe_FONT_BADFILE);
    // The font owns the block at once, so that a failure frees it with the
    // font's other programs.
    uint8_t* data = nullptr;
    if (stored > 0) {
        data = static_cast<uint8_t*>(StdAlloc(static_cast<size_t>(stored)));
        into->data = data;
        into->length = stored;
    }
    uint16_t key = kCharstringKey;
    for (int i = 0; i < length; ++i) {
        const int plain = Decrypt(ReadByte(r), key);
        if (i >= lenIV)
            data[i - lenIV] = static_cast<uint8_t>(plain);
    }
}

enum ParseState { kHeader, kFont, kSubroutines, kGlyphs, kDone };

void Parse(Type1Reader& r, Type1Font* font)
{
    int state = kHeader;
    bool skipSubrs = false; // a repeated Subrs array is passed over
    while (state != kDone && !r.atEnd) {
        NextToken(r);
        const bool literal = r.kind == kLiteral;
        const bool word = r.kind == kWord;
        if (state == kHeader) {
            if (word && strcmp(r.token, "begin") == 0)
                state = kFont;
        } else if ((state == kFont || state == kSubroutines) && literal
                   && strcmp(r.token, "CharStrings") == 0) {
            if (!font->glyphs)
                font->glyphs = static_cast<Charstring*>(StdAlloc(sizeof(Charstring) * kGlyphCount));
            state = kGlyphs;
        } else if (state == kFont && literal && strcmp(r.token, "Subrs") == 0) {
            NextToken(r);
            const int count = TokenInt(r);
            skipSubrs = font->subrs || font->subrCount > 0 || skipSubrs;
            if (!skipSubrs) {
                if (count < 0 || count > BytesLeft(r))
                    Fail(__LINE__, ZTe_FONT_BADFILE);
                if (count > 0)
                    font->subrs = static_cast<Charstring*>(StdAlloc(sizeof(Charstring) * size_t(count)));
                font->subrCount = count;
            }
            state = kSubroutines;
        } else if (state == kFont && literal && strcmp(r.token, "FullName") == 0) {
            NextToken(r);
            if (r.kind == kString)
                StringSwap(&font->base.name, r.token);
        } else if (state == kFont && literal && strcmp(r.token, "lenIV") == 0) {
            NextToken(r);
            font->lenIV = TokenInt(r);
            if (font->lenIV < 0)
                Fail(__LINE__, ZTe_FONT_BADFILE);
        } else if (state == kSubroutines && word && strcmp(r.token, "dup") == 0) {
            NextToken(r);
            int index = 0;
            if (r.kind == kWord)
                index = TokenInt(r);
            if (!skipSubrs && (index < 0 || index >= font->subrCount))
                Fail(__LINE__, ZTe_FONT_BADFILE);
            if (skipSubrs || font->subrs[index].data)
                SkipEntry(r);
            else
                ReadEntry(r, font->lenIV, &font->subrs[index]);
        } else if (state == kSubroutines && word && strcmp(r.token, "end") == 0) {
            state = kFont;
        } else if (state == kGlyphs && literal) {
            const int glyph = LookupGlyphName(r.token);
            if (glyph >= 0 && !font->glyphs[glyph].data)
                ReadEntry(r, font->lenIV, &font->glyphs[glyph]);
            else
                SkipEntry(r);
        } else if (state == kGlyphs && word && strcmp(r.token, "end") == 0) {
            state = kDone;
        }
    }
}

// --- Opening and building -------------------------------------------------------

void FreeCharstrings(Charstring* list, int count)
{
    if (!list)
        return;
    for (int i = 0; i < count; ++i)
        if (list[i].data)
            FreeHeap(list[i].data, size_t(list[i].length));
    FreeHeap(list, sizeof(Charstring) * size_t(count));
}

// Back to the state of a font whose file has not been read.
void ForgetProgram(void* data)
{
    auto* font = static_cast<Type1Font*>(data);
    FreeCharstrings(font->subrs, font->subrCount);
    FreeCharstrings(font->glyphs, kGlyphCount);
    font->subrs = nullptr;
    font->glyphs = nullptr;
    font->subrCount = 0;
    font->lenIV = 4;
}

void CloseFile(void* file)
{
    StrmReadDestroy(static_cast<ReadStream*>(file));
}

// Finds the layout: "%!" at its probe offset followed by one of the Type 1
// headers; kEnd when the file is not a Type 1 font.
int Recognise(Type1Reader& r)
{
    static const struct
    {
        int probe, start;
    } kLayouts[] = {{0, 0}, {6, 0}, {262, 256}};
    for (int layout = kPlain; layout <= kResource; ++layout) {
        r.position = kLayouts[layout].probe;
        if (r.position + 2 > r.filled || r.buffer[r.position] != '%' || r.buffer[r.position + 1] != '!')
            continue;
        r.position += 2;
        while (r.position < r.filled && (r.buffer[r.position] == ' ' || r.buffer[r.position] == '\t'))
            ++r.position;
        if (r.position + 16 > r.filled)
            return kEnd;
        const char* head = reinterpret_cast<const char*>(r.buffer + r.position);
        if (strncmp(head, "FontType1-", 10) != 0 && strncmp(head, "PS-AdobeFont-1.0", 16) != 0)
            return kEnd;
        r.position = kLayouts[layout].start;
        return layout;
    }
    return kEnd;
}

// The cache name "@P:<full name>:<path>"; a colon in the full name becomes a
// blank, so that the path is found again after the second colon.
char* Type1CacheName(const char* fullName, const char* path)
{
    const size_t nameLength = fullName ? strlen(fullName) : 0;
    const size_t size = 3 + nameLength + 1 + strlen(path) + 1;
    char* id = static_cast<char*>(StdAlloc(size));
    memcpy(id, "@P:", 3);
    for (size_t i = 0; i < nameLength; ++i)
        id[3 + i] = fullName[i] == ':' ? ' ' : fullName[i];
    id[3 + nameLength] = ':';
    memcpy(id + 4 + nameLength, path, strlen(path) + 1);
    return id;
}

// Reads the file at path into the font; 0 when it cannot be opened or is
// not a Type 1 font. Failures leave the font as it was before.
int ReadFile(Type1Font* font, const char* path)
{
    ReadStream* file = FileStrmReadOpen(path, nullptr);
    if (!file)
        return 0;
    return CkptInner(0, [&] {
        CkptArm1(1, CloseFile, file);
        auto* r = static_cast<Type1Reader*>(StdAlloc(sizeof(Type1Reader)));
        CkptArm2PS(1, StdFreeArm, r, sizeof(Type1Reader));
        r->file = file;
        const int32_t n = file->read(file, r->buffer, sizeof r->buffer);
        r->filled = n > 0 ? n : 0;
        r->exhausted = n <= 0;
        r->layout = Recognise(*r);
        if (r->layout == kEnd)
            return 0;
        r->atLineStart = true;
        CkptArm1(0, ForgetProgram, font);
        font->lenIV = 4;
        Parse(*r, font);
        if (!font->glyphs)
            Fail(__LINE__, ZTe_FONT_BADFILE);
        char* id = Type1CacheName(font->base.name, path);
        StringFree(font->base.cacheName);
        font->base.cacheName = id;
        return 1;
    });
}

void Type1Destroy(OFont* base)
{
    auto* font = reinterpret_cast<Type1Font*>(base);
    ForgetProgram(font);
    FreeHeap(font, sizeof(Type1Font));
}

// The deferred read of an "@P:" font: the path follows the first colon after
// "@P:" in the cache name.
void Complete(Type1Font* font)
{
    KeptNames kept{};
    CkptInnerVoid([&] {
        KeepNames(&font->base, &kept);
        const char* id = kept.cacheName;
        const char* colon = id && strlen(id) >= 3 ? strchr(id + 3, ':') : nullptr;
        if (!colon)
            Raise(ZTe_FONT_BADFILE);
        ReadFile(font, colon + 1);
        if (!font->glyphs)
            Raise(ZTe_FONT_BADFILE);
        DropNames(&kept);
    });
}

int Type1BuildChar(OFont* base, int code, OFontLineFunc line, OFontCurveFunc curve, void* user)
{
    auto* font = reinterpret_cast<Type1Font*>(base);
    return CkptInner(0, [&] {
        if (!font->glyphs)
            Complete(font);
        int glyph = code >= 0 && code < 256 ? kTextEncoding[code] : 0;
        if (glyph == 0 || !font->glyphs[glyph].data)
            glyph = 0;
        int advance = 0;
        if (!CharstringBuild(font, glyph, line, curve, user, &advance))
            Fail(__LINE__, ZTe_FONT_BADGLYPH);
        return advance;
    });
}

Type1Font* NewType1()
{
    auto* font =
        reinterpret_cast<Type1Font*>(NewFont(sizeof(Type1Font), Type1Destroy, Type1BuildChar, nullptr, 0));
    font->lenIV = 4;
    return font;
}

} // namespace

int AccentGlyph(int code)
{
    return code >= 0 && code < 256 ? kAccentEncoding[code] : 0;
}

OFont* Type1OpenPath(const char* path)
{
    return CkptInner<OFont*>(nullptr, [&]() -> OFont* {
        Type1Font* font = NewType1();
        if (!ReadFile(font, path)) {
            OFontDestroy(&font->base);
            return nullptr;
        }
        return &font->base;
    });
}

OFont* Type1OpenId(const char* id)
{
    return CkptInner<OFont*>(nullptr, [&]() -> OFont* {
        Type1Font* font = NewType1();
        font->base.name = CopyUpTo(id + 3, ':', kTextMaxName);
        font->base.cacheName = StringCopy(id);
        return &font->base;
    });
}

} // namespace font
