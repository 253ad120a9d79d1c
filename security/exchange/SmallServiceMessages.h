// The three small exchanges of the services: the download site (1500/1600),
// the contact notice (1100/1200) and the certified receipt (2100/2200).
// Both sides read and write every message.
#pragma once

#include <string>

#include "security/crypto/BigNumber.h"
#include "security/messages/MessageElement.h"

namespace vantrel {

// 1500: no children.
class CDownloadSiteRequest : public CMessageElement {
public:
    CDownloadSiteRequest();
    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;
};

// 1600: 1601, the text of the download site.
class CDownloadSiteResponse : public CMessageElement {
public:
    CDownloadSiteResponse();
    std::string site;
    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
};

// 1100: 1101 the sending signature's address, 1102 the contact's, 1103 a
// third text, 1104 the sender's signature over the request (as request 100:
// from offset 8 to the end less the 1104 field).
class CSignatureStatusRequest : public CMessageElement {
public:
    CSignatureStatusRequest();
    std::string senderAddress;
    std::string contactAddress;
    std::string thirdText;
    CBigNumber1024 signature;
    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
};

// 1200: 1201 the status (0xFFFF until read): 0 the notice is taken, 2 the
// sending signature is not active; the client treats 1 and 2 as not sent.
inline constexpr uint16_t kNoticeAccepted = 0;
inline constexpr uint16_t kNoticeSenderInactive = 2;
class CSignatureStatusResponse : public CMessageElement {
public:
    CSignatureStatusResponse();
    uint16_t status = 0xFFFF;
    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
};

// 2100: 2101 the mask, 2102 the sealed receipt request, 2103 the digest of
// the message key, 2104 the signed receipt package.
class CCertifiedReceiptRequest : public CMessageElement {
public:
    CCertifiedReceiptRequest();
    CBigNumber192 mask;
    std::string sealedRequest;
    CBigNumber128 keyDigest;
    std::string receiptPackage;
    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
};

// 2200: 2201 the status (0xFFFF until read; 0: the key is released), 2202
// the released value (the key XOR the mask).
class CCertifiedReceiptResponse : public CMessageElement {
public:
    CCertifiedReceiptResponse();
    uint16_t status = 0xFFFF;
    CBigNumber192 released;
    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
};

}  // namespace vantrel
