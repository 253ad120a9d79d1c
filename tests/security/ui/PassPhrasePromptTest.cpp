// The pass-phrase prompt against real key files made by the signature
// manager's own code.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <ctime>

#include "foundation/ui/layout/ControlId.h"
#include "security/codec/SignatureStatus.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyFileRewrite.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureManager.h"

using namespace vantrel;

namespace {

const std::string kAddress = "ann@example.org";
const std::string kPassPhrase = "correct horse battery";

// The label gets 200 x 20 and the edit 200 x 24, both inside the 240 x 90 owner that init makes.
// With an empty address the prompt has only secureFile to tell whose key is wanted.
PassPhrasePrompt PromptFor(QWidget* owner, std::string address, std::string secureFile = {}) {
    PassPhrasePrompt prompt;
    prompt.owner = owner;
    prompt.labelRect = Rect{10, 10, 210, 30};
    prompt.editRect = Rect{10, 40, 210, 64};
    prompt.address = std::move(address);
    prompt.secureFile = std::move(secureFile);
    return prompt;
}

// Clears first, so a second call replaces the text instead of adding to it. Real key events are
// used because they pass through the edit's own input limits. A failed QVERIFY returns from this
// helper only, not from the calling test.
void Type(const std::string& text) {
    QLineEdit* edit = PassPhraseEdit();
    QVERIFY(edit != nullptr);
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(text));
}

}  // namespace

// Qt Test runs init and cleanup around each test slot. The prompt functions take no handle, so the
// current prompt and the cached key are shared by the whole process, and both have to be cleared
// between tests.
class PassPhrasePromptTest : public QObject {
    Q_OBJECT

private slots:
    // The key is forgotten here as well as in cleanup, so a test never starts with one cached
    // earlier.
    void init() {
        test::EnterFreshEnvironment();
        ForgetPassPhrase();
        owner_ = std::make_unique<QWidget>();
        owner_->resize(240, 90);
    }

    // The prompt goes before its owner, whose children the controls are. Tests that have already
    // destroyed the owner reach this with a null owner_, for which reset does nothing.
    void cleanup() {
        DestroyPassPhrasePrompt();
        ForgetPassPhrase();
        owner_.reset();
        test::LeaveEnvironment();
    }

    void controlsAreMadeInTheOwnersWindow() {
        PassPhrasePrompt prompt = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        auto* label = qobject_cast<QLabel*>(FindControl(owner_.get(), kPassPhraseLabelId));
        auto* edit = qobject_cast<QLineEdit*>(FindControl(owner_.get(), kPassPhraseEditId));
        QVERIFY(label && edit);
        QCOMPARE(label->text(), QStringLiteral("ann@example.org"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->text(), QString());
        // Exclusive right and bottom edges: 200 x 24 at (10, 40).
        QCOMPARE(edit->geometry(), QRect(10, 40, 200, 24));
    }

    // QLabel's default format guesses rich text from tags, so this address would be drawn as bold
    // markup unless the format is set to plain.
    void aHostileAddressIsShownAsPlainText() {
        PassPhrasePrompt prompt = PromptFor(owner_.get(), "<b>boss</b>@example.org");
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        QCOMPARE(PassPhraseLabel()->textFormat(), Qt::PlainText);
    }

    // The refusal must also leave no edit behind.
    void noAddressAndNoFileIsRefused() {
        PassPhrasePrompt prompt = PromptFor(owner_.get(), "");
        QCOMPARE(CreatePassPhrasePrompt(&prompt), E_SIG_VERIFY_FAILED);
        QCOMPARE(PassPhraseEdit(), nullptr);
    }

    void aFileForSomeoneWithoutAKeyHereGivesAnEmptyLabel() {
        // A message sealed to Ann, whose key file is not on this machine.
        MakeIdentity();
        // Ann's public key has to be loaded while her key file still exists; the file is removed
        // only after sealing.
        CPublicKeyInfo annKey;
        QCOMPARE(LoadPublicKey(kAddress, annKey), 0);
        const std::string plain = (test::TestRoot() / "note.txt").string();
        const std::string sealed = (test::TestRoot() / "message.qel").string();
        test::WriteFileBytes(plain, {'h', 'i'});
        QCOMPARE(
            SealFileToPublicKey(plain, sealed, 0, kAddress, &annKey, 0, 0, nullptr, 0, nullptr), 0);
        // remove returns true only if the file was there, which also proves that the path is the
        // one the identity was written to.
        QVERIFY(std::filesystem::remove(KeyPathOfAddress(kAddress) + ".qky"));

        PassPhrasePrompt prompt = PromptFor(owner_.get(), "", sealed);
        // An unknown recipient doesn't stop the prompt from opening; the missing key is reported
        // by the check.
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        QCOMPARE(PassPhraseLabel()->text(), QString());
        QCOMPARE(CheckPassPhrase(), E_KEY_NOT_ON_MACHINE);
    }

    void theEditTakesAtMost128Characters() {
        PassPhrasePrompt prompt = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        // 140 keystrokes go in and only the first kPassPhraseMaxLength stay.
        Type(std::string(140, 'x'));
        QCOMPARE(PassPhraseEdit()->text().size(), qsizetype{kPassPhraseMaxLength});
    }

    void wrongThenRightPassPhrase() {
        MakeIdentity();
        PassPhrasePrompt prompt = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);

        // A wrong phrase must leave the prompt in place, so that the user can type again without a
        // new one.
        Type("wrong phrase");
        QCOMPARE(CheckPassPhrase(), E_SIG_VERIFY_FAILED);
        Type(kPassPhrase);
        QCOMPARE(CheckPassPhrase(), 0);

        // The derived key outlives the prompt: own-key operations work on.
        QCOMPARE(DestroyPassPhrasePrompt(), 0);
        // With the prompt gone there is nothing to check, yet signing below succeeds, so it must
        // be using the cached key.
        QCOMPARE(CheckPassPhrase(), E_NO_PASSPHRASE_PROMPT);
        CBigNumber1024 signature;
        const char data[] = "signed without the prompt";
        QCOMPARE(SignBufferWithOwnKey(data, sizeof data, signature), 0);

        // Until it is forgotten.
        ForgetPassPhrase();
        QCOMPARE(SignBufferWithOwnKey(data, sizeof data, signature), E_NO_PASSPHRASE_PROMPT);
    }

