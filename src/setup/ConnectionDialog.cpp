/*
 * Asks for the connection, tries it on request and saves it. A trial runs on a worker thread with
 * a copy of the typed values, and its outcome comes back through the event loop as a signal that
 * fills the label and frees the button again. Saving needs no trial before it. The worker refers
 * to the dialog and to the trial's stop switch, so both must outlive it: the trial's destructor
 * stops and joins the thread.
 */
#include "setup/ConnectionDialog.h"

#include "boxes/ErrorBoxes.h"
#include "db/DbError.h"
#include "db/TZConnection.h"
#include "platform/Stop.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <thread>

namespace {

std::string local8Bit(const QString& text) { return text.toLocal8Bit().toStdString(); }

QString fromLocal8Bit(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

} // namespace

// A connect on a thread of its own, so that the dialog answers while the server is silent.
struct ConnectionDialog::Trial {
    // Declared before the thread because the thread refers to it; the destructor joins before
    // either member goes.
    platform::StopSwitch stop;
    std::thread thread;
    ~Trial()
    {
        // Raised before the join, which would otherwise wait as long as the silent server does.
        // The thread must be joined, since destroying a running std::thread ends the program; it
        // is not joinable if it never started.
        stop.raise();
        if (thread.joinable())
            thread.join();
    }
};

ConnectionDialog::ConnectionDialog(QString settingsPath, const ConnectionSettings& current, QWidget* parent)
    : QDialog(parent), m_settingsPath(std::move(settingsPath)), m_current(current)
{
    setWindowTitle(QStringLiteral(u"Kapcsolat beállítása"));
    auto field = [this](const char* name, const std::string& value) {
        auto* edit = new QLineEdit(fromLocal8Bit(value), this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    m_host = field("host", current.HostName);
    m_host->setPlaceholderText(QStringLiteral(u"helyi kiszolgáló"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setRange(1, 65535);
    m_port->setValue(current.Port);
    m_database = field("database", current.Database);
    m_user = field("user", current.User);
    // Starts empty even when the settings hold a password. Left so, a trial uses the current
    // password and saving leaves the stored one alone.
    m_password = field("password", std::string());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral(u"üresen: a jelszófájl mostani jelszava"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral(u"&Kiszolgáló:"), m_host);
    form->addRow(QStringLiteral(u"&Port:"), m_port);
    form->addRow(QStringLiteral(u"&Adatbázis:"), m_database);
    form->addRow(QStringLiteral(u"&Felhasználó:"), m_user);
    form->addRow(QStringLiteral(u"&Jelszó:"), m_password);

    m_tryButton = new QPushButton(QStringLiteral(u"Kapcsolat &próbája"), this);
    m_tryButton->setObjectName(QStringLiteral("try"));
    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("outcome"));
    m_outcome->setWordWrap(true);
    m_outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_tryButton, &QPushButton::clicked, this, &ConnectionDialog::startTrial);
    // Runs on the dialog's own thread, since the worker queues the emit there instead of emitting
    // by itself.
    connect(this, &ConnectionDialog::trialEnded, this, [this](const QString& outcome) {
        m_outcome->setText(outcome);
        m_tryButton->setEnabled(true);
    });

    auto* where = new QLabel(QStringLiteral(u"A beállítások helye: %1\nA jelszó helye: %2")
                                 .arg(QDir::toNativeSeparators(m_settingsPath),
                                      QDir::toNativeSeparators(passwordFilePath())),
                             this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral(u"&Mentés"));
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("save"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"Mégse"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectionDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_tryButton, 0, Qt::AlignLeft);
    layout->addWidget(m_outcome);
    layout->addWidget(where);
    layout->addWidget(buttons);
}

// Defined where Trial is complete. Destroying m_trial joins the worker while the QDialog part
// still exists, so its queued call never aims at a destroyed object.
ConnectionDialog::~ConnectionDialog() = default;

ConnectionEntry ConnectionDialog::entry() const
{
    // The password is not trimmed: blanks at its ends may belong to it.
    return {m_host->text().trimmed(), m_port->value(), m_database->text().trimmed(), m_user->text().trimmed(),
            m_password->text()};
}

void ConnectionDialog::startTrial()
{
    // Stops and joins the previous trial. The button stays off until an outcome has arrived, so
    // that thread is at its end and the wait is short.
    m_trial.reset();
    m_tryButton->setEnabled(false);
    m_outcome->setText(QStringLiteral(u"Kapcsolódás…"));
    // Starting from the current settings keeps what the dialog does not ask for, such as the
    // timeouts and keepalives.
    ConnectionSettings settings = m_current;
    const ConnectionEntry typed = entry();
    settings.HostName = local8Bit(typed.host);
    settings.Port = typed.port;
    settings.Database = local8Bit(typed.database);
    settings.User = local8Bit(typed.user);
    if (!typed.password.isEmpty())
        settings.Password = local8Bit(typed.password);
    // Set up before the thread starts, because the thread uses its switch from its first line.
    m_trial = std::make_unique<Trial>();
    const platform::StopSwitch& stop = m_trial->stop;
    // The settings are captured by value, so the worker never reads the widgets, which belong to
    // the dialog's thread.
    m_trial->thread = std::thread([this, settings, &stop] {
        // Held through the whole attempt, so that raising the switch can end the connect with
        // StopRequested.
        const platform::StopSwitch::Watch watch(stop);
        QString outcome;
        try {
            TZConnection connection;
            settings.applyTo(connection);
            connection.Connect();
            connection.Disconnect();
            outcome = QStringLiteral(u"A kapcsolat létrejött.");
        } catch (const StopRequested&) {
            return; // the dialog is closing
        } catch (const std::exception& e) {
            outcome = QStringLiteral(u"A kapcsolat nem jött létre: %1").arg(withPeriod(messageOf(e)));
        }
        // Dropped if the dialog is gone by then.
        QMetaObject::invokeMethod(this, [this, outcome] { emit trialEnded(outcome); }, Qt::QueuedConnection);
    });
}

void ConnectionDialog::save()
{
    QString error;
    // The settings file is written first and the password file second, so after an error the first
    // may already hold the new values. The dialog then stays open with everything typed still in
    // it.
    if (saveConnection(m_settingsPath, entry(), error)) {
        accept();
        return;
    }
    QMessageBox::critical(this, windowTitle(), error);
}

bool offerConnectionSetup(bool always, const QString& settingsPath)
{
    // Taken before the dialog runs: cancelling goes on to the window if a file was there at the
    // start, even one that could not be used.
    const bool exists = QFileInfo::exists(settingsPath);
    if (!always && exists)
        return true;
    ConnectionSettings current;
    try {
        // If loading throws, the assignment never happens and current keeps its defaults.
        current = loadSettings(settingsPath);
    } catch (const std::exception&) {
        // A file that cannot be used yet: the dialog starts from the defaults and mends it.
    }
    ConnectionDialog dialog(settingsPath, current);
    return dialog.exec() == QDialog::Accepted || exists;
}
