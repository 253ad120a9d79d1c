// The peers of the delivery tests: a real SMTP server (aiosmtpd, started
// once per test program), a scripted raw SMTP peer for the error paths, and
// Python's email package to read what was sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {

class SmtpSink {
public:
    SmtpSink();
    ~SmtpSink();
    uint16_t Port() const { return port_; }
    bool Ready() const { return ready_; }
    // The mails received so far, oldest first (the .eml paths).
    std::vector<std::filesystem::path> Mails() const;
    // The envelope (MAIL FROM, then each RCPT TO) of a mail.
    std::vector<std::string> Envelope(const std::filesystem::path& mail) const;

private:
    std::filesystem::path folder_;
    uint16_t port_ = 0;
    int pid_ = -1;
    bool ready_ = false;
};

// The one sink of this test program.
SmtpSink& Sink();

// One scripted SMTP session: `replies[0]` is the greeting, then one reply per
// command line (for DATA's mail, one reply after the "." line). A reply
// "<close>" closes the connection instead; "<silent>" sends nothing and holds
// the connection until the client goes; "<drop-in-data>" answers DATA with
// 354, reads the first bytes of the mail and closes.
class RawSmtpPeer {
public:
    RawSmtpPeer();
    ~RawSmtpPeer();
    uint16_t Port() const { return port_; }
    void SetScript(std::vector<std::string> replies);
    // What the client sent, as it arrived.
    std::string Received() const;

private:
    void Serve();
    void Handle(int fd);
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<std::string> script_;
    std::string received_;
    std::thread thread_;
};

struct ParsedMail {
    bool ok = false;
    std::string headers;              // "Name: value" lines (decoded) and part facts
    std::vector<uint8_t> cover;       // the text part, decoded
    std::vector<uint8_t> attachment;  // the attachment, decoded
    std::string output;               // the parser's complaint when not ok
};

// Reads `mail` with Python's email package.
ParsedMail ParseWithPython(const std::filesystem::path& mail);

}  // namespace vantrel::test
