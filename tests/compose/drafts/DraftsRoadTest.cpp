// The Drafts view end to end over the services stand-in and a real SMTP
// server: a draft stored through the document is chosen in the list and
// sent with Send Selected; the send wizard, driven by keys and clicks,
// delivers it and the recipient's document opens it with its body and file.
// Update, clicked in the view, asks the server about each draft's
// recipients and the statuses it answers are in the address book when it is
// opened again.
#include <QApplication>
#include <QtTest>
#include <filesystem>
#include <regex>

#include "app/document/QelEmailDoc.h"
#include "app/drafts/DraftRows.h"
#include "app/message/MessageRecord.h"
#include "app/model/AddressBookStore.h"
#include "app/model/SignatureLookupRequest.h"
#include "app/read/QelReadView.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelMainView.h"
#include "compose/drafts/DraftMgrList.h"
#include "compose/drafts/QelDraftView.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/app/shell/MainViewHub.h"
#include "tests/compose/send/DirectSendStages.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

// The tests share one poster, prompt, hub and notifier, while each gets its own environment,
// identities, document and main view from init. Ann is the sender and the current identity at the
// start. Commands go through the view, and results are read at the far end: in the mail server, in
// the recipient's read view or in the reopened address book.
class DraftsRoadTest : public QObject {
    Q_OBJECT

