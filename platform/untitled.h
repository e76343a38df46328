// The file name of a document that has no file yet, compared case-sensitively.
#pragma once

namespace nbx {

inline constexpr char kUntitled[] = "noname";

}  // namespace nbx
