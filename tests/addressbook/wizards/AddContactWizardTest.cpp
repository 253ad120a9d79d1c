// The add-contact wizard driven by keys and clicks against the services
// stand-in: a contact whose signature is registered and one whose is not,
// More back to an empty first step, Done; the refused nickname, address and
// duplicate keep the first step; Cancel on each step; the rows and their
// signature state after the store is reopened.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "addressbook/wizards/AddContactFrame.h"
#include "addressbook/wizards/AddContactStep.h"
#include "addressbook/wizards/AddDoneStep.h"
#include "addressbook/wizards/LookForKeyStep.h"
#include "app/model/SignatureLookupRequest.h"
#include "app/seams/ViewHub.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "tests/addressbook/dialogs/DialogTestSupport.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"

using namespace vantrel;

namespace {

// Keeps each UpdateAllViews call as a pair of hint and object, in call order, so a test can check
// how many came and which entry was passed. The object pointer is only compared, not followed, so
// a recorded pair may outlive its entry.
class RecordingHub : public ViewHub {
public:
    void UpdateAllViews(int hint, void* object) override { updates.emplace_back(hint, object); }
    std::vector<std::pair<int, void*>> updates;
};

}  // namespace

// Drives one wizard per test over a book of its own. init builds the fixture and registers the
// service and the hub, the test opens frame_ on the main list, and cleanup takes all of it down
// again. The checks go from the widgets to the main list in memory and end with the rows read back
// from the file.
class AddContactWizardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BookFixture> book_;
    std::unique_ptr<test::UseLoopbackPoster> poster_;
    // Like hub_, a plain member that lives through all the tests and is registered by its address.
    // init registers it anew and cleanup takes the pointer away, so it is known to the wizard only
    // while a test runs.
    CExchangeSignatureService service_;
    RecordingHub hub_;
    std::unique_ptr<CAddContactFrame> frame_;

    // A failed check in this or another helper returns from the helper alone: the failure is
    // recorded and the calling test runs on.
    void Open() {
        frame_ = std::make_unique<CAddContactFrame>(nullptr, book_->main.get());
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        QCOMPARE(frame_->Controller().Current(), 0);
    }
    // The keys are added to what the fields hold, nothing is cleared first. It therefore needs the
    // empty step that Open or More gives. An empty nickname sends no keys.
    void Type(const QString& email, const QString& nickname) {
        CQelAddContactStep* add = frame_->AddStepPage();
        QTest::keyClicks(add->EmailEdit(), email);
        QTest::keyClicks(add->NicknameEdit(), nickname);
    }
    // A click on a disabled button does nothing, so the button is checked first. Otherwise the
    // failure would only show up later, as a step that did not change.
    void Continue(QMSElement* step) {
        QelBitmapButton* next = step->Button(kStepContinueId);
        QVERIFY(next != nullptr);
        QVERIFY(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
    }
    // The store reopened on its file and a list loaded from it.
    std::vector<std::pair<std::string, bool>> RowsOnDisk() {
        // A copy of the path, which is still good once the store it came from has been replaced.
        const auto path = book_->fx->store().Path();
        // book_->main is null from here on, so a test must finish its checks on the main list
        // before it asks for the rows on disk.
        book_->main.reset();
        SetAddressBookStore(std::make_unique<CAddressBookStore>(path));
        book_->fx->Reload();
        std::vector<std::pair<std::string, bool>> rows;
        for (int row = 0; row < book_->fx->list.GetItemCount(); ++row) {
            const CAddressEntry* entry = book_->fx->list.GetEntry(row);
            rows.emplace_back(entry->GetEmail(), entry->IsActive());
        }
        // Pairs sort by e-mail first, then by the signature flag. An expected list has to be
        // written in that order, as with known before unknown below.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private slots:
    // Runs once before the tests; if the theme does not load, QtTest runs none of them.
    void initTestCase() { QVERIFY(LoadTheme()); }
    // Runs before each test function and before each data row, so the refused inputs do not see
    // each other's contacts.
    void init() {
        book_ = std::make_unique<test::BookFixture>();
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        poster_ = std::make_unique<test::UseLoopbackPoster>();
        SetSignatureService(&service_);
        SetViewHub(&hub_);
        // The hub outlives the test, so the calls of the test before are dropped. As this comes
        // before LoadMain, a count of one in the first test also shows that neither loading nor
        // opening sent an update.
        hub_.updates.clear();
        book_->LoadMain();
    }
    // Runs after a failed test too, when frame_ may be null, which reset accepts. The frame goes
    // first, while the hub, the service and the poster its steps may use are still there.
    void cleanup() {
        frame_.reset();
        SetViewHub(nullptr);
        SetSignatureService(nullptr);
        SetRevocationListPath("");
        poster_.reset();
        book_.reset();
    }

    void addsAContactFoundAndOneNotFoundWithMoreBetween() {
        const std::string known = test::FreshAddress("known");
        const std::string unknown = test::FreshAddress("unknown");
        // Only this address gets an identity. That is what sends the two rounds to different
        // outcomes: active for this one, inactive for the other.
        test::MakeIdentity(known);
        Open();
        CQelAddContactStep* add = frame_->AddStepPage();
        QVERIFY(!add->Button(kStepContinueId)->isEnabled());  // nothing typed yet
        Type(QString::fromStdString(known), "Known");
        Continue(add);
        // Stored at once and handed to the main list; the views only repaint.
        QCOMPARE(frame_->Controller().Current(), 1);
        QCOMPARE(book_->main->GetItemCount(), 1);
        QCOMPARE(hub_.updates.size(), size_t(1));
        QCOMPARE(hub_.updates[0].second, static_cast<void*>(book_->main->GetEntry(0)));
        QCOMPARE(frame_->LookupStepPage()->AddressLabel()->text(), QString::fromStdString(known));
        // The step changes by itself when the look-up ends. The macro keeps the event loop running
        // while it waits, for 15 seconds at most.
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 2, 15000);
        CQelAddDoneStep* done = frame_->DoneStepPage();
        QCOMPARE(done->HeadingText(), QString("Orvek Signature found"));
        QCOMPARE(done->AppearanceText(), QString());
        QCOMPARE(done->AddressText(), QString::fromStdString(known));
        QVERIFY(!frame_->LookupStepPage()->TickerRunning());

        // More: an empty first step for the next contact.
        QTest::mouseClick(done->Button(kAddDoneMoreId), Qt::LeftButton);
        // The pointers add and done serve both rounds, so More has to bring back the same pages,
        // emptied, and not build new ones.
        QCOMPARE(frame_->Controller().Current(), 0);
        QCOMPARE(add->EmailEdit()->text(), QString());
        QCOMPARE(add->NicknameEdit()->text(), QString());
        Type(QString::fromStdString(unknown), "");
        QTest::keyClick(add->NicknameEdit(), Qt::Key_Return);  // Enter is Continue
        // Current() was 0 after More, so a 2 here can only come from the second look-up and is not
        // left over from the first.
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 2, 15000);
        QCOMPARE(done->HeadingText(), QString("Orvek Signature was not found."));
        QCOMPARE(done->AppearanceText(),
                 QString("This contact will appear dimmed in your address book."));
        QTest::mouseClick(done->Button(kAddDoneDoneId), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());
        // Neither round showed a box: a signature that is not found is told on the last step only.
        QVERIFY(book_->notifier.shown.empty());

        // The contact without a nickname is stored under its e-mail.
        QCOMPARE(book_->main->GetItemCount(), 2);
        QVERIFY(book_->Row(unknown) != nullptr);
        const auto rows = RowsOnDisk();
        const std::vector<std::pair<std::string, bool>> expected = {{known, true},
                                                                    {unknown, false}};
        QCOMPARE(rows, expected);
    }

    // Each row breaks one rule while the other field is acceptable. The flag names the field that
    // must have the focus afterwards: the nickname for a duplicate, but the e-mail for the
    // semicolon, although that stands in the nickname.
    void refusedInputKeepsTheFirstStep_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("focusOnNickname");
        QTest::newRow("semicolon") << "ann@example.org"
                                   << "a;b"
                                   << "Email Nickname Error" << false;
        QTest::newRow("bad address") << "ann@"
                                     << "Ann"
                                     << "Email Address Error" << false;
        QTest::newRow("duplicate") << "other@example.org"
                                   << "Taken"
                                   << "Duplicate Name Entered" << true;
    }
    void refusedInputKeepsTheFirstStep() {
        QFETCH(QString, email);
        QFETCH(QString, nickname);
        QFETCH(QString, caption);
        QFETCH(bool, focusOnNickname);
        QVERIFY(book_->fx->Add("Taken", "taken@example.org") != nullptr);
        // init loaded the list before "Taken" was added, so it is loaded again. The main list
        // starts with one row, and the one row counted at the end means that nothing was added.
        book_->LoadMain();
        Open();
        Type(email, nickname);
        Continue(frame_->AddStepPage());
        QCOMPARE(frame_->Controller().Current(), 0);
        QCOMPARE(book_->notifier.captions.size(), size_t(1));
        QCOMPARE(QString::fromStdString(book_->notifier.captions[0]), caption);
        // focusWidget gives the child of the page that was last given the focus, so the check does
        // not depend on the window being active.
        QWidget* focused = frame_->AddStepPage()->focusWidget();
        QCOMPARE(focused, focusOnNickname
                              ? static_cast<QWidget*>(frame_->AddStepPage()->NicknameEdit())
                              : static_cast<QWidget*>(frame_->AddStepPage()->EmailEdit()));
        QCOMPARE(book_->main->GetItemCount(), 1);
        QCOMPARE(RowsOnDisk().size(), size_t(1));
    }

    void cancelOnTheFirstStepStoresNothing() {
        Open();
        Type("ann@example.org", "Ann");
        QTest::mouseClick(frame_->AddStepPage()->Button(2), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());
        // The result tells Cancel from a wizard that ended with its contact; that the window is
        // hidden would not show the difference.
        QCOMPARE(frame_->result(), int(QDialog::Rejected));
        QCOMPARE(book_->main->GetItemCount(), 0);
        QVERIFY(RowsOnDisk().empty());
    }

    void cancelDuringTheLookUpKeepsTheStoredContactAsItWas() {
        // No service: the look-up could not change the contact anyway.
        SetSignatureService(nullptr);
        Open();
        Type("ann@example.org", "Ann");
        Continue(frame_->AddStepPage());
        QCOMPARE(frame_->Controller().Current(), 1);
        // The ticker runs even without a service, and the step stays at 1, so the click on Cancel
        // cannot race with the end of a look-up.
        QVERIFY(frame_->LookupStepPage()->TickerRunning());
        QTest::mouseClick(frame_->LookupStepPage()->Button(2), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());
        frame_.reset();  // the ticker goes with its step
        const std::vector<std::pair<std::string, bool>> expected = {{"ann@example.org", false}};
        // Continue had already stored the contact, so Cancel leaves one row, not none, and its
        // signature flag is still false.
        QCOMPARE(RowsOnDisk(), expected);
    }
};

// Supplies a main with a QApplication that runs the private slots. The include after it is needed
// because a class with Q_OBJECT is declared in this .cpp.
QTEST_MAIN(AddContactWizardTest)
#include "AddContactWizardTest.moc"
