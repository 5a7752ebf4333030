// Settings files for tests, written into a temporary folder as verolita.ini.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QTemporaryDir>

struct ConnectionSettings;

const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The text as it is, with the given mode; returns the file's path.
QString writeSettingsFile(const QTemporaryDir& dir, const QByteArray& text, QFileDevice::Permissions permissions = ownerOnly);
// The connection keys as QSettings writes them, readable by the owner only.
QString writeSettingsFile(const QTemporaryDir& dir, const ConnectionSettings& s);
