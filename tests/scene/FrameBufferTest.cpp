/*
 * Checks how a second and a slot turn into a frame number, how frames lie in the buffer's bytes,
 * and how switch bits, levels and the end-of-scene mark share a frame without disturbing each
 * other. Frames count from 1 to FrameCount. Several tests write fields directly through Frame() to
 * set up states such as stray mark bits, then check what the buffer's own methods make of them.
 */
#include "scene/FrameBuffer.h"

#include <gtest/gtest.h>

#include <memory>

namespace scene {
namespace {

// Walks the frames by number, so marks in frames that belong to no second, such as 5 or 43685, are
// counted too.
int CountMarked(const FrameBuffer &buffer) {
    int marked = 0;
    for (int frame = 1; frame <= FrameCount; ++frame)
        marked += buffer.IsMarked(frame) ? 1 : 0;
    return marked;
}

struct FrameCase {
    const char *name;
    int second;
    int slot;
    int frame;
    friend void PrintTo(const FrameCase &c, std::ostream *out) { *out << c.name; }
};

class FrameOfTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameOfTest, MapsSecondAndSlotToFrame) {
    // The cases fit second * 30 + slot - 1: second 3, slot 5 gives 90 + 5 - 1 = 94. Second 1
    // starts at frame 30, so frames 1 to 29 belong to no second.
    EXPECT_EQ(FrameOf(GetParam().second, GetParam().slot), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Ends, FrameOfTest,
                         testing::Values(FrameCase{"FirstSlotOfFirstSecond", 1, 1, 30},
                                         FrameCase{"LastSlotOfFirstSecond", 1, 30, 59},
                                         FrameCase{"LastSlotOfSecondTwo", 2, 30, 89},
                                         FrameCase{"FifthSlotOfSecondThree", 3, 5, 94},
                                         FrameCase{"LastSlotOfLastSecond", LastSecond, 30, 43679}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FrameBufferTest, LastSecondLeavesElevenFramesOutside) {
    EXPECT_EQ(LastSecond, 1455);
    // The last slot is frame 43679, so FrameCount is 43690, and three bytes a frame make the
    // 131070 bytes below.
    EXPECT_EQ(FrameCount - FrameOf(LastSecond, SlotsPerSecond), 11);
    EXPECT_EQ(BufferBytes, 131070u);
}

TEST(FrameBufferTest, FramesLieThreeBytesApartFromFrameOne) {
    auto buffer = std::make_unique<FrameBuffer>();
    buffer->Frame(1).OutputBits = 0x11;
    buffer->Frame(FrameCount).Out4Level = 0x44;
    buffer->Frame(FrameOf(1, 1)).Out3Level = 0x33;
    const auto bytes = buffer->Bytes();
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[BufferBytes - 1], 0x44);
    // Frame 30 starts at byte 3 * 29 = 87, and Out3Level is the record's second byte, hence 88.
    EXPECT_EQ(bytes[3 * (30 - 1) + 1], 0x33);
}

TEST(FrameBufferTest, EachSwitchOutputOwnsOneBitAndLeavesTheOthers) {
    const struct {
        int output;
        std::uint8_t mask;
    } outputs[] = {{1, 0x01}, {2, 0x02}, {5, 0x10}, {6, 0x20}, {7, 0x40}, {8, 0x80}};
    for (const auto &[output, mask] : outputs) {
        SCOPED_TRACE(output);
        auto buffer = std::make_unique<FrameBuffer>();
        // Both mark bits are set first, so a switch write that replaced the whole byte would show.
        buffer->Frame(100).OutputBits = 0x0C;
        buffer->SetSwitch(100, output, true);
        EXPECT_EQ(buffer->Frame(100).OutputBits, 0x0C | mask);
        EXPECT_TRUE(buffer->SwitchOn(100, output));
        EXPECT_TRUE(buffer->IsMarked(100));
        buffer->SetSwitch(100, output, false);
        EXPECT_EQ(buffer->Frame(100).OutputBits, 0x0C);
        EXPECT_FALSE(buffer->SwitchOn(100, output));
    }
}

TEST(FrameBufferTest, LevelsKeepAnyByteValue) {
    auto buffer = std::make_unique<FrameBuffer>();
    buffer->SetLevel(FrameOf(2, 3), 3, 200);
    buffer->SetLevel(FrameOf(2, 3), 4, 255);
    EXPECT_EQ(buffer->Level(FrameOf(2, 3), 3), 200);
    EXPECT_EQ(buffer->Level(FrameOf(2, 3), 4), 255);
    EXPECT_EQ(buffer->Frame(FrameOf(2, 3)).OutputBits, 0);
}

TEST(FrameBufferTest, MarkMovesAndLeavesExactlyOneMarkedFrame) {
    auto buffer = std::make_unique<FrameBuffer>();
    buffer->MarkEndOfScene(1, 1);
    buffer->Frame(5).OutputBits = 0x0C | 0x01;   // a mark outside every second, from a file
    buffer->Frame(43685).OutputBits = 0x0C;      // after the last second
    buffer->Frame(200).OutputBits = 0x04 | 0x80; // a stray single bit
    buffer->Frame(201).OutputBits = 0x08;
    buffer->Frame(94).Out3Level = 7;

    // The new mark goes to frame 94. Both mark bits must go from the other frames, including frame
    // 30 from the first call, while switch bits and the target's level stay.
    buffer->MarkEndOfScene(3, 5);

    EXPECT_EQ(CountMarked(*buffer), 1);
    EXPECT_TRUE(buffer->IsMarked(94));
    EXPECT_EQ(buffer->Frame(94).Out3Level, 7);
    EXPECT_EQ(buffer->Frame(5).OutputBits, 0x01);
    EXPECT_EQ(buffer->Frame(200).OutputBits, 0x80);
    EXPECT_EQ(buffer->Frame(201).OutputBits, 0x00);
}

TEST(FrameBufferTest, SingleMarkBitIsNotAMark) {
    auto buffer = std::make_unique<FrameBuffer>();
    buffer->Frame(30).OutputBits = 0x04;
    buffer->Frame(31).OutputBits = 0x08;
    EXPECT_FALSE(buffer->IsMarked(30));
    EXPECT_FALSE(buffer->IsMarked(31));
}

TEST(FrameBufferTest, ClearZeroesEverythingIncludingTheMark) {
    auto buffer = std::make_unique<FrameBuffer>();
    for (auto &byte : buffer->Bytes())
        byte = 0xFF;
    buffer->Clear();
    EXPECT_EQ(CountMarked(*buffer), 0);
    EXPECT_TRUE(*buffer == FrameBuffer());
}

} // namespace
} // namespace scene
