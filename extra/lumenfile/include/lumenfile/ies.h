// ies.h -- the reader of IESNA LM-63 photometric files (the 1986, 1991 and
// 1995 editions) into a profile record: label lines, lamp data, tilt data,
// the luminous opening, the electrical factors, the angle lists and the
// candela table.
//
//   IESProfile profile{};
//   if (IESReadFile("lamp.ies", &profile)) { ...; IESFreeProfile(&profile); }
//
// The reader writes its messages to standard error ("ERROR: ...") and answers
// 1 or 0; after a failure nothing stays allocated and the pointers are null.
// Files are read in binary: LF, CR LF and lone CR all end a line, and every
// number is read in the C locale whatever the process's locale.
#pragma once

#include <stdint.h>

// Limits on what a file may ask the reader to allocate.
#define IES_MAX_ANGLES 10000      // vertical, horizontal and tilt counts each
#define IES_MAX_CANDELAS 10000000 // vertical count x horizontal count

// Editions (IESProfile::format).
enum {
    IES_FORMAT_1986 = 0, // no edition line
    IES_FORMAT_1991 = 1, // "IESNA91"
    IES_FORMAT_1995 = 2, // "IESNA:LM-63-1995"
};

struct IESLabelLine
{
    char* text; // the line without its line end
    IESLabelLine* next;
};

struct IESProfile
{
    char* fileName; // the path given to the reader
    int32_t format;
    IESLabelLine* labels; // in file order
    int32_t lampCount;
    float lumensPerLamp;
    float candelaMultiplier; // kept, not applied to the table
    char* tilt;              // "NONE", "INCLUDE" or a tilt file's name
    int32_t lampToLuminaire; // set only when tilt data is read
    int32_t tiltCount;       // likewise
    float* tiltAngles;
    float* tiltFactors;
    int32_t unitsType; // 1 feet, 2 metres
    float width, length, height;
    float ballastFactor;
    float ballastLampFactor;
    float inputWatts;
    int32_t photometricType; // stored without interpretation
    int32_t verticalCount;
    int32_t horizontalCount;
    float* verticalAngles;
    float* horizontalAngles;
    float** candela; // horizontalCount rows of verticalCount values
};

// Reads the file into the caller's record: 1 when the whole file was read,
// 0 on any failure (see above).
int32_t IESReadFile(const char* path, IESProfile* profile);

// Releases every text, array and list node of the record and nulls them.
void IESFreeProfile(IESProfile* profile);
