// strm_internal.h -- the private state of block readers and writers, shared
// by the binary, text and XML forms.
#pragma once

#include <stdint.h>

#include <sollum/block.h>
#include <sollum/ord.h>
#include <sollum/stream.h>

// Value kinds, in slot order (slot 6 + kind).
enum BlkKind { BK_I1, BK_I2, BK_I4, BK_U1, BK_U2, BK_U4, BK_FP, BK_FP8, BK_KINDS };

inline int BlkKindSize(int kind)
{
    static const int sizes[BK_KINDS] = {1, 2, 4, 1, 2, 4, 4, 8};
    return sizes[kind];
}

// --- Writer -----------------------------------------------------------------

// Writer level flags beside the caller's ZT_BLOCK_INLINE and ZT_BLOCK_ATTRIBUTE.
enum {
    BW_TAGOPEN = 0x100,   // XML: "<name" written, start tag not closed
    BW_TEXT = 0x200,      // XML: a string was written into the element
    BW_SEPARATED = 0x400, // XML: the separator before the next value is written
    BW_LINEUSED = 0x800,  // XML: something is on the element's current line
    BW_HASCHILD = 0x1000, // a block was begun inside it
};

// A binary block's length field, patched when the outermost block closes.
struct PendingLength
{
    int64_t fieldPos; // stream position of the length field
    int64_t counted;  // bytes counted so far (header and pad included)
    int twoByte;      // 2-byte length form
};

struct WLevel
{
    char* name; // XML: the element's name (owned copy)
    PendingLength* pending;
    uint32_t flags;
    int32_t count; // text and XML: values on the current line
};

struct BlockWriter
{
    WriteStream* stream;
    WLevel levels[BLK_MAX_LEVELS];
    OrdArray pending; // PendingLength records in the order the blocks opened
    int depth;
    int fourByteLevels;
    int mode;
    int64_t position; // bytes written through the writer
    int wroteElement; // XML: an element has been begun
};

// --- Reader -----------------------------------------------------------------

enum {
    BR_INLINE = 1,    // text: the block is one line
    BR_LINEENDED = 2, // text: the inline block's line break was reached
    BR_CLOSED = 4,    // XML: the element's end tag or "/>" was read
};

struct RLevel
{
    int64_t end;       // binary: stream position after the block and its pad
    int64_t remaining; // binary: bytes of the block not yet read
    uint32_t flags;
    char name[128]; // XML: lower-cased element name
};

#define BLK_XML_BUFFER 1024

struct XmlInput
{
    uint8_t buffer[BLK_XML_BUFFER];
    int index; // next byte to read
    int last;  // bytes valid in the buffer
    int ended; // the stream has no more data (or a zero byte was met)
};

struct BlockReader
{
    ReadStream* stream;
    int mode;
    RLevel levels[BLK_MAX_LEVELS];
    int depth;
    int fourByteLevels;
    int64_t position;   // bytes consumed through the reader
    int state;          // XML: 0 content, 1 start tag, 2 attribute value
    int lineHasContent; // text: the current line already has content
    XmlInput* xml;
};

BlockWriter* BlkWriterOf(void* self);
BlockReader* BlkReaderOf(void* self);

// The identifier of the first descriptor whose name is name, or 0.
uint32_t BlkMatchName(const BlockDesc* list, const char* name);
// Raises ZTe_IO_ERROR after the assertion report of the block family.
[[noreturn]] void BlkCorrupt(int line, const char* what);
// Writes raw bytes through the writer (counted in its position), raising
// stream failures.
void BlkWriterPut(BlockWriter* w, const void* data, int64_t bytes);
void BlkWriterPutText(BlockWriter* w, const char* text);
// Formats one value for the text and XML forms in the C locale.
int BlkFormatValue(int kind, const void* values, int index, char* out, int size);
// Parses one text or XML token as a value of the kind; false when it does not parse.
bool BlkParseValue(int kind, const char* token, void* values, int index);

// Interface tables of the forms.
extern IZtBlockReadTable g_blkReadBin, g_blkReadText, g_blkReadXml;
extern IZtBlockWriteTable g_blkWriteBin, g_blkWriteText, g_blkWriteXml;
void BlkFillTextTables();
void BlkFillXmlTables();

// Creation with the number of outer levels that have 4-byte lengths.
IZtBlockRead* BlkReadCreateLevels(ReadStream* stream, int mode, int fourByteLevels);
IZtBlockWrite* BlkWriteCreateLevels(WriteStream* stream, int mode, int fourByteLevels);

// Pieces of the XML form used by the value slots shared with the text form.
// The separator before content in the innermost element.
void BlkXmlSeparator(BlockWriter* w);
// Before values: closes a start tag being read; false when no values can be
// read in the current element.
bool BlkXmlValuesStart(BlockReader* r);
// The next value token (up to 100 decoded characters); false when none.
bool BlkXmlToken(BlockReader* r, char* token, int size);

// XML input: creation fills the buffer from the stream.
void BlkXmlInputCreate(BlockReader* r);
void BlkXmlInputFree(BlockReader* r);
