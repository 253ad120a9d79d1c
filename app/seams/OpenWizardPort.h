// What the document's open flow asks of the open wizard: the message file
// to open (the file step) and, for a chosen file, the decrypted temporary
// file, the address of the identity that opened it and the kind it came in.
// The widgets answer it with the open wizard; tests answer it from a script.
#pragma once

#include <string>

#include "app/seams/Notifier.h"

namespace vantrel {

struct OpenWizardAnswer {
    // The decrypted temporary file (0600, in the private temporary folder).
    std::string decryptedFile;
    // The identity's e-mail address.
    std::string ownAddress;
    // ReceiptType: 0 plain, 1 return receipt asked for, 2 certified, 3 a
    // return receipt back, 4 a certified receipt back, 5 own certified copy.
    int kind = 0;
};

class OpenWizardPort {
public:
    virtual ~OpenWizardPort() = default;
    // The file step: true and the chosen file, or false when cancelled.
    virtual bool ChooseMessageFile(NoticeOwner owner, std::string* path) = 0;
    // The wizard on `path`: true with the answer when the pass phrase was
    // accepted, false when the user cancelled or the file was refused (the
    // wizard has shown why).
    virtual bool RunOpenWizard(NoticeOwner owner, const std::string& path,
                               OpenWizardAnswer* answer) = 0;
};

}  // namespace vantrel
