#pragma once

#include <QByteArray>
#include <QString>

// Reads a file whose name comes from a setting, a template or the command line: only a
// regular file, and no more than a limit. A pipe, a device or a folder under that name is
// refused without blocking, also when it is swapped in between the check and the opening.
class RegularFile
{
public:
    enum class Result
    {
        Read,
        Missing,    // nothing under that name (or a link that leads nowhere)
        NotRegular, // a folder, pipe, socket or device
        TooLarge,
        Failed // there, but cannot be opened or read
    };

    static Result read(const QString& fileName, qint64 maxBytes, QByteArray* data,
                       QString* reason = nullptr);
};
