/*
 * Paints one theme image from a table row, picking the drawing by the row's kind. The kind is
 * first checked against a fixed list, then its prefix leads to a drawing function whose last
 * branch takes whatever kind is left. Drawings made with a painter use the row's own width and
 * height at either density, because the shared g_scale enlarges only the image underneath. That
 * variable is set for the length of one scaled call and put back to 1, so two calls must not
 * overlap. Images set pixel by pixel don't follow it and are enlarged afterwards.
 */
#include "tools/respack/BitmapPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <algorithm>

namespace vantrel::respack {
namespace {

// The theme's own colours (they match entries of the colour table).
const QColor kBlue(0x66, 0x66, 0xCC);
const QColor kDarkBlue(0x33, 0x33, 0x99);
const QColor kOrange(0xCC, 0x99, 0x00);
const QColor kGrey(0x99, 0x99, 0x99);
const QColor kDialogBase(0xF4, 0xF4, 0xFA);  // base of pattern 6018
const QColor kWizardBase(0xEA, 0xEA, 0xF4);  // base of pattern 6207

// The families are tried in order until one is installed, so captions can differ in width between
// machines. The size is in pixels, not points, which keeps it independent of the screen's
// resolution setting; a painter on a double-density image still doubles it, so 11 here covers 22
// real pixels.
QFont CaptionFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The scale the drawing functions below paint at (1, or 2 for the
// high-density copy). A painter on a blank image draws in the bitmap's own
// coordinates at any scale, since the image carries the ratio.
int g_scale = 1;

// Makes the opaque canvas of a drawing. A 40 by 20 entry at scale 2 gets 80 by 40 real pixels with
// ratio 2, and a painter on it still counts 40 by 20. The fill is needed because a new QImage
// holds undefined pixels, and the format has no transparency, so the background has to be part of
// the picture.
QImage Blank(const BitmapEntry& e, const QColor& fill) {
    QImage image(e.width * g_scale, e.height * g_scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(g_scale);
    image.fill(fill);
    return image;
}

// The bitmap's area in its own coordinates.
QRect Area(const BitmapEntry& e) {
    return QRect(0, 0, e.width, e.height);
}

// Draws the face, then the focus ring, then the caption, so that the text lies on top. The kinds
// "button-normal" and "button-focused" share the last face branch and differ only in the ring.
QImage Button(const BitmapEntry& e) {
    QImage image = Blank(e, kDialogBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on pixel centres: at 60 by 20 the outline
    // runs from 0.5 to 59.5 and from 0.5 to 19.5. Without it half of the line would fall outside
    // the image and the rest would blur.
    const QRectF outer = QRectF(Area(e)).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(0, 0, 0, e.height);
    QColor border = kBlue;
    QColor text = Qt::black;
    QPointF shift(0, 0);
    const bool pressed = e.kind == QLatin1String("button-pressed") ||
                         e.kind == QLatin1String("button-pressed-focused");
    // A pressed face is darkest at the top, the reverse of the raised one, and its caption moves
    // one pixel right and down, so the button seems to sink.
    if (pressed) {
        face.setColorAt(0, QColor(0xB8, 0xB8, 0xDC));
        face.setColorAt(1, QColor(0xE6, 0xE6, 0xF2));
        border = kDarkBlue;
        shift = QPointF(1, 1);
    } else if (e.kind == QLatin1String("button-disabled")) {
        face.setColorAt(0, QColor(0xEE, 0xEE, 0xEE));
        face.setColorAt(1, QColor(0xE4, 0xE4, 0xE4));
        border = kGrey;
        text = kGrey;
    } else {
        face.setColorAt(0, Qt::white);
        face.setColorAt(1, QColor(0xD6, 0xD6, 0xEB));
    }
    p.setPen(QPen(border, 1));
    p.setBrush(face);
    p.drawRoundedRect(outer, 3, 3);
    // The ring lies two pixels inside the border. The brush must be cleared first, or the rounded
    // rectangle would fill with the face gradient again instead of leaving only an outline.
    if (e.kind == QLatin1String("button-focused") ||
        e.kind == QLatin1String("button-pressed-focused")) {
        p.setPen(QPen(kOrange, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 2, 2);
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(text);
    p.setFont(CaptionFont(11, true));
    p.drawText(QRectF(Area(e)).translated(shift), Qt::AlignCenter, e.caption);
    return image;
}

// Draws a quarter of an ellipse twice the size of the bitmap, placed so that just the wanted
// quarter falls inside the image.
QImage Corner(const BitmapEntry& e) {
    QImage image = Blank(e, kDialogBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBlue, 1));
    const qreal w = e.width;
    const qreal h = e.height;
    QRectF circle;
    int start = 0;
    // For an 8 by 8 top-left corner the ellipse spans 0.5 to 16.5 both ways, so its centre is at
    // 8.5, just past the lower right edge. The top-right case shifts it left to span -8.5 to 7.5,
    // and the bottom-left case shifts it up in the same way.
    if (e.kind == QLatin1String("corner-top-left")) {
        circle = QRectF(0.5, 0.5, 2 * w, 2 * h);
        start = 90;
    } else if (e.kind == QLatin1String("corner-top-right")) {
        circle = QRectF(-w - 0.5, 0.5, 2 * w, 2 * h);
        start = 0;
    } else {
        circle = QRectF(0.5, -h - 0.5, 2 * w, 2 * h);
        start = 180;
    }
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
    // top-left corner therefore starts at 90 * 16 = 1440 and runs 1440 further, from twelve
    // o'clock to nine.
    p.drawArc(circle, start * 16, 90 * 16);
    return image;
}

// These loops address real pixels, which ignore the device pixel ratio, so they fill the image
// only while g_scale is 1. The scaled PaintBitmap keeps to that by never calling this at another
// scale.
QImage Pattern(const BitmapEntry& e) {
    if (e.kind == QLatin1String("pattern-dots")) {
        QImage image = Blank(e, kDialogBase);
        for (int y = 0; y < e.height; y += 4) {
            // Every second dotted row starts two pixels further in: row 0 has dots at 0, 4, 8 and
            // row 4 at 2, 6, 10. The design repeats every 4 columns and 8 rows, so tiles join
            // evenly only at multiples of those sizes.
            for (int x = (y / 4 % 2) * 2; x < e.width; x += 4) {
                image.setPixelColor(x, y, QColor(0xE4, 0xE4, 0xF0));
            }
        }
        return image;
    }
    if (e.kind == QLatin1String("pattern-paper")) {
        QImage image = Blank(e, Qt::white);
        // Just the bottom row is tinted, so copies stacked downwards show one ruled line per tile
        // height.
        for (int x = 0; x < e.width; ++x) {
            image.setPixelColor(x, e.height - 1, QColor(0xF2, 0xF2, 0xF6));
        }
        return image;
    }
    QImage image = Blank(e, kWizardBase);  // pattern-hatch
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            // Pixels whose coordinates add up to a multiple of 8 form diagonals rising to the
            // right, such as (8,0), (7,1) down to (0,8). The hatch joins without a break when both
            // sides are multiples of 8.
            if ((x + y) % 8 == 0) {
                image.setPixelColor(x, y, QColor(0xDC, 0xDC, 0xEC));
            }
        }
    }
    return image;
}

// The sort marks of a list header: a triangle pointing down (descending) or
// up (ascending), on white.
QImage SortMark(const BitmapEntry& e) {
    QImage image = Blank(e, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = e.width;
    const qreal h = e.height;
    // Without a pen the triangle keeps to its computed corners; an outline would widen it. At 10
    // by 10 the downward one has corners (1, 2.5) and (9, 2.5) and its tip at (5, 8).
    p.setPen(Qt::NoPen);
    p.setBrush(kDarkBlue);
    if (e.kind == QLatin1String("mark-sort-down")) {
        p.drawPolygon(QPolygonF(
            {QPointF(w * 0.1, h * 0.25), QPointF(w * 0.9, h * 0.25), QPointF(w * 0.5, h * 0.8)}));
    } else {
        p.drawPolygon(QPolygonF(
            {QPointF(w * 0.1, h * 0.75), QPointF(w * 0.9, h * 0.75), QPointF(w * 0.5, h * 0.2)}));
    }
    return image;
}

QImage Mark(const BitmapEntry& e) {
    // The sort marks leave early because they lie on white, while the other marks use the wizard
    // background.
    if (e.kind.startsWith(QLatin1String("mark-sort-"))) {
        return SortMark(e);
    }
    QImage image = Blank(e, kWizardBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = e.width;
    const qreal h = e.height;
    if (e.kind == QLatin1String("mark-pending")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey);
        p.drawPolygon(QPolygonF({QPointF(w * 0.25, h * 0.15), QPointF(w * 0.85, h * 0.5),
                                 QPointF(w * 0.25, h * 0.85)}));
    } else {
        // The tick's thickness follows the width: 13 pixels wide gives a line of 2. Round caps and
        // joins keep its ends and its bend soft.
        p.setPen(QPen(kBlue, w / 6.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(w * 0.18, h * 0.52), QPointF(w * 0.42, h * 0.78),
                                  QPointF(w * 0.84, h * 0.22)}));
    }
    return image;
}

// The gradient covers the whole first fill, and the orange strip then takes the bottom three rows.
// The caption is centred in the height above the strip, not in the whole bitmap, so it looks
// centred on the blue.
QImage Label(const BitmapEntry& e) {
    QImage image = Blank(e, kDarkBlue);
    QPainter p(&image);
    QLinearGradient band(0, 0, e.width, 0);
    band.setColorAt(0, kBlue);
    band.setColorAt(1, kDarkBlue);
    p.fillRect(Area(e), band);
    p.fillRect(QRect(0, e.height - 3, e.width, 3), kOrange);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    // Two fifths of the height in whole numbers, but at least 8 so that low labels stay readable:
    // height 30 gives 12, while height 19 gives 7 and is raised to 8.
    p.setFont(CaptionFont(qMax(8, e.height * 2 / 5), true));
    p.drawText(QRect(0, 0, e.width, e.height - 3), Qt::AlignCenter, e.caption);
    return image;
}

// The picture of the splash window and the About box: the program's name in
// the upper band, the lower part left light for the version lines drawn on it.
QImage Splash(const BitmapEntry& e) {
    QImage image = Blank(e, QColor(0xF4, 0xF4, 0xF8));
    QPainter p(&image);
    // The band's height is worked out in whole pixels and used alike for the gradient, the fill,
    // the strip and the caption. At height 200 the band takes rows 0 to 119 and the orange strip
    // rows 120 to 122.
    QLinearGradient band(0, 0, 0, e.height * 3 / 5);
    band.setColorAt(0, kBlue);
    band.setColorAt(1, kDarkBlue);
    p.fillRect(QRect(0, 0, e.width, e.height * 3 / 5), band);
    p.fillRect(QRect(0, e.height * 3 / 5, e.width, 3), kOrange);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(CaptionFont(qMax(8, e.height / 6), true));
    p.drawText(QRect(0, 0, e.width, e.height * 3 / 5), Qt::AlignCenter, e.caption);
    return image;
}

// Pixels take the palette entries in reading order and start again when these run out: with 16
// columns and 10 colours, the second row starts at 16 % 10 = entry 6. The palette must hold 1 to
// 256 colours, since an empty one would divide by zero and an index has 8 bits; ReadPalette
// refuses other sizes.
QImage PaletteImage(const BitmapEntry& e, const QList<QRgb>& palette) {
    QImage image(e.width, e.height, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            image.setPixel(x, y, static_cast<uint>((y * e.width + x) % palette.size()));
        }
    }
    return image;
}

// The small images of address-list rows, on white (they are drawn ANDed
// onto the row): two heads for a group, an envelope for an invited contact.
QImage RowIcon(const BitmapEntry& e) {
    QImage image = Blank(e, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = e.width;
    const qreal h = e.height;
    if (e.kind == QLatin1String("icon-group")) {
        p.setPen(Qt::NoPen);
        // The right-hand figure is drawn first so that the darker left one overlaps it and seems
        // to stand in front.
        for (const auto& [cx, colour] : {std::pair{0.62, kBlue}, std::pair{0.38, kDarkBlue}}) {
            p.setBrush(colour);
            p.drawEllipse(QPointF(w * cx, h * 0.32), w * 0.16, h * 0.16);
            // The shoulders are the upper half of an ellipse whose box reaches below the image,
            // from 0.55 to 1.25 of the height. The flat side of the chord is at the middle of that
            // box, 0.9 of the height.
            p.drawChord(QRectF(w * (cx - 0.27), h * 0.55, w * 0.54, h * 0.7), 0, 180 * 16);
        }
        return image;
    }
    const QRectF letter(w * 0.08, h * 0.22, w * 0.84, h * 0.56);
    p.setPen(QPen(kOrange, 1.2));
    p.setBrush(QColor(0xFF, 0xF2, 0xCC));
    p.drawRect(letter);
    // The flap is an open line from one top corner to a point just below the middle and on to the
    // other corner. A polyline is not filled, so the current brush does not matter here.
    p.drawPolyline(QPolygonF({letter.topLeft(), QPointF(w * 0.5, h * 0.55), letter.topRight()}));
    return image;
}

// A padlock, shut or open: the save-as-draft choices.
QImage Padlock(const BitmapEntry& e, bool shut) {
    QImage image = Blank(e, kDialogBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = e.width;
    const qreal h = e.height;
    const QRectF body(w * 0.18, h * 0.45, w * 0.64, h * 0.48);
    QPainterPath shackle;
    const qreal left = w * 0.3;
    const qreal right = w * 0.7;
    const qreal top = h * 0.1;
    // An open lock has its shackle raised by 0.12 of the height, and its right leg has no length,
    // so the bow ends in the air on that side.
    const qreal lift = shut ? 0 : h * 0.12;
    shackle.moveTo(left, h * 0.46 - (shut ? 0 : lift));
    shackle.lineTo(left, h * 0.3 - lift);
    // The arc starts at the left, and the negative sweep takes it clockwise over the top to the
    // right. Its box is 0.4 of the height, so its ends are level with the top of the legs at 0.3.
    shackle.arcTo(QRectF(left, top - lift, right - left, h * 0.4), 180, -180);
    shackle.lineTo(right, shut ? h * 0.46 : h * 0.3 - lift);
    p.setPen(QPen(shut ? kDarkBlue : kGrey, std::max(1.5, w / 9), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shackle);
    p.setPen(QPen(shut ? kDarkBlue : kGrey, 1));
    p.setBrush(shut ? kOrange : QColor(0xDD, 0xDD, 0xDD));
    // The body comes after the shackle and covers the ends of a shut one, which reach to 0.46
    // while the body begins at 0.45.
    p.drawRoundedRect(body, 1.5, 1.5);
    p.setBrush(shut ? kDarkBlue : kGrey);
    p.drawEllipse(QPointF(w * 0.5, h * 0.66), w * 0.07, w * 0.07);
    return image;
}

// A drafts-list row or legend image. The caption names what it shows:
// "shut" or "open" (a padlock: an encrypted or an unencrypted draft), "clip"
// (a paper clip: the draft has attachments) and "selected" (drawn on the
// selection colour of the list rows, else on white).
QImage DraftIcon(const BitmapEntry& e) {
    // The caption is a set of words here and is not drawn as text. Word order doesn't matter, but
    // case does, and a caption with none of the known words leaves a plain white image.
    const QStringList parts = e.caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool selected = parts.contains(QLatin1String("selected"));
    QImage image = Blank(e, selected ? QColor(0x66, 0x66, 0xCC) : QColor(Qt::white));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = e.height;
    qreal left = 1;
    if (parts.contains(QLatin1String("shut")) || parts.contains(QLatin1String("open"))) {
        const bool shut = parts.contains(QLatin1String("shut"));
        // The shape is the one Padlock draws, but measured in a square of the row height, since
        // the bitmap may be wider to leave room for the clip.
        const qreal w = h;  // the padlock in a square at the left
        QPainterPath shackle;
        const qreal lift = shut ? 0 : h * 0.12;
        shackle.moveTo(left + w * 0.3, h * 0.46 - lift);
        shackle.lineTo(left + w * 0.3, h * 0.3 - lift);
        shackle.arcTo(QRectF(left + w * 0.3, h * 0.1 - lift, w * 0.4, h * 0.4), 180, -180);
        shackle.lineTo(left + w * 0.7, shut ? h * 0.46 : h * 0.3 - lift);
        // On the selection colour an open lock is outlined in white instead of grey so that it
        // stands out; a shut one stays dark blue on either background.
        const QColor line = shut ? kDarkBlue : (selected ? QColor(Qt::white) : kGrey);
        p.setPen(QPen(line, std::max(1.5, w / 9), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shackle);
        p.setPen(QPen(line, 1));
        p.setBrush(shut ? kOrange : QColor(0xDD, 0xDD, 0xDD));
        p.drawRoundedRect(QRectF(left + w * 0.18, h * 0.45, w * 0.64, h * 0.48), 1.5, 1.5);
        // Moves the clip past the padlock. At height 16 the lock takes 1 to 17 and the clip starts
        // at 18, reaching to about 26 with its line width, so a row with both needs that much
        // width. Without a lock the clip starts at 1.
        left += w + 1;
    }
    if (parts.contains(QLatin1String("clip"))) {
        // A paper clip: two nested loops of one wire.
        const qreal w = h * 0.5;
        QPainterPath clip;
        clip.moveTo(left + w * 0.7, h * 0.35);
        clip.lineTo(left + w * 0.7, h * 0.8);
        // The wire goes down, round the bottom from right to left, up the left side, then over a
        // wider top loop and down again outside the start. Both arcs sweep clockwise, hence the
        // negative angles.
        clip.arcTo(QRectF(left + w * 0.3, h * 0.65, w * 0.4, h * 0.3), 0, -180);
        clip.lineTo(left + w * 0.3, h * 0.2);
        clip.arcTo(QRectF(left + w * 0.3, h * 0.05, w * 0.6, h * 0.3), 180, -180);
        clip.lineTo(left + w * 0.9, h * 0.85);
        p.setPen(QPen(selected ? QColor(Qt::white) : kDarkBlue, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    }
    return image;
}

// The special icons are handed on before the canvas is made because they choose their own
// backgrounds. What remains is "icon-info" or, by elimination, "icon-wait".
QImage Icon(const BitmapEntry& e) {
    if (e.kind == QLatin1String("icon-draft")) {
        return DraftIcon(e);
    }
    if (e.kind == QLatin1String("icon-group") || e.kind == QLatin1String("icon-invited")) {
        return RowIcon(e);
    }
    if (e.kind == QLatin1String("icon-lock-shut") || e.kind == QLatin1String("icon-lock-open")) {
        return Padlock(e, e.kind == QLatin1String("icon-lock-shut"));
    }
    QImage image = Blank(e, kDialogBase);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(Area(e)).adjusted(1.5, 1.5, -1.5, -1.5);
    if (e.kind == QLatin1String("icon-info")) {
        p.setPen(QPen(kDarkBlue, 1));
        p.setBrush(kBlue);
        p.drawEllipse(box);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font = CaptionFont(e.height * 2 / 3, true);
        // Replaces the families set by CaptionFont with serif ones but keeps its size, weight and
        // smoothing.
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Times New Roman")});
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(Area(e), Qt::AlignCenter, e.caption);
        return image;
    }
    // icon-wait: an hourglass with sand in both bulbs.
    const qreal w = e.width;
    const qreal h = e.height;
    p.setPen(QPen(kDarkBlue, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w * 0.2, h * 0.1), QPointF(w * 0.8, h * 0.1));
    p.drawLine(QPointF(w * 0.2, h * 0.9), QPointF(w * 0.8, h * 0.9));
    QPainterPath glass;
    glass.moveTo(w * 0.27, h * 0.12);
    glass.lineTo(w * 0.73, h * 0.12);
    glass.lineTo(w * 0.53, h * 0.5);
    glass.lineTo(w * 0.73, h * 0.88);
    glass.lineTo(w * 0.27, h * 0.88);
    glass.lineTo(w * 0.47, h * 0.5);
    glass.closeSubpath();
    p.setPen(QPen(kDarkBlue, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // The sand is kept inside the glass by its numbers: at 0.3 of the height the right wall is at
    // about 0.635 of the width and the sand ends at 0.62. A change to the glass outline needs
    // these points checked again.
    p.drawPolygon(QPolygonF(
        {QPointF(w * 0.38, h * 0.3), QPointF(w * 0.62, h * 0.3), QPointF(w * 0.5, h * 0.48)}));
    p.drawPolygon(QPolygonF(
        {QPointF(w * 0.5, h * 0.7), QPointF(w * 0.7, h * 0.86), QPointF(w * 0.3, h * 0.86)}));
    return image;
}

// The size grip: three diagonal ridges, light over dark, on the dialog
// background.
QImage Grip(const BitmapEntry& e) {
    QImage image = Blank(e, kDialogBase);
    QPainter p(&image);
    const int w = e.width;
    const int h = e.height;
    // Each ridge uses one light and two grey lines, and the step of 4 leaves a gap between ridges.
    // The limit keeps d + 3 inside the image: a 13 by 13 grip gets d = 0, 4 and 8. Sizes from 12
    // to 15 give three ridges, and larger ones give more.
    for (int d = 0; d < std::min(w, h) - 3; d += 4) {
        p.setPen(Qt::white);
        p.drawLine(w - 1, d + 1, d + 1, h - 1);
        p.setPen(kGrey);
        p.drawLine(w - 1, d + 2, d + 2, h - 1);
        p.drawLine(w - 1, d + 3, d + 3, h - 1);
    }
    return image;
}

}  // namespace

// A new kind needs an entry in this list and a branch in its drawing function. With the entry
// alone it would take that function's last branch: an unhandled "icon-" kind would come out as an
// hourglass.
QImage PaintBitmap(const BitmapEntry& e, const QList<QRgb>& palette, QString& error) {
    static const QStringList kKinds = {"button-normal",
                                       "button-pressed",
                                       "button-focused",
                                       "button-disabled",
                                       "corner-top-left",
                                       "corner-top-right",
                                       "corner-bottom-left",
                                       "pattern-dots",
                                       "pattern-paper",
                                       "pattern-hatch",
                                       "mark-pending",
                                       "mark-done",
                                       "label",
                                       "palette",
                                       "icon-info",
                                       "icon-wait",
                                       "grip",
                                       "mark-sort-down",
                                       "mark-sort-up",
                                       "icon-group",
                                       "icon-invited",
                                       "icon-lock-shut",
                                       "icon-lock-open",
                                       "splash",
                                       "icon-draft",
                                       "button-pressed-focused"};
    if (!kKinds.contains(e.kind)) {
        error = QStringLiteral("bitmap %1: unknown kind %2").arg(e.id).arg(e.kind);
        return {};
    }
    if (e.kind.startsWith(QLatin1String("button-"))) {
        return Button(e);
    }
    if (e.kind.startsWith(QLatin1String("corner-"))) {
        return Corner(e);
    }
    if (e.kind.startsWith(QLatin1String("pattern-"))) {
        return Pattern(e);
    }
    if (e.kind.startsWith(QLatin1String("mark-"))) {
        return Mark(e);
    }
    if (e.kind == QLatin1String("label")) {
        return Label(e);
    }
    if (e.kind == QLatin1String("splash")) {
        return Splash(e);
    }
    if (e.kind == QLatin1String("palette")) {
        return PaletteImage(e, palette);
    }
    if (e.kind.startsWith(QLatin1String("icon-"))) {
        return Icon(e);
    }
    if (e.kind == QLatin1String("grip")) {
        return Grip(e);
    }
    error = QStringLiteral("bitmap %1: unknown kind %2").arg(e.id).arg(e.kind);
    return {};
}

// The result at another scale has `scale` times as many pixels each way. An unknown kind gives the
// same null image and message as the plain form.
QImage PaintBitmap(const BitmapEntry& e, const QList<QRgb>& palette, QString& error, int scale) {
    if (scale == 1) {
        return PaintBitmap(e, palette, error);
    }
    if (e.kind.startsWith(QLatin1String("pattern-")) || e.kind == QLatin1String("palette")) {
        // Drawn pixel by pixel: each pixel of the plain drawing doubled.
        const QImage plain = PaintBitmap(e, palette, error);
        // The fast transformation copies pixels without blending, so at scale 2 each one becomes a
        // block of 2 by 2 in its exact colour. A null image is passed on as it is, keeping `error`
        // as set.
        return plain.isNull() ? plain
                              : plain.scaled(plain.size() * scale, Qt::IgnoreAspectRatio,
                                             Qt::FastTransformation);
    }
    // Blank reads this while the inner call runs. It goes back to 1 straight after, before the
    // result is looked at, so a refused kind can't leave later plain drawings enlarged.
    g_scale = scale;
    QImage image = PaintBitmap(e, palette, error);
    g_scale = 1;
    if (!image.isNull()) {
        image.setDevicePixelRatio(1);  // saved as plain pixels
    }
    return image;
}

}  // namespace vantrel::respack
