// One exchange with the signature server or the certified-mail service: the
// request message is written, protected (sealed to the service's key in
// mode 2, then the transport key), Base64-encoded and posted with three
// identifying headers; the reply is checked for an error page, decoded,
// opened with the transport key and read into the response message.
//
// Replies are never sealed to a key of the client: only the transport key
// protects them, so everything outside the service's signed authorisation is
// hostile input to its readers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"
#include "security/exchange/ServicePoster.h"
#include "security/messages/MessageElement.h"

namespace vantrel {

// Protection modes; any other value sends nothing (Execute: 87).
inline constexpr int kServiceModePlain = 0;
inline constexpr int kServiceModeTransport = 1;
inline constexpr int kServiceModeSealed = 2;
// Service selectors.
inline constexpr int kSignatureServer = 1;
inline constexpr int kCertifiedMailService = 2;

// The longest error-page title and server error text handed on.
inline constexpr size_t kMaxErrorPageText = 256;

// Text from a reply made fit to show: at most `limit` bytes (cut at a
// character boundary), control characters other than line breaks and tabs
// turned into blanks. Callers still escape it for the markup they show it in.
std::string BoundedReplyText(std::string_view text, size_t limit);

class CServiceTransaction {
public:
    CServiceTransaction(int mode, int service);
    virtual ~CServiceTransaction();
    CServiceTransaction(const CServiceTransaction&) = delete;
    CServiceTransaction& operator=(const CServiceTransaction&) = delete;

    // Empties error text and URL, drops request, response and service key.
    void Reset();

    // The exchange. 0 or the first error (see the header of this file).
    virtual Result Execute();

    void SelectServiceUrl();
    void SetProtectionFlags() { m_flags = 3; }
    // True when the reply may be decoded; false for an error page, whose
    // title becomes the error text.
    bool CheckHtmlReply(const char* reply, size_t length);
    // The response's server error text (bounded, no control characters);
    // `out` unchanged when there is none.
    void GetErrorText(std::string* out) const;
    // The title of the last error page.
    const std::string& GetPageErrorText() const { return m_errorText; }
    // Replaces the stored key with a copy; null keeps it.
    void SetServiceKey(const CPublicKeyInfo* key);
    const std::string& GetUrl() const { return m_url; }

    // The poster of this exchange (the process-wide one when none is set).
    void SetPoster(std::unique_ptr<IServicePoster> poster) { m_poster = std::move(poster); }

    const CMessageElement* GetRequest() const { return m_request.get(); }
    const CMessageElement* GetResponse() const { return m_response.get(); }

    // The headers of a request of `messageType`, as the exchange sends them.
    static std::vector<std::string> RequestHeaders(uint16_t messageType, uint16_t version);

protected:
    int m_mode;
    int m_service;
    std::unique_ptr<CMessageElement> m_request;
    std::unique_ptr<CMessageElement> m_response;
    std::optional<CPublicKeyInfo> m_serviceKey;
    std::string m_errorText;
    std::string m_url;
    int m_flags = -1;
    std::unique_ptr<IServicePoster> m_poster;

private:
    Result Protect(std::vector<uint8_t>& buffer);
};

}  // namespace vantrel
