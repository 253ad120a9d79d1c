// Pictures in a body: one object character over a theme bitmap, found where
// it stands, left out of the text and the RTF.
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include "foundation/BitmapIds.h"
#include "foundation/ui/richedit/BodyPicture.h"
#include "foundation/ui/richedit/RtfTextDocument.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

class BodyPictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }

    void insertedPictureIsOneObjectCharacter() {
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("Dear Ann,\nregards"));
        QTextCursor cursor(edit.document());
        cursor.setPosition(9);
        QVERIFY(InsertBodyPicture(cursor, kBitmapEmailIdPicture));
        QCOMPARE(cursor.position(), 10);
        QCOMPARE(BodyObjectPositions(*edit.document()), std::vector<int>{9});
        QCOMPARE(BodyPictureAt(*edit.document(), 9), kBitmapEmailIdPicture);
        QCOMPARE(BodyPictureAt(*edit.document(), 8), 0u);
        QCOMPARE(BodyPositionText(*edit.document()),
                 QStringLiteral("Dear Ann,") + QChar::ObjectReplacementCharacter + "\nregards");
        QCOMPARE(BodyTextWithoutObjects(*edit.document()), QStringLiteral("Dear Ann,\nregards"));
        // The document draws it from its own resource.
        const QVariant image = edit.document()->resource(QTextDocument::ImageResource,
                                                         BodyPictureName(kBitmapEmailIdPicture));
        QVERIFY(!image.value<QImage>().isNull());
        // Laid out where it stands, at the bitmap's size.
        edit.resize(400, 200);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        const QRect area = BodyPictureRect(edit, 9);
        QCOMPARE(area.width(),
                 LoadThemeImage(kBitmapEmailIdPicture).deviceIndependentSize().toSize().width());
        QVERIFY(area.height() > 0);
        QVERIFY(BodyPictureRect(edit, 3).isEmpty());
    }

    // Rich text without objects: the picture never reaches the RTF, and the
    // text around it comes back whole.
    void rtfLeavesThePictureOut() {
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("before "));
        QVERIFY(InsertBodyPicture(cursor, kBitmapEmailIdPicture));
        cursor.insertText(QStringLiteral(" after"));
        const std::string rtf = DocumentToRtf(document);
        QVERIFY(rtf.find("\\pict") == std::string::npos);
        QVERIFY(rtf.find("\\object") == std::string::npos);
        QTextDocument back;
        SetDocumentRtf(back, rtf);
        QCOMPARE(back.toPlainText(), QStringLiteral("before  after"));
        QVERIFY(BodyObjectPositions(back).empty());
    }

    void missingBitmapInsertsNothing() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("text"));
        QTextCursor cursor(&document);
        QVERIFY(!InsertBodyPicture(cursor, 65000));
        QCOMPARE(document.toPlainText(), QStringLiteral("text"));
        QVERIFY(BodyObjectPositions(document).empty());
    }
};

QTEST_MAIN(BodyPictureTest)
#include "BodyPictureTest.moc"
