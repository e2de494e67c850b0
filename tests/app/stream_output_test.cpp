// The companion's output path on its own: chunks handed to a stream, and
// Deliver's choice between standard output and a file replaced whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "stream_output.h"
#include "tool_run.h"

namespace maskcraft {
namespace {

// Drives the output code against sinks that accept, run full or fail to flush, and checks how many
// writes arrive, which bytes got through and which error comes back. The chunk tests count the
// writes a buffered stream makes; the PutAll test covers a short write without an errno. The
// Deliver tests then pass a callback that writes and may throw, and check the exit code, both
// streams and the file left on disk.
struct ChunkCase {
    const char* name;
    std::size_t bytes;  // written through the buffer, then flushed
    std::size_t room;   // what the sink takes before it refuses
    bool synced;        // whether the sink's flush succeeds
    std::size_t calls;  // writes the sink sees
    int error;          // WriteFailed's errno; -1: nothing thrown
};

class ChunkTest : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkTest, OneWritePerChunkAndStopsAtTheFirstRefusal) {
    const ChunkCase& c = GetParam();
    FullSink sink(c.room, ENOSPC, c.synced);
    const std::string text(c.bytes, 'x');
    // No errno is -1, so it stays apart from 0, which WriteFailed carries when no reason is known.
    int error = -1;
    try {
        // Declared inside the try block so that it is destroyed before the checks; a write made by
        // its destructor would show up in sink.calls.
        StreamOutput out(sink);
        out.Write(text);
        out.Flush();
    } catch (const WriteFailed& failed) {
        error = failed.error;
    }
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.calls, sink.calls);
    // substr stops at the end of the text, so with room for everything this expects the whole
    // text.
    EXPECT_EQ(text.substr(0, c.room), sink.taken);
}

constexpr std::size_t kChunk = OutputBuffer::kCapacity;
// The shift needs a size_t wider than 40 bits.
constexpr std::size_t kAll = std::size_t{1} << 40;  // more than any case writes

// With 2 * kChunk + 1 bytes, two full chunks and one of a single byte make three writes. With room
// for kChunk + 5, the second write is cut after five bytes and the third chunk is never tried,
// hence two calls.
INSTANTIATE_TEST_SUITE_P(
    Sinks, ChunkTest,
    testing::Values(ChunkCase{"nothing_written", 0, kAll, true, 0, -1},
                    ChunkCase{"one_short_chunk", 10, kAll, true, 1, -1},
                    ChunkCase{"exactly_one_chunk", kChunk, kAll, true, 1, -1},
                    ChunkCase{"three_chunks", 2 * kChunk + 1, kAll, true, 3, -1},
                    ChunkCase{"full_at_once", 10, 0, true, 1, ENOSPC},
                    ChunkCase{"full_in_the_second_chunk", 3 * kChunk, kChunk + 5, true, 2, ENOSPC},
                    ChunkCase{"flush_refused", 10, kAll, false, 1, ENOSPC}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PutAll, ThrowsZeroWhenTheSinkSaysNoReason) {
    // The error defaults to 0, and the sink stores it in errno on the short write.
    FullSink sink(2);
    try {
        PutAll(sink, "abc");
        FAIL() << "a short write passed";
    } catch (const WriteFailed& failed) {
        EXPECT_EQ(0, failed.error);
    }
    EXPECT_EQ("ab", sink.taken);
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as "(none)", so it cannot pass for an empty one.
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(none)";
}

enum class Writer { Writes, FailsWithReason, FailsWithoutReason };

struct DeliverCase {
    const char* name;
    const char* path;  // "@FILE": a file of the test's own, holding "old"
    Writer writer;
    int code;
    const char* out;   // what standard output got
    const char* err;   // "@FILE" stands for the path
    const char* file;  // what the file holds afterwards
};

class DeliverTest : public testing::TestWithParam<DeliverCase> {};

TEST_P(DeliverTest, WritesWholeOrSaysWhyOnOneLine) {
    const DeliverCase& c = GetParam();
    const std::string file = OwnFile("output.txt");
    // Written for the standard output rows too, which must leave it as "old".
    std::ofstream(file) << "old";
    std::string path = c.path, err = c.err;
    if (path == "@FILE") path = file;
    // Replaces the first mark only; the rows supply the quotes around it themselves.
    if (const auto at = err.find("@FILE"); at != std::string::npos) err.replace(at, 5, file);

    std::ostringstream standardOutput, errors;
    const int code = Deliver(path, *standardOutput.rdbuf(), errors, [&](std::streambuf& sink) {
        // Writing comes before failing on purpose: standard output has already received "new" by
        // then, while the file must still hold "old".
        PutAll(sink, "new");
        if (c.writer == Writer::FailsWithReason) throw WriteFailed{ENOSPC};
        if (c.writer == Writer::FailsWithoutReason) throw WriteFailed{};
    });
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.out, standardOutput.str());
    EXPECT_EQ(err, errors.str());
    EXPECT_EQ(c.file, Contents(file));
    std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeliverTest,
    testing::Values(
        DeliverCase{"no_path_is_stdout", "", Writer::Writes, 0, "new", "", "old"},
        DeliverCase{"dash_is_stdout", "-", Writer::Writes, 0, "new", "", "old"},
        DeliverCase{"stdout_full", "", Writer::FailsWithReason, 1, "new",
                    "maskcraft-report: could not write the output: No space left on device\n", "old"},
        DeliverCase{"stdout_refused_without_reason", "-", Writer::FailsWithoutReason, 1, "new",
                    "maskcraft-report: could not write the output\n", "old"},
        DeliverCase{"file_replaced", "@FILE", Writer::Writes, 0, "", "", "new"},
        DeliverCase{"file_kept_when_writing_fails", "@FILE", Writer::FailsWithReason, 1, "",
                    "maskcraft-report: could not write \"@FILE\": No space left on device\n", "old"},
        DeliverCase{"missing_folder", "/nonexistent/output.txt", Writer::Writes, 1, "",
                    "maskcraft-report: could not write \"/nonexistent/output.txt\": No such file or directory\n", "old"},
        DeliverCase{"control_characters_escaped", "/nonexistent/a\nb", Writer::Writes, 1, "",
                    "maskcraft-report: could not write \"/nonexistent/a\\nb\": No such file or directory\n", "old"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace maskcraft
