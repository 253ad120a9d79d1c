// Result codes of the Vantrel libraries.
//
// Library operations return a 32-bit result in the style of HRESULT: 0 for
// success, 0xE0ssxxxx for errors and 0xA0ssxxxx for informational outcomes,
// where ss names the component (01 application and e-mail syntax, 02 keys and
// cryptography, 03 cancellation, 04 HTTP, 05 package service, 06 delivery,
// 10 base64, 11 service exchanges, 12 key-file structure, 13 drafts). The few
// Win32 and COM codes that callers expect pass through unchanged.
#pragma once

#include <cstdint>

namespace vantrel {

using Result = int32_t;

constexpr Result MakeResult(uint32_t code) {
    return static_cast<Result>(code);
}

constexpr bool Succeeded(Result r) {
    return r >= 0;
}
constexpr bool Failed(Result r) {
    return r < 0;
}

// Win32 and COM codes that pass through.
inline constexpr Result S_OK = 0;
inline constexpr Result ERROR_FILE_NOT_FOUND = 2;
inline constexpr Result ERROR_PATH_NOT_FOUND = 3;
inline constexpr Result ERROR_INVALID_PARAMETER = 87;
inline constexpr Result E_FAIL = MakeResult(0x80004005u);
inline constexpr Result E_UNEXPECTED = MakeResult(0x8000FFFFu);
inline constexpr Result E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr Result E_INVALIDARG = MakeResult(0x80070057u);

// 01: application and e-mail syntax.
// A certified receipt: the signed receipt package could not be read.
inline constexpr Result E_APP_RECEIPT_READ = MakeResult(0xE0010002u);
inline constexpr Result E_APP_KEY_NOT_FOUND = MakeResult(0xE0010004u);
// A certified receipt: the look-up or the certified-mail service refused it.
inline constexpr Result E_APP_RECEIPT_REFUSED = MakeResult(0xE0010005u);
inline constexpr Result E_APP_BAD_ADDRESS = MakeResult(0xE0010006u);
// The address book found no address-book folder and uses the data folder.
inline constexpr Result I_ADDRESSBOOK_IN_DATA_FOLDER = MakeResult(0xA0010001u);

// 02: keys and cryptography.
inline constexpr Result E_SIG_VERIFY_FAILED = MakeResult(0xE0020001u);
inline constexpr Result E_KEY_WRITE = MakeResult(0xE0020002u);
inline constexpr Result E_KEY_READ = MakeResult(0xE0020003u);
inline constexpr Result E_KEY_NOT_OURS = MakeResult(0xE0020004u);
inline constexpr Result E_BUFFER_TOO_SMALL = MakeResult(0xE0020005u);
inline constexpr Result E_KEY_EXPIRED = MakeResult(0xE0020006u);
inline constexpr Result E_KEY_ID_MISMATCH = MakeResult(0xE0020007u);
inline constexpr Result E_ENCRYPT_OPEN = MakeResult(0xE0020008u);
inline constexpr Result E_ENVELOPE_WRITE = MakeResult(0xE0020009u);
inline constexpr Result E_ENVELOPE_READ = MakeResult(0xE002000Au);
inline constexpr Result E_DECRYPT_WRITE = MakeResult(0xE002000Bu);
inline constexpr Result E_KEY_NOT_ON_MACHINE = MakeResult(0xE002000Cu);
inline constexpr Result E_KEY_ID_SLOT_USED = MakeResult(0xE002000Du);
inline constexpr Result E_FILE_SIGNATURE_BAD = MakeResult(0xE002000Eu);
inline constexpr Result E_KEY_NOT_ACTIVATED = MakeResult(0xE002000Fu);
inline constexpr Result E_KEY_OUT_OF_MEMORY = MakeResult(0xE0020010u);
inline constexpr Result E_NO_PASSPHRASE_PROMPT = MakeResult(0xE0020011u);
inline constexpr Result E_NO_KEY = MakeResult(0xE0020012u);
inline constexpr Result E_FILE_SEEK = MakeResult(0xE0020013u);
inline constexpr Result E_FILE_DIGEST_BAD = MakeResult(0xE0020014u);
inline constexpr Result E_DECRYPT_BUFFER = MakeResult(0xE0020015u);
// What a received secure file is (IdentifySecureFile).
inline constexpr Result I_SECUREFILE_RETURN_RECEIPT = MakeResult(0xA0020002u);
inline constexpr Result I_SECUREFILE_CERTIFIED = MakeResult(0xA0020003u);
inline constexpr Result I_SECUREFILE_KIND3 = MakeResult(0xA0020004u);
inline constexpr Result I_SECUREFILE_KIND4 = MakeResult(0xA0020005u);
inline constexpr Result I_SECUREFILE_KIND5 = MakeResult(0xA0020006u);
inline constexpr Result I_SECUREFILE_NEWER = MakeResult(0xA0020007u);
inline constexpr Result I_SECUREFILE_BETA = MakeResult(0xA0020008u);
inline constexpr Result I_SECUREFILE_KIND6 = MakeResult(0xA0020009u);
inline constexpr Result I_SECUREFILE_OLD = MakeResult(0xA002000Au);

// 03: cancellation and recipients.
inline constexpr Result E_NO_RECIPIENTS = MakeResult(0xE0030001u);
inline constexpr Result E_CANCELLED = MakeResult(0xE0030002u);

// 04: HTTP. A failure of the system's HTTP stack is E_HTTP_SYSTEM_BASE plus
// its own error number (below 0x1000); the socket client's status numbers
// pass through unchanged.
inline constexpr Result E_HTTP_SESSION = MakeResult(0xE0040003u);
inline constexpr Result E_HTTP_NOT_CONNECTED = MakeResult(0xE0040004u);
inline constexpr Result E_HTTP_BAD_REPLY = MakeResult(0xE0040005u);
inline constexpr Result E_HTTP_BAD_HEADER = MakeResult(0xE0040006u);
inline constexpr Result E_HTTP_SYSTEM_BASE = MakeResult(0xE0041000u);

// 05: package service.
inline constexpr Result E_PACKAGE_FAILED = MakeResult(0xE0050001u);
inline constexpr Result E_PACKAGE_NOT_FOUND = MakeResult(0xE0050002u);
inline constexpr Result E_PACKAGE_NOT_SET = MakeResult(0xE0050003u);
// A package that already ends in a signature is not signed again.
inline constexpr Result E_PACKAGE_ALREADY_SIGNED = MakeResult(0xE0050004u);
inline constexpr Result I_PACKAGE_CANCELLED = MakeResult(0xA0050001u);

// 06: mail delivery.
inline constexpr Result E_DELIVERY_EXCEPTION = MakeResult(0xE0060001u);
inline constexpr Result E_DELIVERY_ARGUMENTS = MakeResult(0xE0060003u);
inline constexpr Result E_DELIVERY_INCOMPLETE = MakeResult(0xE0060004u);
inline constexpr Result E_DELIVERY_OUT_OF_MEMORY = MakeResult(0xE0060005u);
inline constexpr Result E_DELIVERY_SHORT_SEND = MakeResult(0xE0060006u);
// A CR, LF or NUL in a text that goes into a mail header or SMTP command.
inline constexpr Result E_DELIVERY_BAD_TEXT = MakeResult(0xE0060007u);
// The mail file or the envelope could not be read or written (a full disk).
inline constexpr Result E_DELIVERY_FILE = MakeResult(0xE0060008u);

// 10: base64.
inline constexpr Result E_BASE64_LENGTH = MakeResult(0xE0100001u);
inline constexpr Result E_BASE64_BUFFER = MakeResult(0xE0100002u);
inline constexpr Result E_BASE64_EXCEPTION = MakeResult(0xE0100009u);

// 11: service exchanges.
inline constexpr Result E_SERVICE_CERTIFICATE = MakeResult(0xE0110001u);
inline constexpr Result E_SERVICE_ERROR_REPLY = MakeResult(0xE0110002u);
inline constexpr Result E_ELEMENT_STATE = MakeResult(0xE0110003u);
inline constexpr Result E_ELEMENT_LENGTH = MakeResult(0xE0110004u);
inline constexpr Result E_TOO_MANY_KEYS = MakeResult(0xE0110455u);

// 12: key-file structure.
inline constexpr Result E_KEYFILE_CHECK = MakeResult(0xE012000Bu);

// 13: drafts.
// The drafts file's "HEADER" storage or one of its streams cannot be opened.
inline constexpr Result E_DRAFTS_VERSION_UNREADABLE = MakeResult(0xE0130002u);
// Its "VERSION" is not "1.0".
inline constexpr Result E_DRAFTS_VERSION_MISMATCH = MakeResult(0xE0130003u);

// Structured-storage results of the compound-file layer, which pass through.
inline constexpr Result S_FALSE = 1;
inline constexpr Result E_POINTER = MakeResult(0x80004003u);
inline constexpr Result STG_E_FILENOTFOUND = MakeResult(0x80030002u);
inline constexpr Result STG_E_PATHNOTFOUND = MakeResult(0x80030003u);
inline constexpr Result STG_E_ACCESSDENIED = MakeResult(0x80030005u);
inline constexpr Result STG_E_WRITEFAULT = MakeResult(0x8003001Du);
inline constexpr Result STG_E_READFAULT = MakeResult(0x8003001Eu);
inline constexpr Result STG_E_LOCKVIOLATION = MakeResult(0x80030021u);
inline constexpr Result STG_E_MEDIUMFULL = MakeResult(0x80030070u);
inline constexpr Result STG_E_INVALIDHEADER = MakeResult(0x800300FBu);
inline constexpr Result STG_E_INVALIDNAME = MakeResult(0x800300FCu);
inline constexpr Result STG_E_REVERTED = MakeResult(0x80030102u);

}  // namespace vantrel
