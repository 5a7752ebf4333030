/*
 * Turns a caught exception into a kind and a message and shows them in a modal message box. Both
 * boxes go through showCritical() and put the message through withPeriod(); the fatal one also
 * names the kind and the program.
 */
#include "boxes/ErrorBoxes.h"

#include "db/DbError.h"
#include "settings/Settings.h"

#include <QMessageBox>
#include <new>

QString withPeriod(const QString& message)
{
    // The empty check comes first, as back() may not be called on an empty string.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString messageOf(const std::exception& error)
{
    return QString::fromLocal8Bit(error.what());
}

QString kindOf(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return QString::fromLatin1(db->kindName());
    if (dynamic_cast<const SettingsError*>(&error))
        return QStringLiteral("SettingsError");
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("OutOfMemory");
    return QStringLiteral("Exception");
}

MessageBoxes::MessageBoxes(QString title, QString programName)
    : m_title(std::move(title)), m_programName(std::move(programName))
{
}

namespace {

// Plain text: a server message with markup in it is shown as it is, not rendered.
void showCritical(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, nullptr);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // exec() runs an event loop of its own until the box is closed, so timers keep firing
    // meanwhile.
    box.exec();
}

} // namespace

void MessageBoxes::showError(const QString& message)
{
    showCritical(m_title, withPeriod(message));
}

void MessageBoxes::showFatal(const QString& kind, const QString& message)
{
    showCritical(QStringLiteral("Application Error"), fatalText(kind, m_programName, message));
}

QString MessageBoxes::fatalText(const QString& kind, const QString& programName, const QString& message)
{
    // The arg() with three arguments fills the places in one pass, so a "%1" inside a message is
    // shown as it is instead of being replaced.
    return QStringLiteral("Exception %1 in module %2.\n%3").arg(kind, programName, withPeriod(message));
}
