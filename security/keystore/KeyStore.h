// The key store: unlocking the own private key, public-key look-ups, the
// identities on this machine, the own-key operations and the identification
// of a received secure file.
//
// Key files live in the data folder as "EM_<address hash>.qky" (KeyIds.h).
// They are opened for one call and closed on every path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"
#include "security/crypto/RabinWilliams.h"

namespace vantrel {

// Where ListKeyFiles puts a key file whose name is not its owner's while the
// owner's own file exists (beside the key files).
inline constexpr std::string_view kMisnamedKeyFolder = "misnamed";

// Unlocks the private key of a key file. The pass-phrase key comes from the
// prompt when the calling thread may read it (the derived key is then
// cached, right or wrong), else from the cache. A zero keyId takes the newest
// entry and hands its id out. 0; E_KEY_NOT_ON_MACHINE (the file does not
// open); E_NO_PASSPHRASE_PROMPT (no prompt to read and nothing cached); else
// the ReadPrivateKeyFile result (E_SIG_VERIFY_FAILED: wrong pass phrase).
Result LoadOwnPrivateKey(const std::string& keyFilePath, CPrivateKeyInfo& out,
                         CBigNumber128& keyId);
// The same with a pass phrase given by the caller instead of the prompt; its
// key is cached as well.
Result LoadOwnPrivateKeyWithPassPhrase(const std::string& keyFilePath, std::string_view passPhrase,
                                       CPrivateKeyInfo& out, CBigNumber128& keyId);

// The public key of an address's key file (public-key block; the trailer and
// the self-signature are not checked). 0; E_KEY_NOT_ON_MACHINE; E_KEY_READ.
Result LoadPublicKey(std::string_view address, CPublicKeyInfo& out);

// The key id, the address-bound key hash of the address as given and the
// address hash. 0; E_KEY_READ (no public key); E_KEY_NOT_ON_MACHINE.
Result GetAddressKeyIds(std::string_view address, CBigNumber128& keyId,
                        CBigNumber128& addressKeyHash, CBigNumber128& addressHash);

// The owners of the key files in the data folder, each once, with the first
// u32 of their records 1304, 1307 and 1306 when those arrays are asked for
// (a file without the record adds nothing to that array). A file named after
// another address is renamed to its owner's name, or, when the owner's file
// exists, moved into kMisnamedKeyFolder; nothing is deleted. 0, or the first
// error met (the files after it are still listed): E_KEY_READ (a file could
// not be read and is skipped) or E_KEY_WRITE (a file is misnamed and could not
// be renamed or moved; skipped); E_SIG_VERIFY_FAILED when nothing was listed
// and an error occurred.
Result ListKeyFiles(std::vector<std::string>& addresses, std::vector<uint32_t>* statuses,
                    std::vector<uint32_t>* statusTimes, std::vector<uint32_t>* values1306);

// Own-key operations: the key file of OwnAddressHash(), its newest entry,
// unlocked with LoadOwnPrivateKey.
// E_KEY_ID_SLOT_USED (before the key is loaded) when the last 16 bytes are
// not free; else as SignBufferWithKeyId, or the key-loading code.
Result SignBufferWithOwnKeyId(uint8_t* buffer, uint32_t length, CBigNumber1024& signature);
Result SignBufferWithOwnKey(const void* data, uint32_t length, CBigNumber1024& signature);
// With a pass phrase, that pass phrase unlocks the key (else the prompt or
// the cache).
Result WriteSignedFile(const std::string& path, const void* data, uint32_t length,
                       std::optional<std::string_view> passPhrase);

// Opens a file envelope with the private key of the identity it is addressed
// to. 0; E_KEY_READ (not opened); E_ENVELOPE_READ (header short);
// E_KEY_NOT_OURS; E_KEY_NOT_ON_MACHINE for a zero address hash; the key-store
// codes; or the OpenSealedFile result.
Result OpenSealedFileWithOwnKey(const std::string& sealed, const std::string& out);

// Identifies a received secure file by its envelope header. Every out
// pointer may be null. `version` holds the newest version the caller knows
// and receives the file's. Returns the kind's informational code or 0;
// I_SECUREFILE_NEWER, I_SECUREFILE_BETA; E_KEY_READ; E_KEY_NOT_OURS;
// E_KEY_NOT_ON_MACHINE (no key file for the addressee, or a zero address
// hash, which names none).
Result IdentifySecureFile(const std::string& path, std::string* address, int16_t* version,
                          int16_t* second, CBigNumber128* addressHash, CBigNumber128* keyId,
                          bool acceptOldKind);

}  // namespace vantrel
