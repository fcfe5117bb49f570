#!/bin/sh
# Renders the program's icon from its source, forms/icons/quellmark.xpm, into
# the PNG that Linux installs (forms/icons/quellmark.png) and the ICO that the
# Windows resource embeds (app/quellmark.ico). Run it after editing the XPM and
# commit the three files together. Needs CMake, Ninja and Qt 6 (Gui).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(render_icon LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(render_icon render_icon.cpp)
target_link_libraries(render_icon PRIVATE Qt6::Gui)
EOF

cat >"$work/render_icon.cpp" <<'EOF'
#include <QDataStream>
#include <QImage>
#include <QList>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int IconSize = 32;
constexpr int PaletteSize = 16;

[[noreturn]] void fail(const char *what, const QString &path)
{
    std::fprintf(stderr, "render-icon: %s: %s\n", what, qPrintable(path));
    std::exit(1);
}

// A 4-bit ICO (the classic 16-colour icon) rather than what Qt's ICO writer
// makes, so that the Windows program carries the picture in its own depth.
QByteArray icoFromIndexed(const QImage &image, const QString &source)
{
    QList<QRgb> palette;
    for (QRgb colour : image.colorTable()) {
        if (qAlpha(colour) == 255 && !palette.contains(colour))
            palette.append(colour);
    }
    // Transparent pixels must be black in the colour bits, or Windows XORs
    // their colour onto whatever lies behind the icon.
    const QRgb black = qRgb(0, 0, 0);
    if (!palette.contains(black))
        palette.append(black);
    if (palette.size() > PaletteSize)
        fail("more than 16 colours", source);
    while (palette.size() < PaletteSize)
        palette.append(black);

    const int colourRowBytes = IconSize / 2;
    const int maskRowBytes = IconSize / 8;
    const quint32 bitmapBytes = 40 + PaletteSize * 4
            + IconSize * (colourRowBytes + maskRowBytes);

    QByteArray ico;
    QDataStream out(&ico, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1);
    out << quint8(IconSize) << quint8(IconSize) << quint8(PaletteSize) << quint8(0)
        << quint16(1) << quint16(4) << bitmapBytes << quint32(6 + 16);
    // The bitmap's height counts the colour bits and the mask together.
    out << quint32(40) << qint32(IconSize) << qint32(2 * IconSize) << quint16(1)
        << quint16(4) << quint32(0) << quint32(IconSize * (colourRowBytes + maskRowBytes))
        << qint32(0) << qint32(0) << quint32(PaletteSize) << quint32(0);
    for (QRgb colour : palette)
        out << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour)) << quint8(0);

    auto isTransparent = [&](int x, int y) { return qAlpha(image.pixel(x, y)) < 255; };
    // Bitmaps are stored bottom row first.
    for (int y = IconSize - 1; y >= 0; --y) {
        for (int x = 0; x < IconSize; x += 2) {
            auto index = [&](int px) {
                return isTransparent(px, y) ? palette.indexOf(black)
                                            : palette.indexOf(image.pixel(px, y));
            };
            out << quint8(index(x) << 4 | index(x + 1));
        }
    }
    for (int y = IconSize - 1; y >= 0; --y) {
        quint32 maskBits = 0;
        for (int x = 0; x < IconSize; ++x) {
            if (isTransparent(x, y))
                maskBits |= 1u << (31 - x);
        }
        out << quint8(maskBits >> 24) << quint8(maskBits >> 16) << quint8(maskBits >> 8)
            << quint8(maskBits);
    }
    return ico;
}

void save(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail("cannot write", path);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icon SOURCE.xpm OUT.png OUT.ico\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QImage image(source, "XPM");
    if (image.isNull())
        fail("cannot read", source);
    if (image.size() != QSize(IconSize, IconSize) || image.format() != QImage::Format_Indexed8)
        fail("not a 32x32 picture with a colour table", source);

    const QString png = QString::fromLocal8Bit(argv[2]);
    if (!image.save(png, "PNG"))
        fail("cannot write", png);
    save(QString::fromLocal8Bit(argv[3]), icoFromIndexed(image, source));
    return 0;
}
EOF

cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/render_icon" "$root/forms/icons/quellmark.xpm" \
    "$root/forms/icons/quellmark.png" "$root/app/quellmark.ico"
