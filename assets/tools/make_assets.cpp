// make_assets: draws every built-in picture of Tilvane and writes it into
// the assets folder.
//
//   make_assets --out DIR --photo SOURCE.jpg [--banner-font FILE.ttf]
//
// Everything is drawn with QPainter from fixed numbers and a fixed random
// seed, so two runs give the same files. The fonts shipped with the game are
// taken from DIR/fonts; the photograph is cropped and scaled from SOURCE.

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QRadialGradient>
#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- helpers

struct Fonts {
    // main fills this from the shipped fonts: every loaded family whose name lacks "Arabic" is
    // written here in turn, so the last one in sorted file order wins.
    QString latin;  // family for Latin text
    // main sets this to the last shipped family whose name contains "Arabic"; the captions on the
    // completion picture are shaped with it.
    QString arabic; // family for Persian text
    // Set in main to the first family of the file given by --banner-font, which is loaded on its
    // own and need not sit in DIR/fonts.
    QString banner; // display family for the title lettering
};

// Deterministic uniform numbers in [0, 1): raw mt19937 output only, so the
// result does not depend on the standard library's distributions.
class Random {
public:
    // Every generator is built from a fixed seed, so the sequence, and with it every picture,
    // repeats exactly from run to run.
    explicit Random(unsigned seed) : m_gen(seed) {}
    // mt19937 gives 32-bit values; shifting right by 8 keeps the top 24 bits (0 to 16777215), and
    // dividing by 2^24 maps them into [0, 1). The largest result is 16777215/16777216, just under
    // 1.
    double next() { return double(m_gen() >> 8) / 16777216.0; }
    // Linear map of next() into [a, b): with next() = 0.75, range(-0.32, 0.32) gives -0.32 + 0.64
    // * 0.75 = 0.16.
    double range(double a, double b) { return a + (b - a) * next(); }

private:
    std::mt19937 m_gen;
};

