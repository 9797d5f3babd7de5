// ies_maker.h -- IES files for the tests, in parts that the tests replace.
#pragma once

#include <string>

namespace iesmake {

// A small valid 1995 file in parts, each ending with its line end.
struct IesText
{
    std::string edition = "IESNA:LM-63-1995\n";
    std::string labels = "[TEST] lamp\n[MANUFAC] us\n";
    std::string tilt = "TILT=NONE\n";
    std::string header = "1 1000 1 3 2 1 2 0.5 0.6 0.1\n";
    std::string electrical = "1 1 40\n";
    std::string vertical = "0 45 90\n";
    std::string horizontal = "0 90\n";
    std::string candela = "100 80 60\n90 70 50\n";

    std::string text() const
    {
        return edition + labels + tilt + header + electrical + vertical + horizontal + candela;
    }
};

} // namespace iesmake
