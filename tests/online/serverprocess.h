#pragma once

#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// A private server run by a test: a child process that prints "READY [port]" once it
// listens, stopped by its process id when the test is done with it.
class ServerProcess
{
public:
    ~ServerProcess() { stop(); }

    bool start(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(MARVENTO_TEST_PYTHON));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!m_process.waitForReadyRead(20000)) {
                m_error = QString::fromLocal8Bit(m_process.readAllStandardError());
                return false;
            }
            line += m_process.readAllStandardOutput();
        }
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) != "READY")
            return false;
        m_port = words.size() > 1 ? words.at(1).toInt() : 0;
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

    int port() const { return m_port; }
    QString error() const { return m_error; }

    // A port nobody listens on right now, for a server that must be told its port.
    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static QString script(const char* name)
    {
        return QStringLiteral(MARVENTO_TEST_SCRIPTS "/") + QLatin1String(name);
    }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
