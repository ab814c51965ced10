#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

// A CUPS scheduler of the test's own: its configuration, spool and logs in a temporary
// folder, listening only on a socket there, with one queue "Envelopes" whose device is a
// file (each job's output lands in output()). The queue's PPD gives every paper non-zero
// margins, and its filter passes the job through unchanged, so the file is exactly what the
// program sent. The machine's own scheduler is never contacted.
class PrivateCups
{
public:
    static QString daemon() { return QStringLiteral("/usr/sbin/cupsd"); }
    static QString queue() { return QStringLiteral("Envelopes"); }

    ~PrivateCups() { stop(); }

    QString socket() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString output() const { return m_dir.filePath(QStringLiteral("out/job.pdf")); }
    QString errorLog() const { return m_dir.filePath(QStringLiteral("log/error_log")); }
    qint64 pid() const { return m_cupsd.processId(); }

    // Writes the configuration and starts cupsd in the foreground as a child process.
    bool start(QString* error)
    {
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        // Filters run as the scheduler's unprivileged user when it is started by root.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777));
        for (const char* sub : {"root/ppd", "spool", "cache", "state", "log", "out", "tmp"}) {
            const QString path = m_dir.filePath(QLatin1String(sub));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
        }
        const QString root = m_dir.filePath(QStringLiteral("root"));
        write(root + QStringLiteral("/cupsd.conf"), QStringLiteral(R"(Listen %1
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
)")
                                                        .arg(socket()));
        write(root + QStringLiteral("/cups-files.conf"), QStringLiteral(R"(ServerRoot %1/root
RequestRoot %1/spool
CacheDir %1/cache
StateDir %1/state
TempDir %1/tmp
ErrorLog %1/log/error_log
AccessLog %1/log/access_log
PageLog %1/log/page_log
Printcap %1/state/printcap
FileDevice Yes
)")
                                                             .arg(m_dir.path()));
        write(root + QStringLiteral("/printers.conf"), QStringLiteral(R"(<DefaultPrinter %1>
Info Envelope test queue
DeviceURI file://%2
State Idle
Accepting Yes
Shared No
</DefaultPrinter>
)")
                                                           .arg(queue(), output()));
        write(root + QStringLiteral("/ppd/") + queue() + QStringLiteral(".ppd"), ppd());
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // A test killed by its timeout takes its scheduler with it.
        m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_cupsd.start(daemon(), {QStringLiteral("-f"), QStringLiteral("-c"),
                                 root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                                 root + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted(10000)) {
            *error = m_cupsd.errorString();
            return false;
        }
        return true;
    }

    bool running() const { return m_cupsd.state() == QProcess::Running; }
    bool listening() const { return QFileInfo(socket()).exists(); }
    // True once the scheduler has logged the end of a job.
    bool jobCompleted() const { return log().contains(QStringLiteral("Job completed.")); }
    QString log() const
    {
        QFile file(errorLog());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString processOutput() { return QString::fromUtf8(m_cupsd.readAll()); }

    // Stops the scheduler by its process id (SIGTERM) and waits for it.
    void stop()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(10000);
    }

private:
    static void write(const QString& fileName, const QString& text)
    {
        QFile file(fileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }

    // An envelope printer: A4 and the envelope sizes plus custom sizes, every one with an
    // imageable area 18 pt in from the sides and 36 pt from the top and bottom. The job is
    // passed through as PDF (gziptoany copies it), so the output file is the program's own.
    static QString ppd()
    {
        return QStringLiteral(R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ENVTEST.PPD"
*Manufacturer: "Marvento Test"
*Product: "(Envelope Test)"
*ModelName: "Envelope Test"
*ShortNickName: "Envelope Test"
*NickName: "Envelope Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize EnvC5/Envelope C5: "<</PageSize[459 649]>>setpagedevice"
*PageSize EnvDL/Envelope DL: "<</PageSize[312 624]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion EnvC5/Envelope C5: "<</PageSize[459 649]>>setpagedevice"
*PageRegion EnvDL/Envelope DL: "<</PageSize[312 624]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea EnvC5/Envelope C5: "18 36 441 613"
*ImageableArea EnvDL/Envelope DL: "18 36 294 588"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension EnvC5/Envelope C5: "459 649"
*PaperDimension EnvDL/Envelope DL: "312 624"
*VariablePaperSize: True
*HWMargins: 18 36 18 36
*MaxMediaWidth: "1000"
*MaxMediaHeight: "1500"
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 100 1000
*ParamCustomPageSize Height: 2 points 100 1500
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 3
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD");
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};
