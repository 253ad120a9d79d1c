// The network readers of the transport: the HTTP reply of the socket client
// and the SMTP replies of the delivery agent, each fed by a loopback peer
// that answers with the input; and the stored proxy credentials record.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/LoopbackPeer.h"
#include "security/delivery/MailDeliveryAgent.h"
#include "security/transport/ProxySettings.h"
#include "security/transport/RawHttpClient.h"

namespace vantrel::fuzz {
namespace {

Bytes AsBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The reply to a post: a body kept within the capacity, whatever the
// status line, headers and Content-Length say.
void RunHttpReply(std::span<const uint8_t> data) {
    const uint16_t port = LoopbackPeerPort();
    if (port == 0) {
        Broken("no loopback peer");
    }
    SetLoopbackReply(data);
    CRawHttpClient client;
    constexpr uint32_t kCapacity = 4096;
    std::vector<uint8_t> reply;
    const char body[] = "request body";
    const int status = client.Post("127.0.0.1", port, "/fuzz", "HTTP/1.1\r\n", body,
                                   static_cast<int>(sizeof body - 1), reply, kCapacity);
    if (reply.size() > kCapacity || reply.size() > data.size()) {
        Broken("an HTTP reply body beyond its capacity or its bytes");
    }
    if (status == kHttpStatusOk && data.size() < 12) {
        Broken("an HTTP reply accepted without a status line");
    }
}

std::vector<Bytes> HttpReplySeeds() {
    return {
        AsBytes("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"),
        AsBytes("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\ncontent-length:0\r\n\r\n"),
        AsBytes("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
        AsBytes("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"),
        AsBytes("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n"),
        AsBytes("HTTP/1.1 202 Accepted\r\n\r\n"),
    };
}

// An envelope file for the mails the agent sends.
int EnvelopeFile() {
    static const int fd = [] {
        const std::string path = FixtureRoot().string() + "/envelope.bin";
        const uint8_t bytes[64] = {1, 2, 3};
        if (!WriteWholeFile(path, bytes)) {
            return -1;
        }
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }();
    return fd;
}

// A whole SMTP conversation answered with the input: every reply read to
// its last line, nothing kept of it beyond what the server sent.
void RunSmtpReply(std::span<const uint8_t> data) {
    const uint16_t port = LoopbackPeerPort();
    const int envelope = EnvelopeFile();
    if (port == 0 || envelope < 0) {
        Broken("no loopback peer");
    }
    SetLoopbackReply(data);
    TransmitJob job;
    job.attachmentName = "package.qel";
    job.envelopeFile = envelope;
    job.recipientAddress = "bob@example.org";
    job.senderAddress = "ann@example.org";
    job.smtpServer = "127.0.0.1";
    job.smtpPort = port;
    job.subject = "subject";
    job.coverText = "cover text";
    CMailDeliveryAgent agent;
    agent.SetTimeout(2000);
    agent.Send(&job);
    if (agent.LastReply().size() > data.size()) {
        Broken("an SMTP reply longer than what the server sent");
    }
}

std::vector<Bytes> SmtpReplySeeds() {
    return {
        AsBytes("220 mail.example.org ESMTP\r\n250-mail.example.org\r\n250-SIZE 1000000\r\n"
                "250 HELP\r\n250 OK\r\n250 OK\r\n354 go ahead\r\n250 queued\r\n221 bye\r\n"),
        AsBytes("220 ready\n250 hello\n250 ok\n250 ok\n354 data\n250 ok\n221 bye\n"),
        AsBytes("220 ready\r\n250 hello\r\n550 no such user\r\n221 bye\r\n"),
        AsBytes("554 no service\r\n"),
    };
}

// A record read from the settings: what it gives builds the same record
// again and reads back the same way.
void RunProxyCredentials(std::span<const uint8_t> data) {
    const std::string_view record(reinterpret_cast<const char*>(data.data()), data.size());
    std::string user;
    std::string password;
    if (!ParseCredentialsRecord(record, user, password)) {
        return;
    }
    if (user.size() + password.size() > record.size()) {
        Broken("proxy credentials longer than their record");
    }
    std::string userAgain;
    std::string passwordAgain;
    if (!ParseCredentialsRecord(BuildCredentialsRecord(user, password), userAgain, passwordAgain) ||
        userAgain != user || passwordAgain != password) {
        Broken("proxy credentials do not read back as they were built");
    }
}

std::vector<Bytes> ProxyCredentialsSeeds() {
    return {AsBytes(BuildCredentialsRecord("proxyuser", "secret")),
            AsBytes(BuildCredentialsRecord("", "")),
            AsBytes(BuildCredentialsRecord("DOMAIN\\user", std::string(120, 'p')))};
}

}  // namespace

void AddTransportTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"http_reply", RunHttpReply, HttpReplySeeds});
    out.push_back({"smtp_reply", RunSmtpReply, SmtpReplySeeds});
    out.push_back({"proxy_credentials", RunProxyCredentials, ProxyCredentialsSeeds});
}

}  // namespace vantrel::fuzz
