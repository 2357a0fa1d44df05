/*
 * Wraps the platform's window-style calls for layered opacity and the topmost state. It also turns
 * the stored "Trans" and "TransValue" settings into an opacity for a window, with a rule chosen
 * per window for values that cannot be read.
 */
#include "window_effects/window_effects.h"

#include "platform/platform.h"
#include "settings/setting_text.h"
#include "settings/settings_store.h"

#include <QString>

qint32 SetTransparency(QWidget *window, qint16 alpha)
{
    if (alpha < 0 || alpha > 255)
        return 1;
    bool failed = false;
    quint32 style = 0;
    // A style that cannot be read counts as empty, so only the layered bit is written, and the
    // result still reports failure.
    if (!platform().windowExStyle(window, &style)) {
        failed = true;
        style = 0;
    }
    style |= Platform::LayeredStyle;
    if (!platform().setWindowExStyle(window, style))
        failed = true;
    if (!platform().setLayeredAlpha(window, quint8(alpha)))
        failed = true;
    return failed ? 2 : 0;
}

void SetTopMost(QWidget *window)
{
    platform().setTopMost(window);
}

StoredTransparency ReadStoredTransparency()
{
    StoredTransparency stored;
    double trans = 0;
    stored.transKnown = SettingIsNumber(ReadSetting(QString::fromLatin1(SettingKey::Trans)), &trans);
    stored.transOn = stored.transKnown && trans == 1;
    stored.valueKnown = SettingToInt16(ReadSetting(QString::fromLatin1(SettingKey::TransValue)), &stored.value);
    return stored;
}

bool ApplyStoredTransparency(QWidget *window, UnreadableTransparency unreadable, std::optional<qint16> fixedAlpha)
{
    const StoredTransparency stored = ReadStoredTransparency();
    const bool skipping = unreadable == UnreadableTransparency::SkipFailingStep;
    // An unreadable "Trans" counts as on under SkipFailingStep and as off under StayOpaque. A
    // readable "2" is a number but not 1, so it is off under either rule.
    const bool on = stored.transKnown ? stored.transOn : skipping;
    if (!on)
        return false;
    if (fixedAlpha)
        SetTransparency(window, *fixedAlpha);
    else if (stored.valueKnown)
        SetTransparency(window, stored.value);
    return true;
}
