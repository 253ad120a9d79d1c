/*
 * Delivers one mail job either by an SMTP dialogue with the job's server or, when it names none,
 * by an HTTP post to the relay. Deliver checks the job, has CMimeBuilder prepare header, body file
 * and trailer, and passes them to SendBySmtp or SendByRelay. The SMTP steps share the socket, the
 * buffer of received bytes and the flags for an open connection, accepted DATA and a failed
 * delivery. CloseConnection reads those flags to decide whether to send QUIT and whether to wait
 * for its answer. After a successful SMTP delivery the connection stays open until CloseConnection
 * or the destructor runs.
 */
#include "security/delivery/MailDeliveryAgent.h"

#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "foundation/files/TempFiles.h"
#include "foundation/settings/Deployment.h"
#include "platform/AsciiText.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "security/codec/Base64Codec.h"
#include "security/delivery/MimeBuilder.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {
namespace {

// The drain after QUIT and shutdown waits no longer than this.
constexpr int kDrainMs = 2000;

// Turns a socket status into a result code, mostly an errno value. A failure that carries no error
// number becomes EIO, so it cannot be mistaken for 0.
Result SocketResult(net::IoStatus status, int error) {
    switch (status) {
        case net::IoStatus::Ok:
            return 0;
        case net::IoStatus::Timeout:
            return ETIMEDOUT;
        case net::IoStatus::Cancelled:
            return E_CANCELLED;
        case net::IoStatus::Closed:
            return ECONNRESET;
        case net::IoStatus::NotFound:
            return kSocketHostNotFound;
        case net::IoStatus::Failed:
            return error != 0 ? error : EIO;
    }
    return EIO;
}

// Writes the low byte first whatever the host's byte order: 258 becomes 02 01 followed by six zero
// bytes.
void AppendLittleEndian64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::string Base64Of(const void* data, size_t size) {
    std::string out;
    CBase64Codec codec;
    (void)codec.EncodeBlock(static_cast<const uint8_t*>(data), static_cast<int>(size), out);
    return out;
}

std::string Base64Of(const CBigNumber& number) {
    // Width counts bits, so a 1024-bit modulus gives 128 bytes before encoding.
    std::vector<uint8_t> bytes(number.Width() / 8);
    number.WriteBytes(bytes.data());
    return Base64Of(bytes.data(), bytes.size());
}

}  // namespace

std::string RelayUrl() {
    const std::string host = ReadDeploymentString(kRelayHostSetting, "");
    return (host.empty() ? ServiceBaseUrl() : "http://" + host) + std::string(kRelayPath);
}

CMailDeliveryAgent::CMailDeliveryAgent() = default;

CMailDeliveryAgent::~CMailDeliveryAgent() {
    (void)CloseConnection();
}

// Each call starts a new period from now, so the timeout limits single operations and not the
// delivery as a whole.
net::Clock::time_point CMailDeliveryAgent::Deadline() const {
    return net::Clock::now() + std::chrono::milliseconds(timeoutMs_);
}

Result CMailDeliveryAgent::Send(const TransmitJob* job, const std::atomic<bool>* cancel,
                                DeliveryProgress progress) {
    // The -1 tells Deliver that there is no prepared body and that it must build one in a
    // temporary file.
    return Deliver(job, -1, 0, cancel, progress);
}

Result CMailDeliveryAgent::SendPrepared(const TransmitJob* job, int bodyFile, uint64_t bodyLength,
                                        const std::atomic<bool>* cancel,
                                        DeliveryProgress progress) {
    // A negative descriptor has to be refused here, because Deliver would take it as the request
    // to build the body itself.
    if (bodyFile < 0) {
        return E_DELIVERY_ARGUMENTS;
    }
    return Deliver(job, bodyFile, bodyLength, cancel, progress);
}

