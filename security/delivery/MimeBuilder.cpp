/*
 * Builds the three pieces of an outgoing mail and keeps them for the sender to pass on in order.
 * Both preparations run through PrepareAround: BuildHeader comes first, because it sets the
 * boundary, the envelope length and the Content-Length that later steps rely on; then the body is
 * encoded or its length checked, and the trailer closes with the same boundary. The job is kept as
 * a pointer and its envelope as a descriptor, so both must stay valid while a preparation runs.
 * The free functions make the job's text fit for header lines, parameters and SMTP data.
 */
#include "security/delivery/MimeBuilder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/FileIo.h"
#include "security/codec/Base64Codec.h"
#include "security/crypto/RandomPool.h"

namespace vantrel {
namespace {

constexpr char kPreamble[] = "This is a multi-part message in MIME format.";
// Envelope bytes encoded per round: whole lines, about 1 MiB of text.
constexpr size_t kLinesPerRound = 14000;
// 14,000 lines of 54 bytes are 756,000 envelope bytes, or 14,000 * 74 = 1,036,000 characters with
// the CR LFs. This must stay a multiple of kMimeLineBytes, or a round would end in a short line in
// the middle of the body and EncodedBodyLength would no longer match.
constexpr size_t kRoundBytes = kLinesPerRound * kMimeLineBytes;
// Raw bytes of one RFC 2047 encoded-word (60 base64 characters, so the word
// stays within 75 characters).
constexpr size_t kWordBytes = 45;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Base64(std::string_view bytes) {
    std::string out;
    CBase64Codec codec;
    (void)codec.EncodeBlock(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()), out);
    return out;
}

// A quoted-string parameter value: '"' and '\' escaped.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// RFC 2231: UTF-8''%XX... for the characters outside the token set.
std::string ExtendedValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "UTF-8''";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

bool HasLineBreak(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; a view made from the literal alone
    // would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string NormalizeLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string StuffDots(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && c == '.') {
            out += '.';
        }
        out += c;
        // Only an LF opens a new line here, so the text has to come through NormalizeLineEnds
        // first. ".a" CR LF ".b" becomes "..a" CR LF "..b".
        lineStart = c == '\n';
    }
    return out;
}

