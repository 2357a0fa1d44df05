#pragma once

#include "main_window/frm_main.h"
#include "windows/frm_complete.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Waits for completion windows to open while a test clicks through a game,
// notes what each one showed, and closes it the way a player would. The
// window runs its own event loop, so this has to happen from inside it.
class CompletionWatch : public QObject {
public:
    enum class CloseWay { Button, Enter, CloseBox };

    struct Seen {
        QString time, clicks, level, record;
        bool modal = false;
        bool ownerless = false;
        bool clockRunning = true;
    };

    explicit CompletionWatch(FrmMain &frm, CloseWay way = CloseWay::Button,
                             std::function<void(FrmComplete &)> whileOpen = {})
        : frm_(frm), way_(way), whileOpen_(std::move(whileOpen))
    {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, &CompletionWatch::poll);
        timer_.start();
    }

    QList<Seen> seen;

private:
    void poll()
    {
        FrmComplete *window = frm_.completeWindow();
        if (!window || !window->isVisible() || window == last_)
            return;
        last_ = window;
        Seen s;
        s.time = window->lblTime->text();
        s.clicks = window->lblClicks->text();
        s.level = window->lblLevel->text();
        s.record = window->lblRecord->text();
        s.modal = QApplication::activeModalWidget() == window;
        s.ownerless = window->parentWidget() == nullptr;
        s.clockRunning = frm_.session.clockRunning();
        seen << s;
        if (whileOpen_)
            whileOpen_(*window);
        if (!last_)
            return;
        switch (way_) {
        case CloseWay::Button: QTest::mouseClick(window->cmdExit, Qt::LeftButton); break;
        case CloseWay::Enter: QTest::keyClick(window, Qt::Key_Return); break;
        case CloseWay::CloseBox: window->close(); break;
        }
    }

    FrmMain &frm_;
    CloseWay way_;
    std::function<void(FrmComplete &)> whileOpen_;
    QPointer<FrmComplete> last_;
    QTimer timer_;
};
