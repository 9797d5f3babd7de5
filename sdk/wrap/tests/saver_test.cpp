// The scene saver base on the fake engine: its passes and their result, the
// scan state's item walks and reads (channel objects, envelopes and hint
// texts too), the scene's file names, and paths against the written file.
#include <ztfake/services.h>

#include "saver_fixture.h"

namespace {

using namespace savertest;

TEST_F(SceneSaver, AMonitorGetsTheStepsOfTheCountingPass)
{
    scene->add("camera")->setName("A");
    scene->add("camera")->setName("B");
    int visits = 0;
    saver.scan = [&](TestSaver& s) {
        s.setType("camera");
        while (s.next())
            visits += s.isWritePass();
    };
    auto* monitor = new ztfake::Monitor;
    EXPECT_EQ(saver.save(ifc(scene), "/tmp/out.toy", monitor->first()), ZTe_OK);
    EXPECT_EQ(saver.passes, (std::vector<bool>{false, true}));
    EXPECT_EQ(monitor->total(), 3u); // two cameras and the end
    EXPECT_EQ(monitor->steps(), 3);
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(saver.out.calls,
              (std::vector<std::string>{"open /tmp/out.toy", "set count", "set write", "close"}));
    monitor->release();

    TestSaver once;
    EXPECT_EQ(once.save(ifc(scene), "/tmp/out.toy", nullptr), ZTe_OK);
    EXPECT_EQ(once.passes, (std::vector<bool>{true}));
}

TEST_F(SceneSaver, AMonitorAskingToStopEndsTheSaveWithAbort)
{
    scene->add("camera");
    scene->add("camera");
    int seen = 0;
    saver.scan = [&](TestSaver& s) {
        s.setType("camera");
        while (s.next())
            seen += s.isWritePass();
    };
    auto* monitor = new ztfake::Monitor;
    monitor->abortAt(1);
    EXPECT_EQ(saver.save(scene->first(), "/tmp/x.toy", monitor->first()), ZTe_ABORT);
    EXPECT_EQ(seen, 2); // the walk goes on to its end
    monitor->release();
}

TEST_F(SceneSaver, TheResultIsThePassesTheScansOrTheFiles)
{
    struct Case
    {
        bool opens, failsWhileWriting, recordMissing;
        ZTresult answer, expected;
    };
    const Case cases[] = {
        {true, false, true, ZTe_OK, ZTe_NOTFOUND},       // a recorded failure wins over an OK scan
        {true, false, true, ZTe_NOACCESS, ZTe_NOACCESS}, // the pass's own failure first
        {true, true, false, ZTe_OK, ZTe_FAILED},         // the file failed while writing
        {false, false, false, ZTe_OK, ZTe_FAILED},       // the file did not open
    };
    scene->add("light");
    for (const Case& c : cases) {
        TestSaver s;
        s.out.opens = c.opens;
        s.answer = c.answer;
        s.scan = [&c](TestSaver& t) {
            t.setType("light");
            t.next();
            if (c.recordMissing)
                t.channelFloat("noSuchChannel");
        };
        s.out.failsWhileWriting = c.failsWhileWriting;
        EXPECT_EQ(s.save(ifc(scene), "/tmp/x.toy", nullptr), c.expected);
        EXPECT_EQ(s.out.calls.back(), "close");
        EXPECT_EQ(s.passes.size(), c.opens ? 1u : 0u);
    }
}

TEST_F(SceneSaver, ItemWalksVisitTheirItemsInSceneOrder)
{
    for (const char* name : {"C1", "L1", "C2"})
        scene->add(name[0] == 'C' ? "camera" : "light")->setName(name);
    auto* mesh = scene->add("mesh");
    mesh->setName("M");
    auto* broken = scene->add("mesh");
    broken->setName("Broken");
    broken->failSlot(ZtGuids::Item, 24, ZTe_NOTFOUND); // its "mesh" channel cannot be found
    struct Case
    {
        const char* type;
        std::vector<std::string> visited;
    };
    const Case cases[] = {{"camera", {"C1", "C2"}}, {"noSuchType", {}}, {nullptr, {}}};
    for (const Case& c : cases) {
        std::vector<std::string> visited;
        saver.scan = [&](TestSaver& s) {
            s.setType(c.type);
            while (s.next())
                visited.emplace_back(s.uniqueName());
        };
        EXPECT_EQ(saver.save(ifc(scene), "/tmp/x.toy", nullptr), ZTe_OK);
        EXPECT_EQ(visited, c.visited) << (c.type ? c.type : "null");
    }

    saver.scan = [&](TestSaver& s) {
        EXPECT_TRUE(s.setItem(scene->find("L1")->first()));
        EXPECT_FALSE(s.scanner()->mesh.isBound()); // a light has no mesh
        EXPECT_STREQ(s.typeName(), "light");
        EXPECT_TRUE(s.isType("light"));
        EXPECT_FALSE(s.isType("noSuchType"));
        EXPECT_TRUE(s.setItem(mesh->first()));
        EXPECT_TRUE(s.scanner()->mesh.isBound() && s.scanner()->polygons.isBound());
        EXPECT_FALSE(s.setItem(broken->first()));
    };
    EXPECT_EQ(saver.save(ifc(scene), "/tmp/x.toy", nullptr), ZTe_NOTFOUND);
}

TEST_F(SceneSaver, TheSelectionWalkEndsAtTheFirstItemThatIsNoMesh)
{
    auto* a = scene->add("mesh");
    auto* b = scene->add("mesh");
    auto* light = scene->add("light");
    for (ztfake::Item* item : {a, b, light})
        engine.select(item->first());
    std::vector<bool> answers;
    saver.scan = [&](TestSaver& s) {
        for (int i = 0; i < 4; ++i)
            answers.push_back(s.nextSelected());
    };
    EXPECT_EQ(saver.save(ifc(scene), "/tmp/x.toy", nullptr), ZTe_OK);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
}

TEST_F(SceneSaver, ColorsAndVectorsNeedAllThreeChannels)
{
    engine.types().add("tint", "locator",
                       {{"color.R", ztfake::ChannelKind::Float},
                        {"color.G", ztfake::ChannelKind::Float},
                        {"shift.X", ztfake::ChannelKind::Float},
                        {"shift.Y", ztfake::ChannelKind::Float},
                        {"shift.Z", ztfake::ChannelKind::Float}});
    auto* item = scene->add("tint");
    item->writable("edit", item->channel("color.R"))->d = 0.5;
    item->writable("edit", item->channel("shift.Z"))->d = 2.0;
    double color[3] = {9, 9, 9};
    double shift[3] = {};
    ZTresult afterShift = ZTe_FAILED;
    saver.scan = [&](TestSaver& s) {
        s.setItem(item->first());
        s.channelVector("shift", shift);
        afterShift = s.result();
        s.channelColor("color", color);
    };
    EXPECT_EQ(saver.save(ifc(scene), "/tmp/x.toy", nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(afterShift, ZTe_OK);
    EXPECT_EQ(shift[2], 2.0);
    EXPECT_EQ(color[0] + color[1] + color[2], 0.0);
}

TEST_F(SceneSaver, HintTextsAreEmptyWithoutAHintTable)
{
    engine.types().add("switch", "locator", {{"mode", ztfake::ChannelKind::Integer}});
    auto* item = scene->add("switch");
    struct Case
    {
        const char* channel;
        ZTresult recorded;
    };
    const Case cases[] = {{"mode", ZTe_NOTAVAILABLE}, {"noSuchChannel", ZTe_NOTFOUND}};
    for (const Case& c : cases) {
        char text[8] = "stale";
        TestSaver s;
        s.scan = [&](TestSaver& t) {
            t.setItem(item->first());
            t.channelHint(c.channel, text, sizeof text);
        };
        EXPECT_EQ(s.save(ifc(scene), "/tmp/x.toy", nullptr), c.recorded) << c.channel;
        EXPECT_STREQ(text, "");
    }
}

TEST_F(SceneSaver, VerifyNeedsAMessageAndFillsIt)
{
    auto* message = new ztfake::Message;
    saver.check = [](TestSaver& s) {
        s.setMessage("test", 7);
        s.setMessageArgInt(1, 3);
    };
    EXPECT_EQ(saver.verify(ifc(scene), nullptr), ZTe_INVALIDARG);
    EXPECT_EQ(saver.verify(ifc(scene), message->first()), ZTe_OK);
    EXPECT_EQ(message->code(), 1);
    EXPECT_EQ(message->table(), "test");
    EXPECT_EQ(message->number(), 7u);
    EXPECT_EQ(message->arguments().at(1), "3");
    message->release();
}

TEST_F(SceneSaver, PathsAreMadeRelativeToTheFilesFolderOrTheOneAbove)
{
    struct Case
    {
        const char* file;
        const char* path;
        const char* expected;
        bool relative;
    };
    const Case cases[] = {
        {"/scenes/a/s.toy", "/scenes/a/tex/x.png", "tex/x.png", true},
        {"/scenes/a/s.toy", "/scenes/b/x.png", "b/x.png", true}, // the folder above
        {"/scenes/a/s.toy", "/other/x.png", "/other/x.png", false},
        {"/scenes/a/s.toy", "tex/x.png", "tex/x.png", true},
        {"C:\\scenes\\s.ext", "D:\\x.png", "D:\\x.png", false},
        {"", "/scenes/x.png", "/scenes/x.png", false}, // no file name
    };
    for (const Case& c : cases) {
        saver.out.name = c.file;
        std::string out;
        EXPECT_EQ(saver.relativePath(c.path, out), c.relative) << c.path;
        EXPECT_EQ(out, c.expected) << c.path;
        std::string inPlace = c.path;
        saver.relativePath(inPlace);
        EXPECT_EQ(inPlace, c.expected);
    }
    saver.out.name = "/scenes/a/s.toy";
    std::string out;
    EXPECT_TRUE(saver.absolutePath("tex/x.png", out));
    EXPECT_EQ(out, "/scenes/a/tex/x.png");
}

TEST_F(SceneSaver, HintTextsNameTheValue)
{
    engine.service<ztfake::ValueService>();
    static const ztfake::ValueService::Hint kModes[] = {{0, "off"}, {2, "spot"}, {0, nullptr}};
    engine.types().add("lamp", "locator", {{"mode", ztfake::ChannelKind::Integer}});
    engine.types().setHints("lamp", "mode", kModes);
    auto* item = scene->add("lamp");
    struct Case
    {
        int32_t value;
        size_t size; // of the buffer
        const char* text;
    };
    const Case cases[] = {{2, 16, "spot"}, {7, 16, "7"}, {2, 3, "sp"}}; // a small buffer gets the start
    for (const Case& c : cases) {
        item->writable("setup", item->channel("mode"))->i = c.value;
        char text[16] = "stale";
        saver.scan = [&](TestSaver& s) {
            s.setItem(item->first());
            s.channelHint("mode", text, c.size);
        };
        EXPECT_EQ(saver.save(ifc(scene), "/tmp/x.toy", nullptr), ZTe_OK);
        EXPECT_STREQ(text, c.text);
    }
}

// An envelope held through its interface.
struct EnvelopeRef : CZtLocalize<IZtEnvelopeAccess>
{
    EnvelopeRef()
        : CZtLocalize(ztfake::Guid(ZT_GUID_ENVELOPEACCESS))
    {}
};

TEST_F(SceneSaver, ChannelValueObjectsAndEnvelopesAreAdopted)
{
    auto* camera = scene->add("camera");
    camera->writable("setup", camera->channel("focalLen"))->d = 0.05;
    camera->writable("edit", camera->channel("resX"))->i = 640; // the edit action's own value
    auto* mesh = scene->add("mesh");
    mesh->mesh()->points.push_back({{1, 2, 3}});
    int points = -1;
    bool fromInteger = true, missing = true;
    ZTresult afterMissing = ZTe_FAILED;
    EnvelopeRef focal, resX, none;
    saver.scan = [&](TestSaver& s) {
        CZtUser_Mesh value;
        s.setItem(mesh->first());
        if (s.channelValue("mesh", value))
            points = value.PointCount();
        s.setItem(camera->first());
        fromInteger = s.channelValue("resX", value); // no object behind an integer
        s.channelEnvelope("focalLen", focal);
        s.channelEnvelopeAt(s.channelIndex("resX"), resX);
        missing = s.channelEnvelope("noSuchChannel", none);
        afterMissing = s.result();
    };
    EXPECT_EQ(saver.save(ifc(scene), "/tmp/x.toy", nullptr), ZTe_NOTFOUND);
    EXPECT_EQ(points, 1);
    EXPECT_FALSE(fromInteger);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(none.isBound());
    EXPECT_EQ(afterMissing, ZTe_NOTFOUND);
    // The envelopes outlive the scan and read the "edit" action.
    ASSERT_TRUE(focal.isBound() && resX.isBound());
    double d = 0.0;
    int32_t i = 0;
    EXPECT_EQ(focal.ifc()->table->IsInt(focal.ifc()), 0);
    EXPECT_EQ(focal.ifc()->table->Value(focal.ifc(), 0.0, &d), ZTe_OK);
    EXPECT_EQ(d, 0.05);
    EXPECT_EQ(resX.ifc()->table->IsInt(resX.ifc()), 1);
    EXPECT_EQ(resX.ifc()->table->IntValue(resX.ifc(), 0.0, &i), ZTe_OK);
    EXPECT_EQ(i, 640);
}

TEST_F(SceneSaver, TheScenesFileNames)
{
    struct Case
    {
        const char* file; // "" for none
        bool has;
        const char* full;
        const char* friendly;
        const char* bare; // without the extension
    };
    const Case cases[] = {{"/scenes/a/shot.v2.toy", true, "/scenes/a/shot.v2.toy", "shot.v2.toy", "shot.v2"},
                          {"", false, nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        scene->filename() = c.file;
        bool has = !c.has;
        std::string full, friendly, bare;
        const char* fullText = "x";
        saver.scan = [&](TestSaver& s) {
            has = s.hasFilename();
            fullText = s.filename();
            if (fullText)
                full = fullText;
            const char* f = s.friendlyFilename(0);
            friendly = f ? f : "(null)";
            const char* b = s.friendlyFilename(2);
            bare = b ? b : "(null)";
        };
        EXPECT_EQ(saver.save(ifc(scene), "/tmp/x.toy", nullptr), ZTe_OK);
        EXPECT_EQ(has, c.has) << c.file;
        EXPECT_EQ(fullText == nullptr, c.full == nullptr);
        EXPECT_EQ(full, c.full ? c.full : "");
        EXPECT_EQ(friendly, c.friendly ? c.friendly : "(null)");
        EXPECT_EQ(bare, c.bare ? c.bare : "(null)");
    }
}

} // namespace
