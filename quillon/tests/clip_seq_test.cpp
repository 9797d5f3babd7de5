// Image sequences: resolution of a pattern by frame with hold, repeat and
// ping-pong ends (counted from the first frame), the name at the frame,
// the field's digit rules and its ':' number, frame ranges on disk,
// patterns from numbered file names, and sequence items at an evaluation.
#include <limits.h>

#include <string>

#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/timesys.h>

#include <capture.h>

#include "clip_fixture.h"

namespace {

class ClipSeqTest : public ClipTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ClipTest::SetUp());
        for (const char* name : {"s1.tga", "s2.tga", "s3.tga", "s5.tga"})
            ASSERT_TRUE(WriteImage(Path(name))) << name;
        pattern = Path("s[#].tga");
    }

    // The resolved name at frame (fps 1) and the name at the frame.
    struct Resolved
    {
        std::string file;
        std::string atFrame;
        bool null = false;
    };
    static Resolved Resolve(const std::string& p, int frame, int first, int last, int start, int end)
    {
        Resolved r;
        char* atFrame = nullptr;
        char* file = VideoSeqResolvePattern(p.c_str(), frame, 1.0, first, last, start, end, &atFrame);
        r.null = !file;
        r.file = file ? file : "";
        r.atFrame = atFrame ? atFrame : "";
        StringFree(file);
        StringFree(atFrame);
        return r;
    }
    std::string Name(const std::string& path) const { return path.empty() ? "" : path.substr(dir.size() + 1); }

    std::string pattern;
};

TEST_F(ClipSeqTest, FramesResolveToTheNearestEarlierFileAndTheEndBehaviour)
{
    struct Case
    {
        int frame, first, last, start, end;
        const char* file;
        const char* atFrame;
    };
    const Case cases[] = {
        {4, 1, 5, 1, VIDEOSEQ_HOLD, "s3.tga", "s4.tga"},      // missing frame: the one before
        {7, 1, 5, 1, VIDEOSEQ_HOLD, "s5.tga", "s5.tga"},      // held at the last
        {7, 1, 5, 1, VIDEOSEQ_REPEAT, "s2.tga", "s2.tga"},    // 7 - 1 = 6, 6 mod 5 = 1: frame 2
        {7, 1, 5, 1, VIDEOSEQ_PINGPONG, "s3.tga", "s3.tga"},  // 1 2 3 4 5 4 3: frame 7 is 3
        {0, 1, 5, 1, VIDEOSEQ_HOLD, "s1.tga", "s1.tga"},      // before the first: the first
        {3, 1, 5, 3, VIDEOSEQ_HOLD, "s1.tga", "s1.tga"},      // start 3 shows frame 1 at 3
        {2, 5, 1, 5, VIDEOSEQ_HOLD, "s2.tga", "s2.tga"},      // first above last: swapped
        // Counted from the first frame: repeat of 2..5 at 6 comes round to 2, at 1
        // (one before the first) mirrors to 3.
        {6, 2, 5, 2, VIDEOSEQ_REPEAT, "s2.tga", "s2.tga"},
        {1, 2, 5, 2, VIDEOSEQ_REPEAT, "s3.tga", "s3.tga"},
        {7, 2, 5, 2, VIDEOSEQ_PINGPONG, "s3.tga", "s3.tga"}, // 2 3 4 5 4 3: frame 7 is 3
        // First equal to last: that frame, with no division by zero.
        {9, 3, 3, 3, VIDEOSEQ_PINGPONG, "s3.tga", "s3.tga"},
        {9, 3, 3, 3, VIDEOSEQ_REPEAT, "s3.tga", "s3.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " first " << c.first << " last " << c.last
                                        << " start " << c.start << " end " << c.end);
        const Resolved r = Resolve(pattern, c.frame, c.first, c.last, c.start, c.end);
        ASSERT_FALSE(r.null);
        EXPECT_EQ(Name(r.file), c.file);
        EXPECT_EQ(Name(r.atFrame), c.atFrame);
    }
}

