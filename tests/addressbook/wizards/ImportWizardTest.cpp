// The import wizard driven by keys and clicks against the services
// stand-in: a CSV and an LDIF book of 100 contacts each (written by Python's
// csv module and python-ldap) picked, looked up and stored, with the boxes
// and the summary the rules ask for, and the user's book reopened; a damaged
// file and the sources that cannot be read here say why and change nothing;
// an empty book; Cancel on the first two steps.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>
#include <cstdlib>
#include <set>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/rules/import/WabDllImporter.h"
#include "addressbook/wizards/ImportAddressBookFrame.h"
#include "addressbook/wizards/ImportCompleteStep.h"
#include "addressbook/wizards/ImportLookForKeyStep.h"
#include "addressbook/wizards/ImportStartStep.h"
#include "addressbook/wizards/SelectContactsStep.h"
#include "app/model/SignatureLookupRequest.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "tests/addressbook/dialogs/DialogTestSupport.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"

using namespace vantrel;
namespace fs = std::filesystem;

// Runs the wizard on books written once for the whole class, against a fresh user's book for each
// test. That book starts with two contacts, so two rows on disk at the end mean that nothing was
// changed. ChooseSource takes a test past the first step, ImportAll through the next ones, and
// RowsOnDisk closes everything and reads the result from the file.
class ImportWizardTest : public QObject {
    Q_OBJECT

    fs::path books_;
    std::unique_ptr<test::BookFixture> book_;
    std::unique_ptr<test::UseLoopbackPoster> poster_;
    CExchangeSignatureService service_;
    // Gets a plain pointer to the main list of book_, so both RowsOnDisk and cleanup drop the
    // frame before that list.
    std::unique_ptr<CQelImportAddressBookFrame> frame_;

