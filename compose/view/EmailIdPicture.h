// The e-mail ID picture of the compose view's body: a small picture (theme
// bitmap 2073) at one object character that stands for the sender's e-mail
// ID text, which replaces it when the message is sent.
//
// The picture sits after an empty line: putting it in inserts two paragraph
// ends (the body text's "\r\n\r\n") and the picture after them; taking it out
// removes the picture and those two paragraph ends before it. The body's RTF
// leaves the picture out (BodyPicture.h), so storing the fields records its
// position instead, and loading puts it back there.
//
// The view owns one of these beside its body and calls it for
// ToggleEmailIdPicture (Toggle), GetEmailIdPosition (Position), putting the
// picture back (Insert), taking it out for Send and Print (Remove) and the
// body's notices (FollowBody); the modified flag and the toggle button stay
// the view's.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QTextEdit;

namespace vantrel {

// The picture modes.
inline constexpr int kEmailIdPictureNone = 0;
inline constexpr int kEmailIdPicturePresent = 2;
// The characters put before the picture: one empty line.
inline constexpr int kEmailIdPictureLead = 2;

class CEmailIdPicture {
public:
    explicit CEmailIdPicture(QTextEdit* body);

    int Mode() const { return m_mode; }
    // The mode as the view's reset sets it (from settings item 20); the body
    // is not touched.
    void SetMode(int mode) { m_mode = mode; }

    // ToggleEmailIdPicture: takes the picture out when it is there, else puts
    // it in at `position` (Insert); the caret goes to the position, the body
    // gets the focus, and settings item 20 "VantrelAttachEmailID" records
    // whether the picture is now there. Returns the new mode.
    int Toggle(int position);

    // Puts the picture in at `position`; -1 puts it before the quoted earlier
    // message of a reply (the first "--- Original" header), or at the end
    // when there is none. A position past the end counts as the end. The
    // body then holds exactly one picture: one already there is taken out
    // first. False (mode none) when the picture cannot be had.
    bool Insert(int position);

    // Loading stored fields: the body's text keeps the empty line before the
    // picture but not the picture, and `recorded` is the picture's position
    // as Position() gave it when the fields were stored (-1: none). Puts the
    // picture back there without doubling the empty line, so the body reads
    // as it did. False when there was none or it cannot be had.
    bool PutBack(int recorded);

    // Takes every picture out of the body, each with the empty line before
    // it (unless `withEmptyLine` is false: Send puts the e-mail ID text where
    // the picture stood), and puts the caret where the first stood. Mode
    // none afterwards.
    void Remove(bool withEmptyLine = true);

    // GetEmailIdPosition: the position of the body's first picture; -1 when
    // the mode is none.
    int Position() const;
    // The pictures in the body now (what the body's object-count notice
    // compares with the mode).
    int Count() const;

    // The body's notices (its number of objects changed: the user deleted
    // the picture, or an undo brought it back): the mode follows the body.
    // True when the mode changed. The setting is left as the last toggle
    // wrote it.
    bool FollowBody();

    // Where the picture is drawn, in the body's viewport coordinates (the
    // area of its tooltip and double click); empty without a picture.
    QRect Area() const;
    bool Hit(const QPoint& viewportPoint) const { return Area().contains(viewportPoint); }

private:
    QTextEdit* m_body;
    int m_mode = kEmailIdPictureNone;
};

// Where Insert(-1) puts the picture in a body whose text is `text` (one
// character a position, paragraph ends as "\n"): before the first quoted
// message header, or the end.
int EmailIdPictureDefaultPosition(const QString& text);

}  // namespace vantrel
