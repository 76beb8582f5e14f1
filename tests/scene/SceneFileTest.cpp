/*
 * Checks saving and loading of a scene buffer with real files in a folder that the SceneFileTest
 * fixture makes before each test and removes after it. The plain tests look at the bytes written
 * and at the names left in the folder. The parameterised ones run a single body over a table of
 * cases: file lengths for loading, or paths that cannot be read or written. A failure case first
 * arranges its path inside the folder, then compares the error's code and text, then checks that
 * the buffer or the folder is unchanged.
 */
#include "SceneFileTestSupport.h"

namespace scene {
namespace {

using namespace testing_support;

TEST_F(SceneFileTest, ClearedBufferWritesZerosAndTwoFillerBytes) {
    // On Windows the fs::path overload from the support header takes this call and passes the path
    // on as UTF-8.
    WriteSceneFile(Path("001.BIN"), FrameBuffer());
    EXPECT_EQ(ReadBytes(Path("001.BIN")), Bytes(SceneFileBytes, 0));
}

TEST_F(SceneFileTest, RoundTripIsByteExact) {
    const auto image = RandomBytes(BufferBytes, 1);
    WriteSceneFile(Path("scene.bin"), *BufferOf(image));

    auto file = ReadBytes(Path("scene.bin"));
    // Must stop the test on a mismatch: the std::equal below is bounded by the image alone and
    // would run past the end of a shorter file.
    ASSERT_EQ(file.size(), SceneFileBytes);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));

    auto loaded = std::make_unique<FrameBuffer>();
    ReadSceneFile(Path("scene.bin"), *loaded);
    EXPECT_TRUE(*loaded == *BufferOf(image));
    // The whole folder is listed, so a helper file left over from the save would fail here too.
    EXPECT_EQ(Entries(), std::vector<std::string>{"scene.bin"});
}

struct LengthCase {
    const char *name;
    std::size_t length;
    friend void PrintTo(const LengthCase &c, std::ostream *out) { *out << c.name; }
};

class FileLengthTest : public SceneFileTest, public testing::WithParamInterface<LengthCase> {};

// Whatever the length, the buffer ends up as the file's first bytes and zero
// beyond them: nothing of the previous scene survives a load.
TEST_P(FileLengthTest, LoadsFirstBytesAndZeroesTheRest) {
    const auto file = RandomBytes(GetParam().length, 7);
    WriteBytes(Path("in.bin"), file);
    // Filled from another seed than the file, so that bytes surviving the load show up in the
    // comparison.
    auto buffer = BufferOf(RandomBytes(BufferBytes, 8));

    ReadSceneFile(Path("in.bin"), *buffer);

    Bytes expected(BufferBytes, 0);
    // The smaller size keeps the copy inside both vectors: a 91-byte file gives 91 bytes and then
    // zeros, a longer one is cut at BufferBytes.
    std::copy_n(file.begin(), std::min(file.size(), BufferBytes), expected.begin());
    EXPECT_TRUE(*buffer == *BufferOf(expected));
}

// At three bytes a frame, 90 bytes end on a frame boundary and 91 reach one byte into the next
// frame.
INSTANTIATE_TEST_SUITE_P(Lengths, FileLengthTest,
                         testing::Values(LengthCase{"Empty", 0}, LengthCase{"ThirtyFrames", 90},
                                         LengthCase{"PartOfAFrame", 91}, LengthCase{"NoFiller", BufferBytes},
                                         LengthCase{"FullWithNonZeroFiller", SceneFileBytes},
                                         LengthCase{"Longer", 200000}),
                         [](const auto &info) { return std::string(info.param.name); });

class ReadFailureTest : public SceneFileTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailureTest, ReportsAndLeavesBufferUntouched) {
    const auto path = GetParam().arrange(folder_);
    const auto before = RandomBytes(BufferBytes, 3);
    auto buffer = BufferOf(before);
    try {
        ReadSceneFile(path, *buffer);
        // FAIL returns from the test, so the buffer is compared only after an error was caught.
        FAIL() << "read succeeded";
    } catch (const SceneFileError &error) {
        EXPECT_EQ(Describe(error), GetParam().expected);
    }
    EXPECT_TRUE(*buffer == *BufferOf(before));
}

INSTANTIATE_TEST_SUITE_P(Failures, ReadFailureTest,
                         testing::Values(FailureCase{"MissingFile", [](const fs::path &f) { return f / "nothing.bin"; },
                                                     "2 File not found"},
                                         FailureCase{"MissingFolder", InMissingFolder, "3 Invalid filename"},
                                         FailureCase{"FileUsedAsFolder",
                                                     [](const fs::path &f) {
                                                         // A regular file stands where the path needs a
                                                         // folder.
                                                         WriteBytes(f / "plain", {1});
                                                         return f / "plain" / "x.bin";
                                                     },
                                                     "3 Invalid filename"},
                                         FailureCase{"Directory", AFolder, "5 File access denied"}),
                         [](const auto &info) { return std::string(info.param.name); });

class WriteFailureTest : public SceneFileTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailureTest, ReportsAndLeavesNothingBehind) {
    const auto path = GetParam().arrange(folder_);
    // Taken after arrange, which may itself add an entry: AFolder creates "sub", and that has to
    // count as already there.
    const auto before = Entries();
    try {
        WriteSceneFile(path, *BufferOf(RandomBytes(BufferBytes, 4)));
        FAIL() << "write succeeded";
    } catch (const SceneFileError &error) {
        EXPECT_EQ(Describe(error), GetParam().expected);
    }
    EXPECT_EQ(Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteFailureTest,
                         testing::Values(FailureCase{"MissingFolder", InMissingFolder, "3 Invalid filename"},
                                         FailureCase{"Directory", AFolder, "5 File access denied"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SceneFileTest, NameWithoutExtensionIsWrittenAsGiven) {
    WriteSceneFile(Path("scene"), FrameBuffer());
    // An exact match of the listing shows that no extension was added.
    EXPECT_EQ(Entries(), std::vector<std::string>{"scene"});
}

} // namespace
} // namespace scene