    // May be called again in the same test: the new frame is built first, then the assignment
    // destroys the old one.
    void Open() {
        frame_ = std::make_unique<CQelImportAddressBookFrame>(nullptr, book_->main.get());
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        QCOMPARE(frame_->Controller().Current(), 0);
    }
    // Picks source `row` on the first step and answers its open dialog.
    void ChooseSource(int row, const fs::path& file) {
        CQelImportStartStep* start = frame_->StartStepPage();
        QListWidget* list = start->SourceList();
        // The click goes to the viewport, which is the widget that takes the mouse events of a
        // list. visualItemRect is given in the same coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        QCOMPARE(start->SourceEdit()->text(), list->item(row)->text());
        // The answer has to be waiting before the click, because the dialog opens while the click
        // is handled. With an empty path nothing is set here: the source needs no file, or the
        // caller has already set the answer.
        if (!file.empty())
            ModalAnswers::SetNextFileName(QString::fromStdString(file.string()));
        // The book is read, or refused with its box, before the click returns. Callers look at the
        // step and the boxes right after it without waiting.
        QTest::mouseClick(start->Button(kStepContinueId), Qt::LeftButton);
    }
    struct Row {
        std::string nickname, email;
        bool active;
        // Sorts by nickname, then e-mail; the signature flag takes no part in the order, while
        // equality compares all three members.
        bool operator<(const Row& o) const {
            return std::tie(nickname, email) < std::tie(o.nickname, o.email);
        }
        bool operator==(const Row& o) const = default;
    };
    // The user's book reopened from its file.
    std::vector<Row> RowsOnDisk() {
        const auto path = book_->fx->store().Path();
        // The frame goes before the list it points to. After this call frame_ and book_->main are
        // null and pointers to wizard pages are dead, so checks on them must come before it.
        frame_.reset();
        book_->main.reset();
        // A new store object on the same path, so the rows come from the file and not from what
        // the old store held in memory.
        SetAddressBookStore(std::make_unique<CAddressBookStore>(path));
        book_->fx->Reload();
        std::vector<Row> rows;
        for (int row = 0; row < book_->fx->list.GetItemCount(); ++row) {
            const CAddressEntry* e = book_->fx->list.GetEntry(row);
            // The nickname is the displayed one: a contact without a nickname turns up under its
            // e-mail, and Find has to be asked for that.
            rows.push_back({e->GetDisplayNickname(), e->GetEmail(), e->IsActive()});
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Gives the first match or null. The pointer leads into the caller's vector and is good only
    // as long as that vector is left alone.
    const Row* Find(const std::vector<Row>& rows, const std::string& nickname) {
        for (const Row& r : rows) {
            if (r.nickname == nickname)
                return &r;
        }
        return nullptr;
    }
    // Runs steps 2 to 4 with every row picked; the boxes shown on the way.
    void ImportAll(int expectedRows) {
        // Expects ChooseSource to have read the book already. A book that was refused leaves the
        // wizard on another step and is caught here.
        QCOMPARE(frame_->Controller().Current(), 1);
        ImportSelectAddressList* list = frame_->SelectStepPage()->List();
        QCOMPARE(list->GetItemCount(), expectedRows);
        QVERIFY(!frame_->SelectStepPage()->Button(kStepContinueId)->isEnabled());
        // Import All picks every row and moves on by itself. Continue is not clicked, and it was
        // still disabled because no row was selected.
        QTest::mouseClick(frame_->SelectStepPage()->Button(kImportAllId), Qt::LeftButton);
        QCOMPARE(frame_->Controller().Current(), 2);
        // The look-up of all rows runs in the event loop, which the macro keeps going until step 3
        // shows or a minute is over.
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 3, 60000);
    }

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        // mkdtemp writes the name it chose over the X characters, so this must be an array that
        // can be changed, not a pointer to a literal.
        char tmpl[] = "/tmp/vantrel-wizard-books-XXXXXX";
        QVERIFY(mkdtemp(tmpl) != nullptr);
        books_ = tmpl;
        // The quotes keep a path with spaces as one argument for the shell.
        const std::string command =
            "/usr/bin/python3 '" +
            (test::SourceDir() / "tests/addressbook/wizards/write_wizard_books.py").string() +
            "' '" + books_.string() + "'";
        // Zero only if the script started and ended without an error. Without its books no test
        // could run, and a failure here keeps QtTest from starting them.
        QCOMPARE(std::system(command.c_str()), 0);
    }
    void cleanupTestCase() {
        std::error_code ec;
        // With the error code the call does not throw, so a folder that cannot be removed does not
        // fail the run.
        fs::remove_all(books_, ec);
    }
    void init() {
        book_ = std::make_unique<test::BookFixture>();
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        poster_ = std::make_unique<test::UseLoopbackPoster>();
        SetSignatureService(&service_);
        // These two are there to collide with rows of the CSV book: "Taken" with a contact that
        // uses its nickname, "Same" with the very same contact. They are added before LoadMain so
        // that the main list shows both.
        QVERIFY(book_->fx->Add("Taken", "taken@example.org") != nullptr);
        QVERIFY(book_->fx->Add("Same", "same@example.org") != nullptr);
        book_->LoadMain();
    }
    void cleanup() {
        // A file name that no dialog took would otherwise answer the first dialog of the next
        // test.
        ModalAnswers::Clear();
        frame_.reset();
        SetSignatureService(nullptr);
        SetRevocationListPath("");
        poster_.reset();
        book_.reset();
    }

    void importsACsvBookThroughTheSteps() {
        // The only address of the CSV book that gets an identity, and so the one contact that must
        // come out active.
        test::MakeIdentity("csv07@example.com");
        Open();
        ChooseSource(0, books_ / "book.csv");
        ImportAll(100);
        // The refused: a taken nickname and a bad address, each in its box
        // with the nickname as markup text; the same contact again silently.
        QCOMPARE(book_->notifier.captions,
                 (std::vector<std::string>{"Duplicate Nickname", "Invalid Email Address"}));
        QVERIFY(book_->notifier.texts[0].find("'<B>Taken</B>'") != std::string::npos);
        QVERIFY(book_->notifier.texts[1].find("'<B>Broken</B>'") != std::string::npos);
        // 97 stored, one of them with a signature: 96 listed.
        CQelImportCompleteStep* complete = frame_->CompleteStepPage();
        QCOMPARE(complete->List()->GetItemCount(), 96);
        QCOMPARE(complete->SummaryText(),
                 QString("The following 96 new contacts have not submitted Private Codes yet."));
        // Of the 100 rows picked, the taken nickname, the bad address and the repeated contact are
        // left out, which gives 97. With the two from init the list holds 99.
        QCOMPARE(book_->main->GetItemCount(), 2 + 97);
        QTest::mouseClick(complete->Button(1), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());
        // The other book is gone from the temporary folder.
        QVERIFY(frame_->Importer() != nullptr);
        QVERIFY(frame_->Importer()->Store() == nullptr);

        const auto rows = RowsOnDisk();
        QCOMPARE(rows.size(), size_t(99));
        // A nickname with a comma in it must come through as one field.
        const Row* anna = Find(rows, "Berg, Anna");
        QVERIFY(anna != nullptr);
        QCOMPARE(anna->email, std::string("anna.berg@example.com"));
        QVERIFY(Find(rows, "nonick@example.com") != nullptr);  // its e-mail as nickname
        // The user's own contact keeps its address: the refused row did not overwrite it.
        QCOMPARE(Find(rows, "Taken")->email, std::string("taken@example.org"));
        // What the look-up found has reached the file, and for this contact alone: its neighbour
        // 08 had no identity.
        QVERIFY(Find(rows, "csv person 07")->active);
        QVERIFY(!Find(rows, "csv person 08")->active);
        QVERIFY(Find(rows, "Broken") == nullptr);
    }

