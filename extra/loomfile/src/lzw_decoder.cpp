// lzw_decoder.cpp -- the LZW decoder of GIF image data.
#include <string.h>

#include <algorithm>

#include <loomfile/lzw.h>

CGIFLzwDecoder::CGIFLzwDecoder()
    : m_table(kTableSize)
{}

CGIFLzwDecoder::~CGIFLzwDecoder() = default;

void CGIFLzwDecoder::initialize(int32_t codeSize)
{
    m_finished = false;
    m_bits = 0;
    m_bitCount = 0;
    m_inputLength = 0;
    m_readPosition = 0;
    m_partCode = kNone;
    m_partOffset = 0;
    m_previous = kNone;
    // Twelve bits or more put the clear code, the end code and the first
    // free code outside the table: such a stream ends at its first code.
    m_unusable = codeSize < 0 || codeSize >= 12;
    m_codeSize = m_unusable ? 11 : codeSize;
    m_clear = m_unusable ? kTableSize : (1 << m_codeSize);
    m_end = m_clear + 1;
    m_next = m_end + 1;
    m_codeWidth = m_codeSize + 1;
    m_codeMask = (1u << m_codeWidth) - 1;
    if (!m_unusable)
        resetRoots();
}

void CGIFLzwDecoder::resetRoots()
{
    for (int32_t c = 0; c < m_clear; ++c)
        m_table[c].assign(1, static_cast<uint8_t>(c));
}

uint8_t* CGIFLzwDecoder::setInput(int32_t length)
{
    length = std::max(length, 0);
    if (m_capacity < length || !m_block) {
        m_block.reset(new uint8_t[std::max(length, 1)]);
        m_capacity = std::max(length, 1);
    }
    m_inputLength = length;
    m_readPosition = 0;
    return m_block.get();
}

void CGIFLzwDecoder::advance(int32_t code)
{
    if (m_previous != kNone && m_next < kTableSize) {
        ++m_next;
        if (m_next < kTableSize && (static_cast<uint32_t>(m_next) & m_codeMask) == 0) {
            ++m_codeWidth;
            m_codeMask = (m_codeMask << 1) | 1u;
        }
    }
    m_previous = code;
}

bool CGIFLzwDecoder::decode(uint8_t* out, int32_t& count)
{
    if (m_finished || m_inputLength == 0 || count <= 0)
        return false;
    const int32_t room = count;
    int32_t written = 0;
    if (m_unusable) {
        m_finished = true;
        count = 0;
        return true;
    }
    if (m_partCode != kNone) {
        const std::vector<uint8_t>& seq = m_table[m_partCode];
        const int32_t n = std::min(room, static_cast<int32_t>(seq.size()) - m_partOffset);
        memcpy(out, seq.data() + m_partOffset, static_cast<size_t>(n));
        written = n;
        m_partOffset += n;
        if (m_partOffset < static_cast<int32_t>(seq.size())) {
            count = written;
            return true;
        }
        m_partCode = kNone;
    }
    for (;;) {
        // Codes already in the accumulator come first (one put back, or
        // several bytes' worth), then the block's bytes one at a time.
        while (m_bitCount >= m_codeWidth) {
            const int32_t code = static_cast<int32_t>(m_bits & m_codeMask);
            m_bits >>= m_codeWidth;
            m_bitCount -= m_codeWidth;
            if (code == m_clear) {
                resetRoots();
                m_codeWidth = m_codeSize + 1;
                m_codeMask = (1u << m_codeWidth) - 1;
                m_next = m_end + 1;
                m_previous = kNone;
                continue;
            }
            // A first code that is not a root code would copy what the entry
            // kept from before the clear, one byte longer clear after clear.
            if (code > m_next || m_next == kTableSize || code == m_end
                || (m_previous == kNone && code >= m_clear)) {
                m_finished = true;
                count = written;
                return true;
            }
            if (m_previous != kNone) {
                const std::vector<uint8_t>& prev = m_table[m_previous];
                const uint8_t last = code == m_next ? prev[0] : m_table[code][0];
                std::vector<uint8_t>& entry = m_table[m_next];
                entry.assign(prev.begin(), prev.end());
                entry.push_back(last);
            }
            const std::vector<uint8_t>& seq = m_table[code];
            const int32_t length = static_cast<int32_t>(seq.size());
            if (length > room - written) {
                if (written > 0) {
                    // Put back: the next call takes the same code again.
                    m_bits = (m_bits << m_codeWidth) | static_cast<uint32_t>(code);
                    m_bitCount += m_codeWidth;
                    count = written;
                    return true;
                }
                // Not even an empty buffer holds it: hand it out in parts.
                memcpy(out, seq.data(), static_cast<size_t>(room));
                m_partCode = code;
                m_partOffset = room;
                advance(code);
                count = room;
                return true;
            }
            memcpy(out + written, seq.data(), static_cast<size_t>(length));
            written += length;
            advance(code);
        }
        if (m_readPosition >= m_inputLength)
            break;
        m_bits |= static_cast<uint32_t>(m_block[m_readPosition++]) << m_bitCount;
        m_bitCount += 8;
    }
    m_inputLength = 0;
    count = written;
    return true;
}
