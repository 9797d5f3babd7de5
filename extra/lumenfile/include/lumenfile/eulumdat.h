// eulumdat.h -- the reader of EULUMDAT photometric files (one value a line,
// fixed field widths) and the sampler of their intensity distribution.
//
//   EULUMDATStream in;  EULUMDATProfile profile;
//   if (in.open(path) && EULUMDATReadHeader(in, profile) == 0) {
//       EULUMDATReadData(in, profile);            // closes the stream
//       double cd = EULUMDATSample(profile, 0.0, 45.0);
//   }
//
// The header read checks lines 1 to 26 and fails with ZTe_FAILED (closing
// the stream); past a valid header nothing fails: missing values read as 0,
// missing texts as empty. No messages are written.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include <ztresult.h>

// A file read in binary: LF, CR LF and a lone CR each end a line. The end
// flag is set once a read finds the end of the file, as a stream's would be.
class EULUMDATStream
{
public:
    EULUMDATStream() = default;
    ~EULUMDATStream() { close(); }
    EULUMDATStream(const EULUMDATStream&) = delete;
    EULUMDATStream& operator=(const EULUMDATStream&) = delete;

    bool open(const char* path);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    bool atEnd() const { return m_end; }
    // The next character, or EOF (setting the end flag).
    int get();
    // The next character without taking it; the end flag stays as it is.
    int peek();

private:
    FILE* m_file = nullptr;
    bool m_end = false;
};

struct EULUMDATLampSet
{
    int32_t count;
    std::string type;      // at most 24 characters
    float flux;            // total luminous flux, lumens
    std::string colour;    // colour appearance or temperature, at most 16
    std::string rendering; // colour rendering group or index, at most 6
    float watts;           // including ballast
};

// The fields of one file (EULUMDAT line numbers in brackets).
struct EULUMDATProfile
{
    std::string company;                     // [1]
    int32_t type = 0;                        // [2] 1, 2 or 3
    int32_t symmetry = 0;                    // [3] 0 to 4
    int32_t planes = 0;                      // [4] Mc
    int32_t planeDistance = 0;               // [5]
    int32_t gammaCount = 0;                  // [6] Ng
    int32_t gammaDistance = 0;               // [7]
    std::string report;                      // [8]
    std::string luminaire;                   // [9]
    std::string number;                      // [10]
    std::string fileName;                    // [11]
    std::string dateUser;                    // [12]
    float length = 0, width = 0, height = 0; // [13-15] luminaire, mm
    float areaLength = 0;                    // [16] luminous area, mm
    float areaWidth = 0;                     // [17] 0 for a round area
    float areaHeight[4] = {};                // [18-21] C0, C90, C180, C270
    float downwardFlux = 0;                  // [22] percent
    float lightOutputRatio = 0;              // [23] percent
    float conversion = 0;                    // [24]
    float tilt = 0;                          // [25] degrees
    int32_t lampSetCount = 0;                // [26]
    std::vector<EULUMDATLampSet> lampSets;   // [26a-26f]
    float directRatios[10] = {};             // [27]
    std::vector<float> cAngles;              // [28] Mc values
    std::vector<float> gammaAngles;          // [29] Ng values
    int32_t firstPlane = 0;                  // Mc1, 1-based
    int32_t lastPlane = 0;                   // Mc2, 1-based
    std::vector<float> intensities;          // [30] cd/klm, stored plane-major
    double totalFlux = 0.0;                  // of all lamp sets
    float peak = 0.0f;                       // largest intensity, never below 0

    // Releases the data arrays of an earlier read and clears the peak.
    void clearData();
};

// Reads one line into buf (width + 1 bytes), cut to width characters, and
// answers the stored length. A character of code 13 or less other than a
// line end (a tab) is stored and ends the field; the rest of that line is
// the next field.
size_t EULUMDATReadField(EULUMDATStream& in, char* buf, size_t width);

// Lines 1 to 26: 0, or ZTe_FAILED with the stream closed.
ZTresult EULUMDATReadHeader(EULUMDATStream& in, EULUMDATProfile& profile);

// Lines 26a to 30 after a valid header; closes the stream.
void EULUMDATReadData(EULUMDATStream& in, EULUMDATProfile& profile);

// The intensity at C and gamma (degrees): linear in both, 0 beyond the last
// gamma angle. C-plane indices stay within the stored planes.
double EULUMDATSample(const EULUMDATProfile& profile, double c, double gamma);