// Pictures start transparent by default, so any area a drawing leaves untouched keeps alpha zero
// in the PNG.
QImage newImage(int w, int h, const QColor &fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

bool save(const QImage &img, const QString &path, int quality = -1)
{
    // JPEG files, and images with no alpha such as the mosaic, are flattened to RGB32. PNGs keep
    // alpha but go from premultiplied to straight ARGB32 before writing.
    const QImage out = img.hasAlphaChannel() && !path.endsWith(".jpg") ? img.convertToFormat(QImage::Format_ARGB32)
                                                                       : img.convertToFormat(QImage::Format_RGB32);
    // With a null format Qt picks the encoder from the file suffix; quality -1 keeps the encoder's
    // default, and callers pass 90 or 92 for the JPEGs.
    if (!out.save(path, nullptr, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %-28s %4d x %-4d\n", qPrintable(QFileInfo(path).fileName()), out.width(), out.height());
    return true;
}

// Draws a picture given in logical pixels at `scale` times its size.
QImage render(int w, int h, int scale, const std::function<void(QPainter &)> &draw)
{
    // The image is allocated at device size while the painter is scaled, so draw functions work in
    // logical units. render(50, 50, 2, ...) gives a 100 x 100 image in which a 1-unit pen covers 2
    // pixels.
    QImage img = newImage(w * scale, h * scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The scale must be set before draw runs, or the drawing would land at 1x in the top-left
    // corner.
    p.scale(scale, scale);
    draw(p);
    // Ending the painter flushes pending drawing and releases the image before it is returned.
    p.end();
    return img;
}

// The outline of a line of text, shaped (joined letters, right to left where
// the script asks for it) by the text engine.
QPainterPath textPath(const QString &family, int pixelSize, bool bold, const QString &text)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    // Hinting is off so the outline is not snapped to the grid of this throwaway pixel size;
    // callers always rescale the path afterwards.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    QPainterPath path;
    // The text sits on a baseline at y = 0, so most of it has negative y. Callers position it
    // through its bounding rect, so the origin never shows.
    path.addText(0, 0, f, text);
    return path;
}

// Maps `path` uniformly into `box` (fitting the smaller of the two scales),
// centred in it.
QPainterPath fitInto(const QPainterPath &path, const QRectF &box)
{
    const QRectF b = path.boundingRect();
    // Taking the smaller ratio keeps the whole path inside the box. A 1000 x 200 outline fitted
    // into 329 x 49 gives s = min(0.329, 0.245) = 0.245, so it fills the height and ends up 245
    // wide with 42 spare on each side.
    const double s = std::min(box.width() / b.width(), box.height() / b.height());
    QTransform t;
    // QTransform applies these steps last-first: the path's centre moves to the origin, is scaled,
    // then moves to the box centre.
    t.translate(box.center().x(), box.center().y());
    t.scale(s, s);
    t.translate(-b.center().x(), -b.center().y());
    return t.map(path);
}

// Splits a path into its closed sub-paths, keeping the curves.
std::vector<QPainterPath> subpaths(const QPainterPath &path)
{
    std::vector<QPainterPath> parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Each MoveTo opens a new contour; the elements after it are appended to that contour.
            parts.emplace_back();
            parts.back().moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement: parts.back().lineTo(e.x, e.y); break;
        case QPainterPath::CurveToElement: {
            // A cubic is stored as a CurveTo holding the first control point, followed by two data
            // elements with the second control point and the end point. All three are read here
            // and skipped with i += 2.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            parts.back().cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
            break;
        }
        // Data elements are consumed together with their CurveTo above, so this case does nothing.
        case QPainterPath::CurveToDataElement: break;
        }
    }
    // Each part is closed so it can be filled on its own and tested with contains() in drawBanner.
    for (QPainterPath &p : parts)
        p.closeSubpath();
    return parts;
}

// A jigsaw piece: a square body with knobs on the top and right and a socket
// on the left, centred in `box`.
QPainterPath piecePath(const QRectF &box)
{
    // Laid out on a 1000-unit square: the boolean operations flatten curves
    // into line segments, which must stay far below a pixel once scaled.
    const double s = std::min(box.width(), box.height()) / 1000.0;
    QPainterPath body;
    // The body runs from (140, 300) to (720, 880), a 580-unit square with corners of radius 50.
    body.addRoundedRect(QRectF(140, 300, 580, 580), 50, 50);
    QPainterPath knobs;
    // The top knob is centred on the body's middle (140 + 290 = 430), 85 above the top edge. With
    // radius 130 it overlaps the body by 45 units, so the union joins them.
    knobs.addEllipse(QPointF(430, 300 - 85), 130, 130);
    // The right knob sits 85 beyond the right edge at x = 805, level with the body's middle (300 +
    // 290 = 590).
    knobs.addEllipse(QPointF(720 + 85, 590), 130, 130);
    QPainterPath socket;
    // The socket is centred 40 inside the left edge with radius 105, so it bites from x = 75 to
    // 285. That cuts 145 units into the body.
    socket.addEllipse(QPointF(140 + 40, 590), 105, 105);
    // Union, then subtraction, then simplified() merges the overlaps into one outline with no
    // inner edges to show under antialiasing.
    QPainterPath piece = body.united(knobs).subtracted(socket).simplified();
    // Centring uses the bounds of the whole piece, knobs included: x 140 to 935 and y 85 to 880, a
    // 795-unit square. At s = box side / 1000 it therefore fills about 79.5% of the box.
    const QRectF b = piece.boundingRect();
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(s, s);
    t.translate(-b.center().x(), -b.center().y());
    return t.map(piece);
}

// ---------------------------------------------------------------- emblem

// Amber rounded square with a white jigsaw piece: the program icon and the
// menu button. `size` is the side in pixels the emblem is drawn for, which
// decides how much detail it gets.
void drawEmblem(QPainter &p, const QRectF &r, double size, bool hover)
{
    // r's width divided by the intended pixel size. icon() and drawMenuButton both pass a size
    // equal to r's width, so there this is 1.
    const double unit = r.width() / size; // one device pixel in logical units
    const double radius = r.width() * 0.2;
    // Inset by half a unit so a 1-unit pen centred on the edge stays inside r and covers whole
    // pixels.
    const QRectF sq = r.adjusted(0.5 * unit, 0.5 * unit, -0.5 * unit, -0.5 * unit);

    QLinearGradient fill(sq.topLeft(), sq.bottomLeft());
    if (hover) {
        fill.setColorAt(0.0, QColor(0xFF, 0xDC, 0x7A));
        fill.setColorAt(0.55, QColor(0xFF, 0xB9, 0x2E));
        fill.setColorAt(1.0, QColor(0xFB, 0x9A, 0x10));
    } else {
        fill.setColorAt(0.0, QColor(0xFF, 0xC2, 0x45));
        fill.setColorAt(0.55, QColor(0xF8, 0xA0, 0x1C));
        fill.setColorAt(1.0, QColor(0xE0, 0x80, 0x08));
    }
    // The border grows with size at size/48 units, never thinner than one unit. At 256 it is about
    // 5.3, at 32 it is 1.
    p.setPen(QPen(hover ? QColor(0xE8, 0x86, 0x00) : QColor(0xB8, 0x62, 0x00), std::max(1.0, size / 48.0) * unit));
    p.setBrush(fill);
    p.drawRoundedRect(sq, radius, radius);

    // Soft light from above; the hover look glows from the centre as well.
    if (size >= 24) {
        QPainterPath clip;
        // The highlight is clipped one unit inside the border so it never paints over the outline
        // pen.
        clip.addRoundedRect(sq.adjusted(unit, unit, -unit, -unit), radius - unit, radius - unit);
        // save/restore brackets the clip, so the piece and its shadow below are drawn unclipped.
        p.save();
        p.setClipPath(clip);
        if (hover) {
            QRadialGradient glow(sq.center(), sq.width() * 0.62);
            glow.setColorAt(0.0, QColor(255, 255, 220, 150));
            glow.setColorAt(1.0, QColor(255, 255, 220, 0));
            p.fillRect(sq, glow);
        }
        QLinearGradient gloss(sq.topLeft(), QPointF(sq.left(), sq.center().y()));
        gloss.setColorAt(0.0, QColor(255, 255, 255, hover ? 150 : 110));
        gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        // The ellipse is 1.5 squares wide and starts 55% of a square above the top, so its lower
        // curve crosses about 45% of the way down. That arcs the gloss over the upper part.
        p.drawEllipse(
            QRectF(sq.left() - sq.width() * 0.25, sq.top() - sq.height() * 0.55, sq.width() * 1.5, sq.height() * 1.0));
        p.restore();
    }

    // A 12% margin on each side leaves a 76% box; piecePath fills about 79.5% of that.
    const QRectF pieceBox = sq.adjusted(sq.width() * 0.12, sq.height() * 0.12, -sq.width() * 0.12, -sq.height() * 0.12);
    const QPainterPath piece = piecePath(pieceBox);
    // The shadow offset grows with size at size/40 units, at least one. It is drawn 0.6 of that to
    // the right and the full amount down, e.g. 3.84 and 6.4 units at 256.
    const double shadow = std::max(1.0, size / 40.0) * unit;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 50, 0, hover ? 70 : 90));
    // The shadow is drawn first, so the white piece covers all of it but the lower-right fringe.
    p.drawPath(piece.translated(shadow * 0.6, shadow));
    QLinearGradient white(pieceBox.topLeft(), pieceBox.bottomLeft());
    white.setColorAt(0.0, Qt::white);
    white.setColorAt(1.0, hover ? QColor(0xFF, 0xFB, 0xF0) : QColor(0xF4, 0xF0, 0xEA));
    p.setBrush(white);
    p.drawPath(piece);
}

