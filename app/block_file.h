// Lists of blocks read from a file or stdin a line at a time, so that a
// list of millions of blocks is never held as text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "maskcraft/address.h"

namespace maskcraft {

// Where a block came from: "TAKEN \"10.0.0.0/8\"" or "taken.txt:12".
using BlockSink = std::function<Checked(const AnyBlock& block, std::string_view where)>;

// Hands each block of `path` ("-" for stdin) to `take`. The first refusal,
// "FILE:LINE: why", or a file that cannot be read, ends the reading and is returned.
Checked ReadBlockFile(const std::string& path, const BlockSink& take);

}  // namespace maskcraft
