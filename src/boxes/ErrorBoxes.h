// The two boxes in which errors reach the user, and the one way edges report them.
#pragma once

#include "db/DbError.h"

#include <QString>
#include <exception>

class ErrorBoxes {
public:
    virtual ~ErrorBoxes() = default;
    // The standard error box; the program goes on after it.
    virtual void showError(const QString& message) = 0;
    // The box of a failed start; the program ends after it.
    virtual void showFatal(const QString& kind, const QString& message) = 0;
};

// The message with "." appended when it is not empty and its last character sorts after
// "." ("Failed" gets one; "Done.", "PingServer error!" and "(x)" do not).
QString withPeriod(const QString& message);

// Messages are bytes in the system's 8-bit encoding, like the server's texts.
QString messageOf(const std::exception& error);
// A name for the error's kind, for the fatal box.
QString kindOf(const std::exception& error);

// Runs `action`, showing any error it raises in the standard error box. For the edges
// where Qt calls into our code: nothing may escape into Qt's frames.
template <class Action>
void reportErrors(ErrorBoxes& boxes, Action&& action) noexcept
{
    try {
        try {
            action();
        } catch (const StopRequested&) {
            // The program is ending: the event loop hears the request next.
        } catch (const std::exception& e) {
            boxes.showError(messageOf(e));
        } catch (...) {
            boxes.showError(QStringLiteral("Unknown error"));
        }
    } catch (...) {
        // The box itself failed (out of memory); nothing is left to tell the user with.
    }
}

// Standard and fatal box as message boxes.
class MessageBoxes : public ErrorBoxes {
public:
    // `title` is the standard box's caption; `programName` says where a fatal error arose.
    MessageBoxes(QString title, QString programName);

    void showError(const QString& message) override;
    void showFatal(const QString& kind, const QString& message) override;

    // The fatal box's text.
    static QString fatalText(const QString& kind, const QString& programName, const QString& message);

private:
    QString m_title;
    QString m_programName;
};
