#include "platform/paths.h"
#include "platform/strings.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace riz;
namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class TEnvVar final
{
public:
    TEnvVar(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TEnvVar()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

// Where the user's data and the program's own data are found, for the layouts a program runs
// in: an installed prefix, a build tree, a copied binary.
TEST(ProgramPaths, FoldersByLayout)
{
    const std::string root = test::TempDir("paths");
    fs::create_directories(root + "/usr/bin");
    fs::create_directories(root + "/usr/share/riz-avivaze");
    fs::create_directories(root + "/opt/bin");
    fs::create_directories(root + "/build/shell");
    const std::string home = root + "/home";
    TEnvVar homeVar("HOME", home.c_str());
    TEnvVar programHome("RIZ_AVIVAZE_HOME", nullptr);
    TEnvVar dataVar("RIZ_AVIVAZE_DATA", nullptr);
    const std::string userData = home + "/.local/share/riz-avivaze";

    struct Case
    {
        std::string exe, programFolder, installedData;
    } cases[] = {
        // Installed: never the writable bin/ (root may write /usr/bin), always the home.
        {root + "/usr/bin/riz-avivaze", userData, root + "/usr/share/riz-avivaze"},
        // A bin/ without the installed data beside it is a copied program: its own folder.
        {root + "/opt/bin/riz-avivaze", root + "/opt/bin", ""},
        // The build tree keeps its data beside the executable, as before.
        {root + "/build/shell/riz-avivaze", root + "/build/shell", ""},
        {"", userData, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        EXPECT_EQ(ProgramFolderFor(c.exe), c.programFolder);
        EXPECT_EQ(InstalledDataFolderFor(c.exe), c.installedData);
    }

    // The installed data wins over the build tree's resources; without either, the sources
    // the build came from.
    EXPECT_EQ(DataFolderFor(root + "/usr/bin/riz-avivaze"), root + "/usr/share/riz-avivaze");
    EXPECT_EQ(DataFolderFor(root + "/build/shell/riz-avivaze"), test::SourceDir() + "/resources");

    // The environment overrides both.
    TEnvVar programHomeSet("RIZ_AVIVAZE_HOME", (root + "/mine/").c_str());
    TEnvVar dataSet("RIZ_AVIVAZE_DATA", (root + "/texts").c_str());
    EXPECT_EQ(ProgramFolderFor(root + "/usr/bin/riz-avivaze"), root + "/mine");
    EXPECT_EQ(DataFolderFor(root + "/usr/bin/riz-avivaze"), root + "/texts");
}

TEST(StringTable, ReadFromTheDataFolderOverTheCompiledCopy)
{
    // A test program runs from the build tree: its table comes from the sources' file.
    EXPECT_EQ(StringTableFile(), test::SourceDir() + "/resources/strings.tsv");
    std::ifstream in(StringTableFile(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ParseStringTable(text).size(), AllStringIds().size());
}

TEST(StringTable, ParsesFilesOtherEditorsWrote)
{
    // A BOM, CRLF line ends, comments, escapes, UTF-8 umlauts, and lines that are no entries.
    const auto table = ParseStringTable("\xEF\xBB\xBF"
                                        "1\tFehler\r\n"
                                        "# 2\tno entry\r\n"
                                        "\r\n"
                                        "3\tZeile\\nzwei\\tTab \\\\ Strich\r\n"
                                        "4\tGr\xC3\xBC\xC3\x9F"
                                        "e\n"
                                        "x5\tno id\n"
                                        "\tno id either\n"
                                        "6 no tab\n"
                                        "7\t");
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.at(1), "Fehler");
    EXPECT_EQ(table.at(3), "Zeile\nzwei\tTab \\ Strich");
    EXPECT_EQ(table.at(4), "Gr\xFC\xDF"
                           "e");
    EXPECT_EQ(table.at(7), "");
}
