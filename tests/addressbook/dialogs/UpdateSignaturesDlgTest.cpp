// Updating Signatures driven by its own posted ticks: three batches for 120
// contacts, the counter, closing by itself, the flags on disk; a failed
// exchange changes nothing; zero and no identity end at once; Cancel stops
// and keeps what was refreshed.
#include <QTest>
#include <QTimer>

#include "addressbook/dialogs/UpdateSignaturesDlg.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/addressbook/dialogs/DialogTestSupport.h"
#include "tests/addressbook/rules/ScriptedBatches.h"

using namespace vantrel;

// Runs the signature update dialog in its own event loop, with ScriptedBatches standing in for the
// lookup and recording the size of each batch asked for. The main list's rows and the lookup have
// to be set before exec, because the walk starts there. Results are judged twice: by the dialog's
// texts, progress and result code, and by ActiveOnDisk, which reloads the entries and counts the
// active ones.
class UpdateSignaturesDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BookFixture> book_;

    void MakeBook(int contacts) {
        book_ = std::make_unique<test::BookFixture>();
        // Starting at 1000 gives all the nicknames the same length, so sorting them as text keeps
        // the order in which they were added; with plain numbers c10 would come before c2.
        for (int i = 0; i < contacts; ++i) {
            QVERIFY(book_->fx->Add("c" + std::to_string(1000 + i),
                                   "c" + std::to_string(i) + "@example.org"));
        }
        book_->LoadMain();
    }
    int ActiveOnDisk() {
        // Without the reload the count could come from entries already in memory and would say
        // nothing about what was saved.
        book_->fx->Reload();
        int active = 0;
        for (int row = 0; row < book_->fx->list.GetItemCount(); ++row) {
            active += book_->fx->list.GetEntry(row)->IsActive() ? 1 : 0;
        }
        return active;
    }

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void cleanup() { book_.reset(); }

    void walksTheAddressBookInBatchesAndClosesByItself() {
        MakeBook(120);
        test::ScriptedBatches batches;
        CUpdateSignaturesDlg dlg(nullptr, book_->main->GetItemCount(), kUpdateModeAddressBook,
                                 {"me@example.org"});
        dlg.SetMainList(book_->main->Rows());
        dlg.SetBatchLookup(&batches);
        QCOMPARE(dlg.TitleText(), QString("Updating Orvek Signatures in Address Book."));
        // The counter names the entry being worked on, so it begins at 1 and not 0, even before
        // exec.
        QCOMPARE(dlg.CounterText(), QString("Orvek Signature 1 of 120"));
        std::vector<QString> seen;
        QTimer sampler;
        // A zero timer fires whenever the event loop is idle. Collecting more than three samples
        // shows that the walk keeps returning to the loop, so the window can repaint and take
        // clicks.
        connect(&sampler, &QTimer::timeout, &dlg, [&] { seen.push_back(dlg.CounterText()); });
        sampler.start(0);
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        sampler.stop();
        // 120 contacts in batches of at most 50 make 50, 50 and 20.
        QCOMPARE(batches.sizes, (std::vector<int>{50, 50, 20}));
        QCOMPARE(dlg.CounterText(), QString("Orvek Signature 120 of 120"));
        QCOMPARE(dlg.ProgressPosition(), 100);
        QVERIFY(seen.size() > 3);
        // The flags and times are on disk: the store reopened shows them.
        const auto path = book_->fx->store().Path();
        // The path was taken by value, so it stays valid while the store it came from is replaced.
        SetAddressBookStore(std::make_unique<CAddressBookStore>(path));
        QCOMPARE(ActiveOnDisk(), 120);
        QCOMPARE(book_->fx->list.GetEntry(0)->SignatureInfo().updated, book_->fx->clock.NowUtc());
    }

    void aFailedExchangeChangesNothingAndSaysSoOnce() {
        MakeBook(60);
        test::ScriptedBatches batches;
        batches.fail = true;
        CUpdateSignaturesDlg dlg(nullptr, 60, kUpdateModeAddressBook, {"me@example.org"});
        dlg.SetMainList(book_->main->Rows());
        dlg.SetBatchLookup(&batches);
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        // The second batch is still asked for after the first has failed, yet the user gets one
        // message, and the dialog ends as accepted.
        QCOMPARE(batches.sizes, (std::vector<int>{50, 10}));
        QCOMPARE(book_->notifier.shown.size(), size_t(1));
        QCOMPARE(ActiveOnDisk(), 0);
    }

    void zeroEntriesEndAtOnceAndNoIdentityCancels() {
        MakeBook(0);
        // Neither dialog in this case is given a list or a lookup: with nothing to walk, or no
        // identity to ask for, exec has to return without them.
        CUpdateSignaturesDlg zero(nullptr, 0, kUpdateModeDrafts, {"me@example.org"});
        QCOMPARE(zero.TitleText(), QString("Updating Orvek Signatures for draft recipients."));
        QCOMPARE(zero.exec(), int(QDialog::Accepted));
        CUpdateSignaturesDlg none(nullptr, 5, kUpdateModeAddressBook, {});
        QCOMPARE(none.exec(), int(QDialog::Rejected));
    }

    void cancelStopsTheWalkAndKeepsWhatItRefreshed() {
        MakeBook(120);
        test::ScriptedBatches batches;
        CUpdateSignaturesDlg dlg(nullptr, 120, kUpdateModeAddressBook, {"me@example.org"});
        dlg.SetMainList(book_->main->Rows());
        dlg.SetBatchLookup(&batches);
        // Cancel is clicked once the walk is past its 30th entry, well
        // within the first second, so nothing has been committed yet.
        QTimer watcher;
        // Walk() is checked for null because the timer can fire before there is a walk. The
        // watcher stops itself before clicking, so Cancel is pressed once.
        connect(&watcher, &QTimer::timeout, &dlg, [&] {
            if (dlg.Walk() != nullptr && dlg.Walk()->Shown() >= 30) {
                watcher.stop();
                test::ClickButton(&dlg, 2);
            }
        });
        watcher.start(0);
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(dlg.Walk() != nullptr);
        QVERIFY(dlg.Walk()->Finished());
        const int walked = dlg.Walk()->Shown();
        // The click may land a little after the 30th entry, so the exact count is not fixed;
        // staying below 120 shows that the walk was cut short.
        QVERIFY(walked >= 30 && walked < 120);
        // Every entry walked before the cancel is active on disk, and none beyond it: if the walk
        // stopped at 37, exactly 37 are counted.
        QCOMPARE(ActiveOnDisk(), walked);
    }
};

QTEST_MAIN(UpdateSignaturesDlgTest)
#include "UpdateSignaturesDlgTest.moc"
