#include "Console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed at the end.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string name = (fs::temp_directory_path() / "console_test.XXXXXX").string();
        if (::mkdtemp(name.data()))
            path = name;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

TEST(Console, RecognisesTheActiveConsoleByName) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string list = dir.path / "active";
    std::ofstream(list) << "tty0 ttyS0\n";
    // A link to the console's device counts as the console.
    const fs::path dev = dir.path / "ttyS0";
    std::ofstream(dev).put('\0');
    const fs::path link = dir.path / "com1";
    fs::create_symlink(dev, link);

    using serial::Console;
    EXPECT_EQ(serial::consoleByName(dev, list), Console::Yes);
    EXPECT_EQ(serial::consoleByName(link, list), Console::Yes);
    EXPECT_EQ(serial::consoleByName("/dev/console", list), Console::Yes);
    EXPECT_EQ(serial::consoleByName(dir.path / "ttyS1", list), Console::No);
    EXPECT_EQ(serial::consoleByName("/dev/ttyUSB0", list), Console::No);
    // Where the list cannot be read, any tty could be the console.
    EXPECT_EQ(serial::consoleByName(dev, dir.path / "missing"), Console::Unknown);
}
