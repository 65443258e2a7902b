// Draws the program's pictures: the two 15 x 15 lamp pictures (16 colours, olive corners) and the
// program icon in 16, 24, 32, 48 and 256 pixels (32-bit with alpha), as PNG files and one .ico.
// Usage: veska_draw_pictures <folder>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A round light with a dark rim, shaded from the centre colour, and a small highlight. Drawn
// pixel by pixel so that it stays within a 16-colour palette.
QImage DrawLamp(QColor centre) {
  const QColor olive(128, 128, 0);
  const QColor rim(64, 64, 64);
  const QColor rimLight(160, 160, 160);
  // The darker rings are fractions of the centre's red, in whole numbers: 255 gives 159 and 207,
  // 128 gives 80 and 104. Green and blue of the centre colour play no part here.
  const QColor outer(centre.red() * 5 / 8, 0, 0);
  const QColor middle(centre.red() * 13 / 16, 0, 0);
  const QColor highlight = centre.red() == 255 ? QColor(255, 192, 192) : QColor(192, 64, 64);
  QImage image(15, 15, QImage::Format_RGB32);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 15; ++x) {
      // Pixel (7, 7) is the middle of the 15 x 15 grid, so distances are measured from there.
      const double dx = x - 7.0, dy = y - 7.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      // The tests go from the widest circle to the narrowest and a later one overwrites an earlier
      // one, so their order matters. The corner (0, 14) lies 9.9 from the middle, passes none and
      // stays olive.
      QColor c = olive;
      // The sum is positive towards the bottom right, which gets the light rim; the diagonal
      // itself and the top left get the dark one.
      if (d <= 7.3) c = (dx + dy > 0) ? rimLight : rim;
      if (d <= 6.2) c = outer;
      if (d <= 4.6) c = middle;
      if (d <= 3.0) c = centre;
      // A plus of five pixels around (5, 5). It comes last so that it lies over the rings.
      if (std::abs(x - 5) + std::abs(y - 5) <= 1 && d <= 4.6) c = highlight;
      image.setPixelColor(x, y, c);
    }
  }
  // The picture holds seven different colours at most, so a palette can take them exactly;
  // dithering would scatter them.
  return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

// A navy rounded square with a serial plug's outline and a red lamp: the tool that sends to a port.
QImage DrawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  // All measures are fractions of the size, so one drawing serves each icon: the margin is 1 pixel
  // at 16 and 16 pixels at 256.
  const double margin = s / 16.0;
  QRectF body(margin, margin, s - 2 * margin, s - 2 * margin);
  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  fill.setColorAt(0, QColor(40, 70, 170));
  fill.setColorAt(1, QColor(0, 0, 110));
  // Pen widths are held to at least one pixel: a 16 pixel icon would otherwise get a line half a
  // pixel wide.
  p.setPen(QPen(QColor(0, 0, 60), std::max(1.0, s / 32.0)));
  p.setBrush(fill);
  p.drawRoundedRect(body, s / 6.0, s / 6.0);

  // The D-shaped plug face with its pins.
  QPainterPath plug;
  const double top = s * 0.48, bottom = s * 0.78, left = s * 0.18, right = s * 0.82;
  plug.moveTo(left, top);
  plug.lineTo(right, top);
  plug.lineTo(right - s * 0.08, bottom);
  plug.lineTo(left + s * 0.08, bottom);
  plug.closeSubpath();
  p.setPen(QPen(Qt::white, std::max(1.0, s / 24.0)));
  // An alpha of 40 out of 255 only tints the face; the blue body shows through.
  p.setBrush(QColor(255, 255, 255, 40));
  p.drawPath(plug);
  // At 16 pixels the pins would be 2 wide and 1.92 apart, and so run together. At 24 they are 2.4
  // wide and 2.88 apart.
  if (size >= 24) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double pin = std::max(1.0, s / 20.0);
    for (int i = 0; i < 4; ++i)
      p.drawEllipse(QPointF(left + s * 0.14 + i * s * 0.12, top + (bottom - top) * 0.35), pin, pin);
    // The lower row starts 0.06 of the size further right, half the distance between pins, so its
    // three pins sit between the four above.
    for (int i = 0; i < 3; ++i)
      p.drawEllipse(QPointF(left + s * 0.20 + i * s * 0.12, top + (bottom - top) * 0.70), pin, pin);
  }

  // The lamp, lit.
  const QPointF lampCentre(s * 0.72, s * 0.28);
  const double radius = s * 0.14;
  // The bright spot is moved up and left by a third of the radius, so the lamp looks lit from that
  // side.
  QRadialGradient glow(lampCentre - QPointF(radius / 3, radius / 3), radius * 1.2);
  glow.setColorAt(0, QColor(255, 200, 200));
  glow.setColorAt(0.35, QColor(255, 0, 0));
  glow.setColorAt(1, QColor(150, 0, 0));
  p.setPen(QPen(QColor(60, 0, 0), std::max(1.0, s / 48.0)));
  p.setBrush(glow);
  p.drawEllipse(lampCentre, radius, radius);

  // An arrow: the text goes out.
  p.setPen(QPen(Qt::white, std::max(1.0, s / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The shaft and both strokes of the head end in the same point, and the round caps join them
  // there.
  p.drawLine(QPointF(s * 0.20, s * 0.28), QPointF(s * 0.50, s * 0.28));
  p.drawLine(QPointF(s * 0.42, s * 0.20), QPointF(s * 0.50, s * 0.28));
  p.drawLine(QPointF(s * 0.42, s * 0.36), QPointF(s * 0.50, s * 0.28));
  return image;
}

// The icon format is little-endian, so values are converted first and the bytes come out alike on
// any machine.
void Put16(QByteArray& out, quint16 v) {
  v = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&v), 2);
}
void Put32(QByteArray& out, quint32 v) {
  v = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&v), 4);
}