Result CMailDeliveryAgent::Deliver(const TransmitJob* job, int bodyFile, uint64_t bodyLength,
                                   const std::atomic<bool>* cancel,
                                   const DeliveryProgress& progress) {
    if (job == nullptr) {
        return E_DELIVERY_ARGUMENTS;
    }
    // An empty subject is accepted, and so is an empty server name, which selects the relay
    // further down.
    if (job->attachmentName.empty() || job->envelopeFile < 0 || job->senderAddress.empty() ||
        job->recipientAddress.empty() || job->coverText.empty()) {
        return E_DELIVERY_INCOMPLETE;
    }
    // Nothing that could end a command line or a header goes out; the
    // subject and the attachment name go as one line (CMimeBuilder).
    if (HasLineBreak(OneLine(job->attachmentName)) || HasLineBreak(job->senderAddress) ||
        HasLineBreak(job->recipientAddress) || HasLineBreak(OneLine(job->subject)) ||
        HasLineBreak(job->smtpServer)) {
        return E_DELIVERY_BAD_TEXT;
    }
    // While this flag is set, replies are not waited for, so one left over from an earlier failed
    // delivery must be cleared first.
    failed_ = false;
    Result r = 0;
    // Declared outside the try block so that the temporary file is wiped after an exception too.
    // It stays empty for a prepared body, so the caller's file is never wiped here.
    std::string path;
    try {
        std::string folder;
        platform::UniqueFd file;
        CMimeBuilder builder;
        if (bodyFile >= 0) {
            r = builder.PrepareWithBody(job, bodyFile, bodyLength);
        } else {
            r = CreateTempFile(folder, path, file);
            if (r == 0)
                r = builder.Prepare(job, file.get(), cancel, progress);
        }
        if (r == 0) {
            r = job->smtpServer.empty() ? SendByRelay(*job, builder, cancel, progress)
                                        : SendBySmtp(*job, builder, cancel, progress);
        }
    } catch (const std::bad_alloc&) {
        // Exceptions end here as result codes, so the wiping and closing below run for them as for
        // ordinary errors.
        r = E_DELIVERY_OUT_OF_MEMORY;
    } catch (...) {
        r = E_DELIVERY_EXCEPTION;
    }
    if (!path.empty()) {
        (void)WipeFile(path);
    }
    if (r != 0) {
        // Set before closing: CloseConnection then still sends QUIT if DATA was accepted, but does
        // not wait for the reply.
        failed_ = true;
        (void)CloseConnection();
    }
    return r;
}

Result CMailDeliveryAgent::SendBytes(const void* data, size_t size,
                                     const std::atomic<bool>* cancel) {
    int error = 0;
    return SocketResult(net::SendAll(socket_.Fd(), data, size, Deadline(), cancel, error), error);
}

// Reads one reply, which may span several lines, and hands out only its last line without the line
// end. Bytes beyond that line stay in received_ for the next call. On failure `reply` is left
// untouched. The limits on line length and line count keep a server from feeding the loop forever.
Result CMailDeliveryAgent::ReadReply(std::string& reply, const std::atomic<bool>* cancel) {
    // One deadline covers the whole reply, so a server sending a byte now and then cannot extend
    // it.
    const auto deadline = Deadline();
    for (int lines = 0; lines < kSmtpMaxReplyLines;) {
        const size_t end = received_.find('\n');
        // The bound holds for a whole line as for one whose end is still to
        // come (its CR may be in already).
        const size_t length =
            end == std::string::npos
                ? received_.size() - (!received_.empty() && received_.back() == '\r' ? 1 : 0)
                : end - (end > 0 && received_[end - 1] == '\r' ? 1 : 0);
        if (length > kSmtpMaxReplyLine) {
            return E_FAIL;
        }
        if (end == std::string::npos) {
            char buffer[4096];
            size_t got = 0;
            int error = 0;
            const net::IoStatus status =
                net::ReceiveSome(socket_.Fd(), buffer, sizeof buffer, deadline, cancel, got, error);
            if (status != net::IoStatus::Ok) {
                return SocketResult(status, error);
            }
            received_.append(buffer, got);
            // The line is still incomplete, so the search starts again on the longer buffer
            // without counting a line.
            continue;
        }
        std::string line = received_.substr(0, end);
        received_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        ++lines;
        // "250-..." continues; "250 ..." or a bare "250" ends the reply.
        if (line.size() > 3 && line[3] == '-') {
            continue;
        }
        reply = std::move(line);
        return 0;
    }
    return E_FAIL;
}

