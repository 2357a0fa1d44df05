#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QStringList>

#include <functional>

// Watches for modal windows while a test runs: records each one as it shows
// (by class name), lets the test act while it is open, then closes it so the
// call that opened it returns.
class ModalWatcher : public QObject {
public:
    ModalWatcher() { qApp->installEventFilter(this); }
    ~ModalWatcher() override { qApp->removeEventFilter(this); }

    QStringList seen;
    // Runs inside the window's event loop, before the window is closed.
    std::function<void(QDialog *)> whileOpen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isModal()) {
            seen << QString::fromLatin1(dialog->metaObject()->className());
            // Closing during show would leave exec() waiting on a hidden
            // window: act once its event loop runs.
            QPointer<QDialog> guard(dialog);
            QMetaObject::invokeMethod(
                this,
                [this, guard] {
                    if (guard && whileOpen)
                        whileOpen(guard);
                    if (guard)
                        guard->reject();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};
