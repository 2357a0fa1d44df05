#include "settings/settings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

const char *const Section = "Settings";

QString &overriddenPath()
{
    static QString path;
    return path;
}

QString defaultLocation()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Tilvane");
#else
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tilvane/Tilvane.conf");
#endif
}

// One long-lived store object: QSettings keeps its own view of the file in
// step with the disk (it re-reads a file that changed on disk and merges
// its pending writes at every sync), so reads still see other writers,
// while a burst of writes costs one file write, not one per call.
std::unique_ptr<QSettings> &storeHolder()
{
    static std::unique_ptr<QSettings> store;
    return store;
}

QSettings &store()
{
    auto &holder = storeHolder();
    if (!holder) {
        const QString location = SettingsLocation();
#ifdef Q_OS_WIN
        if (overriddenPath().isEmpty()) {
            holder = std::make_unique<QSettings>(location, QSettings::NativeFormat);
            return *holder;
        }
#endif
        holder = std::make_unique<QSettings>(location, QSettings::IniFormat);
    }
    return *holder;
}

QString groupedKey(const QString &key)
{
    return QLatin1String(Section) + QLatin1Char('/') + key;
}

} // namespace

QString SettingsLocation()
{
    return overriddenPath().isEmpty() ? defaultLocation() : overriddenPath();
}

void SetSettingsLocationForTesting(const QString &iniFilePath)
{
    if (storeHolder())
        storeHolder()->sync();
    storeHolder().reset();
    overriddenPath() = iniFilePath;
}

QString ReadSetting(const QString &key)
{
    const QVariant value = store().value(groupedKey(key));
    if (!value.isValid())
        return QString();
    // A value edited by hand may parse as a list ("a, b"); keep its text.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void WriteSetting(const QString &key, const QString &text)
{
    store().setValue(groupedKey(key), text);
}

void FlushSettings()
{
    if (storeHolder())
        storeHolder()->sync();
}
