// docwriter_main.cpp -- writes a test document from a description:
//   tallyreel_docwriter DESCRIPTION OUTPUT    ("-" reads standard input)
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <docwriter/describe.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tallyreel_docwriter DESCRIPTION OUTPUT\n";
        return 2;
    }
    std::stringstream text;
    if (std::string(argv[1]) == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(argv[1]);
        if (!in) {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 1;
        }
        text << in.rdbuf();
    }
    try {
        if (!docwriter::Describe(text.str()).write(argv[2])) {
            std::cerr << "cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
