#include "platform/userfile.h"
#include "tests/support/releasedfifo.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace riz {
namespace {

// Only a regular file is read, up to the cap; a pipe or a device is refused before a byte is
// read (opening a pipe waited for a writer, /dev/zero was read up to the cap).
TEST(UserFile, OnlyRegularFilesAreReadUpToTheCap)
{
    const std::string dir = test::TempDir("riz-userfile");
    std::ofstream(dir + "/buch.csv", std::ios::binary) << "Name;Handy\nAnna;0151 1\n";
    test::TReleasedFifo fifo(dir + "/pipe.csv");
    ASSERT_TRUE(fifo.Made);
    struct Case
    {
        std::string path;
        std::int64_t cap;
        TUserFileRead result;
        std::string bytes;
    };
    const Case cases[] = {
        {dir + "/buch.csv", 1024, TUserFileRead::Read, "Name;Handy\nAnna;0151 1\n"},
        {dir + "/buch.csv", 23, TUserFileRead::Read, "Name;Handy\nAnna;0151 1\n"},
        {dir + "/buch.csv", 22, TUserFileRead::TooLarge, ""},
        {fifo.Path, 1024, TUserFileRead::NotAFile, ""},
        {"/dev/zero", 1024, TUserFileRead::NotAFile, ""},
        {"/dev/null", 1024, TUserFileRead::NotAFile, ""},
        {dir + "/fehlt.csv", 1024, TUserFileRead::CannotOpen, ""},
        {dir, 1024, TUserFileRead::CannotOpen, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
        std::string bytes = "before";
        EXPECT_EQ(ReadUserFile(c.path, c.cap, bytes), c.result);
        EXPECT_EQ(bytes, c.bytes);
    }
}

} // namespace
} // namespace riz