TEST_F(ClipSeqTest, TheFieldRules)
{
    ASSERT_TRUE(WriteImage(Path("s0042.tga")));
    ASSERT_TRUE(WriteImage(Path("s12345.tga")));
    ASSERT_TRUE(WriteImage(Path("sx.tga")));
    struct Case
    {
        const char* field;
        int first;
        const char* file; // at frame 50, last open
    };
    const Case cases[] = {
        {"[??####]", 0, "s0042.tga"}, // 2 to 4 digits
        {"[*]", 0, "s0042.tga"},      // any number of digits (12345 is past the frame)
        {"[#]", 0, "s5.tga"},
        {"[]", 0, "s0042.tga"},
        {"[#:3-9]", 1, "s5.tga"},     // the first frame raised to 3
        {"[#:9]", 1, "s0042.tga"},    // raised to 9: nothing in range, the first file that fits
        {"[#:-9]", 1, "s5.tga"},      // '-' after ':' raises nothing
        {"[#:99999999999]", 1, "s5.tga"}, // a number past the frame range raises nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const Resolved r = Resolve(Path(std::string("s") + c.field + ".tga"), 50, c.first, -1, c.first, VIDEOSEQ_HOLD);
        ASSERT_FALSE(r.null);
        EXPECT_EQ(Name(r.file), c.file);
    }
    int first = 0, last = 0;
    EXPECT_EQ(VideoSeqFindPatternBounds(Path("s[??####].tga").c_str(), &first, &last), 1);
    EXPECT_EQ(first, 42);
    EXPECT_EQ(last, 42);
    EXPECT_EQ(VideoSeqFindPatternBounds(Path("s[*].tga").c_str(), &first, &last), 6);
    EXPECT_EQ(last, 12345);

    // [#:3-9] raises a first frame of 1 to 3: at frame 2, nothing is in range.
    const Resolved raised = Resolve(Path("s[#:3-9].tga"), 2, 1, 5, 1, VIDEOSEQ_HOLD);
    EXPECT_EQ(Name(raised.file), "s3.tga");
}