    void aKeyThatMayNotBeUsedIsNotActivated() {
        MakeIdentity();
        CBigNumber128 keyId, addressKeyHash, addressHash;
        // The status update is addressed by the address hash and the key ID; addressKeyHash is
        // fetched only because the call returns all three.
        QCOMPARE(GetAddressKeyIds(kAddress, keyId, addressKeyHash, addressHash), 0);
        QCOMPARE(UpdateContactKeyStatus(addressHash, keyId, CSignatureStatus(2)), 0);

        PassPhrasePrompt prompt = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        // The phrase is the right one, so the refusal can come only from the status set above.
        Type(kPassPhrase);
        QCOMPARE(CheckPassPhrase(), E_KEY_NOT_ACTIVATED);
    }

    void aSecondPromptReplacesTheFirst() {
        PassPhrasePrompt first = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&first), 0);
        PassPhrasePrompt second = PromptFor(owner_.get(), "bob@example.org");
        QCOMPARE(CreatePassPhrasePrompt(&second), 0);
        // Counting the owner's children shows that the first pair of controls is gone at once.
        // Controls left to deleteLater would still be counted here, as no event loop runs in
        // between.
        QCOMPARE(owner_->findChildren<QLineEdit*>().size(), 1);
        QCOMPARE(owner_->findChildren<QLabel*>().size(), 1);
        QCOMPARE(PassPhraseLabel()->text(), QStringLiteral("bob@example.org"));
    }

    void focusSelectsTheTextAndTheTabOrderFollowsTheCaller() {
        // Both buttons exist before the edit does, so the edit starts out behind them in the tab
        // chain and has to be moved to follow the first.
        auto* before = new QPushButton(QStringLiteral("Back"), owner_.get());
        auto* after = new QPushButton(QStringLiteral("Next"), owner_.get());
        PassPhrasePrompt prompt = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        QVERIFY(PlacePassPhraseEditAfter(before));
        QCOMPARE(before->nextInFocusChain(), static_cast<QWidget*>(PassPhraseEdit()));
        // Without a widget to follow, the call reports false.
        QVERIFY(!PlacePassPhraseEditAfter(nullptr));
        (void)after;

        owner_->show();
        // Focus can be checked only in a window that is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(owner_.get()));
        Type("abc");
        // Moves the focus away first, so that the next call has to bring it back and select the
        // text itself.
        before->setFocus();
        FocusPassPhrasePrompt();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(PassPhraseEdit()));
        QCOMPARE(PassPhraseEdit()->selectedText(), QStringLiteral("abc"));
    }

    void destroyingTheOwnerLeavesNoPrompt() {
        PassPhrasePrompt prompt = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        // Qt deletes the controls together with their parent. The prompt must notice this, or the
        // two calls below would use dangling pointers.
        owner_.reset();
        QCOMPARE(PassPhraseEdit(), nullptr);
        QCOMPARE(CheckPassPhrase(), E_NO_PASSPHRASE_PROMPT);
    }

    // A window that closes without taking its prompt down leaves no prompt
    // behind for the key store: the key cached by the last check stays in
    // use, never one derived from the vanished edit's empty text.
    void closingTheOwnerKeepsTheCachedKey() {
        MakeIdentity();
        PassPhrasePrompt prompt = PromptFor(owner_.get(), kAddress);
        QCOMPARE(CreatePassPhrasePrompt(&prompt), 0);
        Type(kPassPhrase);
        // This successful check is what caches the key that signs below.
        QCOMPARE(CheckPassPhrase(), 0);

        owner_.reset();
        // Tells the key store that there is no edit to read, so it falls back on the cached key.
        QVERIFY(!CanReadPassPhrasePrompt());
        CBigNumber1024 signature;
        const char data[] = "signed after the window closed";
        QCOMPARE(SignBufferWithOwnKey(data, sizeof data, signature), 0);
    }

private:
    // Creates Ann's key pair in the fresh environment, protected by kPassPhrase. Tests that need a
    // usable key call it before the prompt's check.
    void MakeIdentity() {
        CNoKeyPublisher publisher;
        std::string path;
        // The start time is a minute in the past, so the key's lifetime has already begun when the
        // test uses it.
        const auto now = static_cast<uint32_t>(std::time(nullptr)) - 60;
        QCOMPARE(CreateIdentity(kAddress, kPassPhrase, now, kDefaultKeyLifetime, publisher, path),
                 0);
    }

    std::unique_ptr<QWidget> owner_;
};

QTEST_MAIN(PassPhrasePromptTest)
#include "PassPhrasePromptTest.moc"
