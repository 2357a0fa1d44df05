/*
 * Registers each font file shipped under the :/fonts resource, in sorted path order, and builds
 * fonts that try those families first and Tahoma after them.
 */
#include "main_window/fonts.h"

#include <QDirIterator>
#include <QFontDatabase>

QStringList ShippedFontFamilies()
{
    // The initialiser runs once, so later calls return the same list without registering the files
    // again.
    static const QStringList families = [] {
        QStringList found;
        QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                        QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // Sorting fixes the order of the families, which is the order a font tries them.
        files.sort();
        for (const QString &file : files) {
            const int id = QFontDatabase::addApplicationFont(file);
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