// The 16-pixel icon is laid out by hand on the pixel grid.
QImage icon16()
{
    QImage img = newImage(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 16);
    fill.setColorAt(0.0, QColor(0xFF, 0xC2, 0x45));
    fill.setColorAt(1.0, QColor(0xE6, 0x86, 0x08));
    p.setPen(QColor(0xB0, 0x5C, 0x00));
    p.setBrush(fill);
    // The rectangle starts at 0.5 so the 1-pixel pen covers exactly the outermost row and column
    // of pixels.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    // Antialiasing is off from here, so the piece's fills land on whole pixels with hard edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    // Shadow one pixel down, then the piece: body 7 x 7, knobs top and right,
    // socket on the left.
    const QColor shade(0xB0, 0x5C, 0x00, 150);
    // Body x 3 to 9, y 6 to 12; the top knob x 5 to 7, y 4 to 5, centred over the body; the right
    // knob x 10 to 11, y 8 to 10.
    auto piece = [&](int dx, int dy, const QColor &c) {
        p.fillRect(QRect(3 + dx, 6 + dy, 7, 7), c);
        p.fillRect(QRect(5 + dx, 4 + dy, 3, 2), c);
        p.fillRect(QRect(10 + dx, 8 + dy, 2, 3), c);
    };
    piece(0, 1, shade);
    // The white piece is drawn over the shade, which sits one pixel lower, so only a one-pixel row
    // of shadow shows under each bottom edge.
    piece(0, 0, Qt::white);
    // A one-pixel column of amber at x = 3, rows 8 to 10, cut into the body's left edge stands for
    // the socket.
    p.fillRect(QRect(3, 8, 1, 3), QColor(0xF4, 0xA2, 0x22));
    p.end();
    return img;
}

QImage icon(int size)
{
    // At 16 pixels the hand-placed layout replaces the scaled emblem.
    if (size == 16)
        return icon16();
    QImage img = newImage(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Passing the side as size makes one logical unit one pixel inside drawEmblem.
    drawEmblem(p, QRectF(0, 0, size, size), size, false);
    p.end();
    return img;
}

void drawMenuButton(QPainter &p, bool hover)
{
    // A 2-unit margin in the 50 x 50 canvas leaves room for the hover halo.
    const QRectF r(2, 2, 46, 46);
    if (hover) {
        // An amber halo around the square.
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF, 0xB0, 0x20, 40 + (3 - i) * 30));
            const double g = i * 0.7;
            // 9.2 equals the emblem's corner radius (46 * 0.2); adding the growth keeps each
            // ring's corners concentric with the square's.
            p.drawRoundedRect(r.adjusted(-g, -g, g, g), 9.2 + g, 9.2 + g);
        }
    }
    drawEmblem(p, r, 46, hover);
}

// ---------------------------------------------------------------- toolbar

