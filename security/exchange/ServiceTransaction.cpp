/*
 * Carries one request to a service and reads the answer into the response object. Execute builds
 * and writes the request, lets Protect wrap the bytes, encodes them and posts them with the
 * headers from RequestHeaders; the reply then goes through the same layers backwards. Derived
 * classes supply the request and response objects and fill in the request before Execute runs. Two
 * kinds of error text come out of it: the title of an HTML page, kept here by CheckHtmlReply, and
 * the text of a server error message, kept in the response.
 */
#include "security/exchange/ServiceTransaction.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "security/codec/Base64Codec.h"
#include "security/crypto/RandomPool.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/exchange/ServiceWire.h"

namespace vantrel {
namespace {

constexpr char kErrorPagePrefix[] = "<html><head><title>";
constexpr size_t kErrorPagePrefixLength = sizeof(kErrorPagePrefix) - 1;
// The sealing flags of a service request.
constexpr int kRequestSealFlags = 257;

// Records only the first failure: a later error never replaces an earlier one, and a later success
// does not clear it.
void Keep(Result& first, Result r) {
    if (first == S_OK && r != S_OK) {
        first = r;
    }
}

}  // namespace

// The cut moves back while the first byte left out is a UTF-8 continuation byte. With the bytes 61
// C3 A9 and a limit of 2, the byte at 2 is A9, so the end moves to 1 and only "a" is kept. Text
// within the limit is not shortened.
std::string BoundedReplyText(std::string_view text, size_t limit) {
    size_t end = std::min(text.size(), limit);
    // Do not cut a UTF-8 sequence in two.
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    std::string out(text.substr(0, end));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Each control byte becomes one blank, so the replacement cannot push the text past the
        // limit again.
        if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

CServiceTransaction::CServiceTransaction(int mode, int service) : m_mode(mode), m_service(service) {
    Reset();
}

CServiceTransaction::~CServiceTransaction() = default;

// Mode, service and poster survive. Since the messages are dropped, Execute answers
// ERROR_INVALID_PARAMETER until a derived class provides new ones; the constructors of derived
// classes create theirs after this has run.
void CServiceTransaction::Reset() {
    m_errorText.clear();
    m_url.clear();
    m_request.reset();
    m_response.reset();
    m_serviceKey.reset();
    m_flags = -1;
}

void CServiceTransaction::SelectServiceUrl() {
    m_url = ServiceUrl(m_service);
}

void CServiceTransaction::SetServiceKey(const CPublicKeyInfo* key) {
    if (key != nullptr) {
        m_serviceKey = *key;
    }
}

void CServiceTransaction::GetErrorText(std::string* out) const {
    if (out == nullptr || !m_response || !m_response->HasServerError()) {
        return;
    }
    std::string text;
    if (m_response->GetErrorText(&text) == S_OK) {
        *out = BoundedReplyText(text, kMaxErrorPageText);
    }
}

// The prefix is compared without regard to case, and the length test comes first so that the
// comparison stays inside the buffer. "<html><head><title>Busy</title>" leaves "Busy" as the error
// text.
bool CServiceTransaction::CheckHtmlReply(const char* reply, size_t length) {
    if (length < kErrorPagePrefixLength ||
        strncasecmp(reply, kErrorPagePrefix, kErrorPagePrefixLength) != 0) {
        return true;
    }
    const std::string_view rest(reply + kErrorPagePrefixLength, length - kErrorPagePrefixLength);
    // Without a further '<' the find gives npos and the whole rest counts as the title, as with a
    // page cut off by the reply cap.
    m_errorText = BoundedReplyText(rest.substr(0, rest.find('<')), kMaxErrorPageText);
    return false;
}

std::vector<std::string> CServiceTransaction::RequestHeaders(uint16_t messageType,
                                                             uint16_t version) {
    char line[64];
    std::vector<std::string> headers;
    // A random multiple of 24917 is added to the type, so the type is the remainder for any type
    // below 24917: type 1500 with the random value 2 gives 51334, and 51334 % 24917 is 1500. The
    // largest sum, 816520874, fits a 32-bit long.
    const long id = static_cast<long>(messageType) + 24917L * (NextRandomWord() & 0x7FFF);
    std::snprintf(line, sizeof line, "qel-message-id: %ld", id);
    headers.emplace_back(line);
    std::snprintf(line, sizeof line, "qel-version: %d", version);
    headers.emplace_back(line);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The local time of day as six digits, 090507 for 09:05:07. Requests made within the same
    // second share it, so it does not identify one on its own.
    std::snprintf(line, sizeof line, "qel-transaction-id: %02d%02d%02d", local.tm_hour,
                  local.tm_min, local.tm_sec);
    headers.emplace_back(line);
    return headers;
}

// Replaces the buffer with its protected form. Sealing to the service's key comes first and the
// transport key goes around the result, so the receiver has to remove the transport layer first.
Result CServiceTransaction::Protect(std::vector<uint8_t>& buffer) {
    if (m_mode == kServiceModeSealed && (m_flags & 2) != 0) {
        // Without the service's key the request would travel under the
        // transport key alone, which every installation holds: refuse.
        if (!m_serviceKey || m_serviceKey->modulus.IsZero()) {
            return E_NO_KEY;
        }
        // The first call has no output buffer and only asks for the size; E_BUFFER_TOO_SMALL is
        // therefore the expected answer, and success is turned into an error because nothing was
        // sealed.
        uint32_t needed = 0;
        Result r = SealBufferToKey(buffer.data(), static_cast<uint32_t>(buffer.size()),
                                   m_request->GetMessageType(), kRequestSealFlags, nullptr, &needed,
                                   &*m_serviceKey, 0);
        if (r != E_BUFFER_TOO_SMALL) {
            return r == S_OK ? E_OUTOFMEMORY : r;
        }
        std::vector<uint8_t> sealed(needed);
        r = SealBufferToKey(buffer.data(), static_cast<uint32_t>(buffer.size()),
                            m_request->GetMessageType(), kRequestSealFlags, sealed.data(), &needed,
                            &*m_serviceKey, 0);
        if (r != S_OK) {
            return r;
        }
        // The second call may report fewer bytes than the first asked for; the unused tail must
        // not be sent.
        sealed.resize(needed);
        buffer.swap(sealed);
    }
    if ((m_flags & 1) != 0) {
        std::vector<uint8_t> sealed;
        Result r = SealWithTransportKey(buffer, sealed);
        if (r != S_OK) {
            return r;
        }
        buffer.swap(sealed);
    }
    return S_OK;
}

// The response is written to only after a reply has passed all checks. When Execute fails before
// that, the response still holds what an earlier run read, so callers must look at the result
// before the response.
Result CServiceTransaction::Execute() {
    m_errorText.clear();
    if (!m_request || !m_response) {
        return ERROR_INVALID_PARAMETER;
    }
    // The children are rebuilt from the message's fields on each run, so fields changed since the
    // last run reach the wire.
    Result r = m_request->BuildChildren();
    std::vector<uint8_t> buffer;
    m_flags = 3;
    if (r == S_OK) {
        r = WriteElement(*m_request, buffer);
    }
    if (r != S_OK) {
        return r;
    }
    if (m_mode != kServiceModePlain && m_mode != kServiceModeTransport &&
        m_mode != kServiceModeSealed) {
        // Nothing is sent, and the caller must not take that for an answer.
        return ERROR_INVALID_PARAMETER;
    }
    if (m_mode != kServiceModePlain) {
        r = Protect(buffer);
        if (r != S_OK) {
            return r;
        }
    }
    std::string text;
    r = CBase64Codec().Encode(buffer.data(), static_cast<int>(buffer.size()), text);
    if (r != S_OK) {
        return r;
    }

    SelectServiceUrl();
    if (!m_poster) {
        m_poster = MakeServicePoster();
    }
    if (!m_poster) {
        return E_HTTP_NOT_CONNECTED;
    }
    // The poster is kept between runs, and without this the headers of the previous request would
    // be sent again.
    m_poster->ClearHeaders();
    for (const auto& header :
         RequestHeaders(m_request->GetMessageType(), m_request->GetVersion())) {
        m_poster->AddHeader(header);
    }
    Result first = m_poster->SetUrl(m_url);
    std::string reply;
    Result posted =
        m_poster->Post(text.data(), static_cast<int>(text.size()), reply, kServiceReplyCap);
    if (first != S_OK) {
        return first;
    }
    if (posted != S_OK) {
        return posted;
    }
    // An installed poster may return more than it was allowed; the cap is enforced here for it
    // too.
    if (reply.size() > kServiceReplyCap) {
        reply.resize(kServiceReplyCap);
    }

    // Leading line breaks are skipped because the error-page test compares from the very first
    // byte.
    size_t start = 0;
    while (start < reply.size() && (reply[start] == '\r' || reply[start] == '\n')) {
        ++start;
    }
    if (!CheckHtmlReply(reply.data() + start, reply.size() - start)) {
        return E_HTTP_BAD_REPLY;
    }
    std::vector<uint8_t> decoded;
    r = CBase64Codec().Decode(reply.data() + start, static_cast<int>(reply.size() - start),
                              decoded);
    if (r != S_OK) {
        return r;
    }
    std::vector<uint8_t> plain;
    if (m_flags != 0) {
        r = OpenWithTransportKey(decoded, plain);
        if (r != S_OK) {
            return r;
        }
    } else {
        plain.swap(decoded);
    }
    // A reply of another message type is not this exchange's answer.
    const uint16_t type = RootMessageType(plain);
    if (type != m_response->GetMessageType() && type != kMsgServerError) {
        return E_ELEMENT_STATE;
    }
    Keep(first, ReadElement(*m_response, plain));
    return first;
}

}  // namespace vantrel
