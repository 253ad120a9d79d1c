#include "security/ui/PassPhrasePrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "security/crypto/KeyInfo.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"

namespace vantrel {
namespace {

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// What the key store reads: the edit's text, on the thread that made it.
class EditPassPhraseSource : public IPassPhrasePrompt {
public:
    std::string PassPhraseText() const override {
        return edit ? edit->text().toStdString() : std::string();
    }
    QPointer<QLineEdit> edit;
};

struct PromptState {
    QPointer<QWidget> owner;
    QPointer<QLabel> label;
    EditPassPhraseSource source;
};

PromptState& State() {
    static PromptState state;
    return state;
}

void DestroyControls(PromptState& state) {
    SetPassPhrasePrompt(nullptr);
    delete state.label.data();
    delete state.source.edit.data();
    state.label.clear();
    state.source.edit.clear();
}

}  // namespace

Result CreatePassPhrasePrompt(PassPhrasePrompt* prompt) {
    if (prompt == nullptr) {
        return E_INVALIDARG;
    }
    PromptState& state = State();
    state.owner = prompt->owner;
    if (prompt->address.empty()) {
        if (prompt->secureFile.empty()) {
            return E_SIG_VERIFY_FAILED;
        }
        // The result is not looked at: without a key file for the addressee
        // the address stays empty and the check says so later.
        IdentifySecureFile(prompt->secureFile, &prompt->address, nullptr, nullptr, nullptr, nullptr,
                           false);
    }
    DestroyControls(state);

    auto* label = new QLabel(prompt->owner);
    // The address comes from outside (a received file): never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(prompt->address));
    label->setGeometry(ToQRect(prompt->labelRect));
    label->setFont(ThemeFont(0));
    SetControlId(label, kPassPhraseLabelId);
    label->setVisible(!prompt->hideLabel);
    state.label = label;

    CBigNumber128 hash;
    ComputeAddressHash(prompt->address, &hash);
    SetOwnAddressHash(hash);

    auto* edit = new QLineEdit(prompt->owner);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPassPhraseMaxLength);
    edit->setGeometry(ToQRect(prompt->editRect));
    edit->setAccessibleName(QStringLiteral("Pass Phrase Prompt"));
    edit->clear();
    SetControlId(edit, kPassPhraseEditId);
    edit->setVisible(true);
    edit->setFocus(Qt::OtherFocusReason);
    state.source.edit = edit;
    // An edit that goes with its window (closed without a call of
    // DestroyPassPhrasePrompt) takes the prompt with it, so the key store falls
    // back on the cached key instead of deriving one from a vanished field.
    QObject::connect(edit, &QObject::destroyed, [] { SetPassPhrasePrompt(nullptr); });
    SetPassPhrasePrompt(&state.source);
    return 0;
}

Result CheckPassPhrase() {
    PromptState& state = State();
    if (!state.label || !state.source.edit) {
        return E_NO_PASSPHRASE_PROMPT;
    }
    const std::string address = state.label->text().toStdString();
    CPrivateKeyInfo key;
    CBigNumber128 keyId;  // zero: the newest entry
    return LoadOwnPrivateKey(KeyPathOfAddress(address) + ".qky", key, keyId);
}

void FocusPassPhrasePrompt() {
    QLineEdit* edit = State().source.edit;
    if (edit == nullptr) {
        return;
    }
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

bool PlacePassPhraseEditAfter(const QWidget* previous) {
    QLineEdit* edit = State().source.edit;
    if (edit == nullptr || previous == nullptr) {
        return false;
    }
    QWidget::setTabOrder(const_cast<QWidget*>(previous), edit);
    return true;
}

Result DestroyPassPhrasePrompt() {
    PromptState& state = State();
    DestroyControls(state);
    state.owner.clear();
    return 0;
}

QLabel* PassPhraseLabel() {
    return State().label;
}

QLineEdit* PassPhraseEdit() {
    return State().source.edit;
}

}  // namespace vantrel