void drawFolderWithLens(QPainter &p, QPointF c)
{
    const double x = c.x(), y = c.y();
    // back of the folder with its tab
    QPainterPath back;
    back.moveTo(x - 14, y + 10);
    back.lineTo(x - 14, y - 10);
    back.lineTo(x - 6, y - 10);
    back.lineTo(x - 4, y - 7);
    back.lineTo(x + 10, y - 7);
    back.lineTo(x + 10, y + 10);
    back.closeSubpath();
    p.setPen(QPen(QColor(0xA8, 0x6E, 0x0C), 1));
    p.setBrush(QColor(0xE3, 0xA5, 0x2B));
    p.drawPath(back);
    // a sheet of paper inside
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x - 11, y - 5, 18, 12));
    // the open front flap
    QPainterPath front;
    front.moveTo(x - 14, y + 10);
    front.lineTo(x - 10, y - 2);
    front.lineTo(x + 14, y - 2);
    front.lineTo(x + 10, y + 10);
    front.closeSubpath();
    QLinearGradient g(x, y - 2, x, y + 10);
    g.setColorAt(0, QColor(0xFF, 0xDD, 0x72));
    g.setColorAt(1, QColor(0xF2, 0xB1, 0x2C));
    p.setPen(QPen(QColor(0xA8, 0x6E, 0x0C), 1));
    p.setBrush(g);
    p.drawPath(front);
    // magnifying glass over the lower right corner
    const QPointF lens(x + 7, y + 3);
    p.setPen(QPen(QColor(0x3A, 0x3A, 0x3A), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn before the glass so the rim covers its inner end. It starts 6.2 from the
    // lens centre, just outside the 5.6 radius.
    p.drawLine(lens + QPointF(4.4, 4.4), lens + QPointF(9.5, 9.5));
    QRadialGradient glass(lens - QPointF(1.5, 1.5), 6);
    glass.setColorAt(0, QColor(255, 255, 255, 240));
    glass.setColorAt(1, QColor(0xB8, 0xDC, 0xF4, 220));
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1.8));
    p.setBrush(glass);
    p.drawEllipse(lens, 5.6, 5.6);
}

void drawCirclingArrows(QPainter &p, QPointF c)
{
    const double r = 10;
    QPainterPath shape;
    for (int k = 0; k < 2; ++k) {
        // Qt arc angles run counter-clockwise from three o'clock, so the two arcs cover 25° to
        // 160° and 205° to 340°, with 45° gaps between them.
        const double start = 25 + 180 * k; // degrees, counter-clockwise
        const double span = 135;
        QPainterPath arc;
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        arc.arcMoveTo(box, start);
        arc.arcTo(box, start, span);
        QPainterPathStroker stroker;
        stroker.setWidth(4.2);
        stroker.setCapStyle(Qt::FlatCap);
        // Each arc is turned into a 4.2-wide outline so it can be united with its arrow head into
        // one filled shape with a single border.
        shape = shape.united(stroker.createStroke(arc));
        // arrow head at the end of the arc, pointing along the turn
        const double a = (start + span) * kPi / 180;
        // y is negated because screen y grows downward. The first arc ends at 160°: c + (-9.40,
        // -3.42).
        const QPointF end = c + QPointF(r * std::cos(a), -r * std::sin(a));
        // This is the derivative of the end position with respect to the angle, so it points along
        // the counter-clockwise turn, the way the arc travels.
        const QPointF tangent(-std::sin(a), -std::cos(a));
        const QPointF radial(std::cos(a), -std::sin(a));
        QPainterPath head;
        // The head's base spans 5.8 on each side of the end along the radius, wider than the 4.2
        // stroke, and its tip is 6.5 ahead along the turn.
        head.moveTo(end + radial * 5.8);
        head.lineTo(end + tangent * 6.5);
        head.lineTo(end - radial * 5.8);
        head.closeSubpath();
        shape = shape.united(head);
    }
    shape = shape.simplified();
    QLinearGradient g(c.x(), c.y() - r, c.x(), c.y() + r);
    g.setColorAt(0, QColor(0x7C, 0xD9, 0x4A));
    g.setColorAt(1, QColor(0x2E, 0x9A, 0x22));
    p.setPen(QPen(QColor(0x1F, 0x6E, 0x16), 1));
    p.setBrush(g);
    p.drawPath(shape);
}

