/*
 * Writes the connection settings of a test cluster as one INI section into the given folder, then
 * limits the file to its owner and returns the path.
 */
#include "ProgramSettings.h"

#include "TestCluster.h"

#include <QFile>
#include <stdexcept>

std::string writeProgramSettings(const QString& folder, const TestCluster& cluster)
{
    const QString path = folder + QStringLiteral("/verolita.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    QString password = QString::fromStdString(cluster.loginPassword());
    password.replace(u'\\', QStringLiteral("\\\\"));
    // The last three values go in with a single arg call, which replaces their markers in one
    // pass, so a password holding `%3` stays as it is.
    file.write(QStringLiteral("[Connection]\nHostName=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n")
                   .arg(QString::fromStdString(cluster.host()))
                   .arg(cluster.port())
                   .arg(QString::fromStdString(cluster.database()), QString::fromStdString(cluster.loginUser()),
                        password)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path.toStdString();
}
