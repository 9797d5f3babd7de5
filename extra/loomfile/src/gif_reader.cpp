// gif_reader.cpp -- the reading steps of the loader "GIF".
//   scan         the block structure, image and graphics control positions
//   image header the first image's descriptor, colour table, transparency
//   colour map   the palette written into the index image
//   decoding     LZW data into indices, progressive or interlaced rows
#include <string.h>

#include <stdexcept>

#include <loomfile/gif.h>
#include <loomfile/lzw.h>

namespace {

// An end of file where a sub-block chain starts: recognition reports it as
// an unknown error.
struct GIFReadError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// One byte, or -1 at the end of the file.
int ReadByte(FILE* f)
{
    return getc(f);
}

// A skip past the end shows at the next read. Short skips (sub-blocks,
// descriptors) read through the stream's buffer: a seek would drop it and
// cost a system call per sub-block.
void Skip(FILE* f, off_t n)
{
    if (n > 1024) {
        (void)fseeko(f, n, SEEK_CUR);
        return;
    }
    uint8_t scratch[1024];
    (void)!fread(scratch, 1, static_cast<size_t>(n), f);
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int TableSize(int packed)
{
    return 2 << (packed & 7);
}

} // namespace

// ---- scan ------------------------------------------------------------------

ZTresult CGIFLoader::skipSubBlocks()
{
    int size = ReadByte(m_file);
    if (size < 0)
        throw GIFReadError("EOF reading sub-block");
    while (size != 0) {
        Skip(m_file, size);
        size = ReadByte(m_file);
        if (size < 0) {
            m_log.info("EOF reading sub-block");
            return ZTe_FAILED;
        }
    }
    return ZTe_OK;
}

ZTresult CGIFLoader::scanBlocks()
{
    m_images.clear();
    m_controls.clear();
    m_globalTable = 0;
    m_globalSize = 0;
    Skip(m_file, 4);
    const int packed = ReadByte(m_file);
    const int background = ReadByte(m_file);
    if (packed < 0 || background < 0) {
        m_log.info("EOF reading Logical Screen Descriptor");
        return ZTe_FAILED;
    }
    Skip(m_file, 1);
    if (packed & 0x80) {
        m_globalTable = ftello(m_file);
        m_globalSize = TableSize(packed);
        Skip(m_file, 3 * static_cast<off_t>(m_globalSize));
    }
    off_t control = 0;
    for (;;) {
        const int introducer = ReadByte(m_file);
        if (introducer < 0) {
            m_log.info("EOF reading blocks");
            return ZTe_FAILED;
        }
        if (introducer == 0x2C) {
            m_images.push_back(ftello(m_file));
            m_controls.push_back(control);
            control = 0;
            Skip(m_file, 8);
            const int imagePacked = ReadByte(m_file);
            if (imagePacked < 0) {
                m_log.info("EOF reading Image Descriptor");
                return ZTe_FAILED;
            }
            if (imagePacked & 0x80)
                Skip(m_file, 3 * static_cast<off_t>(TableSize(imagePacked)));
            Skip(m_file, 1); // LZW minimum code size
        } else if (introducer == 0x21) {
            const int label = ReadByte(m_file);
            if (label < 0) {
                m_log.info("EOF reading extension");
                return ZTe_FAILED;
            }
            if (label == 0xF9)
                control = ftello(m_file);
        } else if (introducer == 0x3B) {
            if (m_images.empty()) {
                m_log.info("No image found in file.");
                return ZTe_FAILED;
            }
            return ZTe_OK;
        } else {
            m_log.info("Invalid GIF block found");
            return ZTe_FAILED;
        }
        const ZTresult chain = skipSubBlocks();
        if (ZT_FAILED(chain))
            return chain;
    }
}

// ---- image header ----------------------------------------------------------

ZTresult CGIFLoader::readImageHeader()
{
    m_interlaced = false;
    m_transparent = false;
    uint8_t d[9] = {};
    (void)fseeko(m_file, m_images.front(), SEEK_SET);
    (void)!fread(d, 1, sizeof d, m_file);
    const int packed = d[8];
    m_interlaced = (packed & 0x40) != 0;
    const ZTresult result = readColorTable(packed, (packed & 0x80) == 0);
    if (ZT_FAILED(result))
        return result;
    m_target = GIFTarget{m_transparent ? ZT_PIXFMT_RGBA : ZT_PIXFMT_RGB, Le16(d + 4), Le16(d + 6), 256};
    return ZTe_OK;
}

ZTresult CGIFLoader::readColorTable(int packed, bool useGlobal)
{
    memset(m_palette, 255, sizeof m_palette);
    // Reads n entries of red, green and blue from the file's position.
    auto readEntries = [this](int n) {
        uint8_t rgb[3 * 256] = {};
        (void)!fread(rgb, 3, static_cast<size_t>(n), m_file);
        for (int i = 0; i < n; ++i)
            memcpy(m_palette[i], rgb + 3 * i, 3);
    };
    if (!useGlobal) {
        readEntries(TableSize(packed));
    } else if (m_globalTable != 0) {
        const off_t back = ftello(m_file);
        (void)fseeko(m_file, m_globalTable, SEEK_SET);
        readEntries(m_globalSize);
        (void)fseeko(m_file, back, SEEK_SET);
    } else {
        for (int i = 0; i < 256; ++i)
            memset(m_palette[i], i, 3);
    }
    const off_t control = m_controls.front();
    if (control == 0)
        return ZTe_OK;
    const off_t back = ftello(m_file);
    uint8_t g[4] = {};
    (void)fseeko(m_file, control + 1, SEEK_SET); // past the block size byte
    (void)!fread(g, 1, sizeof g, m_file);
    if (g[0] & 1) {
        m_transparent = true;
        m_palette[g[3]][3] = 0;
    }
    (void)fseeko(m_file, back, SEEK_SET);
    return ZTe_OK;
}

// ---- colour map ------------------------------------------------------------

ZTresult CGIFLoader::installColorTable()
{
    if (!m_image.isBound())
        return ZTe_OK;
    const int format = m_transparent ? ZT_PIXFMT_RGBA : ZT_PIXFMT_RGB;
    for (int i = 0; i < 256; ++i) {
        const ZTresult result = m_image.SetMap(i, format, m_palette[i]);
        if (ZT_FAILED(result)) {
            m_log.error("Unable to install color table.");
            return result;
        }
    }
    return ZTe_OK;
}

// ---- decoding --------------------------------------------------------------

ZTresult CGIFLoader::decodeImage(const CZtUser_Monitor& monitor)
{
    int w = 0, h = 0;
    m_image.Size(&w, &h);
    const int codeSize = ReadByte(m_file);
    if (w <= 0 || h <= 0 || codeSize < 0)
        return ZTe_FAILED;
    CGIFLzwDecoder lzw;
    lzw.initialize(codeSize);

    static const int kFirst[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    int x = 0, y = 0, pass = 0;
    bool wrote = false;
    ZTresult firstFailure = ZTe_OK;
    uint8_t data[255];
    uint8_t batch[4096];
    for (int size = ReadByte(m_file); size > 0; size = ReadByte(m_file)) {
        // A file shortened since recognition ends the image data here.
        const size_t got = fread(data, 1, static_cast<size_t>(size), m_file);
        if (got > 0)
            memcpy(lzw.setInput(static_cast<int32_t>(got)), data, got);
        int32_t count = sizeof batch;
        while (got > 0 && lzw.decode(batch, count)) {
            bool failed = false;
            for (int32_t i = 0; i < count; ++i) {
                const ZTresult code = m_image.SetIndex(x, y, batch[i]);
                wrote = true;
                if (ZT_FAILED(code)) {
                    failed = true;
                    if (!ZT_FAILED(firstFailure))
                        firstFailure = code;
                }
                if (++x < w)
                    continue;
                x = 0;
                bool complete = false;
                if (!m_interlaced) {
                    complete = ++y >= h;
                } else {
                    y += kStep[pass];
                    while (y >= h && !complete) {
                        if (++pass == 4)
                            complete = true;
                        else
                            y = kFirst[pass];
                    }
                }
                if (complete) {
                    lzw.finish(); // the rest of the data is passed over
                    break;
                }
                if (monitor.Step())
                    return ZTe_ABORT;
            }
            if (failed)
                break; // the rest of this sub-block is dropped
            count = sizeof batch;
        }
        if (got < static_cast<size_t>(size))
            break;
    }
    if (ZT_FAILED(firstFailure))
        return firstFailure;
    return wrote ? ZTe_OK : ZTe_FAILED;
}
