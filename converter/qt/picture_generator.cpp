// Draws the wizard's pictures: the header picture (a chart with a route), the
// four step pictures (database, tracks, target folder, conversion) and the
// icons of the four message box types. The
// build runs it and compiles the PNG files it writes into the program's
// resources, so the pictures are made from this file alone and come out the
// same on every build.
//
// Usage: ankrum3-picturegen <output folder>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// One palette for all pictures: navy lines, sea blue, sand, signal red.
const QColor kNavy(0x1f, 0x3a, 0x5f);
const QColor kSeaLight(0xd6, 0xec, 0xf7);
const QColor kSeaDeep(0x7f, 0xbc, 0xe0);
const QColor kSand(0xf1, 0xdd, 0xa8);
const QColor kSandLine(0xb8, 0x9a, 0x55);
const QColor kSignal(0xd2, 0x3c, 0x2f);
const QColor kTeal(0x1c, 0x8a, 0x8f);
const QColor kFolder(0xf3, 0xc2, 0x4f);
const QColor kFolderDark(0xc9, 0x93, 0x22);

QPen Line(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The sea square most pictures stand on: rounded, light at the top.
void DrawSea(QPainter& p, const QRectF& r, double radius) {
  QLinearGradient sea(r.topLeft(), r.bottomLeft());
  sea.setColorAt(0, kSeaLight);
  sea.setColorAt(1, kSeaDeep);
  p.setPen(Line(kNavy, 1.0));
  p.setBrush(sea);
  p.drawRoundedRect(r, radius, radius);
}

void DrawWaypoint(QPainter& p, QPointF at, double radius) {
  p.setPen(Line(Qt::white, 1.0));
  p.setBrush(kSignal);
  p.drawEllipse(at, radius, radius);
}

// A compass rose: four long and four short points around a ring.
void DrawCompassRose(QPainter& p, QPointF centre, double size) {
  p.save();
  p.translate(centre);
  for (int i = 0; i < 8; ++i) {
    const double length = (i % 2 == 0) ? size : size * 0.55;
    const double half = size * 0.16;
    QPolygonF dark{QPointF(0, -length), QPointF(half, 0), QPointF(0, 0)};
    QPolygonF light{QPointF(0, -length), QPointF(-half, 0), QPointF(0, 0)};
    p.setPen(Qt::NoPen);
    p.setBrush(i == 0 ? kSignal : kNavy);
    p.drawPolygon(dark);
    p.setBrush(Qt::white);
    p.drawPolygon(light);
    p.setPen(Line(kNavy, 0.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(light);
    p.rotate(45);
  }
  p.restore();
}

// Header: a sea chart with a coast, a depth line, a route over three
// waypoints and a compass rose.
void DrawHeader(QPainter& p) {
  const QRectF r(2.5, 2.5, 43, 43);
  DrawSea(p, r, 6);
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(r, 6, 6);
  p.setClipPath(clip);
  QPainterPath coast;
  coast.moveTo(2, 2);
  coast.lineTo(30, 2);
  coast.cubicTo(27, 9, 20, 8, 17, 14);
  coast.cubicTo(14, 20, 7, 19, 2, 24);
  coast.closeSubpath();
  p.setPen(Line(kSandLine, 1.0));
  p.setBrush(kSand);
  p.drawPath(coast);
  QPainterPath depth;
  depth.moveTo(38, 2);
  depth.cubicTo(33, 14, 22, 14, 18, 22);
  depth.cubicTo(15, 28, 6, 28, 2, 32);
  QPen dashed(QColor(0x4a, 0x86, 0xb5), 0.8, Qt::DashLine, Qt::RoundCap);
  p.setPen(dashed);
  p.setBrush(Qt::NoBrush);
  p.drawPath(depth);
  p.restore();
  // The frame again, over the coast.
  p.setPen(Line(kNavy, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, 6, 6);

  const QPointF route[] = {QPointF(10, 38), QPointF(24, 27), QPointF(38, 34)};
  p.setPen(Line(kSignal, 1.6));
  p.drawPolyline(route, 3);
  for (const QPointF& point : route) DrawWaypoint(p, point, 2.6);
  DrawCompassRose(p, QPointF(36, 14), 8);
}

// Step 1: the old database, a stack of three discs.
void DrawDatabase(QPainter& p) {
  const double left = 6.5, width = 18, rim = 3.5;
  const double tops[] = {19.5, 13.5, 7.5};
  for (double top : tops) {
    const QRectF body(left, top, width, 6);
    QLinearGradient shade(body.topLeft(), body.topRight());
    shade.setColorAt(0, QColor(0x3c, 0x6e, 0xa8));
    shade.setColorAt(0.6, QColor(0x6f, 0x9f, 0xd4));
    shade.setColorAt(1, QColor(0x2c, 0x55, 0x88));
    QPainterPath side;
    side.moveTo(left, top);
    side.lineTo(left, top + 6);
    side.arcTo(QRectF(left, top + 6 - rim, width, 2 * rim), 180, 180);
    side.lineTo(left + width, top);
    side.closeSubpath();
    p.setPen(Line(kNavy, 1.0));
    p.setBrush(shade);
    p.drawPath(side);
    p.setBrush(QColor(0xa9, 0xcb, 0xee));
    p.drawEllipse(QRectF(left, top - rim, width, 2 * rim));
  }
}

// Step 2: a logged track, dotted over the sea, ending at a boat's arrow.
void DrawTracks(QPainter& p) {
  DrawSea(p, QRectF(1.5, 1.5, 28, 28), 4);
  QPainterPath track;
  track.moveTo(5, 25);
  track.cubicTo(10, 14, 16, 28, 19, 16);
  track.cubicTo(21, 9, 24, 9, 25, 7);
  QPen dotted(kSignal, 1.8, Qt::DotLine, Qt::RoundCap);
  p.setPen(dotted);
  p.setBrush(Qt::NoBrush);
  p.drawPath(track);
  p.save();
  p.translate(25, 7);
  p.rotate(35);
  QPolygonF boat{QPointF(0, -4.5), QPointF(3.2, 3.5), QPointF(0, 2), QPointF(-3.2, 3.5)};
  p.setPen(Line(kNavy, 0.8));
  p.setBrush(kNavy);
  p.drawPolygon(boat);
  p.restore();
}

// Step 3: the target folder with an anchor on its front.
void DrawTargetFolder(QPainter& p) {
  QPainterPath back;
  back.moveTo(2.5, 8.5);
  back.lineTo(2.5, 5.5);
  back.lineTo(11, 5.5);
  back.lineTo(13.5, 8.5);
  back.lineTo(27.5, 8.5);
  back.lineTo(27.5, 25.5);
  back.lineTo(2.5, 25.5);
  back.closeSubpath();
  p.setPen(Line(kFolderDark, 1.0));
  p.setBrush(kFolderDark);
  p.drawPath(back);
  const QRectF front(2.5, 11.5, 26, 15);
  QLinearGradient shade(front.topLeft(), front.bottomLeft());
  shade.setColorAt(0, QColor(0xf9, 0xd7, 0x7a));
  shade.setColorAt(1, kFolder);
  p.setBrush(shade);
  p.drawRoundedRect(front, 1.5, 1.5);

  // The anchor: ring, shank, stock and the curved arms with flukes.
  p.setPen(Line(kNavy, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(15.5, 14.2), 1.4, 1.4);
  p.drawLine(QPointF(15.5, 15.6), QPointF(15.5, 24));
  p.drawLine(QPointF(12.5, 17.2), QPointF(18.5, 17.2));
  QPainterPath arms;
  arms.moveTo(11, 20.5);
  arms.quadTo(11.5, 24, 15.5, 24);
  arms.quadTo(19.5, 24, 20, 20.5);
  p.drawPath(arms);
  p.setBrush(kNavy);
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF{QPointF(9.6, 21.6), QPointF(12.4, 21.2), QPointF(10.6, 19.4)});
  p.drawPolygon(QPolygonF{QPointF(21.4, 21.6), QPointF(18.6, 21.2), QPointF(20.4, 19.4)});
}

// Step 4: the conversion, two arrows turning around a waypoint.
void DrawConversion(QPainter& p) {
  const QPointF centre(15.5, 15.5);
  const double radius = 10;
  p.setBrush(Qt::NoBrush);
  for (int half = 0; half < 2; ++half) {
    const double start = half * 180.0 + 20.0;  // degrees, counter-clockwise
    const double span = 140.0;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start);
    arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start, span);
    p.setPen(Line(half == 0 ? kTeal : kNavy, 3.0));
    p.drawPath(arc);
    // Arrow head at the end of the arc, pointing along the turn.
    const double end = (start + span) * M_PI / 180.0;
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end));  // direction of travel
    const QPointF out(std::cos(end), -std::sin(end));
    QPolygonF head{tip + along * 4.5, tip + out * 4.0 - along * 1.0, tip - out * 4.0 - along * 1.0};
    p.setPen(Qt::NoPen);
    p.setBrush(half == 0 ? kTeal : kNavy);
    p.drawPolygon(head);
    p.setBrush(Qt::NoBrush);
  }
  DrawWaypoint(p, centre, 3.2);
}