// Sends one command and compares the first three characters of the reply with the expected code.
// Cancellation is passed on as such, while all other errors become E_FAIL. A reply with the wrong
// code is kept in lastReply_. A reply shorter than three characters never matches, since the
// comparison meets its terminating zero.
Result CMailDeliveryAgent::Exchange(const std::string& line, const char* expected,
                                    const std::atomic<bool>* cancel) {
    Result r = SendBytes(line.data(), line.size(), cancel);
    std::string reply;
    if (r == 0 && !failed_) {
        r = ReadReply(reply, cancel);
    }
    if (r == E_CANCELLED) {
        return r;
    }
    if (r != 0) {
        return E_FAIL;
    }
    if (!failed_ && strncasecmp(reply.c_str(), expected, 3) != 0) {
        lastReply_ = reply;
        return E_FAIL;
    }
    return 0;
}

Result CMailDeliveryAgent::OpenConnection(const TransmitJob& job, const std::atomic<bool>* cancel) {
    connectedServer_.clear();
    // Bytes left from an earlier connection would otherwise be read as this server's greeting.
    received_.clear();
    // A job port of 0 means none was given; the port then comes from the "mail" service lookup,
    // with the default as fallback.
    const uint16_t port =
        job.smtpPort != 0 ? job.smtpPort : net::ServicePort("mail", kSmtpDefaultPort);
    int error = 0;
    const net::IoStatus status =
        net::ConnectTcp(job.smtpServer, port, Deadline(), cancel, socket_, error);
    if (status != net::IoStatus::Ok) {
        return SocketResult(status, error);
    }
    // Set before the greeting is read, so that a refused or missing greeting still lets
    // CloseConnection close the socket.
    connectionOpen_ = true;
    dataAccepted_ = false;
    std::string greeting;
    Result r = ReadReply(greeting, cancel);
    if (r != 0) {
        return r;
    }
    // Anything but 220 (a 421 or 554 greeting) ends the dialogue here.
    if (greeting.compare(0, 3, "220") != 0) {
        lastReply_ = greeting;
        return E_FAIL;
    }
    // The name is recorded only after a 220 greeting, so it stays empty for a server that refused.
    connectedServer_ = job.smtpServer;
    return 0;
}

// Can be called repeatedly: without an open connection it does nothing and returns 0. The result
// reports only whether QUIT could be sent; a missing reply or a failed drain is ignored.
Result CMailDeliveryAgent::CloseConnection() {
    if (!connectionOpen_) {
        return 0;
    }
    connectedServer_.clear();
    Result r = 0;
    const int savedTimeout = timeoutMs_;
    // Deadline reads the member, so it is lowered for the time of closing and restored afterwards.
    // The limit applies to sending QUIT, reading its reply and the drain separately, so closing
    // can take about 6 seconds in all.
    timeoutMs_ = std::min(timeoutMs_, kDrainMs);
    // A dialogue that never got as far as an accepted DATA command is closed without QUIT.
    if (dataAccepted_) {
        dataAccepted_ = false;
        static constexpr char kQuit[] = "QUIT\r\n";
        // The size leaves out the terminating zero of the array. No cancel flag is passed, so a
        // cancelled delivery can still say QUIT.
        r = SendBytes(kQuit, sizeof kQuit - 1, nullptr);
        std::string reply;
        if (r == 0 && !failed_) {
            (void)ReadReply(reply, nullptr);
        }
    }
    ::shutdown(socket_.Fd(), SHUT_WR);
    char drain[4096];
    size_t got = 0;
    // The sending side is already shut down; this single read gives the server a moment to send
    // its last bytes or close before the socket goes away.
    int error = 0;
    (void)net::ReceiveSome(socket_.Fd(), drain, sizeof drain, Deadline(), nullptr, got, error);
    timeoutMs_ = savedTimeout;
    socket_.Close();
    received_.clear();
    connectionOpen_ = false;
    return r;
}

