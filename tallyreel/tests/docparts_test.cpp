// docparts_test.cpp -- the version history: date codes by state version,
// the values by the last state and the archive's flatness, stamps, and the
// faults that end a history.
#include <gtest/gtest.h>

#include <tallyreel/doccache.h>
#include <tallyreel/docparts.h>
#include <tallyreel/reader.h>

#include <docwriter/document.h>
#include <docwriter/historyrecords.h>

#include "testdoc.h"
#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::VersionHistoryForm;
using docwriter::VersionStateForm;

namespace {

// Reads the history (flat or not) and checks the sentinel.
moVersionHistory_c* ReadHistory(VersionedStream& s, bool flat)
{
    s.ar.m_bForceFlat = flat;
    auto* h = s.ar.readObject<moVersionHistory_c>();
    s.expectSentinelAndEnd();
    return h;
}

std::vector<int32_t> Codes(const moVersionState_c& state)
{
    std::vector<int32_t> out;
    for (CObject* o : state.history->items)
        out.push_back(static_cast<moDateCodeState_c*>(o)->code);
    return out;
}

} // namespace

TEST(VersionHistory, DateCodesByStateVersion)
{
    struct Case
    {
        uint32_t version;
        std::vector<int32_t> stored;
        int32_t dateCode;
        std::vector<int32_t> history;
    };
    const Case cases[] = {
        {372, {}, 0, {0}},
        {374, {98015}, 1998015, {1998015}},
        {374, {5012}, 2005012, {2005012}},
        {374, {2001100}, 2001100, {2001100}},
        {374, {0}, 0, {0}},
        {5000, {2001100, 2020001}, 2020001, {2001100, 2020001, 9999999}},
        {5000, {2020001, 9999999}, 9999999, {2020001, 9999999}},
        {4999, {2020001}, 2020001, {2020001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.dateCode));
        VersionHistoryForm form;
        form.states[0].version = c.version;
        form.states[0].codes = c.stored;
        const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteVersionHistory(w, form); });
        VersionedStream s(bytes, 5000);
        moVersionHistory_c* h = ReadHistory(s, false);
        ASSERT_EQ(h->GetSize(), 1u);
        auto* state = static_cast<moVersionState_c*>(h->items[0]);
        EXPECT_EQ(state->dateCode, c.dateCode);
        EXPECT_EQ(Codes(*state), c.history);
        EXPECT_EQ(h->lastVersion(), c.version);
    }
}

TEST(VersionHistory, ValuesByLastStateAndFlatness)
{
    struct Case
    {
        uint32_t last;
        bool flat;
        int32_t value1, value3, value5;
    };
    const Case cases[] = {
        {1131, true, 0, 0, 0}, {1131, false, 1, 3, 0}, {1115, false, 1, 0, 0},
        {792, false, 0, 0, 0}, {1132, true, 0, 0, 5},  {5000, false, 1, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + (c.flat ? " flat" : ""));
        VersionHistoryForm form;
        form.flat = c.flat;
        form.states = {VersionStateForm{}, VersionStateForm{}};
        form.states[0].version = 4000;
        form.states[1].version = c.last;
        const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteVersionHistory(w, form); });
        VersionedStream s(bytes, 5000);
        moVersionHistory_c* h = ReadHistory(s, c.flat);
        EXPECT_EQ(h->value1, c.value1);
        EXPECT_EQ(h->value2, c.value1 ? 2 : -1);
        EXPECT_EQ(h->value3, c.value3);
        EXPECT_EQ(h->value4, c.value5 ? 4 : 0);
        EXPECT_EQ(h->value5, c.value5);
    }
}