void drawFramedLandscape(QPainter &p, QPointF c)
{
    // A 29 x 24 frame; the 3.5 border leaves a 22 x 17 picture.
    const QRectF outer(c.x() - 14.5, c.y() - 12, 29, 24);
    QLinearGradient wood(outer.topLeft(), outer.bottomRight());
    wood.setColorAt(0, QColor(0xC8, 0x92, 0x50));
    wood.setColorAt(1, QColor(0x8A, 0x56, 0x22));
    p.setPen(QPen(QColor(0x5E, 0x3A, 0x14), 1));
    p.setBrush(wood);
    p.drawRect(outer);
    const QRectF inner = outer.adjusted(3.5, 3.5, -3.5, -3.5);
    p.save();
    // The mountain and hill overhang the picture by a unit; the clip trims them at its edge.
    p.setClipRect(inner);
    QLinearGradient sky(inner.topLeft(), inner.bottomLeft());
    sky.setColorAt(0, QColor(0x6C, 0xBE, 0xF5));
    sky.setColorAt(1, QColor(0xD8, 0xF0, 0xFF));
    p.fillRect(inner, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD2, 0x3C));
    p.drawEllipse(QPointF(inner.right() - 5, inner.top() + 4), 2.6, 2.6);
    QPainterPath mountain;
    mountain.moveTo(inner.left() - 1, inner.bottom());
    mountain.lineTo(inner.left() + 7, inner.top() + 5);
    mountain.lineTo(inner.left() + 12, inner.top() + 10);
    mountain.lineTo(inner.left() + 15, inner.top() + 7.5);
    mountain.lineTo(inner.right() + 1, inner.bottom());
    mountain.closeSubpath();
    p.setBrush(QColor(0x6E, 0x84, 0x9A));
    p.drawPath(mountain);
    QPainterPath hill;
    hill.moveTo(inner.left() - 1, inner.bottom() - 4);
    hill.cubicTo(inner.left() + 6, inner.bottom() - 8, inner.left() + 14, inner.bottom() - 2, inner.right() + 1,
                 inner.bottom() - 6);
    hill.lineTo(inner.right() + 1, inner.bottom() + 1);
    hill.lineTo(inner.left() - 1, inner.bottom() + 1);
    hill.closeSubpath();
    p.setBrush(QColor(0x4C, 0xAF, 0x3A));
    p.drawPath(hill);
    p.restore();
    // The inner edge line is drawn after restore so the clip does not cut its stroke in half.
    p.setPen(QPen(QColor(0x5E, 0x3A, 0x14), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
}

void drawGear(QPainter &p, QPointF c)
{
    const int teeth = 8;
    const double ro = 13.5, ri = 10.2;
    QPolygonF outline;
    for (int i = 0; i < teeth; ++i) {
        // Angle 0 points right and, with y down, angles grow clockwise on screen; teeth are 45°
        // apart.
        const double base = 2 * kPi * i / teeth;
        const double step = 2 * kPi / teeth;
        // Each tooth climbs from the root at -13.5° to the tip at -7.65° and back down at +7.65°
        // and +13.5° around its base angle. The 18° between teeth run straight along the root
        // radius.
        const double a[4] = {base - step * 0.30, base - step * 0.17, base + step * 0.17, base + step * 0.30};
        const double rr[4] = {ri, ro, ro, ri};
        for (int k = 0; k < 4; ++k)
            outline << c + QPointF(rr[k] * std::cos(a[k]), rr[k] * std::sin(a[k]));
    }
    QPainterPath gear;
    gear.addPolygon(outline);
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 4.2, 4.2);
    // The hole is subtracted rather than painted, so whatever lies behind shows through.
    gear = gear.subtracted(hole);
    QRadialGradient g(c - QPointF(4, 5), 18);
    g.setColorAt(0, QColor(0xE6, 0xE6, 0xE6));
    g.setColorAt(1, QColor(0x80, 0x80, 0x80));
    p.setPen(QPen(QColor(0x4E, 0x4E, 0x4E), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(gear);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 0.8));
    p.setBrush(Qt::NoBrush);
    // A decorative ring between the hole (4.2) and the tooth roots (10.2).
    p.drawEllipse(c, 7.2, 7.2);
}