// The round badge of the error, information and confirmation icons.
void DrawBadge(QPainter& p, const QColor& light, const QColor& dark) {
  const QRectF r(1.5, 1.5, 29, 29);
  QLinearGradient shade(r.topLeft(), r.bottomLeft());
  shade.setColorAt(0, light);
  shade.setColorAt(1, dark);
  p.setPen(Line(dark.darker(130), 1.0));
  p.setBrush(shade);
  p.drawEllipse(r);
}

// A warning: an amber triangle with an exclamation mark.
void DrawWarning(QPainter& p) {
  QPainterPath triangle;
  triangle.moveTo(16, 2.5);
  triangle.lineTo(30, 28.5);
  triangle.lineTo(2, 28.5);
  triangle.closeSubpath();
  QLinearGradient shade(QPointF(0, 2), QPointF(0, 29));
  shade.setColorAt(0, QColor(0xf8, 0xd3, 0x5e));
  shade.setColorAt(1, QColor(0xe8, 0xa3, 0x0c));
  p.setPen(Line(QColor(0x9a, 0x6a, 0x05), 1.6));
  p.setBrush(shade);
  p.drawPath(triangle);
  p.setPen(Qt::NoPen);
  p.setBrush(kNavy);
  p.drawPolygon(QPolygonF{QPointF(14.2, 10), QPointF(17.8, 10), QPointF(16.8, 20.5), QPointF(15.2, 20.5)});
  p.drawEllipse(QPointF(16, 24), 1.8, 1.8);
}