// One icon entry: PNG for 256 pixels, a 32-bit DIB with an empty AND mask for the others.
QByteArray IconEntryData(const QImage& image) {
  QByteArray data;
  if (image.width() >= 256) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
  }
  const int w = image.width(), h = image.height();
  // Mask rows hold one bit per pixel and are padded to four bytes: widths 16, 24 and 32 take 4
  // bytes, 48 takes 8.
  const int maskStride = ((w + 31) / 32) * 4;
  // From here the 40 byte bitmap header is written field by field, so the order and widths of
  // these calls are the format.
  Put32(data, 40);
  Put32(data, static_cast<quint32>(w));
  // The height counts the colour rows and the mask rows together: 32 for a 16 pixel icon.
  Put32(data, static_cast<quint32>(h * 2));
  Put16(data, 1);
  Put16(data, 32);
  Put32(data, 0);
  // For 16 pixels this is 1024 bytes of colour and 64 of mask, 1088 in all.
  Put32(data, static_cast<quint32>(w * h * 4 + maskStride * h));
  for (int i = 0; i < 4; ++i) Put32(data, 0);
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // A DIB with a positive height is stored from the bottom row up.
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x) Put32(data, line[x]);  // BGRA in memory, as a DIB wants
  }
  // A zero mask hides nothing; the alpha channel carries the transparency.
  data.append(QByteArray(maskStride * h, '\0'));
  return data;
}

QByteArray IcoFile(const std::vector<QImage>& images) {
  QByteArray out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<quint16>(images.size()));
  std::vector<QByteArray> entries;
  for (const QImage& image : images) entries.push_back(IconEntryData(image));
  // Image data starts after the 6 byte header and 16 bytes per directory entry. With five images
  // the first lies at 86; a 16 pixel image takes 1128 bytes, so the next lies at 1214.
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    // Width and height have one byte each, and 0 stands for 256.
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append('\0');
    out.append('\0');
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<quint32>(entries[i].size()));
    Put32(out, offset);
    offset += static_cast<quint32>(entries[i].size());
  }
  // The data must follow in the order in which the offsets were counted.
  for (const QByteArray& entry : entries) out.append(entry);
  return out;
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Checked after the application object has taken its own options out of argc. Status 2 means
  // wrong usage, 1 a file that could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  bool ok = Save(DrawLamp(QColor(255, 0, 0)), folder.filePath(QStringLiteral("LEDREDON.png")));
  // Save stands before the && so that this picture is still written when an earlier one failed.
  ok = Save(DrawLamp(QColor(128, 0, 0)), folder.filePath(QStringLiteral("LEDREDOFF.png"))) && ok;
  std::vector<QImage> icons;
  for (int size : {16, 24, 32, 48, 256}) {
    icons.push_back(DrawIcon(size));
    ok = Save(icons.back(), folder.filePath(QStringLiteral("icon-%1.png").arg(size))) && ok;
  }
  QFile ico(folder.filePath(QStringLiteral("veskasend.ico")));
  if (!ico.open(QIODevice::WriteOnly) || ico.write(IcoFile(icons)) < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(ico.fileName()));
    ok = false;
  }
  return ok ? 0 : 1;
}