TEST_F(ClipSeqTest, PatternsWithoutAFieldAndUnreadableFolders)
{
    const int level = DBlevel();
    DBenable(2);
    DebugCapture capture;
    const Resolved plain = Resolve(Path("s1.tga"), 3, 1, 5, 1, VIDEOSEQ_HOLD);
    DBenable(level);
    EXPECT_EQ(Name(plain.file), "s1.tga");
    EXPECT_NE(capture.str().find("VideoSeqResolvePattern():  No pattern; returning"), std::string::npos);
    EXPECT_TRUE(Resolve(Path("s[#.tga"), 3, 1, 5, 1, VIDEOSEQ_HOLD).null);
    EXPECT_TRUE(Resolve(dir + "/missing/s[#].tga", 3, 1, 5, 1, VIDEOSEQ_HOLD).null);
    const Resolved none = Resolve(Path("t[#].tga"), 3, 1, 5, 1, VIDEOSEQ_HOLD);
    EXPECT_FALSE(none.null);
    EXPECT_EQ(none.file, "") << "no file fits";
    // Letter case counts: S[#].tga names other files.
    EXPECT_EQ(Resolve(Path("S[#].tga"), 3, 1, 5, 1, VIDEOSEQ_HOLD).file, "");

    int first = 7, last = 7;
    EXPECT_EQ(VideoSeqFindPatternBounds(pattern.c_str(), &first, &last), 4);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 5);
    first = last = 7;
    EXPECT_EQ(VideoSeqFindPatternBounds(Path("s1.tga").c_str(), &first, &last), 0);
    EXPECT_EQ(first, 7) << "no field: outputs left alone";
    EXPECT_EQ(VideoSeqFindPatternBounds((dir + "/missing/s[#].tga").c_str(), &first, &last), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST_F(ClipSeqTest, PatternsFromNumberedFileNames)
{
    struct Case
    {
        const char* name;
        const char* pattern; // null: none
    };
    const Case cases[] = {
        {"C:/a/render0042.tga", "C:/a/render[####].tga"},
        {"C:/a/shot.0042", "C:/a/shot.[####]"},
        {"C:/a/a1b22.tif", "C:/a/a1b[##].tif"},
        {"/a9/plain.tga", nullptr},
        {"/a/name", nullptr},
        {"/a/name.", nullptr},
        {"/a/x.t1g", "/a/x.t[#]g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char* p = VideoSeqFindPatternInFilename(c.name);
        if (c.pattern)
            EXPECT_STREQ(p, c.pattern);
        else
            EXPECT_EQ(p, nullptr);
        StringFree(p);
    }
    EXPECT_EQ(VideoSeqFindPatternInFilename(nullptr), nullptr);
    // A name longer than any fixed buffer keeps all of its text.
    const std::string longName = "/" + std::string(3000, 'd') + "/frame0007.exr";
    char* p = VideoSeqFindPatternInFilename(longName.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p), "/" + std::string(3000, 'd') + "/frame[####].exr");
    StringFree(p);
}

TEST_F(ClipSeqTest, ASequenceItemResolvesAtTheEvaluationTime)
{
    CineItem* seq = Clip(CLIP_TYPE_SEQUENCE_NAME);
    ASSERT_NE(seq, nullptr);
    ASSERT_TRUE(SetText(seq, "pattern", pattern));
    ASSERT_TRUE(SetInt(seq, "firstFrame", 1));
    ASSERT_TRUE(SetInt(seq, "lastFrame", 5));
    ASSERT_TRUE(SetInt(seq, "startFrame", 1));
    CineEval* eval = CineEvalCreate(scene);
    ASSERT_NE(eval, nullptr);
    CineEvalSetAction(eval, setup);
    CineEvalSetTime(eval, 4.0 / TimeGlobalFPS());
    CinemaEvaluate(eval);
    char* atFrame = nullptr;
    char* file = VideoSeqActualFilename(eval, seq, &atFrame);
    EXPECT_EQ(Name(file ? file : ""), "s3.tga");
    EXPECT_EQ(Name(atFrame ? atFrame : ""), "s4.tga");
    StringFree(file);
    StringFree(atFrame);
    file = VideoSeqEvalFilename(eval, seq);
    EXPECT_EQ(Name(file ? file : ""), "s3.tga");
    StringFree(file);

    // The stack's source is the resolved file.
    EvalStack* stack = Stack(eval, seq);
    EXPECT_EQ(FilterNames(stack), (std::vector<std::string>{"image-sequence:_internal"}));
    ImageMetrics m{};
    ImageStackFetchMetrics(stack, &m);
    EXPECT_EQ(m.width, 4);
    EXPECT_EQ(std::string(m.fileName), Path("s3.tga"));
    EXPECT_NE(ImageStackEvaluate(stack, 4, 4, 1), nullptr);

    // A name tag replaces the resolved name (at frame 2, whose filter is new).
    const uint32_t tag = 0x53455154; // 'SEQT'
    Step([&] { CineItemSetTag(seq, tag, Path("s5.tga").c_str()); });
    VideoSeqSetNameTag(tag);
    CineEvalDestroy(eval);
    eval = CineEvalCreate(scene);
    ASSERT_NE(eval, nullptr);
    CineEvalSetAction(eval, setup);
    CineEvalSetTime(eval, 2.0 / TimeGlobalFPS());
    CinemaEvaluate(eval);
    ImageStackFetchMetrics(Stack(eval, seq), &m);
    VideoSeqSetNameTag(0);
    EXPECT_EQ(std::string(m.fileName), Path("s5.tga"));
    CineEvalDestroy(eval);
}

} // namespace
