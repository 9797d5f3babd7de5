// wirerecords.h -- writes wireframe curve records and curve groups in their
// stream forms at a document version.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <docwriter/archive.h>
#include <docwriter/linefontrecords.h>

namespace docwriter {

struct WireCurveForm
{
    int32_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // first to eighth
    // Stored floats: 2 or 3 per point (the reader's mode decides).
    std::vector<float> coords;
    int32_t pointCount = 0;
    std::optional<LFEntryForm> lineFont;
    int32_t kind = 0;
    std::vector<double> parameters; // written for kinds 1-3
};
void WriteWireCurve(ArchiveWriter& w, const WireCurveForm& c, unsigned version);

struct WireGroupForm
{
    int32_t values[5] = {11, 12, 13, 14, 15};
    std::vector<WireCurveForm> curves;
};
void WriteWireGroup(ArchiveWriter& w, const WireGroupForm& g, unsigned version);

} // namespace docwriter
