// The MIME builder: the layout read back by Python's email package, the
// Content-Length count, the boundary, the Date line, and texts that would
// break a header: line breaks made spaces or the text refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "foundation/files/TempFiles.h"
#include "platform/UniqueFd.h"
#include "security/delivery/MimeBuilder.h"
#include "tests/security/delivery/DeliveryPeers.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

// These tests run the MIME builder on small envelope files and check the message it produces,
// partly by string comparison and partly by letting Python parse it. A job fixture supplies the
// input file, the job and an output file; Prepare writes the Base64 body to that output, while the
// header, which includes the cover text, and the trailer are kept in the builder. The whole
// message is therefore put together from all three, and only after Prepare has succeeded. Separate
// helpers work out the expected length, so that the announced count is compared with both the real
// bytes and a formula.
std::vector<uint8_t> Bytes(size_t size, uint8_t seed = 7) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 8));
    return bytes;
}

// A job over an envelope file of the given bytes.
struct JobFixture {
    // The file names are the same for every fixture, so a new one overwrites the input of the one
    // before and empties its output.
    explicit JobFixture(const std::vector<uint8_t>& envelope) {
        path = test::TestRoot() / "envelope.qef";
        test::WriteFileBytes(path, envelope);
        file = platform::UniqueFd(::open(path.c_str(), O_RDONLY));
        job.attachmentName = "Message.qef";
        // Borrowed from file, which closes it when the fixture goes. The fixture must outlive each
        // Prepare made with its job.
        job.envelopeFile = file.get();
        job.recipientAddress = "ann@example.org";
        job.senderAddress = "bob@example.org";
        job.subject = "Quarterly figures";
        job.coverText = "You have received a secure message.";
        // Opened for reading too, because Message() reads the body back through the same
        // descriptor. Truncation makes every fixture start with an empty output.
        output = platform::UniqueFd(
            ::open((test::TestRoot() / "body.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
    }
    // Header, body and trailer without the "." line: the message as stored.
    std::string Message(const CMimeBuilder& builder) const {
        std::string body(builder.BodyLength(), '\0');
        // Reads from offset 0 without moving the file position, so it does not matter where the
        // builder stopped writing.
        EXPECT_EQ(::pread(output.get(), body.data(), body.size(), 0),
                  static_cast<ssize_t>(body.size()));
        std::string trailer = builder.Trailer();
        // Drops the last three characters, the dot and its CR LF. They end the transfer and are
        // not part of the stored mail or of its Content-Length.
        trailer.resize(trailer.size() - 3);
        return builder.Header() + body + trailer;
    }
    std::filesystem::path path;
    platform::UniqueFd file;
    platform::UniqueFd output;
    TransmitJob job;
};

// The count the layout's formula gives for an envelope of d bytes.
uint64_t FormulaLength(uint64_t d, const CMimeBuilder& builder, const TransmitJob& job) {
    const uint64_t preamble = 44 + 2;
    const uint64_t firstPart = std::string(
                                   "Content-Type: text/plain; charset=us-ascii\r\n"
                                   "Content-Transfer-Encoding: 7bit\r\n")
                                   .size();
    const uint64_t secondPart =
        ("Content-Type: application/x-VantrelMessage; name=\"" + job.attachmentName + "\"\r\n" +
         "Content-Transfer-Encoding: base64\r\n" + "Content-Disposition: attachment; filename=\"" +
         job.attachmentName + "\"\r\n\r\n")
            .size();
    // Every 54 bytes become 72 Base64 characters and a CR LF, 74 in all; the rest is rounded up to
    // groups of four characters. For 55 bytes that is 74 + 4 = 78, with no CR LF counted after the
    // short last line.
    return 74 * (d / 54) + 4 * ((d % 54 + 2) / 3) + 3 * builder.Boundary().size() + preamble +
           firstPart + job.coverText.size() + secondPart + 24;
}

// The header must contain the line. The 16 is the length of "Content-Length: ", and the conversion
// stops at the CR behind the digits.
uint64_t AnnouncedLength(const std::string& header) {
    const size_t at = header.find("Content-Length: ");
    return std::strtoull(header.c_str() + at + 16, nullptr, 10);
}

// Counts from just behind the CR LF of that line, so the rest of the header, with the cover text
// and the part headers, is included along with body and trailer.
uint64_t BytesAfterLengthLine(const std::string& message) {
    const size_t at = message.find("Content-Length: ");
    return message.size() - (message.find("\r\n", at) + 2);
}

TEST(MimeBuilder, PythonReadsTheTwoPartsAndTheAttachmentBytes) {
    // 10000 bytes are 185 full lines and 10 bytes over, so both full lines and a short, padded
    // last one are covered: 185 * 74 + 16 + 2 = 13708 characters.
    const std::vector<uint8_t> envelope = Bytes(10000);
    JobFixture f(envelope);
    CMimeBuilder builder;
    ASSERT_EQ(builder.Prepare(&f.job, f.output.get()), S_OK);
    ASSERT_TRUE(builder.IsReady());
    const std::filesystem::path mail = test::TestRoot() / "mail.eml";
    const std::string message = f.Message(builder);
    test::WriteFileBytes(mail, std::vector<uint8_t>(message.begin(), message.end()));

    const test::ParsedMail parsed = test::ParseWithPython(mail);
    ASSERT_TRUE(parsed.ok) << parsed.output;
    EXPECT_EQ(parsed.attachment, envelope);
    // (The parser gives the text with its own line ends, without the one
    // that belongs to the boundary.)
    EXPECT_EQ(std::string(parsed.cover.begin(), parsed.cover.end()), f.job.coverText);
    // The part1, part2, filename and defects lines are the parse helper's report, not headers of
    // the mail. The type appears in lower case there, though the builder writes it with capitals.
    for (const char* line :
         {"From: bob@example.org", "Reply-To: bob@example.org", "To: ann@example.org",
          "Subject: Quarterly figures", "X-Mailer: Vantrel 1.0", "MIME-Version: 1.0",
          "part1: text/plain us-ascii", "part2: application/x-vantrelmessage",
          "filename: Message.qef", "defects: 0"}) {
        EXPECT_NE(parsed.headers.find(line), std::string::npos) << line << "\n" << parsed.headers;
    }
    // Base64 lines of 72 characters, the last one shorter.
    std::string body = message.substr(builder.Header().size(), builder.BodyLength());
    // The first line's 72 characters have the indexes 0 to 71, so its CR LF must stand at 72.
    EXPECT_EQ(body.substr(72, 2), "\r\n");
    EXPECT_EQ(builder.BodyLength(), CMimeBuilder::EncodedBodyLength(envelope.size()));
    // The closing boundary is followed by an empty line and then by the dot line that ends the
    // transfer.
    EXPECT_EQ(builder.Trailer(), "--" + builder.Boundary() + "--\r\n\r\n.\r\n");
}

// The layout's two worked examples, and sizes around a line's end: the count
// is the bytes that follow the Content-Length line; it agrees with the
// formula when the last line is full and is two more (the last line's CR LF)
// otherwise.
TEST(MimeBuilder, ContentLengthCountsTheBytesWritten) {
    // An empty envelope counts as having a full last line: no line is begun, so there is no extra
    // CR LF to add.
    struct Case {
        size_t size;
        uint64_t bodyChars;  // the envelope's share of the count
        bool fullLastLine;
    };
    for (const Case c : {Case{108, 148, true}, Case{55, 80, false}, Case{54, 74, true},
                         Case{0, 0, true}, Case{1, 6, false}}) {
        SCOPED_TRACE(c.size);
        JobFixture f(Bytes(c.size));
        CMimeBuilder builder;
        ASSERT_EQ(builder.Prepare(&f.job, f.output.get()), S_OK);
        EXPECT_EQ(builder.BodyLength(), c.bodyChars);
        const std::string message = f.Message(builder);
        EXPECT_EQ(AnnouncedLength(builder.Header()), BytesAfterLengthLine(message));
        const uint64_t formula = FormulaLength(c.size, builder, f.job);
        // For 55 bytes the body has 80 characters where the formula gives 78, and for one byte 6
        // instead of 4. The difference is the CR LF after the short line.
        EXPECT_EQ(AnnouncedLength(builder.Header()), c.fullLastLine ? formula : formula + 2);
    }
}

TEST(MimeBuilder, EveryMessageGetsItsOwnBoundary) {
    JobFixture f(Bytes(10));
    CMimeBuilder first;
    CMimeBuilder second;
    // Both clocks stand at the same second, so the boundaries cannot differ merely because time
    // has passed.
    first.SetClock([] { return std::time_t{1000}; });
    second.SetClock([] { return std::time_t{1000}; });
    ASSERT_EQ(first.Prepare(&f.job, f.output.get()), S_OK);
    ASSERT_EQ(second.Prepare(&f.job, f.output.get()), S_OK);
    EXPECT_NE(first.Boundary(), second.Boundary());
    // Twelve dashes and twelve further characters, which the last check limits to dashes and
    // upper-case hex digits.
    EXPECT_EQ(first.Boundary().size(), 24u);
    EXPECT_EQ(first.Boundary().substr(0, 12), "------------");
    EXPECT_EQ(first.Boundary().find_first_not_of("-0123456789ABCDEF"), std::string::npos);
}

TEST(MimeBuilder, DateIsUtcInEnglishWhateverTheZone) {
    // The zone belongs to the whole process. The old value is remembered, null if there was none,
    // so that it can be put back at the end.
    const char* saved = std::getenv("TZ");
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    // 2026-03-02 00:30 in Tokyo is 2026-03-01 15:30 UTC.
    EXPECT_EQ(CMimeBuilder::FormatDate(1772379000), "Sun, 01 Mar 2026 15:30:00 GMT");
    // The epoch shows the padding with zeros and the weekday at the lowest time value.
    EXPECT_EQ(CMimeBuilder::FormatDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    JobFixture f(Bytes(3));
    CMimeBuilder builder;
    builder.SetClock([] { return std::time_t{1772379000}; });
    ASSERT_EQ(builder.Prepare(&f.job, f.output.get()), S_OK);
    // Searching backwards from position 0 can match only at the very start, so this also requires
    // Date to be the first header.
    EXPECT_EQ(builder.Header().rfind("Date: Sun, 01 Mar 2026 15:30:00 GMT\r\n", 0), 0u);
    // A variable that was not set before is removed rather than set to something else, and tzset
    // then makes the C library take up the restored zone.
    saved ? ::setenv("TZ", saved, 1) : ::unsetenv("TZ");
    ::tzset();
}

TEST(MimeBuilder, LineBreaksInAddressesAndNulsAreRefusedBeforeAnythingIsWritten) {
    const std::vector<std::string> breaks = {"x\r\nBcc: eve@example.org", "x\nBcc: y", "x\rz"};
    // The length is given because the constructor would otherwise stop at the NUL and leave just
    // "x".
    const std::string nul("x\0y", 3);
    // The index follows the order of the target array below: 0 subject, 1 sender, 2 recipient, 3
    // attachment name. The test for 1 and 2 depends on that order.
    for (int field = 0; field < 4; ++field) {
        // A line break is refused in the addresses only; a NUL everywhere.
        std::vector<std::string> texts = {nul};
        if (field == 1 || field == 2)
            texts.insert(texts.end(), breaks.begin(), breaks.end());
        for (const std::string& bad : texts) {
            SCOPED_TRACE(field);
            // A new fixture for each text restores the other fields and empties the output, so
            // exactly one field is bad each time.
            JobFixture f(Bytes(100));
            std::string* target[] = {&f.job.subject, &f.job.senderAddress, &f.job.recipientAddress,
                                     &f.job.attachmentName};
            *target[field] = bad;
            CMimeBuilder builder;
            EXPECT_EQ(builder.Prepare(&f.job, f.output.get()), E_DELIVERY_BAD_TEXT);
            EXPECT_FALSE(builder.IsReady());
            // The end of the output is still at 0, so the texts were checked before the first body
            // byte was written.
            EXPECT_EQ(::lseek(f.output.get(), 0, SEEK_END), 0);
        }
    }
}

// A subject or attachment name pasted with line breaks: each break goes out
// as one space, so the mail has its own headers and no other, and the cover
// text keeps its lines.
TEST(MimeBuilder, LineBreaksInTheSubjectAndNameBecomeSpaces) {
    // The first two members go into the job, the other two are what the parser has to show. One CR
    // LF pair gives one space, but LF followed by CR is two breaks and gives two, as do two pairs
    // in a row.
    struct Case {
        const char* subject;
        const char* name;
        const char* shownSubject;
        const char* shownName;
    };
    const Case cases[] = {
        {"Hi\r\nBcc: eve@example.org", "Message.qef", "Hi Bcc: eve@example.org", "Message.qef"},
        {"a\nb", "Message.qef", "a b", "Message.qef"},
        {"a\rb", "Message.qef", "a b", "Message.qef"},
        {"a\r\n\r\nTo: eve@example.org", "Message.qef", "a  To: eve@example.org", "Message.qef"},
        {"a\n\rb", "Message.qef", "a  b", "Message.qef"},
        {"Grüße\r\nBcc: eve@example.org", "Message.qef", "Grüße Bcc: eve@example.org",
         "Message.qef"},
        {"Quarterly figures", "Q1\r\nContent-Type: text/html.qef", "Quarterly figures",
         "Q1 Content-Type: text/html.qef"},
        {"Quarterly figures", "Über\nsicht.qef", "Quarterly figures", "Über sicht.qef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        SCOPED_TRACE(c.name);
        JobFixture f(Bytes(100));
        f.job.subject = c.subject;
        f.job.attachmentName = c.name;
        // This line looks like a header but belongs to the cover text, where breaks are kept. It
        // must not turn up among the names collected below.
        f.job.coverText = "line one\r\nBcc: stays in the text";
        CMimeBuilder builder;
        ASSERT_EQ(builder.Prepare(&f.job, f.output.get()), S_OK);
        const std::filesystem::path mail = test::TestRoot() / "mail.eml";
        const std::string message = f.Message(builder);
        EXPECT_EQ(AnnouncedLength(builder.Header()), BytesAfterLengthLine(message));
        test::WriteFileBytes(mail, std::vector<uint8_t>(message.begin(), message.end()));
        const test::ParsedMail parsed = test::ParseWithPython(mail);
        ASSERT_TRUE(parsed.ok) << parsed.output;
        std::vector<std::string> names;
        std::string subject;
        std::istringstream lines(parsed.headers);
        // Stops at the first part line of the report, so that only the headers of the mail itself
        // are collected.
        for (std::string line; std::getline(lines, line) && line.rfind("part1: ", 0) != 0;) {
            names.push_back(line.substr(0, line.find(':')));
            // Nine characters are skipped, the length of "Subject: ".
            if (names.back() == "Subject")
                subject = line.substr(9);
        }
        // The full list is compared, in order, so an extra Bcc or a second To would fail the test
        // even if the subject looked right.
        EXPECT_EQ(names,
                  (std::vector<std::string>{"Date", "From", "Reply-To", "X-Mailer", "MIME-Version",
                                            "To", "Subject", "Content-Type", "Content-Length"}));
        EXPECT_EQ(subject, c.shownSubject);
        // The line breaks on both sides make the whole line match, so a name that was cut short or
        // continued would not pass.
        EXPECT_NE(parsed.headers.find(std::string("\nfilename: ") + c.shownName + "\n"),
                  std::string::npos)
            << parsed.headers;
        // One of the names contains a Content-Type text of its own; the type of the second part
        // must stay unaffected by it.
        EXPECT_NE(parsed.headers.find("part2: application/x-vantrelmessage\n"), std::string::npos);
        EXPECT_EQ(std::string(parsed.cover.begin(), parsed.cover.end()),
                  "line one\nBcc: stays in the text");
    }
}

TEST(MimeBuilder, NonAsciiSubjectAndNameAreEncodedWords) {
    JobFixture f(Bytes(200));
    f.job.subject = "Zahlungsübersicht für März – Ω";
    // The quotation marks are there because the name stands inside a quoted header parameter,
    // where a bare quote would end it early.
    f.job.attachmentName = "Überweisung \"neu\".qef";
    CMimeBuilder builder;
    ASSERT_EQ(builder.Prepare(&f.job, f.output.get()), S_OK);
    EXPECT_NE(builder.Header().find("Subject: =?UTF-8?B?"), std::string::npos);
    // The cast is needed because char may be signed: a byte above 0x7F would then be negative and
    // pass the comparison.
    for (char c : builder.Header()) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "raw 8-bit byte in the header";
    }
    const std::filesystem::path mail = test::TestRoot() / "mail.eml";
    const std::string message = f.Message(builder);
    test::WriteFileBytes(mail, std::vector<uint8_t>(message.begin(), message.end()));
    const test::ParsedMail parsed = test::ParseWithPython(mail);
    ASSERT_TRUE(parsed.ok) << parsed.output;
    // Decoded by the parser, the subject must equal the original text, umlauts, dash and Greek
    // letter included.
    EXPECT_NE(parsed.headers.find("Subject: " + f.job.subject + "\n"), std::string::npos)
        << parsed.headers;
    EXPECT_NE(parsed.headers.find("filename: " + f.job.attachmentName + "\n"), std::string::npos)
        << parsed.headers;
}

TEST(MimeBuilder, CoverTextLinesStartingWithADotAreStuffed) {
    // A dot is added only where a line starts with one, whatever follows it: "." becomes ".." and
    // ".." becomes "...". The line "plain" is left alone.
    EXPECT_EQ(StuffDots(".\r\n.x\r\n..\r\nplain\r\n"), "..\r\n..x\r\n...\r\nplain\r\n");
    // A lone LF and a lone CR each become CR LF, while an existing pair stays one line end and is
    // not doubled.
    EXPECT_EQ(NormalizeLineEnds("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
    JobFixture f(Bytes(10));
    f.job.coverText = "first\n.\n.x\n..\nlast";
    CMimeBuilder builder;
    ASSERT_EQ(builder.Prepare(&f.job, f.output.get()), S_OK);
    // The cover text is found in the header with its lone LFs already turned into CR LF, and a
    // line end follows "last" although the text had none.
    EXPECT_NE(builder.Header().find("\r\nfirst\r\n..\r\n..x\r\n...\r\nlast\r\n"),
              std::string::npos);
}

TEST(MimeBuilder, ProgressRunsToTwentyAndCancelStops) {
    // Large enough to be a body of thousands of lines, unlike the small envelopes of the other
    // tests.
    JobFixture f(Bytes(500000));
    CMimeBuilder builder;
    std::vector<int> steps;
    // The null argument stands where the cancel flag goes, so this run cannot be cancelled.
    ASSERT_EQ(builder.Prepare(&f.job, f.output.get(), nullptr,
                              [&](unsigned message, int value) {
                                  EXPECT_EQ(message, kProgressSetPos);
                                  steps.push_back(value);
                              }),
              S_OK);
    ASSERT_FALSE(steps.empty());
    // The builder's share of the progress ends at 20, and the values may repeat but never fall.
    EXPECT_EQ(steps.back(), 20);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    // The flag is already set before the call, so Prepare must notice it by itself and leave the
    // builder not ready.
    std::atomic<bool> cancel{true};
    CMimeBuilder cancelled;
    EXPECT_EQ(cancelled.Prepare(&f.job, f.output.get(), &cancel), E_CANCELLED);
    EXPECT_FALSE(cancelled.IsReady());
    // Without a job the call is answered with an error code, even on a builder that has already
    // completed a message.
    EXPECT_EQ(builder.Prepare(nullptr, f.output.get()), E_DELIVERY_ARGUMENTS);
}

}  // namespace
}  // namespace vantrel
