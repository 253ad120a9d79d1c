// Archive strings at the edges of their length forms, and hostile lengths
// refused before any memory is asked for.
#include <gtest/gtest.h>

#include "foundation/archive/Archive.h"

namespace vantrel {
namespace {

struct LengthForm {
    size_t length;
    std::vector<uint8_t> prefix;
};

TEST(ArchiveTest, StringLengthsTakeTheirFormAtEachEdge) {
    const LengthForm cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        if (!text.empty())
            text.back() = 'z';
        CArchiveWriter writer;
        writer.WriteString(text);
        writer.WriteU32(0xA1B2C3D4);
        const auto& bytes = writer.Bytes();
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length + 4);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.prefix.size())),
                  c.prefix);

        CArchiveReader reader(bytes);
        std::string back;
        uint32_t number = 0;
        ASSERT_TRUE(reader.ReadString(back));
        ASSERT_TRUE(reader.ReadU32(number));
        EXPECT_EQ(back, text);
        EXPECT_EQ(number, 0xA1B2C3D4u);
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

TEST(ArchiveTest, LengthsPassingTheBytesLeftAndTheWideMarkAreRefused) {
    const std::vector<uint8_t> cases[] = {
        {0x05, 'a', 'b'},                                 // short form, 3 bytes missing
        {0xFF, 0x00, 0x01, 'a'},                          // u16 form, 255 missing
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},  // u32 form: 4 GiB claimed
        {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0},         // a wide-character string
        {0xFF, 0x10},                                     // the length itself cut
    };
    for (const auto& bytes : cases) {
        CArchiveReader reader(bytes);
        std::string text;
        EXPECT_FALSE(reader.ReadString(text));
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(reader.Position(), 0u);
    }
}

}  // namespace
}  // namespace vantrel
