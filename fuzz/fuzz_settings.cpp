// The settings reader on any file: it gives usable settings or a settings error, nothing else.
#include "FuzzCheck.h"
#include "settings/Settings.h"
#include "settings/ViewSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    static int counter = 0;
    // A new name each time: Qt caches what it read from a file name.
    const QString path = folder.filePath(QStringLiteral("%1.ini").arg(++counter));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        // Both sections from one file, as the program reads them.
        const SettingsFile file(path);
        const ConnectionSettings settings = loadSettings(file);
        loadViewSettings(file);
        file.unknownKeys();
        FUZZ_CHECK(settings.Port >= 1 && settings.Port <= 65535);
        for (const std::string* value : {&settings.HostName, &settings.Database, &settings.User, &settings.Password})
            FUZZ_CHECK(value->find('\0') == std::string::npos); // it would cut the connection string
    } catch (const SettingsError&) {
        // a clear error is the other good outcome
    }
    QFile::remove(path);
    return 0;
}
