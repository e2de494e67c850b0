// Outside input read whole into memory (a plan file, a list of requests, a
// list of blocks): the one reader that stops at a size limit, whatever it
// reads from (a file, standard input, a pipe, a device that never ends).
#pragma once

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>

#include "maskcraft/address.h"

namespace maskcraft {

// An input file holds inputs, never this much.
inline constexpr std::size_t kLargestInput = std::size_t{64} << 20;

// All of `in`, or why not: "more than 67108864 bytes; an input file holds at
// most that" as soon as it passes `most`, or the system's reason for a failed
// read. `going` is told the bytes read so far after each piece, and stops
// the reading by answering false ("cancelled").
Parsed<std::string> ReadAtMost(std::streambuf& in, std::size_t most = kLargestInput,
                               const std::function<bool(std::size_t)>& going = {});

// The file at `path` read by ReadAtMost, or why not, opening it included
// ("No such file or directory").
Parsed<std::string> ReadInputFile(const std::string& path, std::size_t most = kLargestInput,
                                  const std::function<bool(std::size_t)>& going = {});

}  // namespace maskcraft
