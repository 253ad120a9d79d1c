// The e-mail ID picture in the compose view's body: put in after an empty
// line at the end or before a reply's quoted message, found, taken out with
// its empty line, one at a time, followed when the user deletes it or an
// undo brings it back, and put back where stored fields recorded it.
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "compose/view/EmailIdPicture.h"
#include "foundation/BitmapIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/richedit/BodyPicture.h"
#include "foundation/ui/richedit/RtfTextDocument.h"
#include "foundation/ui/richedit/UndoRichEdit.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/WindowMessages.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

const QChar kObject = QChar::ObjectReplacementCharacter;

QString Text(const CUndoRichEdit& body) {
    return BodyPositionText(*body.document());
}

int SettingAttach() {
    int flag = -1;
    return ReadConfigFlag(kConfigAttachEmailId, flag) == 0 ? flag : -1;
}

// The view's part: the body's notices reach the picture.
class ViewStandIn : public WindowMessageTarget<QWidget> {
public:
    CEmailIdPicture* picture = nullptr;
    int notices = 0;
    LResult OnWindowMessage(uint32_t message, WParam, LParam) override {
        if (message == WM_BODY_NOTIFY2 && picture != nullptr) {
            ++notices;
            picture->FollowBody();
        }
        return 0;
    }
};

}  // namespace

class EmailIdPictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() { test::LeaveEnvironment(); }

    // Where the toggle puts it: the position given, else before the quoted
    // earlier message, else the end; always after an empty line.
    void toggleOnPutsItAfterAnEmptyLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("after");
        const QString quote = QStringLiteral("\n\n--- Original Message ---\nSent to: ann\n");
        QTest::newRow("at the end") << "Hello" << -1 << QString("Hello\n\n") + kObject;
        QTest::newRow("empty body") << "" << -1 << QString("\n\n") + kObject;
        QTest::newRow("before the quote") << "Thanks" + quote + "old text" << -1
                                          << QString("Thanks\n\n") + kObject + quote + "old text";
        QTest::newRow("at a position")
            << "Hello world" << 5 << QString("Hello\n\n") + kObject + " world";
        QTest::newRow("past the end") << "Hi" << 99 << QString("Hi\n\n") + kObject;
        QTest::newRow("a header that is not the quote's")
            << "--- Original Message ---" << -1
            << QString("--- Original Message ---\n\n") + kObject;
    }
    void toggleOnPutsItAfterAnEmptyLine() {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, after);
        CUndoRichEdit body;
        body.SetText(text);
        CEmailIdPicture picture(&body);
        QCOMPARE(picture.Position(), -1);
        QCOMPARE(picture.Toggle(position), kEmailIdPicturePresent);
        QCOMPARE(Text(body), after);
        QCOMPARE(picture.Position(), static_cast<int>(after.indexOf(kObject)));
        QCOMPARE(BodyPictureAt(*body.document(), picture.Position()), kBitmapEmailIdPicture);
        QCOMPARE(SettingAttach(), 1);
        // The caret stands where the empty line starts.
        QCOMPARE(body.textCursor().position(), picture.Position() - kEmailIdPictureLead);

        // Off again: the body reads as before.
        QCOMPARE(picture.Toggle(-1), kEmailIdPictureNone);
        QCOMPARE(Text(body), text);
        QCOMPARE(picture.Position(), -1);
        QCOMPARE(SettingAttach(), 0);
    }

    // However it is asked, the body holds one picture.
    void oneObjectOnly() {
        CUndoRichEdit body;
        body.SetText(QStringLiteral("one two"));
        CEmailIdPicture picture(&body);
        QVERIFY(picture.Insert(3));
        QVERIFY(picture.Insert(-1));
        QCOMPARE(picture.Count(), 1);
        QCOMPARE(Text(body), QString("one two\n\n") + kObject);
        QVERIFY(picture.Insert(0));
        QCOMPARE(picture.Count(), 1);
        QCOMPARE(Text(body), QString("\n\n") + kObject + "one two");
    }

    // The user deletes the picture with the keyboard: the body's notice
    // makes the mode follow, the setting stays as the toggle wrote it; the
    // undo brings it back and the notice makes the mode follow again. A
    // whole body deleted takes the picture with it.
    void keyboardDeleteAndUndoAreFollowed() {
        ViewStandIn view;
        auto* body = new CUndoRichEdit(&view);
        body->SetText(QStringLiteral("Hello"));
        CEmailIdPicture picture(body);
        view.picture = &picture;
        view.resize(300, 200);
        body->resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        picture.Toggle(-1);
        QTextCursor cursor = body->textCursor();
        cursor.movePosition(QTextCursor::End);
        body->setTextCursor(cursor);
        QTest::keyClick(body, Qt::Key_Backspace);
        QCOMPARE(picture.Count(), 0);
        QCOMPARE(picture.Mode(), kEmailIdPictureNone);
        QCOMPARE(picture.Position(), -1);
        QCOMPARE(SettingAttach(), 1);

        QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(picture.Count(), 1);
        QCOMPARE(picture.Mode(), kEmailIdPicturePresent);
        QCOMPARE(picture.Position(), 7);

        QTest::keyClick(body, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(body, Qt::Key_Delete);
        QCOMPARE(body->toPlainText(), QString());
        QCOMPARE(picture.Mode(), kEmailIdPictureNone);
        QVERIFY(view.notices >= 3);
    }

    // Storing keeps the text and RTF without the picture and its position;
    // loading puts it back there, and the body reads as it did.
    void putBackWhereTheStoredFieldsRecordedIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("at the end") << "Kind regards" << -1;
        QTest::newRow("inside") << "Thanks\n\n--- Original Message ---\nSent to: a\nold" << -1;
        QTest::newRow("at the start") << "text" << 0;
    }
    void putBackWhereTheStoredFieldsRecordedIt() {
        QFETCH(QString, text);
        QFETCH(int, position);
        CUndoRichEdit body;
        body.SetText(text);
        CEmailIdPicture picture(&body);
        QVERIFY(picture.Insert(position));
        const QString shown = Text(body);
        const int recorded = picture.Position();
        const std::string rtf = body.StreamOut();
        QVERIFY(rtf.find("\\pict") == std::string::npos);

        CUndoRichEdit loaded;
        loaded.StreamIn(rtf);
        QVERIFY(!Text(loaded).contains(kObject));
        CEmailIdPicture back(&loaded);
        QVERIFY(back.PutBack(recorded));
        QCOMPARE(Text(loaded), shown);
        QCOMPARE(back.Position(), recorded);
        QVERIFY(!back.PutBack(-1));
        QCOMPARE(back.Count(), 1);
    }

    // Send puts the e-mail ID text where the picture stood, after its empty
    // line, and puts the picture back afterwards.
    void sendSwapsThePictureForTheText() {
        CUndoRichEdit body;
        body.SetText(QStringLiteral("Hi"));
        CEmailIdPicture picture(&body);
        picture.Toggle(-1);
        const int position = picture.Position();
        picture.Remove(false);
        QCOMPARE(picture.Mode(), kEmailIdPictureNone);
        QCOMPARE(Text(body), QStringLiteral("Hi\n\n"));
        QTextCursor cursor(body.document());
        cursor.setPosition(position);
        cursor.insertText(QStringLiteral("Ann Smith"));
        QCOMPARE(BodyTextWithoutObjects(*body.document()), QStringLiteral("Hi\n\nAnn Smith"));
        cursor.setPosition(position);
        cursor.setPosition(position + 9, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QVERIFY(picture.PutBack(position));
        QCOMPARE(Text(body), QString("Hi\n\n") + kObject);
        QCOMPARE(picture.Position(), position);
    }

    // The tooltip's and double click's area is the picture's own.
    void areaIsWhereThePictureIsDrawn() {
        CUndoRichEdit body;
        body.resize(400, 300);
        body.SetText(QStringLiteral("Hello"));
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        CEmailIdPicture picture(&body);
        QVERIFY(picture.Area().isEmpty());
        picture.Toggle(-1);
        const QRect area = picture.Area();
        QVERIFY(!area.isEmpty());
        QVERIFY(picture.Hit(area.center()));
        const QRect word = body.cursorRect(QTextCursor(body.document()));
        QVERIFY(!picture.Hit(word.center()));
        QVERIFY(area.top() > word.bottom());
    }
};

QTEST_MAIN(EmailIdPictureTest)
#include "EmailIdPictureTest.moc"
