// The second step of the save-as-draft wizard, reached by the encrypted
// choice: the signature phrase of the sending identity. A phrase that unlocks
// its key (also for a signature that is not active) posts WM_PASSPHRASE_OK to
// the frame; anything else is said and the step stays.
#pragma once

#include "app/open/QelMSEPassPhraseBase.h"

namespace vantrel {

inline constexpr int kDraftPassPhraseTemplate = 3005;

class CDraftPassPhraseStep : public QelMSEPassPhraseBase {
    Q_OBJECT

public:
    CDraftPassPhraseStep(QWidget* frame, int width = 450, int height = 229);

    void OnOK() override;
};

}  // namespace vantrel