void drawInfoDisc(QPainter &p, QPointF c)
{
    const double r = 14;
    QRadialGradient g(c - QPointF(4, 5), 20);
    g.setColorAt(0, QColor(0x74, 0xB9, 0xFF));
    g.setColorAt(1, QColor(0x12, 0x5A, 0xC0));
    p.setPen(QPen(QColor(0x0B, 0x3F, 0x8F), 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    QLinearGradient gloss(c.x(), c.y() - r, c.x(), c.y());
    gloss.setColorAt(0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    // The gloss ellipse spans 1.5 radii across and the top half of the disc, fading out by its
    // centre.
    p.drawEllipse(QRectF(c.x() - r * 0.75, c.y() - r * 0.95, r * 1.5, r * 1.0));
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(0, -7), 2.4, 2.4);
    // The stem runs from 2.8 above the centre to 8.7 below it, under the dot centred 7 above.
    p.drawRoundedRect(QRectF(c.x() - 2.1, c.y() - 2.8, 4.2, 11.5), 1, 1);
}

void drawRedCross(QPainter &p, QPointF c)
{
    QPainterPath bar;
    bar.addRoundedRect(QRectF(-14, -3.8, 28, 7.6), 2.5, 2.5);
    // The bar is built around the origin, so both rotations turn it about its own middle before
    // the cross is moved to c.
    QPainterPath cross = QTransform().rotate(45).map(bar).united(QTransform().rotate(-45).map(bar));
    cross = cross.simplified().translated(c);
    QLinearGradient g(c.x(), c.y() - 12, c.x(), c.y() + 12);
    g.setColorAt(0, QColor(0xFF, 0x6B, 0x5E));
    g.setColorAt(1, QColor(0xC4, 0x1E, 0x1E));
    p.setPen(QPen(QColor(0x86, 0x14, 0x14), 1));
    p.setBrush(g);
    p.drawPath(cross);
}

void drawToolbar(QPainter &p)
{
    // 259 x 39 at 0.5 keeps the 1-pixel border on pixel centres inside the 260 x 40 canvas.
    const QRectF strip(0.5, 0.5, 259, 39);
    QLinearGradient bg(strip.topLeft(), strip.bottomLeft());
    bg.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    bg.setColorAt(1, QColor(0xE9, 0xE9, 0xE9));
    p.setPen(QPen(QColor(0xB4, 0xB4, 0xB4), 1));
    p.setBrush(bg);
    p.drawRoundedRect(strip, 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    // The highlight is one pixel below the top edge, and its 6-unit inset stays clear of the
    // rounded corners.
    p.drawLine(QPointF(6, 1.5), QPointF(254, 1.5));

    // Every icon is centred on the strip's middle line; each draw function lays out around the
    // centre it is given.
    const double y = 20;
    drawFolderWithLens(p, {29.5, y});
    drawCirclingArrows(p, {68, y});
    drawFramedLandscape(p, {107.5, y});
    drawGear(p, {157.5, y});
    drawInfoDisc(p, {199.5, y});
    drawRedCross(p, {240.5, y});
}

// ---------------------------------------------------------------- mosaic

// Light grey tesserae: a periodic Voronoi pattern over jittered grid points,
// so the texture wraps around on both axes.
QImage mosaic(int side)
{
    // 11 stones per side. For 297 pixels each cell is 27; for 594 it is 54, so the 2x texture is
    // the same layout at twice the size.
    const int cells = 11; // 11 x 27 = 297
    const double cell = double(side) / cells;
    // Both sizes use this seed, so the stones, their greys and tilts match between 1x and 2x.
    Random rnd(20240611);
    struct Stone {
        QPointF at;
        int grey;
        double tilt;
    };
    std::vector<Stone> stones;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            Stone s;
            // Jitter of up to 0.32 cell keeps every stone inside its own grid cell.
            s.at = QPointF((i + 0.5 + rnd.range(-0.32, 0.32)) * cell, (j + 0.5 + rnd.range(-0.32, 0.32)) * cell);
            // Base grey drawn from 0xD6 to 0xEA and rounded; tilt below shifts it by up to 3
            // either way.
            s.grey = int(std::lround(rnd.range(0xD6, 0xEA)));
            s.tilt = rnd.range(-1, 1);
            stones.push_back(s);
        }

    // Reduces a difference to the nearest periodic copy, within half a side. With side 297, 290
    // becomes -7 and -290 becomes 7, so stones near one edge also shape pixels at the other and
    // the texture tiles.
    auto wrap = [side](double d) {
        d = std::fmod(d, side);
        if (d > side / 2.0)
            d -= side;
        if (d < -side / 2.0)
            d += side;
        return d;
    };
    // squarish metric: tesserae are cut roughly square
    auto dist = [](double dx, double dy) {
        const double ax = std::abs(dx), ay = std::abs(dy);
        // A cube-root norm between the round and the square one. For dx = dy = 10 it gives 12.6,
        // against 14.1 for straight-line distance, so cell borders come out squarer.
        return std::pow(std::pow(ax, 3.0) + std::pow(ay, 3.0), 1.0 / 3.0);
    };

    QImage img(side, side, QImage::Format_RGB32);
    Random grain(77);
    const int ss = 3; // supersampling per axis
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            double acc = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const double px = x + (sx + 0.5) / ss, py = y + (sy + 0.5) / ss;
                    double d1 = 1e9, d2 = 1e9;
                    const Stone *best = nullptr;
                    double bdx = 0, bdy = 0;
                    for (const Stone &s : stones) {
                        const double dx = wrap(px - s.at.x()), dy = wrap(py - s.at.y());
                        // Limits the search to stones within 2.2 cells on both axes; at 11 x 11
                        // stones per pixel sample this keeps the loop short.
                        if (std::abs(dx) > 2.2 * cell || std::abs(dy) > 2.2 * cell)
                            continue;
                        const double d = dist(dx, dy);
                        // Keeps the nearest and second-nearest distances; best and its offset
                        // belong to the nearest, which colours the sample.
                        if (d < d1) {
                            d2 = d1;
                            d1 = d;
                            best = &s;
                            bdx = dx;
                            bdy = dy;
                        } else if (d < d2) {
                            d2 = d;
                        }
                    }
                    const double gap = d2 - d1; // about twice the distance to the joint
                    double v;
                    // Samples where the two nearest distances differ by under 1.2 pixels become
                    // grout, a line about 1.2 pixels wide along each border at both sizes.
                    if (gap < 1.2) {
                        v = 0xCB; // grout
                    } else {
                        // a slightly domed stone: lit from the top left
                        v = best->grey + 3.0 * best->tilt - 5.0 * (bdx + bdy) / (cell * 1.0);
                        if (gap < 2.6)
                            v -= (2.6 - gap) * 3.0; // worn edge
                    }
                    acc += v;
                }
            // Nine samples are averaged per pixel. Grain of ±2.5 comes from its own generator, so
            // it leaves the stone layout's sequence untouched.
            double v = acc / (ss * ss) + grain.range(-2.5, 2.5);
            const int g = std::clamp(int(std::lround(v)), 0, 255);
            // Blue is one step higher than red and green, capped at 255, for a faint cool cast.
            img.setPixel(x, y, qRgb(g, g, std::min(255, g + 1)));
        }
    }
    return img;
}

// ---------------------------------------------------------------- windows

