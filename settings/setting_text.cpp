/*
 * Turns settings text into numbers: one parser accepts finite numbers, and the 16-bit and float
 * conversions build on it, refusing values out of range.
 */
#include "settings/setting_text.h"

#include <cmath>
#include <limits>

bool SettingIsNumber(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // NaN and infinity parse but are refused, so the range checks after it only see finite values.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool SettingToInt16(const QString &text, qint16 *value)
{
    double v = 0;
    if (!SettingIsNumber(text, &v))
        return false;
    // Rounds to the nearest whole number, ties to even, and refuses what
    // does not fit in 16 bits.
    const double rounded = std::nearbyint(v);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return false;
    *value = qint16(rounded);
    return true;
}

bool SettingToSingle(const QString &text, float *value)
{
    double v = 0;
    if (!SettingIsNumber(text, &v))
        return false;
    // Refuses magnitudes a float cannot hold, such as 1e39; a value in range only loses precision.
    if (std::fabs(v) > double(std::numeric_limits<float>::max()))
        return false;
    *value = float(v);
    return true;
}
