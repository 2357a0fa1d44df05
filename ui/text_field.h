#pragma once

#include <QObject>
#include <QString>

// A hidden text field of the main window: game state kept as text, with a
// change notification when the text actually changes.
class TextField : public QObject {
    Q_OBJECT
public:
    explicit TextField(const QString &initial = QString(), QObject *parent = nullptr) : QObject(parent), text_(initial)
    {
    }

    const QString &text() const { return text_; }
    void setText(const QString &text)
    {
        if (text == text_)
            return;
        text_ = text;
        emit changed();
    }
    // The text read as a number, 0 when it is not one.
    double number() const { return text_.toDouble(); }

signals:
    void changed();

private:
    QString text_;
};
