// eulumdat_file.cpp -- the EULUMDAT reader. Sections: the stream and the
// field reader, the header (lines 1-26), the data (26a-30), the sampler.
#include <lumenfile/eulumdat.h>
#include <lumenfile/number.h>

#include <string.h>

#include <algorithm>

// ---- the stream and the field reader ----------------------------------------

bool EULUMDATStream::open(const char* path)
{
    close();
    m_file = fopen(path, "rb");
    return m_file != nullptr;
}

void EULUMDATStream::close()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
    m_end = false;
}

int EULUMDATStream::get()
{
    const int c = m_file ? getc(m_file) : EOF;
    if (c == EOF)
        m_end = true;
    return c;
}

int EULUMDATStream::peek()
{
    if (!m_file)
        return EOF;
    const int c = getc(m_file);
    if (c != EOF)
        ungetc(c, m_file);
    return c;
}

size_t EULUMDATReadField(EULUMDATStream& in, char* buf, size_t width)
{
    if (width == 0)
        return 0;
    size_t n = 0;
    while (!in.atEnd()) {
        const int c = in.get();
        if (c == EOF || c == '\n')
            break;
        if (c == '\r') { // CR LF is one line end
            if (in.peek() == '\n')
                in.get();
            break;
        }
        if (n < width)
            buf[n++] = static_cast<char>(c);
        if (c <= 13)
            break;
    }
    buf[n] = '\0';
    return n;
}

namespace {

// The widest field of the format is 78 characters.
struct Field
{
    char text[79];
};

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

int32_t ReadInteger(EULUMDATStream& in, size_t width)
{
    Field f;
    EULUMDATReadField(in, f.text, width);
    const char* p = SkipBlanks(f.text);
    int32_t value = 0;
    return lumen::ParseInteger(p, value) ? value : 0;
}

// A number with a decimal point or a decimal comma; 0 when there is none.
float ReadNumber(EULUMDATStream& in, size_t width)
{
    Field f;
    EULUMDATReadField(in, f.text, width);
    if (char* comma = strchr(f.text, ','))
        *comma = '.';
    const char* p = SkipBlanks(f.text);
    double value = 0.0;
    return lumen::ParseNumber(p, value) ? static_cast<float>(value) : 0.0f;
}

std::string ReadText(EULUMDATStream& in, size_t width)
{
    Field f;
    const size_t n = EULUMDATReadField(in, f.text, width);
    return std::string(f.text, n);
}

// A one-character indicator: its digit, or -1 when the line does not start
// with a digit from lo to hi.
int32_t ReadIndicator(EULUMDATStream& in, char lo, char hi)
{
    Field f;
    EULUMDATReadField(in, f.text, 1);
    return f.text[0] >= lo && f.text[0] <= hi ? f.text[0] - '0' : -1;
}

ZTresult Fail(EULUMDATStream& in)
{
    in.close();
    return ZTe_FAILED;
}

} // namespace

void EULUMDATProfile::clearData()
{
    lampSets.clear();
    cAngles.clear();
    gammaAngles.clear();
    intensities.clear();
    peak = 0.0f;
}

// ---- the header ---------------------------------------------------------------

ZTresult EULUMDATReadHeader(EULUMDATStream& in, EULUMDATProfile& p)
{
    p.company = ReadText(in, 78);
    if ((p.type = ReadIndicator(in, '1', '3')) < 0)
        return Fail(in);
    if ((p.symmetry = ReadIndicator(in, '0', '4')) < 0)
        return Fail(in);
    if (in.atEnd())
        return Fail(in);
    p.planes = ReadInteger(in, 2);
    p.planeDistance = ReadInteger(in, 5);
    p.gammaCount = ReadInteger(in, 2);
    p.gammaDistance = ReadInteger(in, 5);
    if (p.planes <= 0 || p.gammaCount <= 0)
        return Fail(in);
    p.report = ReadText(in, 78);
    p.luminaire = ReadText(in, 78);
    p.number = ReadText(in, 78);
    p.fileName = ReadText(in, 8);
    p.dateUser = ReadText(in, 78);
    for (float* v :
         {&p.length, &p.width, &p.height, &p.areaLength, &p.areaWidth, &p.areaHeight[0], &p.areaHeight[1],
          &p.areaHeight[2], &p.areaHeight[3], &p.downwardFlux, &p.lightOutputRatio})
        *v = ReadNumber(in, 4);
    p.conversion = ReadNumber(in, 6);
    p.tilt = ReadNumber(in, 6);
    p.lampSetCount = ReadInteger(in, 4);
    if (p.lampSetCount <= 0 || in.atEnd())
        return Fail(in);
    return ZTe_OK;
}

