// records_history.cpp -- the version history object.
#include <docwriter/historyrecords.h>

namespace docwriter {

void WriteVersionHistory(ArchiveWriter& w, const VersionHistoryForm& h)
{
    w.beginObject("moVersionHistory_c", 1);
    w.i32(int32_t(h.states.size()));
    for (const VersionStateForm& s : h.states) {
        w.u16(uint16_t(s.kind)).u16(uint16_t(s.first)).u16(uint16_t(s.second)).u64(uint64_t(s.time));
        w.wideString(s.text);
        w.u32(s.version);
        if (s.version >= 376) {
            if (s.otherClass) {
                w.beginObject("moStamp_c", 1);
                w.u16(0).u16(0).u16(0).u64(0).wideString(u"");
            } else if (!s.codes) {
                w.nullObject();
            } else {
                w.beginObject("moDateCodeHistory_c", 1);
                w.i32(int32_t(s.codes->size()));
                for (int32_t c : *s.codes)
                    w.i32(c);
            }
        } else if (s.version >= 373) {
            w.i32(s.codes && !s.codes->empty() ? s.codes->front() : 0);
        }
    }
    const uint32_t v = h.states.empty() ? 0 : h.states.back().version;
    if (!h.flat && v >= 793) {
        w.i32(h.values[0]).i32(h.values[1]);
        if (v >= 1116)
            w.i32(h.values[2]);
    }
    if (v >= 1132)
        w.u16(uint16_t(h.values[3])).i32(h.values[4]).i32(h.values[5]);
}

} // namespace docwriter