void drawCompletionBackground(QPainter &p, const Fonts &fonts)
{
    p.fillRect(QRectF(0, 0, 400, 400), QColor(0xFB, 0xFB, 0xFB));
    QLinearGradient band(0, 0.5, 0, 93.5);
    band.setColorAt(0, QColor(0xFE, 0xB8, 0x5C));
    band.setColorAt(1, QColor(0xFB, 0x9D, 0x24));
    p.fillRect(QRectF(0, 0, 400, 94), band);
    // A one-pixel darker line under the 94-unit band.
    p.fillRect(QRectF(0, 94, 400, 1), QColor(0xDC, 0x78, 0x00));

    // Thin white title: the regular face, with its outline worn away by a
    // stroke in the band's own gradient.
    const QPainterPath title =
        fitInto(textPath(fonts.latin, 200, false, QStringLiteral("Congratulation!")), QRectF(36, 26, 329, 49));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(title);
    // Stroking the outline 2.4 wide with the band's own gradient erodes 1.2 units from every edge
    // of the white letters. Because the gradient spans the same rows as the band, the stroke
    // blends into the background behind it.
    p.setPen(QPen(QBrush(band), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(title);

    // Captions, right to left: the colon at the left end of each sits at
    // x = 247; one size for all three, taken from the first.
    const QString captions[3] = {QStringLiteral("زمان:"), QStringLiteral("تعداد حرکات:"), QStringLiteral("سطح بازی:")};
    const double tops[3] = {133, 172, 211};
    const QPainterPath first = textPath(fonts.arabic, 200, false, captions[0]);
    // One scale for all three captions: 20 units divided by the first caption's outline height. An
    // outline 160 high gives 0.125.
    const double scale = 20.0 / first.boundingRect().height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x66, 0x66, 0x66));
    for (int i = 0; i < 3; ++i) {
        const QPainterPath raw = textPath(fonts.arabic, 200, false, captions[i]);
        const QRectF b = raw.boundingRect();
        QTransform t;
        t.translate(247, tops[i]);
        t.scale(scale, scale);
        // Applied last-first: the outline's top-left moves to the origin, is scaled, then lands at
        // (247, top). Each caption therefore starts at x = 247 and extends right.
        t.translate(-b.left(), -b.top());
        p.drawPath(t.map(raw));
    }
}