std::string EncodeHeaderText(std::string_view text) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + kWordBytes);
        // Never split a UTF-8 sequence: back up to the start of a character.
        while (end < text.size() && end > at + 1 &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            // With 44 ASCII bytes before a two-byte character, end goes from 45 back to 44 and the
            // character opens the next word. The bound at + 1 leaves a word at least one byte, so
            // malformed text made of continuation bytes cannot stall the outer loop.
            --end;
        }
        if (!out.empty()) {
            // Decoders drop the white space between adjacent encoded-words, so the fold adds
            // nothing to the subject.
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + Base64(text.substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

CMimeBuilder::CMimeBuilder() = default;
CMimeBuilder::~CMimeBuilder() = default;

std::string CMimeBuilder::FormatDate(std::time_t when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7],
                  utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return text;
}

uint64_t CMimeBuilder::EncodedBodyLength(uint64_t size) {
    const uint64_t rest = size % kMimeLineBytes;
    // For 100 bytes: one full line of 74, then 46 bytes left over that make 16 groups of 4
    // characters plus CR LF, 66, together 140. An exact multiple of 54 has no short line, and an
    // empty envelope gives 0.
    return (kMimeLineChars + 2) * (size / kMimeLineBytes) + (rest ? 4 * ((rest + 2) / 3) + 2 : 0);
}

Result CMimeBuilder::MakeBoundary(std::string* out) {
    if (out == nullptr) {
        return E_DELIVERY_ARGUMENTS;
    }
    char text[32];
    const unsigned a = NextRandomWord() & 0xFFFF;
    const unsigned b = NextRandomWord() & 0xFFFF;
    const unsigned c = NextRandomWord() & 0xFFFF;
    std::snprintf(text, sizeof text, "------------%04X%04X%04X", a, b, c);
    *out = text;
    return 0;
}

// Besides the text in `out`, this sets boundary_, envelopeLength_ and contentLength_. A separate
// call after Prepare therefore leaves the kept header and trailer with the old boundary, and
// BuildTrailer has to run again to match.
Result CMimeBuilder::BuildHeader(std::string* out) {
    if (out == nullptr || job_ == nullptr) {
        return E_DELIVERY_ARGUMENTS;
    }
    const TransmitJob& job = *job_;
    // The subject and the attachment name are the writer's text: a line
    // break pasted into them goes out as a space. The addresses are also
    // SMTP arguments, so a line break there is refused, never mended.
    const std::string subject = OneLine(job.subject);
    const std::string name = OneLine(job.attachmentName);
    // After OneLine a NUL is all that can still be found in the subject or the name, while the
    // addresses are tested as given.
    if (HasLineBreak(job.senderAddress) || HasLineBreak(job.recipientAddress) ||
        HasLineBreak(subject) || HasLineBreak(name)) {
        return E_DELIVERY_BAD_TEXT;
    }
    struct stat info {};
    if (job.envelopeFile < 0 || ::fstat(job.envelopeFile, &info) != 0) {
        return E_DELIVERY_FILE;
    }
    // The size is taken once, here, and WriteBody encodes exactly that many bytes, so the envelope
    // must not change between the two steps.
    envelopeLength_ = static_cast<uint64_t>(info.st_size);
    (void)MakeBoundary(&boundary_);

    std::string type = "Content-Type: application/x-VantrelMessage; name=";
    std::string disposition = "Content-Disposition: attachment; ";
    if (IsAscii(name)) {
        type += Quoted(name);
        disposition += "filename=" + Quoted(name);
    } else {
        type += Quoted(EncodeHeaderText(name));
        disposition += "filename*=" + ExtendedValue(name);
    }
    const std::string cover = NormalizeLineEnds(job.coverText);
    // Everything after the Content-Length line, with the cover text as the
    // message holds it (the count) and as SMTP carries it (the header).
    auto tail = [&](const std::string& coverText) {
        return "\r\n" + std::string(kPreamble) + "\r\n\r\n" + "--" + boundary_ + "\r\n" +
               "Content-Type: text/plain; charset=us-ascii\r\n"
               "Content-Transfer-Encoding: 7bit\r\n\r\n" +
               coverText + "\r\n" + "--" + boundary_ + "\r\n" + type + "\r\n" +
               "Content-Transfer-Encoding: base64\r\n" + disposition + "\r\n\r\n";
    };
    const std::string counted = tail(cover);
    // The 8 stands for what BuildTrailer puts around the boundary: two dashes before it, two after
    // it and two CR LF pairs. A change to the trailer has to be matched here.
    contentLength_ = counted.size() + EncodedBodyLength(envelopeLength_) + boundary_.size() + 8;

    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    std::string text;
    text += "Date: " + FormatDate(now) + "\r\n";
    text += "From: " + job.senderAddress + "\r\n";
    text += "Reply-To: " + job.senderAddress + "\r\n";
    text += "X-Mailer: Vantrel 1.0\r\nMIME-Version: 1.0\r\n";
    text += "To: " + job.recipientAddress + "\r\n";
    text += "Subject: " + EncodeHeaderText(subject) + "\r\n";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary_ + "\"\r\n";
    // This has to stay the last header line: the count starts with the text right after it, so a
    // header added below would go uncounted.
    text += "Content-Length: " + std::to_string(contentLength_) + "\r\n";
    text += tail(StuffDots(cover));
    *out = std::move(text);
    return 0;
}

Result CMimeBuilder::BuildTrailer(std::string* out) {
    if (out == nullptr) {
        return E_DELIVERY_ARGUMENTS;
    }
    *out = "--" + boundary_ + "--\r\n\r\n.\r\n";
    return 0;
}

// A preparation that fails or is cancelled in the body step leaves header_ filled but trailer_
// empty, so this stays false until one has run to its end.
bool CMimeBuilder::IsReady() const {
    return job_ != nullptr && output_ >= 0 && !header_.empty() && !trailer_.empty();
}

void CMimeBuilder::ReportStep(uint64_t done, uint64_t total, const DeliveryProgress& progress) {
    if (!progress) {
        return;
    }
    // Twentieths, rounded down: 756,000 of 7,560,000 bytes is step 2. A total of zero counts as
    // finished, and a step equal to the last one sends no message.
    const int step = total == 0 ? 20 : static_cast<int>(std::min<uint64_t>(20 * done / total, 20));
    if (step != lastStep_) {
        lastStep_ = step;
        progress(kProgressSetPos, step);
    }
}

namespace {

// The envelope's base64 lines into `output`; `step` after each round.
Result EncodeEnvelope(int envelope, uint64_t size, int output, const std::atomic<bool>* cancel,
                      uint64_t* written, const std::function<void(uint64_t)>& step) {
    std::vector<uint8_t> raw(kRoundBytes);
    std::vector<char> lines(CBase64Codec::LinesLength(kRoundBytes, kMimeLineChars));
    CBase64Codec codec;
    uint64_t offset = 0;
    // An empty envelope skips the loop and gives an empty body. Only the last round can be smaller
    // than kRoundBytes, so a short line can come only at the very end.
    while (offset < size) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(kRoundBytes, size - offset));
        if (!platform::ReadExactAt(envelope, raw.data(), take, offset)) {
            return E_DELIVERY_FILE;
        }
        const size_t length = codec.EncodeLines(raw.data(), take, kMimeLineChars, lines.data());
        if (!platform::WriteExact(output, lines.data(), length)) {
            return E_DELIVERY_FILE;
        }
        *written += length;
        offset += take;
        if (step)
            step(offset);
        // The flag is looked at after the round is written, so on E_CANCELLED the output and
        // `*written` hold whole rounds. A cancel seen after the last round still returns
        // E_CANCELLED.
        if (cancel != nullptr && cancel->load()) {
            return E_CANCELLED;
        }
    }
    return 0;
}

}  // namespace

