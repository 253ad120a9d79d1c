// A message saved as a draft through the real wizard (offscreen, driven by
// clicks and keys) into the real drafts file, then read back by olefile and
// `unzip -t` and loaded again: unencrypted, then encrypted as a new draft.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "app/document/QelEmailDoc.h"
#include "app/savedraft/DraftOptionStep.h"
#include "app/savedraft/DraftPassPhraseStep.h"
#include "app/savedraft/SaveDraftFrame.h"
#include "app/savedraft/WizardSaveDraftPort.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/PrivateTemp.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/app/drafts/DraftsTestSupport.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/OleReader.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Locks the key file, is typed into the wizard, and unlocks the key again for the last load.
constexpr char kPhrase[] = "the right phrase";

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Runs `drive` on the wizard once it is on the screen.
void WhenWizardShows(std::function<void(CSaveDraftFrame&)> drive) {
    // SaveAsDraft does not return while the modal wizard is up, so the clicks have to come from
    // inside its event loop. The timer looks every 10 ms and goes on waiting while there is no
    // modal widget or it is another kind. Call this before SaveAsDraft.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        if (auto* frame = qobject_cast<CSaveDraftFrame*>(QApplication::activeModalWidget())) {
            // Stopped before driving, because the clicks may let events run and a second timeout
            // would drive the wizard twice.
            timer->stop();
            // Deleted later and not at once, since this code runs inside the timer's own signal
            // and its captures are still in use.
            timer->deleteLater();
            drive(*frame);
        }
    });
    timer->start();
}

// A missing stream comes back empty, so callers see it as a failed parse or size check.
std::vector<uint8_t> Stream(const std::string& file, const std::string& name) {
    auto bytes = test::OleStream(file, name);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

// Looks for at most the first 256 bytes of the needle: a 5 MB attachment is searched for by its
// opening, a 100-byte text as a whole. An empty needle is found in any haystack that is not empty,
// so callers need needles with content.
bool Holds(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    const size_t n = std::min<size_t>(needle.size(), 256);
    return std::search(haystack.begin(), haystack.end(), needle.begin(),
                       needle.begin() + static_cast<long>(n)) != haystack.end();
}

}  // namespace

class SaveDraftEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() { test::EnterFreshEnvironment(); }
    // Runs after each test, also a failed one, so that a remembered pass phrase does not reach the
    // next.
    void cleanup() {
        ForgetPassPhrase();
        test::LeaveEnvironment();
    }

    // One long pass in which each stage builds on the one before: two saves into one drafts file,
    // a look at that file from outside, then both drafts loaded back.
    void aDraftSavedThroughTheWizardIsWhatOtherReadersSeeAndLoadsBack() {
        const CPrivateKeyInfo key = test::TestKey(0, test::DayAgo(), test::InAYear());
        const std::string keyFile = test::WriteOwnKeyFile(test::kDraftAddress, {key}, kPhrase);
        test::RecordingNotifier notifier;
        // Declared before the document that points to it, so it is destroyed after the document.
        WizardSaveDraftPort port;
        QelEmailDoc document;
        document.SetSaveDraftWizardPort(&port);
        QVERIFY(document.Drafts().IsOpen());
        const std::string path = document.Drafts().Path();
        // One attachment of 5 << 20 = 5,242,880 bytes and one of 3000, to cover both a large and a
        // small file.
        auto record = test::MakeDraftRecord({5u << 20, 3000});
        document.CurrentRecord().CopyFrom(*record);
        // Kept as plain bytes, to compare with what loads back and to search for where it must not
        // appear.
        const auto body =
            std::vector<uint8_t>(record->m_bodyText.begin(), record->m_bodyText.end());
        const auto big = test::ReadFileBytes(record->Attachments()[0]->sourceFile);
        const auto small = test::ReadFileBytes(record->Attachments()[1]->sourceFile);

        // Unencrypted, with the defaults.
        document.SetModifiedFlag();
        WhenWizardShows(
            [](CSaveDraftFrame& frame) { Click(frame.OptionStep()->Button(kStepContinueId)); });
        QCOMPARE(document.SaveAsDraft(), 0);
        QVERIFY(!document.IsModified());
        QCOMPARE(document.CurrentRecord().m_draftId, std::string("1"));

        // Encrypted, as a new draft, with the phrase typed.
        WhenWizardShows([](CSaveDraftFrame& frame) {
            // Choosing encryption makes Continue lead to the pass phrase step instead of ending
            // the wizard, so the phrase is typed only after that click.
            Click(frame.OptionStep()->EncryptedButton());
            Click(frame.OptionStep()->Button(kStepContinueId));
            QTest::keyClicks(PassPhraseEdit(), QString::fromLatin1(kPhrase));
            Click(frame.PassPhraseStep()->Button(kStepContinueId));
        });
        QCOMPARE(document.SaveAsDraft(), 0);
        // The second save got a number of its own and did not overwrite draft 1.
        QCOMPARE(document.CurrentRecord().m_draftId, std::string("2"));
        QVERIFY(notifier.shown.empty());

        // What olefile reads.
        auto tree = test::OleTree(path);
        QVERIFY(tree.has_value());
        for (const char* name : {"HEADER", "DRAFTS", "DRAFTS/1", "DRAFTS/2"}) {
            QVERIFY2((*tree)[name].storage, name);
        }
        const auto version = test::ParseHeaderString(Stream(path, "HEADER/VERSION"));
        QVERIFY(version.has_value());
        QCOMPARE(version->first, 8u);
        QCOMPARE(version->second, std::string("1.0"));
        // The header holds the next free number: after drafts 1 and 2 it is 3.
        QCOMPARE(test::ParseHeaderString(Stream(path, "HEADER/DRAFTID"))->second, std::string("3"));
        for (const char* id : {"1", "2"}) {
            const auto fields =
                test::ParsePublic(Stream(path, std::string("DRAFTS/") + id + "/PUBLIC"));
            QVERIFY(fields.has_value());
            // Draft 1 was saved unencrypted and carries U, draft 2 carries E. The other public
            // fields are the same for both.
            QCOMPARE(fields->flag, std::string(id[0] == '1' ? "U" : "E"));
            QCOMPARE(fields->to, record->m_to);
            QCOMPARE(fields->from, record->m_from);
            QCOMPARE(fields->subject, record->m_publicSubject);
            QCOMPARE(fields->count, 2);
            QCOMPARE(fields->picture, 12);
            QCOMPARE(fields->marker, 1);
            QCOMPARE(fields->attachments.size(), size_t(2));
            QCOMPARE(fields->attachments[0].first, std::string("attachment1.bin"));
            QCOMPARE(fields->attachments[1].second, record->Attachments()[1]->sourceFile);
            // The public part carries no cc, although the plain draft has its cc again after
            // loading.
            QVERIFY(!fields->cc.has_value());
            const auto package = Stream(path, std::string("DRAFTS/") + id + "/PACKAGE");
            // The package file starts after the first 4 bytes of the stream. This check keeps the
            // `begin() + 4` below within range.
            QVERIFY(package.size() > 4);
            const fs::path file = test::TestRoot() / (std::string("package") + id);
            test::WriteFileBytes(file, std::vector<uint8_t>(package.begin() + 4, package.end()));
            if (id[0] == '1') {
                // The unencrypted package is an ordinary zip archive. The encrypted one has a
                // readable envelope header and must fail the same zip test.
                QVERIFY(test::UnzipTestPasses(file));
            } else {
                EnvelopeHeader header;
                QCOMPARE(ReadEnvelopeHeader(file.string(), header), 0);
                QVERIFY(!test::UnzipTestPasses(file));
                // Nothing of the message in the encrypted draft.
                for (const auto* needle : {&body, &big, &small}) {
                    QVERIFY(!Holds(package, *needle));
                    QVERIFY(!Holds(Stream(path, "DRAFTS/2/PUBLIC"), *needle));
                }
            }
        }
        // Nor in the temporary folder.
        for (const auto* needle : {&body, &big, &small}) {
            // Searched before any draft is loaded, because loading writes the attachments out
            // again.
            QVERIFY(!test::FolderHolds(platform::PrivateTempFolder(), *needle));
        }

        // Both are listed, and load back.
        CDraftRowList rows;
        QCOMPARE(document.FillDraftList(&rows), 2);
        CMessageRecord& plain = *rows.Record(0);
        QCOMPARE(plain.LoadDraft(), 0);
        QCOMPARE(plain.m_bodyText, record->m_bodyText);
        QCOMPARE(plain.m_cc, record->m_cc);
        // After loading, the attachments are read from `storedCopy`, the extracted file, and no
        // longer from the source file.
        QCOMPARE(test::ReadFileBytes(plain.Attachments()[0]->storedCopy), big);
        QCOMPARE(test::ReadFileBytes(plain.Attachments()[1]->storedCopy), small);

        // The encrypted one needs the phrase; a wrong one leaves nothing.
        CMessageRecord& sealed = *rows.Record(1);
        QVERIFY(sealed.IsEncryptedDraft());
        // The phrase typed for the second save may still be remembered and would let the load
        // succeed.
        ForgetPassPhrase();
        CPrivateKeyInfo unlocked;
        CBigNumber128 keyId;
        QVERIFY(LoadOwnPrivateKeyWithPassPhrase(keyFile, "not the phrase", unlocked, keyId) != 0);
        QCOMPARE(sealed.LoadDraft(), E_FAIL);
        // The plain draft's extracted files are gone once wiped; then no
        // byte of the message is left by the failed load.
        for (const auto& entry : plain.Attachments())
            WipeFile(entry->storedCopy);
        // The plain draft's copies were wiped just above, so a hit here could only come from the
        // failed load.
        for (const auto* needle : {&body, &big, &small}) {
            QVERIFY(!test::FolderHolds(platform::PrivateTempFolder(), *needle));
        }
        // With the key unlocked, the same record loads without a prompt, so the failed attempt did
        // not spoil it.
        QCOMPARE(LoadOwnPrivateKeyWithPassPhrase(keyFile, kPhrase, unlocked, keyId), 0);
        QCOMPARE(sealed.LoadDraft(), 0);
        QCOMPARE(sealed.m_bodyText, record->m_bodyText);
        QCOMPARE(test::ReadFileBytes(sealed.Attachments()[0]->storedCopy), big);
        QCOMPARE(test::ReadFileBytes(sealed.Attachments()[1]->storedCopy), small);
    }
};

// Makes the application object and runs the slots. The include after it brings in the meta-object
// code that a Q_OBJECT class defined in a source file needs.
QTEST_MAIN(SaveDraftEndToEndTest)
#include "SaveDraftEndToEndTest.moc"
