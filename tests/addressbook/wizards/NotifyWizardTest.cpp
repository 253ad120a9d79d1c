// The notify-contacts wizard driven by keys and clicks against the services
// stand-in: the refresh runs over every row, only invitation candidates are
// offered, the invitation ends with the deployment's download site, a wrong
// phrase keeps step 3, the notices reach the service and the contacts are
// marked notified (on disk too) and not offered again; with the sender's
// signature inactive the sending stops after its box and the next run starts
// at once; no confirmed identity; Cancel on each step sends nothing.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/wizards/NotifyContactsFrame.h"
#include "addressbook/wizards/NotifyEditStep.h"
#include "addressbook/wizards/NotifySelectStep.h"
#include "addressbook/wizards/NotifySendStep.h"
#include "addressbook/wizards/NotifyStatusStep.h"
#include "addressbook/wizards/NotifyUpdateStep.h"
#include "addressbook/wizards/rules/LookupProgress.h"
#include "app/model/SignatureLookupRequest.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "services/ServiceState.h"
#include "tests/addressbook/dialogs/DialogTestSupport.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"

using namespace vantrel;

class NotifyWizardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BookFixture> book_;
    std::unique_ptr<test::UseLoopbackPoster> poster_;
    CExchangeSignatureService service_;
    std::unique_ptr<CQelNotifyContactsFrame> frame_;
    std::string sender_, active_, bob_, cy_, told_;

    int NoticesFrom(const std::string& sender) {
        services::CServiceState state;
        if (!state.Open(test::Services().StateFolder()))
            return -1;
        return state.CountNotices(sender);
    }
    // With `wait`, until the window is on screen (the refresh may run meanwhile).
    void Open(bool wait = true) {
        frame_ = std::make_unique<CQelNotifyContactsFrame>(nullptr, book_->main.get());
        frame_->show();
        if (wait)
            QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    }
    // Opens the wizard and waits for the refresh to end on step 2.
    void OpenAtSelection() {
        Open();
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 1, 20000);
    }
    std::vector<std::string> Offered() {
        std::vector<std::string> emails;
        NotifySelectAddressList* list = frame_->SelectStepPage()->List();
        for (int row = 0; row < list->GetItemCount(); ++row)
            emails.push_back(list->GetEntryAt(row)->GetEmail());
        std::sort(emails.begin(), emails.end());
        return emails;
    }
    void SelectAllAndOk() {
        CQelNotifySelect* select = frame_->SelectStepPage();
        QVERIFY(!select->Button(1)->isEnabled());
        QTest::mouseClick(select->Button(kNotifySelectAllId), Qt::LeftButton);
        QVERIFY(select->Button(1)->isEnabled());
        QTest::mouseClick(select->Button(1), Qt::LeftButton);
        QCOMPARE(frame_->Controller().Current(), 2);
    }
    void TypePhrase(const char* phrase) {
        QLineEdit* edit = PassPhraseEdit();
        QVERIFY(edit != nullptr);
        QVERIFY(edit->parentWidget() == frame_->EditStepPage());
        edit->clear();
        QTest::keyClicks(edit, phrase);
    }
    // The sender picked in the identity list by keys; a prompt of its own.
    void ChooseSender() {
        QComboBox* combo = frame_->EditStepPage()->Identities();
        const int at = combo->findText(QString::fromStdString(sender_));
        QVERIFY(at >= 0);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < at; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QString::fromStdString(sender_));
        QVERIFY(PassPhraseEdit() != nullptr);
    }
    CAddressEntry* MainRow(const std::string& email) {
        for (int row = 0; row < book_->main->GetItemCount(); ++row) {
            if (book_->main->GetEntry(row)->GetEmail() == email)
                return book_->main->GetEntry(row);
        }
        return nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void init() {
        book_ = std::make_unique<test::BookFixture>();
        test::Services().InstallClientSettings();
        QVERIFY(WriteDeploymentString("DownloadSite", "https://get.vantrel.test/install"));
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        poster_ = std::make_unique<test::UseLoopbackPoster>();
        SetSignatureService(&service_);
        sender_ = test::FreshAddress("sender");
        active_ = test::FreshAddress("active");
        bob_ = test::FreshAddress("bob");
        cy_ = test::FreshAddress("cy");
        told_ = test::FreshAddress("told");
        test::MakeIdentity(sender_);
        test::MakeIdentity(active_);
        ForgetPassPhrase();  // the phrase must be typed
        // The first row is a contact the refresh finds active.
        QVERIFY(book_->fx->Add("Active", active_) != nullptr);
        QVERIFY(book_->fx->Add("Bob", bob_) != nullptr);
        QVERIFY(book_->fx->Add("Cy", cy_) != nullptr);
        CAddressEntry* told = book_->fx->Add("Told", told_);
        QVERIFY(told != nullptr);
        QCOMPARE(told->MarkNotifiedAndSave(), S_OK);
        QVERIFY(book_->fx->Add("Friends", "", kEntryTypeGroup) != nullptr);
        book_->LoadMain();
        book_->main->SortItems(0);
    }
    void cleanup() {
        frame_.reset();
        SetSignatureService(nullptr);
        SetRevocationListPath("");
        poster_.reset();
        book_.reset();
    }

    void invitesTheCandidatesAndMarksThemNotified() {
        Open();
        CQelNotifyUpdate* update = frame_->UpdateStepPage();
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 1, 20000);
        QCOMPARE(update->CounterText(), QString("Orvek Signature 5 of 5"));
        QVERIFY(!update->TickerRunning());
        // Refreshed from the first row on: the active contact is not offered,
        // nor the one told before, nor the group.
        QVERIFY(MainRow(active_)->IsActive());
        QCOMPARE(Offered(), (std::vector<std::string>{bob_, cy_}));
        SelectAllAndOk();

        CQelNotifyEdit* edit = frame_->EditStepPage();
        QVERIFY(edit->InvitationShown().endsWith(
            "You can obtain Vantrel at \nhttps://get.vantrel.test/install"));
        QCOMPARE(edit->BehalfMarkup(), QString("We will send this message on your behalf:"));
        // Both identities of this machine are active; the sender is picked by keys.
        QCOMPARE(edit->Identities()->count(), 2);
        ChooseSender();
        TypePhrase("not the phrase");
        QTest::mouseClick(edit->Button(1), Qt::LeftButton);
        QCOMPARE(book_->notifier.captions, (std::vector<std::string>{"Vantrel Error"}));
        QCOMPARE(frame_->Controller().Current(), 2);
        TypePhrase(test::kTestPassPhrase);
        QTest::keyClick(PassPhraseEdit(), Qt::Key_Return);
        QCOMPARE(frame_->Sender(), sender_);

        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 4, 20000);
        QCOMPARE(frame_->SendStepPage()->CounterText(), QString("Sending 2 of 2"));
        CNotifyStatusStep* status = frame_->StatusStepPage();
        QCOMPARE(status->SummaryText(), QString(" 2 message(s) sent sucessfully"));
        QCOMPARE(status->List()->GetItemCount(), 2);
        QCOMPARE(NoticesFrom(sender_), 2);
        QVERIFY(MainRow(bob_)->IsNotified());
        QVERIFY(MainRow(cy_)->IsNotified());
        QTest::mouseClick(status->Button(kStepContinueId), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());

        // Not offered again, in this book or after it is reopened.
        OpenAtSelection();
        QVERIFY(Offered().empty());
        frame_.reset();
        const auto path = book_->fx->store().Path();
        book_->main.reset();
        SetAddressBookStore(std::make_unique<CAddressBookStore>(path));
        book_->fx->Reload();
        int notified = 0;
        for (int row = 0; row < book_->fx->list.GetItemCount(); ++row) {
            notified += book_->fx->list.GetEntry(row)->IsNotified() ? 1 : 0;
        }
        QCOMPARE(notified, 3);
    }

    void anInactiveSenderStopsTheSendingAndTheNextRunStartsAtOnce() {
        QVERIFY(test::Services().SetStatus(sender_, 2));
        OpenAtSelection();
        SelectAllAndOk();
        ChooseSender();
        TypePhrase(test::kTestPassPhrase);
        QTest::mouseClick(frame_->EditStepPage()->Button(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 4, 20000);
        // One box, after the first notice; nothing more was sent.
        QCOMPARE(book_->notifier.captions, (std::vector<std::string>{"Orvek Signature Inactive"}));
        QVERIFY(book_->notifier.texts[0].find("<B>" + sender_ + "</B>") != std::string::npos);
        QCOMPARE(frame_->SendStepPage()->CounterText(), QString("Sending 1 of 2"));
        QCOMPARE(frame_->StatusStepPage()->SummaryText(),
                 QString(" 0 message(s) sent sucessfully"));
        QCOMPARE(NoticesFrom(sender_), 0);
        QVERIFY(!MainRow(bob_)->IsNotified());
        QVERIFY(!NotifySendProgress().IsBusy());
        frame_.reset();

        // Active again: the next run sends at once.
        QVERIFY(test::Services().SetStatus(sender_, 1));
        book_->notifier.Clear();
        OpenAtSelection();
        SelectAllAndOk();
        ChooseSender();
        TypePhrase(test::kTestPassPhrase);
        QTest::mouseClick(frame_->EditStepPage()->Button(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 4, 20000);
        QCOMPARE(NoticesFrom(sender_), 2);
        QVERIFY(book_->notifier.shown.empty());
    }

    void withoutAConfirmedSignatureTheWizardEndsWithItsBox() {
        std::filesystem::remove_all(platform::ProfileFolder(1));
        OpenAtSelection();
        SelectAllAndOk();
        QCOMPARE(book_->notifier.captions,
                 (std::vector<std::string>{"No Confirmed Orvek Signatures"}));
        QVERIFY(!frame_->isVisible());
    }

    void cancelOnEachStepSendsNothing_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("update") << 0;
        QTest::newRow("select") << 1;
        QTest::newRow("sign") << 2;
    }
    void cancelOnEachStepSendsNothing() {
        QFETCH(int, step);
        // Cancel on the refresh comes before any tick could finish it.
        Open(step > 0);
        if (step > 0)
            QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 1, 20000);
        if (step > 1) {
            SelectAllAndOk();
            TypePhrase(test::kTestPassPhrase);
        }
        QMSElement* current = frame_->CurrentStep();
        QCOMPARE(frame_->Controller().Current(), step);
        QTest::mouseClick(current->Button(2), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());
        QTest::qWait(150);  // no tick acts after the end
        QCOMPARE(NoticesFrom(sender_), 0);
        QVERIFY(!MainRow(bob_)->IsNotified());
        QVERIFY(!MainRow(cy_)->IsNotified());
        QVERIFY(!NotifyUpdateProgress().IsBusy());
    }
};

QTEST_MAIN(NotifyWizardTest)
#include "NotifyWizardTest.moc"
