// The operations of the signature manager: making, renewing and importing
// the user's key files and changing their pass phrase. Every key file is
// written exactly as the key store reads it, through a temporary file in the
// same folder and a rename, mode 0600.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

// Lifetime of a new key.
inline constexpr uint32_t kDefaultKeyLifetime = 2 * 365 * 86400;

// What the signature manager hands on once a key pair exists: the
// registration of the public key with the signature server
// (ServicePublisher.h) and the notice to a running program.
class IKeyPublisher {
public:
    virtual ~IKeyPublisher() = default;
    // The public key of `address` is new or renewed. 0, or why not.
    virtual Result PublishKey(std::string_view address, const CPublicKeyInfo& key) = 0;
    // The same when the private key is at hand (made or renewed here);
    // `previous` is the key it follows, null for a first key.
    virtual Result PublishKeyPair(std::string_view address, const CPrivateKeyInfo& key,
                                  const CPrivateKeyInfo* previous) {
        (void)previous;
        return PublishKey(address, key.PublicKey());
    }
    // A running program should list the identities again.
    virtual void AnnounceKeyCreated() = 0;
};

class CNoKeyPublisher : public IKeyPublisher {
public:
    Result PublishKey(std::string_view, const CPublicKeyInfo&) override { return 0; }
    void AnnounceKeyCreated() override {}
};

// A new key pair for `address` (checked with CheckEmailSyntax) protected by
// `passPhrase`, valid from `now` for `lifetime` seconds. E_APP_BAD_ADDRESS
// (also an address longer than the key store's room for it);
// E_INVALIDARG (empty or over-long pass phrase); E_KEY_WRITE (a key file for
// the address exists, the data folder is not known, or the write failed);
// E_FAIL (no random numbers).
// The key is kept when its registration fails (RegisterIdentity registers it
// later); the publisher's result goes to *registration when given.
Result CreateIdentity(std::string_view address, std::string_view passPhrase, uint32_t now,
                      uint32_t lifetime, IKeyPublisher& publisher, std::string& keyFilePath,
                      Result* registration = nullptr);

// A new key pair added as the newest entry; older entries stay for old mail.
// The renewed key file is written beside the key file as a pending renewal
// and takes its place only once the publisher has registered the new key,
// so the key the program signs with is always one the server holds. When
// the registration fails the pending renewal stays for RegisterIdentity
// (or the next renewal, which finishes it instead of making another key) and
// the publisher's result is returned. E_KEY_NOT_ON_MACHINE;
// E_SIG_VERIFY_FAILED (wrong pass phrase); the key file's read errors;
// E_KEY_WRITE.
Result RenewIdentity(std::string_view address, std::string_view passPhrase, uint32_t now,
                     uint32_t lifetime, IKeyPublisher& publisher);

// Registers the newest key of `address`: a pending renewal's (which then
// becomes the key file), else the key file's own (one made while the server
// could not be reached). The publisher's result; the errors of RenewIdentity.
Result RegisterIdentity(std::string_view address, std::string_view passPhrase,
                        IKeyPublisher& publisher);

// Whether a renewal of `address` waits for its registration.
bool HasPendingRenewal(std::string_view address);

// Every private entry encrypted again under the new pass phrase.
// E_KEY_NOT_ON_MACHINE; E_SIG_VERIFY_FAILED (wrong old pass phrase);
// E_INVALIDARG (empty or over-long new one); E_KEY_WRITE.
Result ChangePassPhrase(std::string_view address, std::string_view oldPassPhrase,
                        std::string_view newPassPhrase);

// Puts a key file from elsewhere into the key folder under its owner's name,
// after checking its trailer and self-signature (an expired key is taken: old
// mail needs it). E_KEY_READ (also an owner address the key store cannot
// read); E_FILE_DIGEST_BAD; E_KEY_NOT_OURS; the
// self-signature's result; E_KEY_WRITE (the owner already has another key
// file here, the data folder is not known, or the write failed).
Result ImportKeyFile(const std::string& path, IKeyPublisher& publisher, std::string& address);

// What a result of these operations means, for a person.
std::string SignatureResultText(Result result);

// Checks a pass phrase before it protects a key: not empty, at most 128
// characters. E_INVALIDARG otherwise.
Result CheckNewPassPhrase(std::string_view passPhrase);

}  // namespace vantrel