// ---- the data -----------------------------------------------------------------

void EULUMDATReadData(EULUMDATStream& in, EULUMDATProfile& p)
{
    const int32_t mc = p.planes;
    switch (p.symmetry) {
    case 1:
        p.firstPlane = 1;
        p.lastPlane = 1;
        break;
    case 2:
        p.firstPlane = 1;
        p.lastPlane = mc / 2 + 1;
        break;
    case 3:
        p.firstPlane = 3 * mc / 4 + 1;
        p.lastPlane = 3 * mc / 4 + mc / 2 + 1;
        break;
    case 4:
        p.firstPlane = 1;
        p.lastPlane = mc / 4 + 1;
        break;
    default:
        p.firstPlane = 1;
        p.lastPlane = mc;
        break;
    }
    const size_t stored = static_cast<size_t>(p.lastPlane - p.firstPlane + 1);
    const size_t ng = static_cast<size_t>(p.gammaCount);
    p.totalFlux = 0.0;
    p.peak = 0.0f;
    p.lampSets.assign(static_cast<size_t>(p.lampSetCount), EULUMDATLampSet{});
    p.cAngles.assign(static_cast<size_t>(mc), 0.0f);
    p.gammaAngles.assign(ng, 0.0f);
    p.intensities.assign(stored * ng, 0.0f);

    for (EULUMDATLampSet& set : p.lampSets)
        set.count = ReadInteger(in, 4);
    for (EULUMDATLampSet& set : p.lampSets)
        set.type = ReadText(in, 24);
    for (EULUMDATLampSet& set : p.lampSets) {
        set.flux = ReadNumber(in, 12);
        p.totalFlux += set.flux;
    }
    for (EULUMDATLampSet& set : p.lampSets)
        set.colour = ReadText(in, 16);
    for (EULUMDATLampSet& set : p.lampSets)
        set.rendering = ReadText(in, 6);
    for (EULUMDATLampSet& set : p.lampSets)
        set.watts = ReadNumber(in, 8);
    for (float& ratio : p.directRatios)
        ratio = ReadNumber(in, 7);
    for (float& angle : p.cAngles)
        angle = ReadNumber(in, 6);
    for (float& angle : p.gammaAngles)
        angle = ReadNumber(in, 6);
    for (float& value : p.intensities) {
        value = ReadNumber(in, 6);
        p.peak = std::max(p.peak, value);
    }
    in.close();
}

// ---- the sampler --------------------------------------------------------------

double EULUMDATSample(const EULUMDATProfile& p, double c, double gamma)
{
    if (p.gammaAngles.empty() || p.cAngles.empty() || p.intensities.empty() || gamma > p.gammaAngles.back())
        return 0.0;
    const lumen::Bracket bc = lumen::Around(p.cAngles.data(), p.cAngles.size(), c);
    const lumen::Bracket bg = lumen::Around(p.gammaAngles.data(), p.gammaAngles.size(), gamma);
    const size_t ng = p.gammaAngles.size();
    const size_t last = p.intensities.size() / ng - 1; // the last stored plane
    const size_t cl = std::min(bc.lower, last), cu = std::min(bc.upper, last);
    auto at = [&](size_t plane, size_t j) { return static_cast<double>(p.intensities[plane * ng + j]); };
    const double a = at(cl, bg.lower) + (at(cu, bg.lower) - at(cl, bg.lower)) * bc.weight;
    const double b = at(cl, bg.upper) + (at(cu, bg.upper) - at(cl, bg.upper)) * bc.weight;
    return a + (b - a) * bg.weight;
}
