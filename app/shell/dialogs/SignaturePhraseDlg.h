// The signature-phrase dialog: asks for the pass phrase of one identity
// before an operation that needs its private key outside a wizard (opening
// or deleting an encrypted draft). IDOK when the phrase unlocked the key;
// after a wrong phrase or an unreadable key a message, then IDCANCEL.
#pragma once

#include <QString>
#include <cstdint>

#include "foundation/ResultCodes.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/modal/ModalAnswers.h"

namespace vantrel {

class CBitmapStatic;
class CMarkupLabel;

inline constexpr int kSignaturePhraseTemplate = 3006;
inline constexpr int kPhraseHeading = 1254;
inline constexpr int kPhraseBitmap = 4008;
inline constexpr int kPhraseAddressLabel = 4044;
inline constexpr int kPhrasePhraseLabel = 4045;
inline constexpr int kPhraseAddressPlace = 1252;
inline constexpr int kPhraseEditPlace = 1253;

// The caption and text ids of the message for a result of CheckPassPhrase
// other than success.
struct PhraseMessage {
    uint32_t captionId;
    uint32_t textId;
};
PhraseMessage SignaturePhraseMessage(Result result);

class CSignaturePhraseDlg : public CQelDialog {
    Q_OBJECT

public:
    CSignaturePhraseDlg(QWidget* parent, const QString& address, uint32_t titleId,
                        uint32_t headingId);
    ~CSignaturePhraseDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    const QString& Address() const { return m_address; }

private:
    void Layout();

    QString m_address;
    uint32_t m_titleId;
    uint32_t m_headingId;
    CMarkupLabel* m_heading;
    CBitmapStatic* m_bitmap;
    CMarkupLabel* m_addressLabel;
    CMarkupLabel* m_phraseLabel;
    QWidget* m_addressPlace;
    QWidget* m_editPlace;
    bool m_promptMade = false;
};

}  // namespace vantrel
