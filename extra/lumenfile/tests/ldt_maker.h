// ldt_maker.h -- EULUMDAT files for the tests: one line a value, every line
// editable by its number in the format (1 = company ... 26 = lamp sets).
#pragma once

#include <string>
#include <vector>

namespace ldtmake {

struct Ldt
{
    // Lines 1 to 26 of a luminaire with two C-planes (0 and 180), three
    // gamma angles (0, 45, 90) and one lamp set of 2000 lm.
    std::vector<std::string> head = {"Maker", "1",     "0",    "2",    "180", "3",  "45",  "R1", "Lamp",
                                     "N1",    "l.ldt", "2026", "1200", "300", "50", "600", "0",  "0",
                                     "0",     "0",     "0",    "100",  "80",  "1",  "0",   "1"};
    std::vector<std::string> lampSets = {"1", "LED", "2000", "3000K", "1A", "20"};
    std::vector<std::string> ratios = std::vector<std::string>(10, "0.5");
    std::vector<std::string> cAngles = {"0", "180"};
    std::vector<std::string> gammaAngles = {"0", "45", "90"};
    std::vector<std::string> intensities = {"300", "200", "100", "250", "150", "50"};

    std::string& line(int number) { return head[static_cast<size_t>(number - 1)]; }

    std::string text(const char* end = "\n") const
    {
        std::string out;
        for (const auto* part : {&head, &lampSets, &ratios, &cAngles, &gammaAngles, &intensities})
            for (const std::string& l : *part)
                out += l + end;
        return out;
    }
};

} // namespace ldtmake