Result CMimeBuilder::WriteBody(const std::atomic<bool>* cancel, const DeliveryProgress& progress) {
    const Result r =
        EncodeEnvelope(job_->envelopeFile, envelopeLength_, output_, cancel, &bodyLength_,
                       [&](uint64_t done) { ReportStep(done, envelopeLength_, progress); });
    if (r != 0) {
        return r;
    }
    // After a non-empty envelope step 20 has already gone out and ReportStep drops this repeat;
    // for an empty one this is the only progress message.
    ReportStep(1, 1, progress);
    return 0;
}

// On failure or cancel `*length` holds the bytes of the rounds completed so far, and what was
// written stays in `output`; discarding it is up to the caller.
Result CMimeBuilder::WriteEncodedBody(int envelope, int output, const std::atomic<bool>* cancel,
                                      uint64_t* length) {
    if (envelope < 0 || output < 0 || length == nullptr) {
        return E_DELIVERY_ARGUMENTS;
    }
    *length = 0;
    struct stat info {};
    if (::fstat(envelope, &info) != 0) {
        return E_DELIVERY_FILE;
    }
    try {
        return EncodeEnvelope(envelope, static_cast<uint64_t>(info.st_size), output, cancel, length,
                              nullptr);
    } catch (const std::bad_alloc&) {
        return E_DELIVERY_OUT_OF_MEMORY;
    }
}

Result CMimeBuilder::PrepareWithBody(const TransmitJob* job, int body, uint64_t length) {
    // The check runs as the body step because BuildHeader, called just before it, is what sets
    // envelopeLength_.
    return PrepareAround(job, body, [&] {
        // A body made for another envelope would break Content-Length.
        if (length != EncodedBodyLength(envelopeLength_)) {
            return Result(E_DELIVERY_FILE);
        }
        bodyLength_ = length;
        return Result(0);
    });
}

Result CMimeBuilder::Prepare(const TransmitJob* job, int output, const std::atomic<bool>* cancel,
                             DeliveryProgress progress) {
    return PrepareAround(job, output, [&] { return WriteBody(cancel, progress); });
}

Result CMimeBuilder::PrepareAround(const TransmitJob* job, int output,
                                   const std::function<Result()>& body) {
    if (job == nullptr || output < 0) {
        return E_DELIVERY_ARGUMENTS;
    }
    job_ = job;
    output_ = output;
    // Clearing both texts first keeps IsReady false if this run fails, instead of leaving the
    // pieces of an earlier mail in place.
    header_.clear();
    trailer_.clear();
    bodyLength_ = 0;
    // -1 differs from every step 0 to 20, so a first step of 0 is reported too.
    lastStep_ = -1;
    try {
        std::string header;
        Result r = BuildHeader(&header);
        if (r != 0) {
            return r;
        }
        header_ = std::move(header);
        r = body();
        if (r != 0) {
            return r;
        }
        return BuildTrailer(&trailer_);
    } catch (const std::bad_alloc&) {
        return E_DELIVERY_OUT_OF_MEMORY;
    } catch (...) {
        return E_DELIVERY_EXCEPTION;
    }
}

}  // namespace vantrel
