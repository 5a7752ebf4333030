// The connection asked of the user at a first start: server, port, database, user and
// password, with a trial connect, saved to the settings file and libpq's password file.
#pragma once

#include "settings/Settings.h"
#include "setup/SetupFiles.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    // `current`: what the settings file holds now (its defaults without one).
    ConnectionDialog(QString settingsPath, const ConnectionSettings& current, QWidget* parent = nullptr);
    ~ConnectionDialog() override;

    ConnectionEntry entry() const;

signals:
    // The trial connect ended; the dialog shows its outcome.
    void trialEnded(const QString& outcome);

private:
    void startTrial();
    void save();

    struct Trial;
    QString m_settingsPath;
    ConnectionSettings m_current;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_tryButton;
    QLabel* m_outcome;
    std::unique_ptr<Trial> m_trial;
};

// Shows the dialog when `always`, or when there is no settings file yet. Returns whether the
// program goes on to its window: not when the user cancelled and there is still no file.
bool offerConnectionSetup(bool always, const QString& settingsPath);