Result CMailDeliveryAgent::SendBySmtp(const TransmitJob& job, CMimeBuilder& builder,
                                      const std::atomic<bool>* cancel,
                                      const DeliveryProgress& progress) {
    if (!builder.IsReady()) {
        return 0;
    }
    const std::string& header = builder.Header();
    const std::string& trailer = builder.Trailer();
    const uint64_t total = header.size() + trailer.size() + builder.BodyLength();
    if (total < kSmtpPieceBytes && progress) {
        progress(kProgressSetStep, 10);
    }
    // Each step runs only if the one before it succeeded, so r holds the first error and no
    // command follows a refused one.
    Result r = OpenConnection(job, cancel);
    if (r == 0)
        r = Exchange("HELO " + job.smtpServer + "\r\n", "250", cancel);
    if (r == 0)
        r = Exchange("MAIL FROM:<" + job.senderAddress + ">\r\n", "250", cancel);
    if (r == 0)
        r = Exchange("RCPT TO:<" + job.recipientAddress + ">\r\n", "250", cancel);
    if (r == 0)
        r = Exchange("DATA\r\n", "354", cancel);
    if (r != 0) {
        return r;
    }
    // From here on the server is reading message data, and CloseConnection will send QUIT.
    dataAccepted_ = true;

    auto report = [&](uint64_t sent) {
        if (progress) {
            // Maps the bytes sent to the range 10 to 100: 500 of 1000 bytes give 10 + 45 = 55. The
            // lower bound of 1 for the total avoids a division by zero.
            const uint64_t percent = 10 + 90 * sent / std::max<uint64_t>(total, 1);
            progress(kProgressSetPos, static_cast<int>(std::clamp<uint64_t>(percent, 10, 100)));
        }
    };
    r = SendBytes(header.data(), header.size(), cancel);
    uint64_t sent = header.size();
    std::vector<char> piece(kSmtpPieceBytes);
    const int body = builder.BodyFile();
    uint64_t offset = 0;
    // The body goes out in pieces of at most kSmtpPieceBytes, the last one holding the remainder,
    // so a large attachment is never in memory as a whole.
    while (r == 0 && offset < builder.BodyLength()) {
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(kSmtpPieceBytes, builder.BodyLength() - offset));
        if (!platform::ReadExactAt(body, piece.data(), take, offset)) {
            return E_DELIVERY_SHORT_SEND;
        }
        // Reported before the piece is sent, so the position counts only bytes already handed
        // over; the first report covers just the header.
        report(sent);
        r = SendBytes(piece.data(), take, cancel);
        offset += take;
        sent += take;
        // A piece can be sent in full although cancel was set meanwhile, so the flag is looked at
        // again before the next one.
        if (r == 0 && cancel != nullptr && cancel->load()) {
            r = E_CANCELLED;
        }
    }
    if (r == 0) {
        r = SendBytes(trailer.data(), trailer.size(), cancel);
    }
    if (r != 0) {
        return r;
    }
    if (!failed_) {
        std::string reply;
        // Only after the trailer does the server answer for the message itself. If reading fails,
        // `reply` is still empty, and lastReply_ is emptied with it.
        r = ReadReply(reply, cancel);
        if (r == E_CANCELLED) {
            return r;
        }
        if (r != 0 || reply.compare(0, 3, "250") != 0) {
            lastReply_ = reply;
            return E_FAIL;
        }
    }
    if (cancel != nullptr && cancel->load()) {
        return E_CANCELLED;
    }
    report(total);
    return 0;
}