TEST(VersionHistory, StampsKeepSixteenBits)
{
    VersionHistoryForm form;
    form.states[0].first = -1;
    form.states[0].second = 70000; // only the low 16 bits are stored
    form.states[0].kind = 3;
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteVersionHistory(w, form); });
    VersionedStream s(bytes, 5000);
    auto* state = static_cast<moVersionState_c*>(ReadHistory(s, false)->items[0]);
    EXPECT_EQ(state->stamp.firstNumber, 65535);
    EXPECT_EQ(state->stamp.secondNumber, 70000 - 65536);
    EXPECT_EQ(state->stamp.kind, 3);
    EXPECT_EQ(state->stamp.time, 1000000000);
    EXPECT_EQ(state->stamp.text, u"saved");
}

TEST(VersionHistory, FaultsEndTheHistory)
{
    struct Case
    {
        const char* name;
        VersionHistoryForm form;
        bool invalidArgument; // else the archive exception with the cause
        int cause;
    };
    VersionHistoryForm none, nullCodes, otherClass, emptyCodes, hugeCount;
    none.states.clear();
    nullCodes.states[0].codes.reset();
    otherClass.states[0].otherClass = true;
    emptyCodes.states[0].codes = std::vector<int32_t>{};
    const Case cases[] = {
        {"no states", none, true, 0},
        {"null date-code history", nullCodes, false, CArchiveException::badClass},
        {"another class", otherClass, false, CArchiveException::badClass},
        {"empty date-code history", emptyCodes, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter w;
        docwriter::WriteVersionHistory(w, c.form);
        VersionedStream s(w.bytes(), 5000);
        s.ar.m_bForceFlat = false;
        if (c.invalidArgument) {
            EXPECT_THROW(s.ar.readObject<moVersionHistory_c>(), CInvalidArgException);
        } else {
            try {
                s.ar.readObject<moVersionHistory_c>();
                ADD_FAILURE() << "no exception";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, c.cause);
            }
        }
    }
    ArchiveWriter w;
    w.beginObject("moVersionHistory_c", 1);
    w.i32(0x7FFFFFFF);
    EXPECT_EQ(ReadCause(w.bytes(), 5000, [](CArchive& ar) { ar.readObject<moVersionHistory_c>(); }),
              CArchiveException::endOfFile);
    VersionHistoryForm two;
    two.states = {VersionStateForm{}, VersionStateForm{}};
    two.states[0].version = 374;
    two.flat = true; // the archive below is flat
    const Bytes bytes = WithSentinel([&](ArchiveWriter& out) { docwriter::WriteVersionHistory(out, two); });
    ExpectEveryCutEndsAtEndOfFile(bytes, 5000, [](CArchive& ar) { ar.readObject<moVersionHistory_c>(); });
}

TEST(VersionHistory, TheDocumentReaderKeepsIt)
{
    TempFolder folder;
    auto readWith = [&](const std::string& name, const docwriter::DocumentLayout& layout) {
        const std::string path = folder.file(name, docwriter::BuildDocument(layout).build());
        const CString wide = suAnsiToWide(path);
        auto storage = suDocStorageCache::open(wide, false);
        EXPECT_NE(storage, nullptr);
        dlDocReader reader;
        if (storage)
            reader.readVersionHistory(*storage); // false for a history that fails
        suDocStorageCache::remove(wide);
        return reader.versionHistory;
    };
    VersionHistoryForm form; // a storage archive is not flat: values 1-3 are read
    ArchiveWriter w;
    docwriter::WriteVersionHistory(w, form);
    docwriter::DocumentLayout layout;
    layout.history = w.bytes();
    layout.dlVersion = 5000; // versions are read from four root elements
    for (bool aux : {false, true}) {
        layout.auxiliaryHeader = aux;
        auto history = readWith(aux ? "aux.ilfprt" : "plain.ilfprt", layout);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->value1, 1);
        EXPECT_EQ(history->value3, aux ? 999 : 3);
    }
    // A date-code reference of another class: no history.
    form.states[0].otherClass = true;
    ArchiveWriter other;
    docwriter::WriteVersionHistory(other, form);
    layout.history = other.bytes();
    EXPECT_EQ(readWith("other.ilfprt", layout), nullptr);
}
