// ies_file.cpp -- the IES LM-63 reader. Sections: the line reader, value
// groups (IESReadValues, IESScanFields), tilt data, the file, release.
#include <lumenfile/ies.h>
#include <lumenfile/number.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Lines up to the "TILT=" line are read in pieces of 80 characters, later
// ones in pieces of 512; a longer line gives several pieces.
const size_t kLabelPiece = 80;
const size_t kValuePiece = 512;

struct Lines
{
    FILE* file;
    const char* name; // for the messages
};

void OutOfMemory()
{
    fputs("ERROR: out of memory\n", stderr);
}

// Reads one piece of at most max characters into buf (max + 1 bytes) without
// its line end. LF, CR LF and a lone CR end a line; a line end right after a
// full piece belongs to it. At the end of the file or a read error: the
// message and false.
bool ReadPiece(const Lines& in, char* buf, size_t max)
{
    size_t n = 0;
    bool any = false;
    for (;;) {
        int c = getc(in.file);
        if (c == EOF) {
            if (ferror(in.file)) {
                fprintf(stderr, "ERROR: could not read file %s\n", in.name);
                return false;
            }
            if (!any) {
                fprintf(stderr, "ERROR: unexpected end of file %s\n", in.name);
                return false;
            }
            break;
        }
        any = true;
        if (n == max) { // the piece is full: only a line end may still join it
            if (c == '\r') {
                const int d = getc(in.file);
                if (d != '\n' && d != EOF)
                    ungetc(d, in.file);
            } else if (c != '\n') {
                ungetc(c, in.file);
            }
            break;
        }
        if (c == '\n')
            break;
        if (c == '\r') {
            const int d = getc(in.file);
            if (d != '\n' && d != EOF)
                ungetc(d, in.file);
            break;
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Reads a group of count values that starts on a new line and may run over
// several; convert(i, p) converts value i at p and advances p. Anything after
// the last value on its line is ignored. An empty first line or a value that
// does not convert fails without a message.
template <typename Convert>
bool ReadGroup(const Lines& in, int32_t count, Convert convert)
{
    if (count <= 0)
        return true;
    char line[kValuePiece + 1];
    if (!ReadPiece(in, line, kValuePiece))
        return false;
    const char* p = line;
    while (IsBlank(*p))
        ++p;
    if (!*p)
        return false;
    for (int32_t i = 0;;) {
        if (!convert(i, p))
            return false;
        if (++i == count)
            return true;
        for (;;) {
            while (IsBlank(*p) || *p == ',')
                ++p;
            if (*p)
                break;
            if (!ReadPiece(in, line, kValuePiece))
                return false;
            p = line;
        }
    }
}

// Reads count float values into values.
bool IESReadValues(const Lines& in, float* values, int32_t count)
{
    return ReadGroup(in, count, [values](int32_t i, const char*& p) {
        double v = 0.0;
        if (!lumen::ParseNumber(p, v))
            return false;
        values[i] = static_cast<float>(v);
        return true;
    });
}

// Reads the fields of a format of "%d" and "%f" pairs into the destinations
// (int32_t* and float*, in the format's order).
bool IESScanFields(const Lines& in, const char* format, void* const* destinations)
{
    const size_t fields = strlen(format) / 2;
    for (size_t i = 0; i < fields; ++i) {
        const char kind = format[2 * i + 1];
        if (format[2 * i] != '%' || (kind != 'd' && kind != 'D' && kind != 'f' && kind != 'F'))
            return false;
    }
    return ReadGroup(in, static_cast<int32_t>(fields), [format, destinations](int32_t i, const char*& p) {
        const char kind = format[2 * i + 1];
        if (kind == 'd' || kind == 'D')
            return lumen::ParseInteger(p, *static_cast<int32_t*>(destinations[i]));
        double v = 0.0;
        if (!lumen::ParseNumber(p, v))
            return false;
        *static_cast<float*>(destinations[i]) = static_cast<float>(v);
        return true;
    });
}

// A zero-filled array of count floats; null (with the message) when it
// cannot be allocated.
float* NewValues(int32_t count)
{
    float* out = static_cast<float*>(calloc(static_cast<size_t>(count), sizeof(float)));
    if (!out)
        OutOfMemory();
    return out;
}

char* Copy(const char* text)
{
    char* out = strdup(text);
    if (!out)
        OutOfMemory();
    return out;
}

// The leading decimal integer of a line, 0 when it starts with none.
int32_t LeadingInteger(const char* line)
{
    while (IsBlank(*line))
        ++line;
    int32_t value = 0;
    return lumen::ParseInteger(line, value) ? value : 0;
}

bool ReadTilt(const Lines& in, IESProfile* profile)
{
    char line[kValuePiece + 1];
    if (!ReadPiece(in, line, kValuePiece))
        return false;
    profile->lampToLuminaire = LeadingInteger(line);
    if (!ReadPiece(in, line, kValuePiece))
        return false;
    profile->tiltCount = LeadingInteger(line);
    if (profile->tiltCount < 0 || profile->tiltCount > IES_MAX_ANGLES) {
        OutOfMemory(); // no array of that count can be made
        return false;
    }
    if (profile->tiltCount == 0)
        return true;
    return (profile->tiltAngles = NewValues(profile->tiltCount))
        && IESReadValues(in, profile->tiltAngles, profile->tiltCount)
        && (profile->tiltFactors = NewValues(profile->tiltCount))
        && IESReadValues(in, profile->tiltFactors, profile->tiltCount);
}

// A tilt file named relatively lies beside the profile.
std::string TiltPath(const char* profilePath, const char* name)
{
    const char* slash = strrchr(profilePath, '/');
    if (name[0] == '/' || !slash)
        return name;
    return std::string(profilePath, static_cast<size_t>(slash - profilePath) + 1) + name;
}

bool HasIesExtension(const char* path)
{
    const char* dot = strrchr(path, '.');
    return dot && (dot[1] == 'i' || dot[1] == 'I') && (dot[2] == 'e' || dot[2] == 'E')
        && (dot[3] == 's' || dot[3] == 'S');
}

bool AppendLabel(IESLabelLine**& tail, const char* text)
{
    auto* node = static_cast<IESLabelLine*>(calloc(1, sizeof(IESLabelLine)));
    if (!node) {
        OutOfMemory();
        return false;
    }
    *tail = node;
    tail = &node->next;
    return (node->text = Copy(text)) != nullptr;
}

bool ReadBody(const Lines& in, const char* path, IESProfile* profile)
{
    char line[kValuePiece + 1];
    if (!ReadPiece(in, line, kLabelPiece))
        return false;
    if (strcmp(line, "IESNA:LM-63-1995") == 0) {
        profile->format = IES_FORMAT_1995;
    } else if (strcmp(line, "IESNA91") == 0) {
        profile->format = IES_FORMAT_1991;
    } else {
        if (!HasIesExtension(path))
            return false;
        profile->format = IES_FORMAT_1986;
        rewind(in.file); // the first line is a label line
    }

    IESLabelLine** tail = &profile->labels;
    for (;;) {
        if (!ReadPiece(in, line, kLabelPiece))
            return false;
        if (strncmp(line, "TILT=", 5) == 0)
            break;
        if (!AppendLabel(tail, line))
            return false;
    }
    if (!(profile->tilt = Copy(line + 5)))
        return false;
    if (strcmp(profile->tilt, "INCLUDE") == 0) {
        if (!ReadTilt(in, profile))
            return false;
    } else if (strcmp(profile->tilt, "NONE") != 0) {
        const std::string tiltPath = TiltPath(path, profile->tilt);
        FILE* tiltFile = fopen(tiltPath.c_str(), "rb");
        if (!tiltFile)
            return false;
        const bool read = ReadTilt({tiltFile, tiltPath.c_str()}, profile);
        fclose(tiltFile);
        if (!read)
            return false;
    }

    void* const header[] = {&profile->lampCount,     &profile->lumensPerLamp,   &profile->candelaMultiplier,
                            &profile->verticalCount, &profile->horizontalCount, &profile->photometricType,
                            &profile->unitsType,     &profile->width,           &profile->length,
                            &profile->height};
    if (!IESScanFields(in, "%d%f%f%d%d%d%d%f%f%f", header))
        return false;
    void* const electrical[] = {&profile->ballastFactor, &profile->ballastLampFactor, &profile->inputWatts};
    if (!IESScanFields(in, "%f%f%f", electrical))
        return false;

    const int32_t nv = profile->verticalCount;
    const int32_t nh = profile->horizontalCount;
    if (nv < 1 || nh < 1)
        return false; // a table without angles has no light in it
    if (nv > IES_MAX_ANGLES || nh > IES_MAX_ANGLES || int64_t{nv} * nh > IES_MAX_CANDELAS) {
        OutOfMemory();
        return false;
    }
    if (!(profile->verticalAngles = NewValues(nv)) || !IESReadValues(in, profile->verticalAngles, nv))
        return false;
    if (!(profile->horizontalAngles = NewValues(nh)) || !IESReadValues(in, profile->horizontalAngles, nh))
        return false;
    profile->candela = static_cast<float**>(calloc(static_cast<size_t>(nh), sizeof(float*)));
    if (!profile->candela) {
        OutOfMemory();
        return false;
    }
    for (int32_t h = 0; h < nh; ++h)
        if (!(profile->candela[h] = NewValues(nv)) || !IESReadValues(in, profile->candela[h], nv))
            return false;
    return true;
}

} // namespace

int32_t IESReadFile(const char* path, IESProfile* profile)
{
    *profile = IESProfile{};
    if (!(profile->fileName = Copy(path)))
        return 0;
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "ERROR: could not open file %s\n", path);
        IESFreeProfile(profile);
        return 0;
    }
    const bool read = ReadBody({file, path}, path, profile);
    fclose(file);
    if (!read) {
        IESFreeProfile(profile);
        return 0;
    }
    return 1;
}

void IESFreeProfile(IESProfile* profile)
{
    free(profile->fileName);
    profile->fileName = nullptr;
    while (IESLabelLine* line = profile->labels) {
        profile->labels = line->next;
        free(line->text);
        free(line);
    }
    free(profile->tilt);
    profile->tilt = nullptr;
    free(profile->tiltAngles);
    profile->tiltAngles = nullptr;
    free(profile->tiltFactors);
    profile->tiltFactors = nullptr;
    free(profile->verticalAngles);
    profile->verticalAngles = nullptr;
    free(profile->horizontalAngles);
    profile->horizontalAngles = nullptr;
    if (profile->candela)
        for (int32_t h = 0; h < profile->horizontalCount; ++h)
            free(profile->candela[h]);
    free(profile->candela);
    profile->candela = nullptr;
}
