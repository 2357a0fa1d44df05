/*
 * Registers every .ttf and .otf font under the resource folder :/fonts with Qt's font database on
 * first use. It then builds fonts that list those families first and Tahoma last.
 */
#include "ui/fonts.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QResource>

QStringList ShippedFontFamilies()
{
    // This function-local static runs the scan and registration once, on the first call; later
    // calls return the cached list.
    static const QStringList families = [] {
        QStringList found;
        QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // Sorting the paths fixes the registration order, and so the family order, whatever order
        // the iterator yields.
        files.sort();
        for (const QString &file : files) {
            // The font files are stored uncompressed in the program, so the
            // font database can read them where they lie instead of from a
            // copy on the heap.
            const QResource resource(file);
            const QByteArray data =
                resource.compressionAlgorithm() == QResource::NoCompression
                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
                    : resource.uncompressedData();
            // A file Qt cannot load gives id -1, whose family list is empty, so that file adds
            // nothing.
            const int id = QFontDatabase::addApplicationFontFromData(data);
            for (const QString &family : QFontDatabase::applicationFontFamilies(id))
                if (!found.contains(family))
                    found << family;
        }
        return found;
    }();
    return families;
}

QFont TahomaFont(double pointSize, bool bold)
{
    QFont font;
    QStringList families = ShippedFontFamilies();
    families << QStringLiteral("Tahoma");
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}
