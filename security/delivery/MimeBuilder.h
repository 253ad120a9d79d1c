// The Internet mail of one transmit job: a plain-text cover text and the
// recipient's envelope file as a base64 attachment, in three pieces sent in
// order by SMTP or posted to the mail relay:
//   header text  every header line, the preamble, the cover-text part and
//                the attachment part's headers;
//   body file    the envelope's base64 text in lines of 72 characters, each
//                ending in CR LF (written to the caller's file);
//   trailer      the closing boundary, an empty line and the line "." that
//                ends SMTP data.
//
// No text of the job ever breaks a header line: every line break (CR LF,
// CR or LF) in the subject or the attachment name becomes one space; a CR
// or LF in an address, or a NUL in any of them, is refused
// (E_DELIVERY_BAD_TEXT) before anything is written. A subject or attachment name with non-ASCII
// characters is written as RFC 2047 encoded-words (the file name of the
// disposition as an RFC 2231 parameter). The cover text's line ends become
// CR LF and every line that starts with "." gets a second "." (SMTP dot
// stuffing; the relay removes it again).
//
// Content-Length counts every byte of the message after its own line: from
// the empty line that ends the headers through the empty line after the
// closing boundary, the "." that ends SMTP data not included, dot stuffing
// not included.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/delivery/TransmitJob.h"

namespace vantrel {

// Characters of one base64 line of the body and the envelope bytes it holds.
inline constexpr size_t kMimeLineChars = 72;
inline constexpr size_t kMimeLineBytes = 54;

class CMimeBuilder {
public:
    CMimeBuilder();
    virtual ~CMimeBuilder();
    CMimeBuilder(const CMimeBuilder&) = delete;
    CMimeBuilder& operator=(const CMimeBuilder&) = delete;

    // Builds the header, writes the body into `output` at its position and
    // builds the trailer. 0; E_DELIVERY_ARGUMENTS for a null job or output;
    // E_DELIVERY_BAD_TEXT; E_CANCELLED; E_DELIVERY_FILE when the envelope
    // cannot be read or the output written; E_DELIVERY_OUT_OF_MEMORY. Progress runs 0..20 by
    // kProgressSetPos.
    Result Prepare(const TransmitJob* job, int output, const std::atomic<bool>* cancel = nullptr,
                   DeliveryProgress progress = {});

    // As Prepare, for a body written ahead by WriteEncodedBody (`length`
    // bytes in `body`): only the header and the trailer are made, so the
    // mail is the one Prepare would make of the same job.
    Result PrepareWithBody(const TransmitJob* job, int body, uint64_t length);

    // The body of a mail for `envelope`, written ahead of its job: the
    // envelope's base64 lines, as Prepare writes them, into `output` at its
    // position. 0; E_DELIVERY_ARGUMENTS; E_CANCELLED; E_DELIVERY_FILE;
    // E_DELIVERY_OUT_OF_MEMORY.
    static Result WriteEncodedBody(int envelope, int output, const std::atomic<bool>* cancel,
                                   uint64_t* length);

    // Job and output set, header and trailer not empty.
    bool IsReady() const;

    // Makes a new boundary and the header text of the job kept by Prepare.
    Result BuildHeader(std::string* out);
    Result BuildTrailer(std::string* out);
    // "------------" and three four-digit upper-case hexadecimal numbers from
    // the random pool.
    Result MakeBoundary(std::string* out);

    const std::string& Header() const { return header_; }
    const std::string& Trailer() const { return trailer_; }
    const std::string& Boundary() const { return boundary_; }
    int BodyFile() const { return output_; }
    // Bytes written to the body file by the last Prepare.
    uint64_t BodyLength() const { return bodyLength_; }
    uint64_t ContentLength() const { return contentLength_; }

    // The clock of the Date line (tests fix it).
    void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

    // "Thu, 01 Jan 1970 00:00:00 GMT": the time in UTC, English names.
    static std::string FormatDate(std::time_t when);
    // Base64 characters of the body for an envelope of `size` bytes: full
    // lines of 72 and a shorter last line, each with CR LF.
    static uint64_t EncodedBodyLength(uint64_t size);

private:
    // Both preparations: state reset, header, `body` (written or checked),
    // trailer; an exception becomes its result.
    Result PrepareAround(const TransmitJob* job, int output, const std::function<Result()>& body);
    Result WriteBody(const std::atomic<bool>* cancel, const DeliveryProgress& progress);
    void ReportStep(uint64_t done, uint64_t total, const DeliveryProgress& progress);

    std::string header_;
    std::string trailer_;
    std::string boundary_;
    const TransmitJob* job_ = nullptr;
    int output_ = -1;
    int lastStep_ = -1;
    uint64_t envelopeLength_ = 0;
    uint64_t bodyLength_ = 0;
    uint64_t contentLength_ = 0;
    std::function<std::time_t()> clock_;
};

// True when `text` holds a CR, LF or NUL.
bool HasLineBreak(std::string_view text);
// A text for one header line: each CR LF, CR or LF made one space.
std::string OneLine(std::string_view text);
// The cover text as it goes into a mail: line ends made CR LF.
std::string NormalizeLineEnds(std::string_view text);
// SMTP dot stuffing: a "." put before every line that starts with ".".
std::string StuffDots(std::string_view text);
// The subject as a header value: the text itself when it is ASCII, else
// RFC 2047 encoded-words ("=?UTF-8?B?...?=") folded onto lines.
std::string EncodeHeaderText(std::string_view text);

}  // namespace vantrel
