// The body of an opened receipt, with the time zone fixed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/document/QelEmailDoc.h"

namespace vantrel {
namespace {

// Checks the text that FormatReceiptText builds for a receipt, with the process time zone set to
// New York during a test so that the local times do not depend on the machine. One test compares
// the head of the text character by character, the other tries subjects with and without a receipt
// prefix.
class ReceiptText : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied before setenv runs, which may change the memory that getenv points at.
        saved = tz ? tz : "";
        // An unset TZ and an empty one mean different things to the C library, so the text alone
        // could not restore the first state.
        hadTz = tz != nullptr;
        setenv("TZ", "America/New_York", 1);
        tzset();
    }
    void TearDown() override {
        hadTz ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool hadTz = false;
};

TEST_F(ReceiptText, ReturnReceiptInGmtAndLocalTime) {
    CMessageRecord record;
    record.m_from = "bob@example.org";
    record.m_to = "ann@example.org";
    record.m_publicSubject = "QRR: Quarterly figures";
    CBigNumber128 id;
    id.SetUint32(0x1234);
    std::string text;
    // 2026-07-04 15:05 UTC sent, 2026-07-05 01:30 UTC opened.
    ASSERT_EQ(QelEmailDoc::FormatReceiptText(1783177500, 1783215000, kReceiptKindReturn, id, record,
                                             &text),
              0);
    // The record's sender appears under To and its recipient under From. New York is four hours
    // behind GMT in July, so 01:30 on July 5 becomes 21:30 on July 4 and the local date differs as
    // well.
    const std::string head =
        "Vantrel Return Receipt\r\n------------------------------------------------------\r\n"
        "To: \t\tbob@example.org\r\n"
        "From: \t\tann@example.org\r\n"
        "Public Subject: \tQuarterly figures\r\n"
        "Sent on: \t\tJuly 04, 2026 @ 15:05  (GMT)\r\n\t\tJuly 04, 2026 @ 11:05  (Local)\r\n"
        "Opened on: \tJuly 05, 2026 @ 01:30  (GMT)\r\n\t\tJuly 04, 2026 @ 21:30  (Local)\r\n"
        "Message ID:\t";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\"View Message ID\".\r\n"), std::string::npos);
    // The last line break sits at the very end of the text.
    EXPECT_EQ(text.size() - text.rfind("\r\n"), 2u);
}

TEST_F(ReceiptText, OnlyAReceiptPrefixIsTakenFromTheSubject) {
    CMessageRecord record;
    std::string text;
    // "Short" is exactly as long as the prefix "QCR: " and must still be kept whole; in the third
    // subject the prefix is not at the start, so it stays.
    for (const auto& [subject, shown] : std::vector<std::pair<std::string, std::string>>{
             {"QCR: Contract", "Contract"}, {"Short", "Short"}, {"Re: QRR: x", "Re: QRR: x"}}) {
        record.m_publicSubject = subject;
        QelEmailDoc::FormatReceiptText(0, 0, kReceiptKindCertified, CBigNumber128(), record, &text);
        EXPECT_EQ(text.rfind("Vantrel Certified Receipt", 0), 0u);
        EXPECT_NE(text.find("Public Subject: \t" + shown + "\r\n"), std::string::npos) << subject;
    }
}

}  // namespace
}  // namespace vantrel
