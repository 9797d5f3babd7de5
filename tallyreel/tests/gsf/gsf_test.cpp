// gsf_test.cpp -- an independent compound-file implementation (libgsf)
// reads every kind of document the writer makes, and writes documents that
// the reader must read.
#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <tallyreel/compound.h>

#include <docwriter/compound.h>
#include <docwriter/compress.h>
#include <docwriter/document.h>

using docwriter::Bytes;

namespace {

struct GsfInit
{
    GsfInit() { gsf_init(); }
    ~GsfInit() { gsf_shutdown(); }
};

// Every stream of the gsf tree, as "path" -> bytes.
void Collect(GsfInfile* dir, const std::string& prefix, std::map<std::string, Bytes>& out)
{
    int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; i++) {
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        std::string name = prefix + gsf_input_name(child);
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            Collect(GSF_INFILE(child), name + "/", out);
        } else {
            gsf_off_t size = gsf_input_size(child);
            Bytes b(static_cast<size_t>(size));
            if (size > 0)
                gsf_input_read(child, size, b.data());
            out[name] = b;
        }
        g_object_unref(child);
    }
}

std::map<std::string, Bytes> ReadWithGsf(const Bytes& bytes)
{
    std::map<std::string, Bytes> out;
    GsfInput* input = gsf_input_memory_new(bytes.data(), gsf_off_t(bytes.size()), FALSE);
    GError* error = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &error);
    EXPECT_NE(ole, nullptr) << (error ? error->message : "");
    if (ole) {
        Collect(ole, "", out);
        g_object_unref(ole);
    }
    if (error)
        g_error_free(error);
    g_object_unref(input);
    return out;
}

} // namespace

TEST(Gsf, ReadsEveryWriterDocument)
{
    GsfInit init;
    struct Case
    {
        uint32_t sectorSize;
        uint32_t fatSectors;
    };
    for (Case c : {Case{512, 0}, Case{4096, 0}, Case{512, 250}}) {
        docwriter::DocumentLayout layout;
        layout.dlVersion = 4000;
        layout.configs = std::vector<docwriter::ConfigEntry>{{u"Default", 1}};
        layout.displayLists = docwriter::SamplePlain(30000, 1);
        layout.displayListsForm = docwriter::StreamForm::Zlb;
        docwriter::CompoundWriter w = docwriter::BuildDocument(layout);
        w.setSectorSize(c.sectorSize);
        w.setMinimumFatSectors(c.fatSectors);
        w.addStream("Contents/Small", docwriter::SamplePlain(100, 2));
        w.addStream("Contents/Empty", {});
        std::map<std::string, Bytes> streams = ReadWithGsf(w.build());
        EXPECT_EQ(streams["Contents/Small"], docwriter::SamplePlain(100, 2)) << c.sectorSize;
        EXPECT_EQ(streams["Contents/DisplayLists__ZLB"],
                  docwriter::BlockEncode(docwriter::SamplePlain(30000, 1)).bytes);
        EXPECT_EQ(streams["AuxiliaryHeader"], Bytes(4, 0));
        EXPECT_EQ(streams.count("Contents/CMgrHdr2"), 1u);
        EXPECT_EQ(streams.count("Contents/Empty"), 1u);
    }
}

TEST(Gsf, ItsDocumentsRead)
{
    GsfInit init;
    for (bool big : {false, true}) {
        GsfOutput* memory = gsf_output_memory_new();
        GsfOutfile* ole = gsf_outfile_msole_new_full(memory, big ? 4096 : 512, 64);
        GsfOutput* contents = gsf_outfile_new_child(ole, "Contents", TRUE);
        Bytes large = docwriter::SamplePlain(50000, 3), small = docwriter::SamplePlain(300, 4);
        GsfOutput* s1 = gsf_outfile_new_child(GSF_OUTFILE(contents), "DisplayLists", FALSE);
        gsf_output_write(s1, large.size(), large.data());
        gsf_output_close(s1);
        g_object_unref(s1);
        GsfOutput* s2 = gsf_outfile_new_child(GSF_OUTFILE(contents), "CMgrHdr2", FALSE);
        gsf_output_write(s2, small.size(), small.data());
        gsf_output_close(s2);
        g_object_unref(s2);
        gsf_output_close(contents);
        g_object_unref(contents);
        gsf_output_close(GSF_OUTPUT(ole));
        g_object_unref(ole);
        const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
        Bytes bytes(data, data + gsf_output_size(memory));
        g_object_unref(memory);

        std::shared_ptr<cfbStorage> root, sub;
        ASSERT_EQ(cfbStorage::openBytes(bytes.data(), bytes.size(), root), S_OK);
        ASSERT_EQ(root->openStorage(u"Contents", sub), S_OK);
        for (auto [name, expected] : {std::pair{u"DisplayLists", large}, std::pair{u"CMgrHdr2", small}}) {
            std::shared_ptr<cfbStream> s;
            ASSERT_EQ(sub->openStream(name, false, s), S_OK);
            Bytes got(static_cast<size_t>(s->size()));
            size_t n = 0;
            ASSERT_EQ(s->read(0, got.data(), got.size(), &n), S_OK);
            EXPECT_EQ(got, expected);
        }
    }
}
