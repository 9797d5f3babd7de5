// telnet_assemble_test.cpp -- the line assembler: raw and telnet input fed
// whole, byte by byte and in random splits gives the same lines and the
// same abort flag.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <vantor/comp.h>

#include "../src/telnet_internal.h"

namespace {

struct Case
{
    const char* name;
    bool raw;
    std::string bytes;
    std::vector<std::string> lines;
    bool abort;
};

std::string S(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += char(b);
    return out;
}

const std::string kIAC = S({255});

std::vector<Case> Cases()
{
    return {
        {"CR LF alone", false, "\r\n", {}, false},
        {"CR LF", false, "ab\r\n", {"ab"}, false},
        {"CR NUL", false, S({'a', 'b', 13, 0}), {"ab"}, false},
        {"tab dropped", false, "a\tb\r\n", {"ab"}, false},
        {"backspace", false, "abc\bd\r\n", {"abd"}, false},
        {"raw keeps CR LF", true, S({'a', 13, 10, 'b', 0}), {S({'a', 13, 10, 'b'})}, false},
        {"raw empty lines", true, S({0, 0, 'x', 0}), {"x"}, false},
        {"IAC IAC",
         false,
         "a" + kIAC + kIAC + "b\r\n",
         {"a\xff"
          "b"},
         false},
        {"WILL option", false, kIAC + S({251, 24}) + "x\r\n", {"x"}, false},
        {"subnegotiation",
         false,
         kIAC + S({250, 24, 0}) + "abcde" + kIAC + S({240}) + "ls\r\n",
         {"ls"},
         false},
        {"erase character", false, "ab" + kIAC + S({247}) + "c\r\n", {"ac"}, false},
        {"erase line", false, "ab" + kIAC + S({248}) + "cd\r\n", {"cd"}, false},
        {"NOP and go ahead", false, "a" + kIAC + S({241}) + kIAC + S({249}) + "b\r\n", {"ab"}, false},
        {"break", false, kIAC + S({243}) + "\r\n", {}, true},
        {"interrupt", false, kIAC + S({244}) + "\r\n", {}, true},
        {"Ctrl-C first", false, S({3}) + "\r\n", {}, true},
        {"raw Ctrl-C first", true, S({3, 0}), {}, true},
        {"Ctrl-C inside", false, S({'a', 3, 'b'}) + "\r\n", {S({'a', 3, 'b'})}, false},
        {"two lines", false, "one\r\ntwo\n", {"one", "two"}, false},
        {"high bytes", false, S({'a', 128, 254}) + "\r\n", {S({'a', 128, 254})}, false},
    };
}

struct Collected
{
    std::vector<std::string> lines;
};

void Collect(void* user, const char* line, int32_t length)
{
    EXPECT_EQ(int32_t(strlen(line)), length);
    static_cast<Collected*>(user)->lines.emplace_back(line, size_t(length));
}

// Feeds the bytes in pieces of the given sizes (the rest at the end).
Collected Feed(const Case& c, const std::vector<size_t>& pieces)
{
    TelnetAssembler a;
    a.Reset();
    Collected out;
    size_t at = 0;
    for (size_t n : pieces) {
        n = std::min(n, c.bytes.size() - at);
        a.Feed(reinterpret_cast<const uint8_t*>(c.bytes.data()) + at, n, c.raw, Collect, &out);
        at += n;
    }
    a.Feed(reinterpret_cast<const uint8_t*>(c.bytes.data()) + at, c.bytes.size() - at, c.raw, Collect, &out);
    return out;
}

TEST(TelnetAssemble, LinesAndAbortWholeByteByByteAndInRandomSplits)
{
    std::mt19937 random(89);
    for (const Case& c : Cases()) {
        std::vector<std::vector<size_t>> splits = {{}, std::vector<size_t>(c.bytes.size(), 1)};
        for (int i = 0; i < 5; ++i) {
            std::vector<size_t> pieces;
            for (size_t left = c.bytes.size(); left > 0;) {
                const size_t n = 1 + random() % left;
                pieces.push_back(n);
                left -= n;
            }
            splits.push_back(pieces);
        }
        for (const auto& pieces : splits) {
            CompSetGlobalAbort(0);
            const Collected got = Feed(c, pieces);
            EXPECT_EQ(got.lines, c.lines) << c.name << " in " << pieces.size() << " pieces";
            EXPECT_EQ(CompIsGlobalAbortSet() != 0, c.abort) << c.name;
        }
    }
    CompSetGlobalAbort(0);
}

TEST(TelnetAssemble, ALongLineKeepsItsFirst4095Characters)
{
    for (bool raw : {false, true}) {
        const std::string text(5000, 'x');
        const std::string input = text + (raw ? std::string(1, '\0') : std::string("\r\n")) + "y"
            + (raw ? std::string(1, '\0') : std::string("\r\n"));
        TelnetAssembler a;
        a.Reset();
        Collected out;
        a.Feed(reinterpret_cast<const uint8_t*>(input.data()), input.size(), raw, Collect, &out);
        ASSERT_EQ(out.lines.size(), 2u);
        EXPECT_EQ(out.lines[0], std::string(4095, 'x'));
        EXPECT_EQ(out.lines[1], "y");
    }
}

} // namespace
