// The one reader of outside input that fits in memory: it stops at its limit
// before reading on, says why a read failed, and stops when told to.
#include "maskcraft/bounded_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

namespace maskcraft {
namespace {

// A source that never ends, as /dev/zero or a pipe left open would be.
class Endless : public std::streambuf {
protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        read += n;
        std::fill(s, s + n, 'x');
        return n;
    }

public:
    std::streamsize read = 0;
};

// A source whose read fails as a disk's would.
class Failing : public std::streambuf {
protected:
    std::streamsize xsgetn(char*, std::streamsize) override {
        errno = EIO;
        return 0;
    }
};

TEST(ReadAtMost, ReadsWholeUpToItsLimit) {
    std::stringbuf small("sales=500\n");
    EXPECT_EQ("sales=500\n", *ReadAtMost(small));
    std::stringbuf exact(std::string(100, 'a'));
    EXPECT_EQ(std::string(100, 'a'), *ReadAtMost(exact, 100));
}

TEST(ReadAtMost, RefusesWhatPassesItsLimitWithoutReadingOn) {
    Endless endless;
    const auto read = ReadAtMost(endless, 1000);
    ASSERT_FALSE(read);
    EXPECT_EQ("more than 1000 bytes; an input file holds at most that", read.Error());
    EXPECT_LE(endless.read, std::streamsize{1} << 16);
}

TEST(ReadAtMost, SaysWhyAReadFailedAndStopsWhenTold) {
    Failing failing;
    EXPECT_EQ(std::string(std::strerror(EIO)), ReadAtMost(failing).Error());
    Endless endless;
    std::size_t seen = 0;
    const auto stopped = ReadAtMost(endless, kLargestInput, [&seen](std::size_t done) {
        seen = done;
        return done < 200000;
    });
    EXPECT_EQ("cancelled", stopped.Error());
    EXPECT_GE(seen, std::size_t{200000});
    EXPECT_LT(seen, std::size_t{400000});
}

TEST(ReadInputFile, NamesTheSystemsReason) {
    EXPECT_EQ(std::string(std::strerror(ENOENT)), ReadInputFile("/nonexistent/plan.mcplan").Error());
    EXPECT_EQ(std::string(std::strerror(EISDIR)), ReadInputFile("/").Error());
}

}  // namespace
}  // namespace maskcraft