    void importsTheRowsPickedFromAnLdifBook() {
        Open();
        ChooseSource(2, books_ / "book.ldif");
        QCOMPARE(frame_->Controller().Current(), 1);
        CQelSelectContactsStep* select = frame_->SelectStepPage();
        ImportSelectAddressList* list = select->List();
        // 100 persons and the group; the change record is no entry.
        QCOMPARE(list->GetItemCount(), 101);
        // The rows are found by what they hold, so the test does not depend on the order of the
        // list. A value of -1 means not seen.
        int group = -1;
        int zoe = -1;
        int longName = -1;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const CAddressEntry* e = list->GetEntryAt(row);
            if (e->IsGroup())
                group = row;
            if (e->GetDisplayNickname() == "Zo\u00eb")
                zoe = row;
            if (e->GetEmail() == "long.name.folded.by.the.writer@example.com")
                longName = row;
        }
        QVERIFY(group >= 0 && zoe >= 0 && longName >= 0);
        QCOMPARE(list->GetEntryAt(group)->GetDisplayNickname(), std::string("Friends"));
        QCOMPARE(list->GetEntryAt(zoe)->GetEmail(), std::string("zoe.adler@example.com"));
        // Picking by clicks: the group, Zoë and the folded one.
        auto click = [&](int row, Qt::KeyboardModifiers mods) {
            // A row outside the visible part has a rectangle outside the viewport, and a click
            // there would miss it. So the row is scrolled into view before its rectangle is asked
            // for.
            list->scrollTo(list->model()->index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, mods,
                              list->visualRect(list->model()->index(row, 0)).center());
        };
        QVERIFY(!select->Button(kStepContinueId)->isEnabled());
        // A plain click starts the selection, and the clicks with Ctrl add to it. Without Ctrl
        // each click would replace the row before, and one row would be left instead of three.
        click(group, {});
        click(zoe, Qt::ControlModifier);
        click(longName, Qt::ControlModifier);
        QCOMPARE(list->GetSelectedRows().size(), size_t(3));
        QVERIFY(select->Button(kStepContinueId)->isEnabled());
        QTest::mouseClick(select->Button(kStepContinueId), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(frame_->Controller().Current(), 3, 30000);
        // Three rows were picked, but the group is passed over. That leaves two contacts, neither
        // with an identity, so both are listed.
        QCOMPARE(frame_->CompleteStepPage()->SummaryText(),
                 QString("The following 2 new contacts have not submitted Private Codes yet."));
        // The group was left out without a box.
        QVERIFY(book_->notifier.shown.empty());
        QTest::keyClick(frame_->CompleteStepPage(), Qt::Key_Return);
        QVERIFY(!frame_->isVisible());
        const auto rows = RowsOnDisk();
        // The two contacts from init and the two imported.
        QCOMPARE(rows.size(), size_t(4));  // groups are never imported
        QVERIFY(Find(rows, "Zo\u00eb") != nullptr);
        QVERIFY(Find(rows, "Longname") != nullptr);
        QVERIFY(Find(rows, "Friends") == nullptr);
    }

