/*
 * Exercises run-time loading through TSharedLibrary: looking up entry points, refusals that carry
 * a reason, and the handing over of ownership. Refusals run from a table of library names, each
 * opened by the same test body. Unloading can't be read from the object itself, so those tests
 * search the process's memory map for a library that nothing else here should load. Their fixture
 * opens that library first and skips when it is absent or already mapped.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A library the program never links, so nothing but the test maps it into the process.
constexpr const char* RunTimeOnlyLibrary = "libtiff.so.6";

// Searches the map as plain text, so part of a path is enough: "libtiff.so.6" also matches a
// mapping listed under its full file name, such as "libtiff.so.6.0.1".
bool Mapped(const char* aName)
{
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    return text.find(aName) != std::string::npos;
}

TEST(SharedLibrary, BindsAnEntryPointBySystemName)
{
    std::string why;
    const TSharedLibrary library = TSharedLibrary::Open("libm.so.6", why);
    ASSERT_TRUE(library) << why;
    const auto cosine = library.Symbol<double(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.Symbol<double(double)>("no_such_entry_point"), nullptr);
}

struct RefusedCase {
    // Also becomes the end of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* Name;
    std::string Library;
    const char* Why;   // part of the reason
};

class SharedLibraryRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SharedLibraryRefused, IsNotOpenAndSaysWhy)
{
    // The FileThatIsNoLibrary row builds this same path on its own; if the two differed, that row
    // would test an absent file instead of a file with the wrong content.
    const std::string notALibrary = (std::filesystem::temp_directory_path() / "arv-not-a-library.so").string();
    std::ofstream(notALibrary) << "text, not code";
    std::string why;
    const TSharedLibrary library = TSharedLibrary::Open(GetParam().Library, why);
    std::remove(notALibrary.c_str());
    EXPECT_FALSE(library);
    EXPECT_NE(why.find(GetParam().Why), std::string::npos) << why;
    EXPECT_EQ(library.Symbol<void()>("anything"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedLibraryRefused,
    testing::Values(RefusedCase{"AbsentSystemName", "libarv-absent.so.0", "libarv-absent.so.0"},
                    RefusedCase{"RelativePath", "./libm.so.6", "absolute path or its system name"},
                    RefusedCase{"FolderRelativePath", "lib/libm.so.6", "absolute path or its system name"},
                    RefusedCase{"NoName", "", "is refused"},
                    RefusedCase{"FileThatIsNoLibrary",
                                (std::filesystem::temp_directory_path() / "arv-not-a-library.so").string(),
                                "arv-not-a-library.so"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A library only this test loads, opened; skipped where its unloading cannot be seen.
class SharedLibraryUnloading : public testing::Test {
protected:
    void SetUp() override
    {
        // The loader counts references, so a library someone else holds would stay mapped after
        // the test's owner lets go.
        if (Mapped(RunTimeOnlyLibrary))
            GTEST_SKIP() << RunTimeOnlyLibrary << " is already loaded by this process, so its unloading cannot be seen";
        std::string why;
        library = TSharedLibrary::Open(RunTimeOnlyLibrary, why);
        if (!library)
            GTEST_SKIP() << RunTimeOnlyLibrary << " is not installed: " << why;
        // Shows that Mapped can see the library at all; otherwise the later checks that it is gone
        // would prove nothing.
        ASSERT_TRUE(Mapped(RunTimeOnlyLibrary));
    }
    TSharedLibrary library;
};

TEST_F(SharedLibraryUnloading, StaysLoadedWhileOwnedAndUnloadsWithItsLastOwner)
{
    {
        // Takes the library out of the fixture's member, which outlives the block and would keep
        // it mapped past the closing brace.
        TSharedLibrary second(std::move(library));
        EXPECT_FALSE(library);
        EXPECT_NE(second.Symbol<const char*()>("TIFFGetVersion"), nullptr);
        TSharedLibrary third;
        third = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_TRUE(third);
        EXPECT_TRUE(Mapped(RunTimeOnlyLibrary));
    }
    EXPECT_FALSE(Mapped(RunTimeOnlyLibrary)) << "the last owner closed it";
}

TEST_F(SharedLibraryUnloading, AssigningOverAnOpenLibraryClosesIt)
{
    std::string why;
    library = TSharedLibrary::Open("libm.so.6", why);
    EXPECT_TRUE(library) << why;
    EXPECT_FALSE(Mapped(RunTimeOnlyLibrary));
}

}   // namespace
