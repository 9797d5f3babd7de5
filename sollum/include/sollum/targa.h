// targa.h -- the Targa (".tga") codec of the image library, behind the
// built-in loader and saver "$Targa".
//
// The reader takes uncompressed and run-length encoded true-colour (24 and
// 32 bits, image types 2 and 10) and grey images (types 3 and 11, one byte a
// pixel whatever the depth field says), stored top line first or bottom line
// first. The writer always writes uncompressed true-colour (type 2), 24 bits,
// or 32 bits for images with alpha, top line first, with no image ID, colour
// map or footer. All numbers in the file are little-endian.
//
// Every load and every save works on a TargaState of its own, so loads and
// saves may run on several threads at once.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <sollum/export.h>
#include <sollum/stream.h>

// Largest width or height the 16-bit size fields can describe.
#define TARGA_MAX_SIDE 65535

// The working record of one load or save.
typedef struct TargaState
{
    ReadStream* in;   // the file being read, or null
    WriteStream* out; // the file being written, or null
    int format;       // pixel format: 1, 3 or 4
    int width;
    int height;
    int colours;       // always 0: never an indexed image
    uint8_t imageType; // 2, 3, 10 or 11
    int bottomUp;      // 1 when the file stores its bottom line first
} TargaState;

SOLLUM_EXTERN_C_BEGIN

// Reads and checks the header and skips the image ID, leaving the stream at
// the pixel data; the stream stays the caller's (state->in is set to it).
// 0 when the file is a Targa file this reader takes, else ZTe_FAILED
// (colour-mapped files, other image types, true-colour depths other than 24
// and 32, descriptors other than 0 and 0x20 in the high four bits, a zero
// width or height, a file shorter than its header), or ZTe_IO_SHORTREAD when
// the data after the header cannot hold the image it declares (fewer bytes
// than its pixels need uncompressed, fewer than one per 128 pixels
// run-length encoded), so that no image is made for it. Format, width,
// height and colours of the state are the image a load fills.
SOLLUM_API ZTresult TargaReadHeader(TargaState* state, ReadStream* in);
// Decodes the pixel data after TargaReadHeader into destination (an
// IZtImageWrite of an image of the state's size, any format), line by line
// in format 4 (true-colour) or 1 (grey). 0, or: ZTe_IO_ERROR for a run that
// crosses the end of its line, ZTe_IO_SHORTREAD for a file that ends before
// its pixels do, the stream's code for a read error, the destination's code
// when it refuses a line. No line is written with undecoded bytes.
SOLLUM_API ZTresult TargaReadPixels(TargaState* state, void* destination);

// Writes image (any IZtImage) as a Targa file to the stream: 0, ZTe_INVALIDARG
// for a null image or stream, or a side above TARGA_MAX_SIDE (nothing
// written), ZTe_FAILED when writing
// fails. The monitor (IZtMonitor or null) is given the height and one step
// a line.
SOLLUM_API ZTresult TargaWriteImage(void* image, WriteStream* out, void* monitor);
// Saves image to the file: written to a temporary file beside it and renamed
// over it only when complete, so a failed save leaves any earlier file as it
// was. 0, or the failure of TargaWriteImage (ZTe_FAILED when the file cannot
// be written).
SOLLUM_API ZTresult TargaSaveFile(void* image, const char* path, void* monitor);
// Loads a Targa file into a new direct image of the file's format (IZtImage,
// owned by the caller), without the plug-in host. Null on failure, with the
// code in result when it is not null.
SOLLUM_API void* TargaLoadFile(const char* path, ZTresult* result);

SOLLUM_EXTERN_C_END