    // The source is the row in the list of the first step. 0 and 2 are read and fail on the file
    // itself; the others are refused whatever the file holds, which is why a good CSV book will do
    // for them. The last one is given no file. The last column is only a part of the message, as
    // the rest may hold a path that changes with each run.
    void aBookThatCannotBeReadSaysWhyAndChangesNothing_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("says");
        QTest::newRow("damaged csv") << 0 << "damaged.csv"
                                     << "Import Failed"
                                     << "damaged.csv, line 3";
        QTest::newRow("missing ldif") << 2 << "missing.ldif"
                                      << "Import Failed"
                                      << "missing.ldif";
        QTest::newRow("eudora") << 1 << "book.csv"
                                << "Import Address Book"
                                << "cannot be read on this system.";
        QTest::newRow("netscape") << 3 << "book.csv"
                                  << "Import Address Book"
                                  << "cannot be read on this system.";
        QTest::newRow("exchange") << 4 << "book.csv"
                                  << "Import Address Book"
                                  << "cannot be read on this system.";
        QTest::newRow("windows") << 5 << ""
                                 << "Import Address Book"
                                 << "The Windows Address Book cannot be read on this system.";
    }
    void aBookThatCannotBeReadSaysWhyAndChangesNothing() {
        QFETCH(int, source);
        QFETCH(QString, file);
        QFETCH(QString, caption);
        QFETCH(QString, says);
        Open();
        if (file == "missing.ldif") {
            // The dialog accepts only files that are there; it goes before the read.
            test::WriteFileBytes(books_ / "missing.ldif", {});
        }
        const fs::path path = file.isEmpty() ? fs::path() : books_ / file.toStdString();
        if (file == "missing.ldif") {
            // The answer is set while the file still exists, and the file is removed before the
            // click. ChooseSource then gets an empty path so that it leaves this answer in place.
            ModalAnswers::SetNextFileName(QString::fromStdString(path.string()));
            fs::remove(path);
            ChooseSource(source, {});
        } else {
            ChooseSource(source, path);
        }
        QCOMPARE(book_->notifier.captions.size(), size_t(1));
        QCOMPARE(QString::fromStdString(book_->notifier.captions[0]), caption);
        // Prints the message that was shown when the expected part is not in it.
        QVERIFY2(QString::fromStdString(book_->notifier.texts[0]).contains(says),
                 book_->notifier.texts[0].c_str());
        // The box also ends the wizard; it does not go back to the choice of a source. The user's
        // store must still be open after it, with its two contacts.
        QVERIFY(!frame_->isVisible());
        QVERIFY(GetAddressBookStore()->IsOpened());
        QCOMPARE(RowsOnDisk().size(), size_t(2));
    }

    void anEmptyBookEndsTheWizardWithItsMessage() {
        Open();
        ChooseSource(0, books_ / "empty.csv");
        // Comparing the whole list shows that this was the only box. It comes during the click in
        // ChooseSource, before any step with an empty list could be left on screen.
        QCOMPARE(book_->notifier.texts,
                 (std::vector<std::string>{"The selected address book was empty."}));
        QCOMPARE(book_->notifier.captions[0],
                 std::string("Vantrel - Secure Document Delivery System"));
        QVERIFY(!frame_->isVisible());
        QCOMPARE(RowsOnDisk().size(), size_t(2));
    }

    void cancelOnTheFirstTwoStepsChangesNothing() {
        Open();
        QTest::mouseClick(frame_->StartStepPage()->Button(2), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());
        // The second run goes one step further, so that Cancel is pressed with the other book
        // already read.
        Open();
        ChooseSource(0, books_ / "book.csv");
        QCOMPARE(frame_->Controller().Current(), 1);
        QTest::mouseClick(frame_->SelectStepPage()->Button(2), Qt::LeftButton);
        QVERIFY(!frame_->isVisible());
        // Cancel has to let go of the imported book as well, just as the finished import does.
        QVERIFY(frame_->Importer()->Store() == nullptr);
        QVERIFY(book_->notifier.shown.empty());
        QCOMPARE(RowsOnDisk().size(), size_t(2));
    }
};

// Makes the main with a QApplication, which the widgets need before the first frame is built.
QTEST_MAIN(ImportWizardTest)
#include "ImportWizardTest.moc"
