// Archive strings and integers: the length forms at their edges, and hostile
// lengths refused before any memory is asked for.
#include "foundation/files/ArchiveStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

// Each instance truncates the same archive.bin, so a loop that makes one per case starts from an
// empty file. Writer and reader share the one descriptor and therefore its single file offset.
struct TempFd {
    TempFd() {
        path = (test::TestRoot() / "archive.bin").string();
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    }
    ~TempFd() { ::close(fd); }
    // Writing leaves the offset after the last byte, so a reader started without this would find
    // nothing.
    void Rewind() const { ::lseek(fd, 0, SEEK_SET); }
    std::vector<uint8_t> Bytes() const { return test::ReadFileBytes(path); }
    std::string path;
    int fd;
};

struct LengthForm {
    size_t length;
    std::vector<uint8_t> prefix;
};

TEST(ArchiveStreamTest, StringLengthsTakeTheirFormAtEachEdge) {
    // 254 still fits the single byte FE. 255 would be FF, which announces a longer form, so it
    // becomes FF followed by the little-endian FF 00. 65534 is moved on to the 32-bit form because
    // FF FE FF is the mark of a wide-character string. 70000 is 0x11170, stored as 70 11 01 00.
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
        TempFd file;
        std::string text(c.length, 'x');
        // A different last character exposes a text that lost or shifted its end.
        if (!text.empty()) text.back() = 'z';
        CArchiveWriter writer(file.fd, 512);
        writer.WriteString(text);
        // Reading this number back correctly proves that the string read consumed its prefix and
        // text exactly.
        writer.WriteU32(0xA1B2C3D4);
        ASSERT_TRUE(writer.Flush());
        const auto bytes = file.Bytes();
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length + 4);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
        EXPECT_EQ(ArchiveStringPrefixSize(c.length), c.prefix.size());

        file.Rewind();
        CArchiveReader reader(file.fd, 4096);
        std::string back;
        uint32_t number = 0;
        ASSERT_TRUE(reader.ReadString(back));
        ASSERT_TRUE(reader.ReadU32(number));
        EXPECT_EQ(back, text);
        EXPECT_EQ(number, 0xA1B2C3D4u);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(ArchiveStreamTest, LengthsPassingTheBytesLeftAndTheWideMarkAreDamage) {
    const std::vector<uint8_t> cases[] = {
        {0x05, 'a', 'b'},                                    // short form, 3 bytes missing
        {0xFF, 0x00, 0x01, 'a'},                             // u16 form, 255 missing
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},     // u32 form: 4 GiB claimed
        {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0},            // a wide-character string
        {0xFF, 0x10},                                        // the length itself cut
    };
    for (const auto& bytes : cases) {
        TempFd file;
        test::WriteFileBytes(file.path, bytes);
        CArchiveReader reader(file.fd, 4096);
        // The old content must be gone after a failed read, so a caller can't mistake it for data.
        std::string text = "stale";
        EXPECT_FALSE(reader.ReadString(text));
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(reader.Ok());
        EXPECT_FALSE(reader.ReadString(text));  // errors stay
    }
}

TEST(ArchiveStreamTest, ReadsCrossTheBufferAndStartAtTheFilePosition) {
    TempFd file;
    CArchiveWriter writer(file.fd, 16);
    // Lengths 0 to 99 all take a one-byte prefix, so the strings begin at shifting offsets, and
    // neighbouring strings use different letters.
    for (int i = 0; i < 100; ++i) writer.WriteString(std::string(static_cast<size_t>(i), 'a' + i % 26));
    ASSERT_TRUE(writer.Flush());
    ::lseek(file.fd, 1, SEEK_SET);  // past the empty first string
    CArchiveReader reader(file.fd, 16);
    for (int i = 1; i < 100; ++i) {
        std::string text;
        ASSERT_TRUE(reader.ReadString(text)) << i;
        EXPECT_EQ(text, std::string(static_cast<size_t>(i), 'a' + i % 26));
    }
    EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
}  // namespace vantrel