    test::UseLoopbackPoster poster;
    // Not installed by init: the sending test sets it just before a phrase is needed, and cleanup
    // takes it out again.
    test::TypedPhrase prompt;
    test::LogicWizard openWizard;
    test::MainViewHub hub;
    test::ScriptedNotifier boxes;
    std::unique_ptr<QelEmailDoc> doc;
    std::unique_ptr<QelMainView> main;
    QelDraftView* view = nullptr;
    std::string ann, bob;
    SendStageRunnerFactory previousFactory;

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        // The factory is global to the send step, so the previous one is kept and put back after
        // the last test.
        previousFactory =
            QelMSESendEncrypt::SetRunnerFactory([](QelMSESendEncrypt& step, const CSendJob& job) {
                return std::make_unique<test::DirectRunner>(&step, job);
            });
    }
    void cleanupTestCase() { QelMSESendEncrypt::SetRunnerFactory(previousFactory); }
    void init() {
        test::EnterFreshEnvironment();
        SetNotifier(&boxes);
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        // The mail server is shared by the tests, so new addresses for each run keep mail from an
        // earlier data row out of the single mail expected for Bob.
        ann = test::FreshAddress("ann");
        bob = test::FreshAddress("bob");
        test::MakeIdentity(ann);
        test::MakeIdentity(bob);
        // Both identities get a setup file that points at the local test server, so the mail stays
        // on this machine.
        for (const std::string& who : {ann, bob}) {
            QCOMPARE(
                WriteSmtpSetupFile(who, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
                S_OK);
        }
        // Ann becomes the current user after both identities are made, and the cached phrase is
        // dropped so that sending has to ask for hers.
        test::UseOwnIdentity(ann);
        ForgetPassPhrase();
        doc = std::make_unique<QelEmailDoc>();
        doc->SetOpenWizardPort(&openWizard);
        doc->SetViewHub(&hub);
        doc->OpenPendingMessage();
        SetEmailDocument(doc.get());
        SetViewHub(&hub);
        // Both views are registered before the main view is built, so that it can create them; the
        // Drafts view is also given the document.
        QelDraftView::Register(doc.get());
        QelReadView::Register();
        main = std::make_unique<QelMainView>();
        main->resize(820, 600);
        main->OnInitialUpdate();
        hub.main = main.get();
        main->SwitchView(kViewDrafts);
        view = qobject_cast<QelDraftView*>(main->View(kViewDrafts));
        QVERIFY(view != nullptr);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    void cleanup() {
        // The main view goes first because its views use the document. The registrations and the
        // global document pointer are cleared before doc.reset(), so none of them is left pointing
        // at a destroyed document.
        main.reset();
        hub.main = nullptr;
        RegisterMailView(kViewDrafts, nullptr);
        RegisterMailView(kViewRead, nullptr);
        SetEmailDocument(nullptr);
        SetViewHub(nullptr);
        doc.reset();
        SetNotifier(nullptr);
        boxes.Clear();
        ModalAnswers::Clear();
        SetPassPhrasePrompt(nullptr);
        ForgetPassPhrase();
        SetRevocationListPath("");
        test::LeaveEnvironment();
    }

    void aStoredDraftIsSentFromTheList_data() {
        // Each data row runs the whole test with its own init and cleanup, so the second does not
        // see the first one's drafts.
        QTest::addColumn<QString>("richText");
        QTest::newRow("rich text")
            << QStringLiteral("{\\rtf1\\ansi Dear Bob,\\par the {\\b figures}.\\par Ann}");
        // A body typed where no formatting is kept travels as plain text only.
        QTest::newRow("plain text only") << QString();
    }
    void aStoredDraftIsSentFromTheList() {
        QFETCH(QString, richText);
        const fs::path file = test::MakeFile(test::TestRoot() / "in" / "figures.xls",
                                             std::vector<uint8_t>(5000, 0x5A));
        CMessageRecord draft;
        draft.m_from = ann;
        draft.m_to = bob;
        draft.m_publicSubject = "Quarterly figures";
        // Lines end in CR LF here, as opposed to the bare line feeds expected from the read view
        // at the end.
        draft.m_bodyText = "Dear Bob,\r\nthe figures.\r\nAnn";
        draft.m_bodyRichText = richText.toStdString();
        draft.AddAttachment("figures.xls", nullptr, file.c_str());
        QCOMPARE(doc->WriteDraft(draft, false, true), S_OK);
        DraftMgrList* list = view->List();
        QCOMPARE(list->GetItemCount(), 1);
        // Filled again from the file, as at the next start: the row holds
        // the public part only, and the wizard loads the rest.
        view->OnUpdate(kHintDraftStored, nullptr);
        QCOMPARE(list->GetItemCount(), 1);
        // An empty body shows that the refill replaced the full record. Without it the wizard
        // could send from memory, and the loading from the file would go untested.
        QVERIFY(list->RecordAt(0)->m_bodyText.empty());

        const QRect row = list->visualRect(list->model()->index(0, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        SetPassPhrasePrompt(&prompt);
        bool answered = false;
        // Started before the click, which does not return until the wizard closes; the timer fires
        // inside the wizard's event loop. `answered` is captured by address and stays in scope
        // through that click.
        QTimer::singleShot(20, [&answered] { test::DriveSendWizard(&answered); });
        QTest::mouseClick(FindControl(view, kDraftsSend), Qt::LeftButton);
        // On failure the last box shown gives the reason; the test for empty comes first because
        // back() needs at least one element.
        QVERIFY2(answered, boxes.shown.empty() ? "" : boxes.shown.back().text.c_str());

        // The mail arrived, and Bob's document opens it whole.
        const auto mails = test::Smtp().MailsFor(bob);
        QCOMPARE(mails.size(), size_t(1));
        std::smatch found;
        // The mail names its file in a quoted pair, and the group takes the text between the last
        // two quotes: "file": "/tmp/a" gives /tmp/a. The match refers into mails[0], so `mails`
        // must stay alive until found[1] has been read.
        QVERIFY(std::regex_search(mails[0], found, std::regex("\"file\": \"([^\"]+)\"")));
        const fs::path received = test::TestRoot() / "received.qel";
        fs::copy_file(found[1].str(), received);
        // From here on the same document acts for Bob. Ann's cached phrase is dropped too, so the
        // message is opened with his key and his phrase.
        test::UseOwnIdentity(bob);
        ForgetPassPhrase();
        // The wizard's phrase step took the prompt down: Bob types his.
        SetPassPhrasePrompt(&prompt);
        QCOMPARE(doc->OpenMessage(nullptr, received.c_str()), S_OK);
        auto* read = qobject_cast<QelReadView*>(main->View(kViewRead));
        QVERIFY(read->Record() != nullptr);
        QCOMPARE(read->Record()->m_publicSubject, std::string("Quarterly figures"));
        QCOMPARE(read->Record()->m_from, ann);
        // Both data rows expect the same text: the rich one loses its bold and each \par becomes a
        // line break, and in the plain one CR LF becomes a single line feed.
        QCOMPARE(read->Body()->toPlainText(), QStringLiteral("Dear Bob,\nthe figures.\nAnn"));
        QCOMPARE(read->ListedAttachments(), std::vector<std::string>{"figures.xls"});
    }

    void updateRefreshesTheDraftRecipientsSeenAfterAReopen() {
        // Bob's key is usable (status 1); Carol's is held back (status 2)
        // though her entry still says active; Dave has no key at all.
        const std::string carol = test::FreshAddress("carol");
        const std::string dave = test::FreshAddress("dave");
        test::MakeIdentity(carol);
        QVERIFY(test::Services().SetStatus(carol, 2));
        CExchangeSignatureService service;
        // `service` is a local object, so the previous one is put back at the end, before this one
        // is destroyed.
        SignatureService* previousService = SetSignatureService(&service);
        const fs::path bookPath = test::TestRoot() / "user.wab";
        {
            test::StoreFixture book;
            QVERIFY(book.Add("Bob", bob) != nullptr);
            CAddressEntry* carolEntry = book.Add("Carol", carol);
            QVERIFY(carolEntry != nullptr);
            // The active flag is set by hand and stored, so that the entry contradicts the server.
            // The update has to clear it, which would not show had the entry started out inactive.
            carolEntry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
            QCOMPARE(book.store().SetProperties(carolEntry, kEntryPropSignatureInfo), S_OK);
            QVERIFY(book.Add("Dave", dave) != nullptr);
            book.Reload();
            // Read before the clock is moved, so the stamps found later can be told from this
            // time.
            const SystemTime before = book.clock.NowUtc();

            CMessageRecord toBob;
            toBob.m_from = ann;
            toBob.m_to = bob;
            toBob.m_publicSubject = "For Bob";
            QCOMPARE(doc->WriteDraft(toBob, false, true), S_OK);
            CMessageRecord toBoth;
            toBoth.m_from = ann;
            toBoth.m_to = carol + "; " + dave;
            toBoth.m_publicSubject = "For Carol and Dave";
            QCOMPARE(doc->WriteDraft(toBoth, false, true), S_OK);
            // Sent without a record, the hint makes the list fill itself again from the file, so
            // Update works on drafts as they were stored.
            view->OnUpdate(kHintDraftStored, nullptr);
            QCOMPARE(view->List()->GetItemCount(), 2);

            // The clock is set to a known time, so the stamp on each entry can be compared for
            // equality.
            const SystemTime later{2026, 12, 7, 19, 5, 31, 16, 500};
            book.clock.Set(later);
            QTest::mouseClick(FindControl(view, kDraftsUpdate), Qt::LeftButton);
            QVERIFY2(boxes.shown.empty(),
                     boxes.shown.empty() ? "" : boxes.shown.back().text.c_str());
            QVERIFY(QApplication::activeModalWidget() == nullptr);

            // The address book opened again from its file.
            SetAddressBookStore(std::make_unique<CAddressBookStore>(bookPath));
            // The new store doesn't know the fixture's list yet; it must be connected before
            // Reload can fill the list from the file.
            book.store().SetAddressBookPort(&book.list);
            book.Reload();
            QCOMPARE(book.list.GetItemCount(), 3);
            for (int row = 0; row < book.list.GetItemCount(); ++row) {
                const CAddressEntry* entry = book.list.GetEntry(row);
                // Active must be true for Bob and false for the other two: Carol's flag was taken
                // away and Dave never had a key.
                QCOMPARE(entry->IsActive(), entry->GetEmail() == bob);
                // The stamp is expected on all three entries, so a recipient without a usable key
                // counts as looked up as well.
                QVERIFY(entry->SignatureInfo().updated == later);
                QVERIFY(!(entry->SignatureInfo().updated == before));
            }
            // The drafts' rows read the refreshed states: only Bob's draft
            // has a signed recipient now.
            for (int row = 0; row < view->List()->GetItemCount(); ++row) {
                CMessageRecord* record = view->List()->RecordAt(row);
                // The draft to Carol and Dave has two recipients and neither is active, so it must
                // answer false; Bob's alone answers true.
                QCOMPARE(record->HasSignedRecipient(), record->m_publicSubject == "For Bob");
            }
        }
        SetSignatureService(previousService);
    }
};

QTEST_MAIN(DraftsRoadTest)
#include "DraftsRoadTest.moc"
