// A connection with the program's four queries and a connection check that logs into a
// temp folder, on a fake clock, for tests of the check.
#pragma once

#include "db/ConnectionCheck.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "FakeClock.h"
#include "TcpRelay.h"
#include "TestCluster.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Counts how often the busy cursor was shown and taken back.
class RecordingCursor : public BusyCursor {
public:
    void show() override { ++shown; }
    void restore() override { ++restored; }
    int shown = 0;
    int restored = 0;
};

struct CheckRig {
    explicit CheckRig(const TestCluster* cluster, CheckLimits limits = {})
        : check(clock, ConnectionLog(logFolder(), "ZConnection1_debug.txt"), &cursor, limits)
    {
        if (cluster) {
            cluster->configure(connection);
        } else {
            connection.HostName = "127.0.0.1";
            connection.Port = 1; // nothing listens there: every connect is refused at once
        }
        connection.setConnectionCheck(&check);
    }

    QString logFolder() const { return temp.filePath("verolita.TMP"); }

    QStringList logLines() const
    {
        QFile file(check.log().filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromLatin1(file.readAll());
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
        QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
        return lines;
    }

    // The messages of the log lines, after checking each line's frame.
    QStringList logMessages(const QString& query) const
    {
        static const QRegularExpression frame(R"(^(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}) --- (\w+): TZQuery : (.*)$)");
        QStringList messages;
        for (const QString& line : logLines()) {
            auto m = frame.match(line);
            EXPECT_TRUE(m.hasMatch()) << line.toStdString();
            EXPECT_EQ(m.captured(2), query);
            messages << m.captured(3);
        }
        return messages;
    }

    QTemporaryDir temp;
    FakeClock clock;
    RecordingCursor cursor;
    ConnectionCheck check;
    TZConnection connection;
    Queries q{connection};
};


// A session whose link stops answering mid-way: the relay stalls it after the first list
// opened. Returns the log's messages after the next open of the error-log list; `took`, when
// given, gets how long that open took.
inline QStringList openAfterLinkStalls(CheckLimits limits, std::chrono::steady_clock::duration* took = nullptr)
{
    TestCluster& cluster = sharedCluster();
    TcpRelay relay(cluster.port());
    CheckRig rig(&cluster, limits);
    rig.connection.Port = relay.port();
    rig.connection.Connect();
    rig.q.ZQuery3.Open();
    rig.q.ZQuery3.Close();
    relay.stallExisting();

    const auto start = std::chrono::steady_clock::now();
    rig.q.ZQuery3.Open(); // the reconnect goes through the relay again, on a new link
    if (took)
        *took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(rig.q.ZQuery3.Active());
    EXPECT_EQ(relay.accepted(), 2);
    return rig.logMessages("ZQuery3");
}
