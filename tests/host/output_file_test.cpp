// Output files appear at their path only when complete; a failed one leaves the path as it
// was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "host/output_file.h"
#include "tests/support/temp_dir.h"

namespace pelomar {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int entries(const std::filesystem::path& dir) {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(OutputFile, AppearsOnlyWhenCommitted) {
    test::TempDir dir;
    const std::filesystem::path path = dir.path() / "out.wav";
    host::OutputFile file;
    ASSERT_EQ(file.create(path), "");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(file.temporary_path().parent_path(), dir.path());
    EXPECT_EQ(file.temporary_path().extension(), ".wav");  // for programs that go by it
    std::fputs("complete", file.stream());
    EXPECT_EQ(file.commit(), "");
    EXPECT_EQ(slurp(path), "complete");
    EXPECT_EQ(entries(dir.path()), 1);
}

TEST(OutputFile, AFailureLeavesThePathAsItWas) {
    test::TempDir dir;
    const std::filesystem::path path = dir.path() / "out.txt";
    std::ofstream(path) << "before";
    host::OutputFile file;
    ASSERT_EQ(file.create(path), "");
    std::fputs("half", file.stream());
    errno = ENOSPC;
    file.note_failure();
    EXPECT_EQ(file.commit(), "cannot write " + path.string() + ": No space left on device");
    EXPECT_EQ(slurp(path), "before");
    EXPECT_EQ(entries(dir.path()), 1);
    {
        host::OutputFile abandoned;  // never committed: removed with the object
        ASSERT_EQ(abandoned.create(dir.path() / "gone.txt"), "");
    }
    EXPECT_EQ(entries(dir.path()), 1);
}

// A device or a pipe at the path (say /dev/null) is written where it is: a rename would put a
// regular file in its place.
TEST(OutputFile, WhatIsNotARegularFileIsWrittenInPlace) {
    test::TempDir dir;
    const std::filesystem::path path = dir.path() / "pipe.wav";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);  // so that opening to write
    ASSERT_GE(reader, 0);                                          // does not wait
    host::OutputFile file;
    ASSERT_EQ(file.create(path), "");
    EXPECT_EQ(file.temporary_path(), path);
    std::fputs("complete", file.stream());
    EXPECT_EQ(file.commit(), "");
    char bytes[16] = {};
    EXPECT_EQ(read(reader, bytes, sizeof bytes), 8);
    EXPECT_EQ(std::string(bytes, 8), "complete");
    close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    EXPECT_EQ(entries(dir.path()), 1);
}

TEST(OutputFile, BadPathsFailAtOnceWithTheReason) {
    test::TempDir dir;
    host::OutputFile file;
    EXPECT_EQ(file.create(dir.path() / "no" / "such.png"),
              "cannot write " + (dir.path() / "no" / "such.png").string() +
                  ": No such file or directory");
    EXPECT_EQ(file.create(dir.path()), "cannot write " + dir.path().string() + ": Is a directory");
}

}  // namespace
}  // namespace pelomar
