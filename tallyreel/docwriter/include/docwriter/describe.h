// describe.h -- builds a document from a short text description.
//
// One statement per line; "#" starts a comment.
//   sectors 512|4096            sector size
//   fat-sectors N               pad the FAT to N sectors
//   model A                     storage "_MO_VERSION_A"; A becomes the version
//   dl B                        storage "_DL_VERSION_B"
//   version V                   the version record writers use from here on
//   aux                         stream "AuxiliaryHeader" (4 zero bytes)
//   storage PATH                a storage ("Contents", "A/B")
//   stream PATH [FORM]          a stream; FORM: plain (default), zlb, zip,
//                               zlb-implode, zip-implode, zlb-legacy,
//                               zip-legacy; its content follows until "end":
//     u8|i16|i32|u32|u64 N, f32|f64 X, hex 0A1B..., text "...",
//     wstring "..." [word|dword], nstring "..." [word|dword],
//     count N [dword], null, object CLASS [SCHEMA], ref INDEX,
//     fill N BYTE, record NAME ARGS...
//   damage KIND [TARGET] [AT]   fat-cycle, difat-loop, out-of-range,
//                               directory-cycle, size-beyond-chain,
//                               bad-sector-shift, truncate (AT: bytes kept)
// Strings take the escapes \" \\ \n and \xHH.
#pragma once

#include <string>

#include <docwriter/compound.h>

namespace docwriter {

// Throws std::runtime_error naming the line of a bad statement.
CompoundWriter Describe(const std::string& text);

} // namespace docwriter
