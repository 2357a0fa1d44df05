#pragma once

#include <QString>

#include <functional>

// A notice the game goes on behind, such as that its settings cannot be
// saved. The services that have no windows of their own raise it here; the
// platform layer, in a program that has one, shows it as its showNotice
// does (a test's platform records it), and without one it goes to the log.
// Its title is always the game's own (NoticeTitle()).
void ShowNotice(const QString &text);

// Sends every notice raised from now on to show; an empty one sends them to
// the log again.
void SetNoticeShower(std::function<void(const QString &text)> show);

// The title of the game's notices: its name, in the game's language.
QString NoticeTitle();