// Adds the qel- headers, with a signature over their contents, when the recipient's lookup holds a
// key, an approval number and a status other than 0 and 17. In all other cases it returns 0 and
// adds nothing, so the message goes out without them.
Result CMailDeliveryAgent::BuildRelayHeaders(CHttpPostClient& client, const TransmitJob& job) {
    const CRecipientKeyRecord* lookup = job.recipientLookup;
    if (lookup == nullptr || lookup->key == nullptr || lookup->approvalNumber == nullptr ||
        lookup->status.Get() == 0 || lookup->status.Get() == 17) {
        return 0;
    }
    CPublicKeyInfo own;
    Result r = LoadPublicKey(job.senderAddress, own);
    if (r != 0) {
        return r;
    }
    const std::string approval = Base64Of(*lookup->approvalNumber);
    const std::string publicKey = Base64Of(own.modulus);
    const CBigNumber128 contentHash = job.contentHash;
    const std::string messageId = Base64Of(contentHash);
    std::string from;
    std::string to;
    // The dates are in seconds and are sent in milliseconds. Widening to 64 bits must come first:
    // 1,700,000,000 * 1000 does not fit in 32 bits.
    AppendLittleEndian64(from, uint64_t{own.creation} * 1000);
    AppendLittleEndian64(to, uint64_t{own.expiry} * 1000);

    // A header line reaches the relay trimmed, so the signed texts are
    // trimmed once here and the same texts go into the headers.
    const std::string rcptTo(TrimBlanks(job.recipientAddress));
    const std::string mailFrom(TrimBlanks(job.senderAddress));
    const std::string subject(TrimBlanks(OneLine(job.subject)));
    // The parts are joined without separators, so their order is part of what is signed. The two
    // dates enter as 8 raw bytes each, although their headers carry them in Base64; the approval
    // number, key and message id enter as Base64 text.
    std::string block = rcptTo + mailFrom + subject + approval + publicKey + messageId + from + to;
    // Room for the key id at the end of the signed buffer; SignBufferWithKeyId accepts such a slot
    // only when its 16 bytes are zero.
    block.append(16, '\0');

    const std::string lines[] = {
        "qel-rcpt-to: " + rcptTo,
        "qel-mail-from: " + mailFrom,
        "qel-subject: " + subject,
        "qel-auth-approval-num: " + approval,
        "qel-auth-pub-key: " + publicKey,
        "qel-auth-validity-from: " + Base64Of(from.data(), from.size()),
        "qel-auth-validity-to: " + Base64Of(to.data(), to.size()),
        "qel-message-id: " + messageId,
    };
    for (const std::string& line : lines) {
        if (Result added = client.AddHeader(line); added != 0) {
            return added;
        }
    }
    CBigNumber1024 signature;
    r = SignBufferWithOwnKeyId(reinterpret_cast<uint8_t*>(block.data()),
                               static_cast<uint32_t>(block.size()), signature);
    if (r != 0) {
        return r;
    }
    // The signature comes last because it covers the block built from the other values, and it is
    // added only when signing succeeded.
    return client.AddHeader("qel-auth-sender-sig: " + Base64Of(signature));
}

Result CMailDeliveryAgent::SendByRelay(const TransmitJob& job, CMimeBuilder& builder,
                                       const std::atomic<bool>* cancel,
                                       const DeliveryProgress& progress) {
    if (!builder.IsReady()) {
        return 1;
    }
    CHttpPostClient client(stack_);
    const Result headers = BuildRelayHeaders(client, job);
    const Result url = client.SetUrl(RelayUrl());
    // Stays empty when the caller gave no callback, so the client is not handed a wrapper around
    // an empty one. The lambda refers to the caller's callback, which outlives the local client.
    HttpProgress percent;
    if (progress) {
        percent = [&progress](int value) { progress(kProgressSetPos, value); };
    }
    const Result posted =
        client.PostStream(builder.Header(), builder.BodyFile(), builder.Trailer(), cancel, percent);
    if (headers != 0)
        return headers;
    if (url != 0)
        return url;
    return posted;
}

}  // namespace vantrel
