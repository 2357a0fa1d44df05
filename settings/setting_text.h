#pragma once

#include <QString>

// Text conversions of the settings, shared by every reader. Each reports
// whether the text converts; the value is written only when it does.
bool SettingIsNumber(const QString &text, double *value);
bool SettingToInt16(const QString &text, qint16 *value);
bool SettingToSingle(const QString &text, float *value);