// The title in bold Persian lettering, its dots drawn as amber diamonds. A
// kashida between lam and vav draws the word out to the banner's width.
void drawBanner(QPainter &p, const Fonts &fonts)
{
    p.fillRect(QRectF(0, 0, 380, 100), QColor(0xFA, 0xFA, 0xFA));

    const QPainterPath word =
        fitInto(textPath(fonts.banner, 300, true, QStringLiteral("تیلـوان")), QRectF(103, 22, 175, 56));
    const std::vector<QPainterPath> parts = subpaths(word);
    // The fitted word's height is the size reference for telling dots from letters below.
    const double height = word.boundingRect().height();

    // A contour is a dot when it is small and not a hole inside a letter.
    QPainterPath letters;
    letters.setFillRule(word.fillRule());
    std::vector<QRectF> dots;
    for (size_t i = 0; i < parts.size(); ++i) {
        const QRectF b = parts[i].boundingRect();
        bool inside = false;
        for (size_t j = 0; j < parts.size() && !inside; ++j)
            if (j != i && parts[j].boundingRect().contains(b) && parts[j].contains(b.center()))
                inside = true;
        // Small means an area under 5% of the height squared: a 56-unit word allows about 157
        // square units, roughly 12.5 x 12.5.
        const bool small = b.width() * b.height() < 0.05 * height * height;
        if (small && !inside)
            dots.push_back(b);
        else
            letters.addPath(parts[i]);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawPath(letters);
    p.setBrush(QColor(0xDC, 0x83, 0x10));
    for (const QRectF &d : dots) {
        // two dots cast as one contour are split in two diamonds
        const int n = d.width() > 1.6 * d.height() ? 2 : 1;
        const double w = d.width() / n;
        // Each diamond is 2 * half tall and 1.6 * half wide. A 14 x 6 contour gives n = 2 and w =
        // 7, so half = 3.92: two diamonds 7.84 tall and 6.27 wide, centred 3.5 and 10.5 from its
        // left.
        const double half = std::max(w, d.height()) * 0.56;
        for (int k = 0; k < n; ++k) {
            const QPointF c(d.left() + w * (k + 0.5), d.center().y());
            QPolygonF diamond;
            diamond << c + QPointF(0, -half) << c + QPointF(half * 0.8, 0) << c + QPointF(0, half)
                    << c + QPointF(-half * 0.8, 0);
            p.drawPolygon(diamond);
        }
    }
}

// ---------------------------------------------------------------- photo

QImage photo(const QString &source, QSize size)
{
    QImage src(source);
    if (src.isNull())
        return {};
    // cover-crop to 4:3, centred, then scale to the size asked for
    QRect crop = src.rect();
    // Wider than 4:3 trims the sides, otherwise the top and bottom. A 4000 x 2000 picture keeps a
    // 2666-wide middle starting at x = 667; a 3000 x 4000 one keeps 2250 rows starting at y = 875.
    // An exact 4:3 source takes the else branch and loses nothing.
    if (src.width() * 3 > src.height() * 4) {
        const int w = src.height() * 4 / 3;
        crop = QRect((src.width() - w) / 2, 0, w, src.height());
    } else {
        const int h = src.width() * 3 / 4;
        crop = QRect(0, (src.height() - h) / 2, src.width(), h);
    }
    // The crop is already 4:3, up to integer rounding, so ignoring the aspect ratio does not
    // visibly stretch it.
    return src.copy(crop).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Loads every font file under `dir` and returns the families it brought.
QStringList loadFonts(const QString &dir)
{
    QStringList families;
    QStringList files;
    QDirIterator it(dir, {"*.ttf", "*.otf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting fixes the load order, and with it which family main picks when several fit.
    files.sort();
    for (const QString &f : files) {
        const int id = QFontDatabase::addApplicationFont(f);
        // A file that fails to load is reported and skipped; the others still load.
        if (id < 0) {
            std::fprintf(stderr, "cannot load font %s\n", qPrintable(f));
            continue;
        }
        for (const QString &fam : QFontDatabase::applicationFontFamilies(id)) {
            std::printf("font %-40s family \"%s\"\n", qPrintable(QFileInfo(f).fileName()), qPrintable(fam));
            // A family shipped in several files, such as bold and regular, is listed once.
            if (!families.contains(fam))
                families << fam;
        }
    }
    return families;
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the offscreen platform is used. It must be set before QGuiApplication is
    // built; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication must exist before fonts can be loaded or text shaped and painted.
    QGuiApplication app(argc, argv);

    QCommandLineParser cli;
    cli.setApplicationDescription("Draws the built-in pictures of Tilvane.");
    cli.addHelpOption();
    cli.addOption({"out", "Assets folder to write into.", "dir"});
    cli.addOption({"photo", "Source picture for the built-in photograph.", "file"});
    cli.addOption({"banner-font", "Display font for the title lettering.", "file",
                   "/usr/share/fonts/truetype/farsiweb/titr.ttf"});
    // process() prints help or an unknown-option error and exits on its own.
    cli.process(app);
    if (!cli.isSet("out")) {
        std::fprintf(stderr, "--out is required\n");
        return 2;
    }
    const QString out = QDir(cli.value("out")).absolutePath();
    // mkpath creates DIR and any missing parents; an existing folder is left alone.
    QDir().mkpath(out);

    const QStringList shipped = loadFonts(out + "/fonts");
    Fonts fonts;
    for (const QString &fam : shipped) {
        if (fam.contains("Arabic"))
            fonts.arabic = fam;
        else
            fonts.latin = fam;
    }
    if (fonts.latin.isEmpty() || fonts.arabic.isEmpty()) {
        std::fprintf(stderr, "the Latin and Persian fonts are missing from %s/fonts\n", qPrintable(out));
        return 1;
    }
    // The banner font is loaded from its own path, by default a system file, not from DIR/fonts.
    const int bannerId = QFontDatabase::addApplicationFont(cli.value("banner-font"));
    if (bannerId < 0) {
        std::fprintf(stderr, "cannot load the banner font %s\n", qPrintable(cli.value("banner-font")));
        return 1;
    }
    fonts.banner = QFontDatabase::applicationFontFamilies(bannerId).value(0);

    bool ok = true;
    if (cli.isSet("photo")) {
        // Both sizes are scaled from the source itself, so the 2x copy is not an enlarged 800 x
        // 600.
        const QImage img = photo(cli.value("photo"), QSize(800, 600));
        // Twice the pixels, for screens at a scale factor of 2.
        const QImage img2x = photo(cli.value("photo"), QSize(1600, 1200));
        // Only the 1x result is checked; both come from the same file, so one read failing means
        // the other does too.
        if (img.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(cli.value("photo")));
            ok = false;
        } else {
            ok &= save(img, out + "/photo.jpg", 90);
            ok &= save(img2x, out + "/photo@2x.jpg", 90);
        }
    } else {
        std::printf("no --photo given: photo.jpg left as it is\n");
    }

    // Compressed at quality 92; the 2x mosaic has twice the side, so four times the pixels.
    ok &= save(mosaic(297), out + "/background.jpg", 92);
    ok &= save(mosaic(594), out + "/background@2x.jpg", 92);

    // Size 16 goes to the hand-laid icon; the rest scale the emblem.
    for (int size : {16, 32, 48, 128, 256})
        ok &= save(icon(size), out + QString("/icon-%1.png").arg(size));

    // Each picture is drawn twice from the same logical layout, at scale 1 and scale 2, the latter
    // saved with the @2x suffix.
    for (int scale : {1, 2}) {
        const QString suffix = scale == 2 ? "@2x" : "";
        ok &= save(render(50, 50, scale, [](QPainter &p) { drawMenuButton(p, false); }),
                   out + "/menu-normal" + suffix + ".png");
        ok &= save(render(50, 50, scale, [](QPainter &p) { drawMenuButton(p, true); }),
                   out + "/menu-hover" + suffix + ".png");
        ok &= save(render(260, 40, scale, drawToolbar), out + "/toolbar" + suffix + ".png");
        ok &= save(render(400, 400, scale, [&](QPainter &p) { drawCompletionBackground(p, fonts); }),
                   out + "/complete-bg" + suffix + ".png");
        ok &= save(render(380, 100, scale, [&](QPainter &p) { drawBanner(p, fonts); }),
                   out + "/about-banner" + suffix + ".png");
    }
    // Returns 1 if any file failed, after still attempting all the others; a missing --out
    // returned 2 earlier.
    return ok ? 0 : 1;
}