// An error: a red badge with a white cross.
void DrawError(QPainter& p) {
  DrawBadge(p, QColor(0xe8, 0x5d, 0x4c), QColor(0xb3, 0x22, 0x18));
  p.setPen(Line(Qt::white, 3.4));
  p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
  p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
}

// Information: a blue badge with a white "i".
void DrawInformation(QPainter& p) {
  DrawBadge(p, QColor(0x5b, 0x9f, 0xe3), QColor(0x1f, 0x5c, 0xa6));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 9), 2.2, 2.2);
  p.drawRoundedRect(QRectF(14, 13, 4, 11), 1, 1);
  p.drawRect(QRectF(12.5, 22.5, 7, 2));
}

// A question: a teal badge with a white question mark.
void DrawConfirm(QPainter& p) {
  DrawBadge(p, QColor(0x3f, 0xb3, 0xad), kTeal.darker(115));
  QPainterPath hook;
  hook.moveTo(11.5, 12.5);
  hook.cubicTo(11.5, 6.5, 20.5, 6.5, 20.5, 12);
  hook.cubicTo(20.5, 16, 16, 15.5, 16, 19.5);
  p.setPen(Line(Qt::white, 3.2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 24), 2.1, 2.1);
}

bool Write(const QString& folder, const char* name, int size, const std::function<void(QPainter&)>& draw) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
  }
  const QString path = folder + "/" + name + ".png";
  if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
    std::fprintf(stderr, "ankrum3-picturegen: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ankrum3-picturegen <output folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool written =
      Write(folder, "HEADER_IMAGE", 48, DrawHeader) && Write(folder, "STEP_1", 31, DrawDatabase) &&
      Write(folder, "STEP_2", 31, DrawTracks) && Write(folder, "STEP_3", 31, DrawTargetFolder) &&
      Write(folder, "STEP_4", 31, DrawConversion) && Write(folder, "MB_WARNING", 32, DrawWarning) &&
      Write(folder, "MB_ERROR", 32, DrawError) && Write(folder, "MB_INFORMATION", 32, DrawInformation) &&
      Write(folder, "MB_CONFIRM", 32, DrawConfirm);
  return written ? 0 : 1;
}
